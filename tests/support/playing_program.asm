; The glue of the playing synthetic program: a small maze game written by
; this project to drive the reconstructed routines (tests/native/recon) in a
; game in play. It is a test program, not the game: where the routines leave
; the game's own code open, everything here is this project's invention,
; fitted to the standard instruction runs and to the work RAM that the
; routines use. playing_program.cpp lays the reconstructions over it.
;
; The "; run" lines name the stretches of standard runs that the glue fills
; with its code; the "; data" lines name its tables outside the runs.
;
; run 0000-0007
; run 03DC-03DC
; run 03DF-03DF
; run 03E2-03E2
; run 03E5-03E5
; run 03E8-03E8
; run 03EB-03EB
; run 03EE-03EE
; run 03F1-03F1
; run 03F4-0416
; run 171D-1762
; run 1763-1788
; run 1789-1805
; run 1A03-1A05
; run 1A22-1A3F
; run 1546-154A
; run 0EF6-0EF8
; run 2B73-2B77
; run 2CA1-2CA9
; run 0AC3-0BD1
; run 119A-11C8
; run 0C0D-0C41
; run 0C61-0C8F
; run 0CCC-0CFA
; run 08B7-08B7
; run 08BB-08BB
; run 08BF-08DA
; run 1A42-1A6F
; run 0A11-0A11
; run 0A14-0A14
; run 0A17-0A17
; run 0A1A-0A1A
; run 0A1D-0A1D
; run 0A20-0A20
; run 0A23-0A23
; run 0A27-0A44
; run 24D7-24E6
; run 24F7-2727
; run 29F0-29F2
; run 2A03-2A05
; run 2A1E-2A22
; run 2A62-2A75
; run 2A9E-2A9F
; run 2AAD-2AAE
; run 2CC0-2CC2
; run 2DA5-2F01
; run 3000-3153
; run 3174-32F8
; data 0247-025A
; data 03CC-03D3
; data 03D8-03DB
; data 03DD-03DE
; data 03E0-03E1
; data 03E3-03E4
; data 03E6-03E7
; data 03E9-03EA
; data 03EC-03ED
; data 03EF-03F0
; data 03F2-03F3
; data 05E9-05F2
; data 06C2-070D
; data 0A12-0A13
; data 0A15-0A16
; data 0A18-0A19
; data 0A1B-0A1C
; data 0A1E-0A1F
; data 0A21-0A22
; data 0A24-0A26
; data 08B8-08BA
; data 08BC-08BE
; data 2F02-2F21
; data 36A5-36E1
; data 3C00-3CFF
; data 3D00-3D37
; data 3F00-3F01

; Pads with XOR A up to a stop address that must begin an instruction.
place   macro addr
        if $ > addr
        .error code runs past its place
        endif
        ds addr - $, 0AFh
        endm

; Work RAM of the test program (besides what the routines use).
queue_read      equ 4C82h       ; read pointer of the task queue (0x4C80 is the write pointer)
frame_tick      equ 4C84h       ; counted up by the counters routine every frame
voice_states    equ 4C40h       ; the three voices' effects, seven bytes in each eight (sound_step)
credits_heard   equ 4C58h       ; the credits when the sound last looked
dots_heard      equ 4C59h       ; the dots eaten when the sound last looked
lives_setting   equ 4E6Fh       ; lives per game, from the DIP switches
bonus_setting   equ 4E71h       ; extra life at this many thousands (BCD), 0 none
main_state      equ 4E00h       ; 0 start-up, 1 attract, 3 playing
startup_state   equ 4E01h
attract_state   equ 4E03h
play_state      equ 4E04h
player          equ 4E09h       ; current player
dots_eaten      equ 4E0Eh
level           equ 4E13h
lives           equ 4E14h       ; and 0x4E15
two_players     equ 4E70h
credits         equ 4E6Eh
dying           equ 4DA5h
other_lives     equ 4E73h       ; the waiting player's lives
other_level     equ 4E74h       ; the waiting player's level
other_dots      equ 4E75h       ; the waiting player's dots eaten
death_timer     equ 4E76h
level_dots      equ 244         ; dots and energizers in the test maze
round_play      equ 3           ; play states: a round in play,
round_cleared   equ 4           ; the maze cleared,
round_over      equ 7           ; the game over

; >>reset
        org 0000h
        di
        ld sp,4FC0h
        jp init
        place 0008h

; >>timed-task routines (table used by the timed tasks at 0x0221)
        org 0247h
        dw task_done, ghost_release, fruit_timer, item_gone, task_done
        dw task_done, task_done, task_done, task_done, task_done

; >>state tables of the dispatch points
        org 03CCh
        dw startup, attract, startup, play       ; by the main state 0x4E00
        org 03D8h
        dw startup_tasks, startup_done           ; by 0x4E01

; Start-up: eight tasks queued through the restart at 0x0028 (where the
; layout has room for eight), then on.
        org 03DCh
startup_tasks:
        rst 28h
        db 0, 0                 ; clear the screen
        rept 7
        rst 28h
        db 5, 0                 ; nothing more (the title comes with the attract state)
        endm
        ld hl,startup_state
        inc (hl)
        ret
        place 03FEh
        xor a
        ret
        place 0401h
        xor a
        ret
        place 0417h

        org 05E9h
        dw attract_wait, attract_wait, attract_wait, attract_wait, attract_wait
; Play states: 0 the level set-up, 1 the next life, both on to 3 (a round
; in play, the hero dying included), 4 the maze cleared, 7 the game over.
        org 06C2h
        dw play_ready, play_resume, play_round, play_round, play_cleared, play_round
        dw play_round, play_over
        rept 30
        dw play_round
        endm

; The level start: two tasks queued and a timed task started.
        org 0A11h
level_start:
        rst 28h
        db 3, 0                 ; draw the maze
        rst 28h
        db 4, 0                 ; the score and lives
        rept 4
        rst 28h
        db 5, 0                 ; nothing more
        endm
        rst 30h
        db 41h, 1, 0            ; in 1 tick of unit 1: release the ghosts (task routine 1)
        place 0A27h
        ret
        place 0A2Ch
        xor a
        ret
        place 0A45h

; >>the actors between the game's movement steps: the hero is moved by its
; step at 0x1806 (the joystick, its speed pattern, the dot routine after it)
; and each ghost by its step (0x1B36, 0x1C4B, 0x1D22, 0x1DF9), which queues
; the choice of its next direction as task 8 + g, or 12 + g while it is
; frightened. What the test program adds: a ghost that leaves the house
; (state 2 or 3, set by the release tests) is out at once (state 1), a
; frightened ghost heads for a tile drawn at random, and an eaten ghost
; starts again at its place.
        org 0AC3h
house_exit:                     ; ghosts 1-3: state 2 or 3 becomes 1
        ld hl,4DA1h
        ld b,3
house_exit_next:
        ld a,(hl)
        cp 2
        jr c,house_exit_skip
        ld (hl),1
house_exit_skip:
        inc hl
        djnz house_exit_next
        ret
; Task 12 + g: the direction chooser at 0x2966 from the ghost's next tile
; pair with its wanted direction, toward a random tile on the diagonal;
; the choice becomes its wanted direction and vector. A = the task.
frightened_choice:
        and 3                   ; g
        add a,a
        ld e,a
        ld d,0
        ld ix,4D00h
        add ix,de               ; 0x4D00 + 2g
        srl e
        ld iy,4D28h
        add iy,de               ; 0x4D28 + g
        push ix                 ; (the chooser leaves IX and IY at its own values)
        push iy
        call 2A23h              ; a pseudo-random byte
        and 1Fh
        add a,20h
        ld e,a
        ld d,a                  ; the target: (32 + r, 32 + r)
        ld l,(ix+0Ah)
        ld h,(ix+0Bh)
        ld a,(iy+4)
        call 2966h
        pop iy
        pop ix
        ld (iy+4),a
        ld (ix+1Eh),l
        ld (ix+1Fh),h
        ret
coin_sound:                     ; more credits than the sound last saw: a coin's sound
        ld a,(credits)
        ld hl,credits_heard
        cp (hl)
        ld (hl),a
        ret z
        ret c
        ld a,5
        jp sound_start
        place 0B33h
; Ghost A at its start place: position, tile pair and next tile pair, the
; vector and direction down the column (0, +1; direction 2) current and
; wanted, no reversal asked for.
ghost_home:
        add a,a
        ld e,a
        ld d,0
        ld hl,actors_start
        add hl,de
        ld ix,4D00h
        add ix,de               ; 0x4D00 + 2g
        ld a,(hl)
        ld (ix+0),a
        inc hl
        ld a,(hl)
        ld (ix+1),a
        srl e
        ld iy,4D28h
        add iy,de               ; 0x4D28 + g
        ld (iy+0),2
        ld (iy+4),2
        ld l,(ix+0)
        ld h,a
        call 2018h              ; its tile pair
        jp ghost_home_rest
        place 0B68h
ghost_home_rest:
        ld (ix+31h),l
        ld (ix+32h),h
        ld (ix+0Ah),l
        ld (ix+0Bh),h
        ld (ix+14h),0
        ld (ix+15h),1
        ld (ix+1Eh),0
        ld (ix+1Fh),1
        ld hl,4DB1h
        add hl,de
        ld (hl),0
        ld hl,4D99h             ; its tunnel flag from the colour of its tile
        add hl,de
        push hl
        pop bc
        ld l,(ix+31h)
        ld h,(ix+32h)
        jp 205Ah
        place 0B9Dh
; The high-score compare's choice of the current player's score, then the
; copy at 0x2AA5 (as random_digits has them at 0x2AF9).
high_score_higher:
        ld hl,(player)
        ld a,(player)
        and a
        ld hl,4E80h
        jp z,2AA5h
        ld l,84h
        jp 2AA5h
        place 0BD2h
; The actors at their start places: each ghost as above, the hero with its
; tile pair (its next tile pair the same) and the vector (+1, 0), direction
; 1, along its row.
        org 119Ah
actors_places:
        ld b,4
actors_ghost:
        ld a,b
        dec a
        push bc
        call ghost_home
        pop bc
        djnz actors_ghost
        ld hl,(4D08h)
        call 2018h
        ld (4D39h),hl
        ld (4D12h),hl
        call 2052h              ; the colour address of its tile (not used)
        ld hl,1
        ld (4D1Ch),hl
        ld (4D26h),hl
        ld a,1
        ld (4D30h),a
        ld (4D3Ch),a
        ret
        place 11C9h

; >>what else a level start shows and sets: a task through 0x0042, the
; player labels, the level's digit, 2 x 2 blocks, the item timers.
        org 0C0Dh
level_extras:
        ld b,5
        ld c,0
        call 0042h              ; task 5 (nothing)
        ld ix,43D8h
        ld iy,43C5h
        call 0383h              ; the labels blanked and drawn again
        call 0390h
        call 0369h
        call 0376h
        call 06A3h              ; 0x4E03 + 1 (back to 0 at the game's end)
        call 2B0Bh
        call 2A23h              ; a pseudo-random byte (not used)
        ld ix,4D39h
        ld iy,3301h
        call 200Fh              ; the tile next to the hero's (not used)
        jp level_extras_more
        place 0C42h
        org 0C61h
level_extras_more:
        ld a,(level)
        inc a
        ld hl,4002h
        ld c,0
        call 2ACEh              ; the level's digit
        ld hl,401Eh
        call 2B7Eh              ; a blank 2 x 2 block
        ld a,20h
        call 2B8Fh              ; the lives icon there
        ld a,40h
        ld hl,401Eh
        call 2B80h              ; blank again
        call 2B70h              ; the lives area cleared (its rectangle) and the lives drawn
        jp item_timers
        place 0C90h
; Two timed tasks through the restart at 0x0030: the bonus item goes, then
; its place is cleared.
; The extra life of a cleared maze: 0x2B33 with DE after the current
; player's score (its extra-life flag follows it).
        org 0CCCh
cleared_life:
        call 2B0Bh
        inc hl
        inc hl
        ex de,hl
        jp 2B33h
; Each ghost in its own colour through its sprite's colour byte, blue
; (0x11) while it is frightened; the hero yellow.
actor_colours:
        ld hl,4C03h
        ld de,4DA7h
        ld bc,ghost_colours
actor_colour_next:
        ld a,(de)
        and a
        ld a,(bc)
        jr z,actor_colour_own
        ld a,11h
actor_colour_own:
        ld (hl),a
        inc hl
        inc hl
        inc de
        inc bc
        ld a,l
        cp 0Bh
        jr nz,actor_colour_next
        ld (hl),3
        ret
        place 0CFBh
        org 08B7h
item_timers:
        rst 30h
        db 4Ah, 2, 0
        rst 30h
        db 4Ch, 3, 0
        ret
        place 08DBh

; >>the rest of the dot routine (see playing_program.cpp): its call of the
; house-dot counter and its energizer path, which the layout has no room
; for. The energizer path here has the cost of the reconstruction's (428
; T-states, 42 fetches from 0x1A22) and leaves the same registers, flags,
; WZ and memory: four word stores in place of its eight indexed byte
; stores, and steps of HL that the next load overwrites to make up the
; difference.
eat_effect      equ 1A0Fh
        org 1A03h
        call house_count
        org 1A22h
        jp energizer_rest
        place 1A40h
        org 1A42h
        xor a
        place 1A70h

        org 1789h
energizer_rest:
        ld (ix-71h),6           ; the hero pauses 6 (0x4D9D)
        ld (4DA6h),a            ; A = 1: energized,
        ld (4DA7h),a            ; the four ghosts frightened,
        ld (4DA8h),a
        ld (4DA9h),a
        ld (4DAAh),a
        ld (4DB1h),a            ; and their reversal requests
        ld (4DB2h),a
        ld (4DB3h),a
        ld (4DB4h),a
        ld (4DB5h),a
        ld hl,(4DBDh)
        ld (4DCBh),hl           ; the frightened time
        ld ix,4C00h
        ld hl,111Ch
        ld (4C02h),hl           ; the four byte pairs 0x1C, 0x11
        ld (4C04h),hl
        ld (4C06h),hl
        ld (4C08h),hl
        ld hl,0
        ld hl,0
        ld l,0
        ld l,0
        inc hl
        inc hl
        inc hl
        inc hl
        inc hl
        inc hl
        ld hl,4EACh
        ld a,(hl)
        and 7Fh
        set 5,a
        ld (hl),a
        xor a
        ld (4DC8h),a
        ld (4DD0h),a
        jp eat_effect
        place 1806h

; The collision routine: B = 1 + the ghost that touches the hero, 0 for
; none. 0x4DA4 := B and the hero dies (0x4DA5 := B) unless B is 0 or that
; ghost is frightened (0x4DA6 + B); a frightened ghost is eaten at 0x177A.
; The INVINCIBLE cheat rewrites these bytes into a form that never sets
; 0x4DA5 (LD A,B; AND A; RET Z; the frightened test; LD (0x4DA4),A; XOR A;
; LD (0x4DA5),A).
        org 1763h
        ld a,b
        ld (4DA4h),a
        ld (dying),a
        and a
        ret z
        ld hl,4DA6h             ; the frightened test: ten bytes
        ld e,b
        ld d,0
        add hl,de
        ld a,(hl)
        and a
        ret z
        xor a
        ld (dying),a
        jp ghost_eaten          ; at 0x177A
        place 1789h

; The house-dot counter: the shared counter 0x4D9F when 0x4E12 is set;
; nothing when the last ghost is out; else the counter of the first ghost
; still inside.
        org 171Dh
house_count:
        ld a,(4E12h)
        and a
        jp nz,house_shared
        ld a,(4DA3h)
        and a
        ret nz
        ld a,(4DA2h)
        and a
        jp nz,house_third
        ld a,(4DA1h)
        and a
        jp nz,house_second
        ld hl,4E0Fh
        inc (hl)
        ret
house_second:
        ld hl,4E10h
        inc (hl)
        ret
house_third:
        ld hl,4E11h
        inc (hl)
        ret
house_shared:
        ld hl,4D9Fh
        inc (hl)
        ret
        place 1763h

; >>one frame of play, the actors, deaths and the next player
; The maze colour fill: its set-up here, its loop at 0x24E7 (E = 1 would
; go on at 0x24F7, which the test program does not use).
        org 24D7h
maze_colours:
        ld a,1Fh
        ld hl,4440h
        ld b,80h
        ld c,4
        jp 24E7h
        place 24E7h
        org 24F7h
        ret
play_frame:
        call 1806h              ; the hero by the joystick (and the dot under it)
        call house_exit
        call 1B36h              ; the four ghosts
        call 1C4Bh
        call 1D22h
        call 1DF9h
        call 0E36h              ; the phase timer
        call 1376h              ; the end of the energizer time
        call 13DDh              ; the idle release timer
        call 2069h              ; the house release tests
        call 208Ch
        call 20AFh
        call 0EADh              ; the bonus item at 70 and 170 dots
        call 1066h              ; a pending ghost-state code
        jp play_checks
        place 253Dh
play_checks:
        ld a,(4D9Dh)
        cp 6
        call z,energizer_eaten  ; an energizer was eaten: the frightened time starts
        call draw_score         ; the current player's score
        call eat_fruit
        call actor_colours
        call dot_sound
        ld a,(dots_eaten)
        cp level_dots
        jr c,play_touch
        call cleared_life       ; the extra life comes with the last dot
        ld a,round_cleared
        ld (play_state),a       ; the maze is cleared
        ld a,4
        jp sound_start          ; with its tune
; B := 1 + the first ghost within 4 pixels of the hero (0 for none), then
; the collision routine at 0x1763 on it.
play_touch:
        ld ix,4D00h             ; ghost 0's position
        ld b,1
touch_ghost:
        ld a,(4D08h)
        sub (ix+0)
        jr nc,touch_x
        neg
touch_x:
        cp 4
        jr nc,touch_next
        ld a,(4D09h)
        sub (ix+1)
        jr nc,touch_y
        neg
touch_y:
        cp 4
        jr c,touch_found
touch_next:
        inc ix
        inc ix
        inc b
        ld a,b
        cp 5
        jr nz,touch_ghost
        ld b,0
touch_found:
        call 1763h
        ld a,(dying)
        and a
        ret z
        call 1272h              ; 0x4DD1 + 1 while the hero dies
        ld a,90
        ld (death_timer),a
        ld a,3
        jp sound_start          ; the death's sound
; The bonus item's timed task: the queueing routine that the release at
; 0x0EAD calls, with the instructions of its reconstruction (which puts it at
; 0x0F40, outside the standard runs): the three bytes after the call go to
; the first free slot of 0x4C90-0x4CBF, and it returns past them.
item_queue_task:
        pop hl
        ld a,(hl)
        and a                   ; a task code of 0 queues nothing
        jr z,item_skip_task
        jr $+2
        jr $+2
        ld a,(hl)
        and a
        ld de,4C90h
        ld b,16
item_find_slot:
        ld a,(de)
        and a
        jr z,item_free_slot
        inc e
        inc e
        inc e
        djnz item_find_slot
item_skip_task:
        inc hl
        inc hl
        inc hl
        jp (hl)
item_free_slot:
        ld b,3
item_copy_task:
        ld a,(hl)
        ld (de),a
        inc hl
        inc e
        djnz item_copy_task
        jp (hl)
energizer_eaten:                ; the frightened time, with its sound
        call 1A70h
        ld a,1
        jp sound_start
dot_sound:                      ; a dot or energizer eaten since the last frame: a blip
        ld a,(dots_eaten)
        ld hl,dots_heard
        cp (hl)
        ret z
        ld (hl),a
        xor a
        jp sound_start
draw_score:                     ; the current player's score, DE at its highest byte
        ld de,4E82h
        ld a,(player)
        and a
        jp z,2AAFh
        ld e,86h
        jp 2AAFh
        place 260Fh
next_player:                    ; after a death: the other player, the next life or the end
        ld a,(two_players)
        and a
        jr z,same_player
        ld a,(other_lives)
        and a
        jr z,same_player
        call swap_players
        jp player_on
; One voice for one frame: IX its effect (frames left, frequency word,
; step word added to it per frame, volume, waveform), HL its first sound
; value of the frequency (the nibbles from bit 4 up, then the volume), DE
; its waveform byte. The frequency word goes out as four nibbles; with no
; frames left the volume is 0.
voice_step:
        ld a,(ix+6)
        ld (de),a
        ld a,(ix+0)
        and a
        jr z,voice_quiet
        dec (ix+0)
        ld e,(ix+1)
        ld d,(ix+2)
        ld c,(ix+3)
        ld b,(ix+4)
        ex de,hl
        add hl,bc
        ex de,hl
        ld (ix+1),e
        ld (ix+2),d
        ld a,e
        ld (hl),a
        inc hl
        rrca
        rrca
        rrca
        rrca
        ld (hl),a
        inc hl
        ld (hl),d
        inc hl
        ld a,d
        rrca
        rrca
        rrca
        rrca
        ld (hl),a
        inc hl
        ld a,(ix+5)
        ld (hl),a
        ret
voice_quiet:
        ld bc,4
        add hl,bc
        ld (hl),a
        ret
        place 2662h
same_player:
        ld a,(lives)
        and a
        jr nz,player_on
        ld a,round_over
        ld (play_state),a       ; game over
        ret
        place 2675h
player_on:
        call actors_home
        jp player_ready
        place 267Eh
player_ready:
        xor a
        ld (4DD1h),a
        ld a,1
        ld (play_state),a
        ret
        place 268Bh
swap_players:
        ld a,(player)
        xor 1
        ld (player),a
        jp swap_lives
        place 2698h
swap_lives:
        ld hl,lives
        ld a,(other_lives)
        ld b,(hl)
        jp swap_more
        place 26A2h
        xor a
        ret
        place 26A6h
swap_more:
        ld (hl),a
        inc hl
        ld (hl),a
        ld a,b
        ld (other_lives),a
        jp swap_level
        place 26B2h
swap_level:
        ld hl,level
        ld a,(other_level)
        ld b,(hl)
        ld (hl),a
        ld a,b
        ld (other_level),a
        ld hl,dots_eaten
        ld a,(other_dots)
        ld b,(hl)
        ld (hl),a
        ld a,b
        ld (other_dots),a
        ret
        place 26D0h
; >>DIP set-up: the game options into work RAM (also called by a live DIP change)
dip_setup:
        ld a,(5080h)
        ld b,a
        and 3
        ld c,1                  ; coins per credit step
        ld d,1                  ; credits per step
        jp dip_coinage
        place 26DEh
dip_coinage:
        cp 3
        jr nz,dip_one_coin
        inc c                   ; two coins for a credit
dip_one_coin:
        cp 2
        jr nz,dip_store_coins
        inc d                   ; two credits for a coin
dip_store_coins:
        ld a,c
        ld (4E6Bh),a
        ld a,d
        ld (4E6Dh),a
        ld a,b
        rrca
        rrca
        and 3
        ld hl,dip_lives
        rst 10h
        ld (lives_setting),a
        jp dip_bonus
        place 2704h
dip_bonus:
        ld a,b
        rrca
        rrca
        rrca
        rrca
        and 3
        ld hl,dip_bonus_table
        rst 10h
        ld (bonus_setting),a
        jp dip_done
        place 271Ah
dip_done:
        ret
        place 2727h
        xor a

; The negation helpers of the squared distance (see playing_program.cpp).
        org 29F0h
        jp c,distance_x_negate
        org 2A03h
        jp c,distance_y_negate
        org 2A1Eh
        xor a
        xor a
        xor a
        xor a
        xor a
        org 2A62h
        xor a
        xor a
distance_x_negate:
        ld b,a
        ld a,0
        sub b
        jr 29F3h                ; distance_x in targets
distance_y_negate:
        ld b,a
        ld a,0
        sub b
        jr 2A06h                ; distance_y in targets
        place 2A70h
        jp high_score_higher
        place 2A76h

; The high-score compare's jump to the score copy (see playing_program.cpp).
        org 2A9Eh
        jr nz,2A70h

; The bonus item release's call of its queueing routine, in the runs here.
        org 0EF6h
        call item_queue_task

; The jump at the end of the hero flip routine, at the layout's stop address.
        org 1546h
        xor a
        xor a
        jp 154Bh

; The lives area's rectangle after the CALL at 0x2B70 (see playing_program.cpp).
        org 2B73h
        dw 0C012h               ; 0x4012 through the video RAM's mirror
        db 3Eh, 10, 2           ; a blank tile, 10 wide, 2 high

; The message routine's step to the colours with its stop address 0x2CA4 on
; an instruction start: the same instructions as the reconstruction's from
; 0x2CA1, the step of HL and the read of the colour byte first (the same
; cost, registers, flags and stack bytes; see playing_program.cpp).
        org 2CA1h
        inc hl
        ld a,(hl)
        push de
        ld de,0400h             ; at 0x2CA4
        add ix,de
        pop de

; The end of the high-score copy (see playing_program.cpp).
        org 2AADh
        ret
        xor a

; The sound routine that the interrupt calls: nothing to do in the test program.
        org 2CC0h
        xor a
        ret
        xor a

; >>task routines
        org 2DA5h
task_clear:                     ; task 0: blank screen, colour RAM cleared
        call 23F3h
        call 240Dh              ; then the rows of the scores, credits and lives:
; The two rows at the top (labels and scores) and the two at the bottom
; (credits, lives) in colour 3: white text, the lives icon yellow.
status_colours:
        ld hl,4400h
        call status_rows
        ld hl,47C0h
status_rows:
        ld b,64
status_row:
        ld (hl),3
        inc hl
        djnz status_row
        ret
        place 2DC6h
task_attract:                   ; task 1: the attract screen
        call 2400h
        ld b,0
        call 2C5Eh              ; HIGH SCORE
        jp task_attract_scores
        place 2DD4h
        xor a
        ret
        place 2DD7h
task_attract_scores:
        ld hl,4E88h
        call 2A89h
        ld bc,0304h             ; the high score's digits
        ld de,4E8Ah
        ld hl,43F2h
        call 2ABEh
        ret
        place 2DEEh
        xor a
        ret
        place 2DF4h
task_credits:                   ; task 2: the credit count
        call 2BA1h
        ret
task_maze:                      ; task 3: the maze of the current level
        call 2400h
        ld e,0
        call maze_colours
        ld hl,maze_rows
        ld de,4040h
        ld c,28
maze_row:
        ld a,(hl)
        push hl
        ld hl,maze_patterns
        and a
        jr z,maze_copy
        ld b,a
maze_next_pattern:
        push de
        ld de,32
        add hl,de
        pop de
        djnz maze_next_pattern
maze_copy:
        push bc
        ld bc,32
        ldir
        pop bc
        pop hl
        inc hl
        dec c
        jr nz,maze_row
        ld hl,energizers
        ld b,4
maze_energizer:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,14h
        ld (de),a
        djnz maze_energizer
        call 2487h              ; the dots into the dot memory
        call 24C9h              ; all dots present
        ret
task_status:                    ; task 4: scores, lives, bonus items
        ld b,81h
        call 2C5Eh              ; the credits' message erased
        call status_colours     ; its colour and the maze fill's on the top rows undone
        ld b,0
        call 2C5Eh              ; HIGH SCORE
        call task_attract_scores
        call draw_score
        ld a,(lives)
        ld b,a
        call 2B4Ah
        call 2B6Ah
        call 2BEAh
        ret
task_ghost_dir:                 ; tasks 8-15: a ghost's next direction
        ld a,b
        cp 12
        jp nc,frightened_choice ; 12-15: frightened
        and 3
        jr z,task_dir0
        dec a
        jr z,task_dir1
        dec a
        jr z,task_dir2
        call 27F1h
        ret
task_dir0:
        call 2730h
        ret
task_dir1:
        call 276Ch
        ret
task_dir2:
        call 27A9h
        ret
task_points:                    ; task 25: the points of the argument
        ld a,c
        ld b,a
        call 2A5Ah
        ret
task_hero_dir:                  ; task 23: demonstration moves
        ret
actors_tiles:                   ; tile pairs, vectors and directions
        call actors_places
        ld a,1
        ld (4DA0h),a            ; the red ghost is out; the others wait for their release
        xor a
        ld (4DA1h),a
        ld (4DA2h),a
        ld (4DA3h),a
        ld (4DA7h),a
        ld (4DA8h),a
        ld (4DA9h),a
        ld (4DAAh),a
        ld (4DA6h),a
        ld a,0FFh
        ld (4D9Dh),a            ; the hero does not pause
        ld hl,4C03h             ; the colour of the actors' sprites
        ld b,6
actors_colour:
        ld (hl),3
        inc hl
        inc hl
        djnz actors_colour
        ret
; The sound of one frame (from each state's handler): a coin heard, then
; each voice's effect one frame on into the sound values that the
; interrupt hands to the sound chip.
sound_step:
        call coin_sound
        ld ix,voice_states
        ld hl,4E8Dh             ; voice 0: 0x4E8D-0x4E91 (its lowest nibble stays 0)
        ld de,4E9Fh
        call voice_step
        ld ix,voice_states + 8
        ld hl,4E92h             ; voice 1: 0x4E92-0x4E96
        ld de,4EAFh
        call voice_step
        ld ix,voice_states + 16
        ld hl,4E97h             ; voice 2: 0x4E97-0x4E9B
        ld de,4EBFh
        jp voice_step
        place 2EE4h
        xor a
        ret
        place 2EE8h
task_done:
        ret
ghost_release:                  ; timed task 1: the ghosts leave the house
        ld a,1
        ld (4DA0h),a
        ld (4DA1h),a
        ld (4DA2h),a
        ld (4DA3h),a
        ret
fruit_timer:                    ; timed task 2: the bonus item goes
        call 1000h
        ret
item_gone:                      ; timed task 3: its place is cleared
        call 1004h
        ret
        place 2F01h
        rst 20h                 ; the task table follows
        dw task_clear, task_attract, task_credits, task_maze, task_status, task_done, task_done, task_done
        dw task_ghost_dir, task_ghost_dir, task_ghost_dir, task_ghost_dir
        dw task_ghost_dir, task_ghost_dir, task_ghost_dir, task_ghost_dir

; >>start-up
        org 3000h
        xor a
        ret
        place 3003h
        xor a
        ret
        place 3009h
init:
        ld hl,4C00h             ; clear work RAM below the stack
        ld de,4C01h
        ld bc,03BFh
        ld (hl),0
        ldir
        ld hl,4CC0h             ; the task queue: empty (0xFF), both pointers at its start
        ld de,4CC1h
        ld bc,003Fh
        ld (hl),0FFh
        ldir
        ld hl,4CC0h
        ld (4C80h),hl
        ld (queue_read),hl
        call dip_setup
        jp init_interrupt
        place 3042h
        xor a
        ret
        place 3045h
        xor a
        ret
        place 304Ah
        xor a
        ret
        place 304Dh
init_interrupt:
        ld a,3Fh                ; mode 2: the vector at 0x3F00
        ld i,a
        im 2
        xor a
        out (0),a
        ld a,1
        ld (5000h),a            ; vertical-blank interrupt on
        ld (5001h),a            ; the sound on
        ei
        jp main_loop
        place 3072h
        xor a
        ret
        place 3075h
; >>main loop: carry out the queued tasks one by one
main_loop:
        ld hl,(queue_read)
        ld a,(hl)
        cp 0FFh
        jr z,main_loop
        ld b,a
        ld (hl),0FFh
        inc l
        ld c,(hl)
        ld (hl),0FFh
        inc l
        jr nz,main_pointer
        ld l,0C0h
main_pointer:
        ld (queue_read),hl
        call run_task
        jp main_loop
; The bonus item eaten when the hero is in its tile: its points (its code
; is the points index) and the item gone. Without an item its position is
; 0, 0, a wall tile that the hero never enters.
eat_fruit:
        ld a,(4DD2h)
        ld c,a
        ld a,(4D08h)
        xor c
        and 0F8h
        ret nz
        ld a,(4DD3h)
        ld c,a
        ld a,(4D09h)
        xor c
        and 0F8h
        ret nz
        ld a,(4DD4h)
        ld b,a
        call 2A5Ah
        jp 1000h
        place 30B5h
        xor a
        ret
        place 30BDh
; B = task, C = argument: task B through the table after the RST at 0x2F01.
run_task:
        ld a,b
        cp 25
        jp z,task_points
        cp 23
        jp z,task_hero_dir
        cp 16
        ret nc
        jp 2F01h
; The frightened ghost 0x4DA4 - 1 eaten: no longer frightened, back at
; its place, and the points of its place in the chain since the energizer
; (0x4DD0: 200, 400, 800, then 1,600).
ghost_eaten:
        ld a,2
        call sound_start        ; its sound
        ld a,(4DA4h)
        add a,0A6h
        ld l,a
        ld h,4Dh
        ld (hl),0
        ld a,(4DA4h)
        dec a
        call ghost_home
        ld hl,4DD0h
        ld a,(hl)
        inc (hl)
        cp 4
        jr c,ghost_points
        ld a,3
ghost_points:
        add a,2
        ld b,a
        jp 2A5Ah
        place 30F8h
        xor a
        ret
        place 3108h
; >>state handlers (reached from the dispatch tables)
startup:
        call sound_step
        jp 03D4h                ; by 0x4E01
startup_done:                   ; a blank screen for the start-up's first 120 frames,
        ld a,(frame_tick)
        cp 120
        ret c
        call title_tasks        ; then the title, and a game can start at once
        call 02DFh              ; a first coin counted at start-up
        call 058Eh              ; 0x4E02 + 1
        ld a,1
        ld (main_state),a
        ret
attract:
        call sound_step
        jp 05E5h                ; by 0x4E03
attract_wait:                   ; a credit and START 1 or START 2 start a game
        call 2BA1h              ; the credit count
        ld a,(credits)
        and a
        ret z
        ld a,(5040h)
        bit 5,a
        jp z,start_one
        bit 6,a
        ret nz
        ld a,(credits)
        cp 2
        ret c
        jp start_two
play:
        call sound_step
        jp 06BEh                ; by 0x4E04
        place 3153h
        xor a
        place 3154h
        org 3174h
start_one:
        xor a
        jr start_game
start_two:
        ld a,1
start_game:
        ld (two_players),a
        ld a,(credits)          ; one credit per player (BCD)
        sub 1
        daa
        ld (credits),a
        ld a,(two_players)
        and a
        jr z,start_paid
        ld a,(credits)
        sub 1
        daa
        ld (credits),a
start_paid:
        call 2AE0h              ; new game display, scores 0
        xor a
        ld (player),a
        ld (level),a
        ld (other_level),a
        ld (other_dots),a
        ld (dots_eaten),a
        ld a,(lives_setting)
        ld (lives),a
        ld (4E15h),a
        ld (other_lives),a
        ld a,3
        ld (main_state),a
        xor a
        ld (play_state),a
        ret
; Effect A (0-5) starts on its voice: its eight bytes from sound_effects,
; the voice's number, then its state (frames, frequency word, step word,
; volume, waveform).
sound_start:
        add a,a
        add a,a
        add a,a
        ld l,a
        ld h,0
        ld de,sound_effects
        add hl,de
        ld a,(hl)
        inc hl
        add a,a
        add a,a
        add a,a
        add a,voice_states & 0FFh
        ld e,a
        ld d,voice_states >> 8
        ld bc,7
        ldir
        ret
title_tasks:                    ; the attract screen and the credits queued
        ld bc,0100h
        call 0042h
        ld bc,0200h
        jp 0042h
        place 31EAh
        xor a
        ret
play_round:                     ; a round in play, or the hero dying
        ld a,(dying)
        and a
        jp nz,play_dying
        jp play_frame
        place 31FCh
; The actors at their start, with their tile pairs, vectors and directions.
actors_home:
        ld hl,actors_start
        ld de,4D00h
        jp actors_rest
        place 3207h
        xor a
        ret
        place 320Ch
actors_rest:
        ld bc,10
        ldir
        jp actors_tiles
        place 321Ch
        xor a
        ret
        place 3232h
        xor a
        ret
play_resume:                    ; on to the round in play (0x4E04 2, + 1)
        ld a,2
        ld (play_state),a
        jp 0894h
        place 323Eh
; >>play states (by 0x4E04)
play_ready:                     ; set up the level and the actors, then play
        call 23F3h              ; a clear screen, no dot tiles left
        call 2A35h
        ld hl,level             ; the level set-up takes its row from the level
        ld (4E0Ah),hl
        ld b,0
        call 070Eh              ; its speed patterns, times and limits
        call actors_home
        call level_start
        call level_extras
        jp play_resume
play_dying:                     ; the death pause, then the next life or player
        ld hl,death_timer
        dec (hl)
        ret nz
        xor a
        ld (dying),a
        ld hl,lives
        dec (hl)
        ld b,(hl)
        call 2B4Ah              ; one life fewer shown
        jp next_player
        place 3284h
        xor a
        ret
        place 329Dh
play_cleared:                   ; the next level
        ld hl,level
        inc (hl)
        xor a
        ld (dots_eaten),a
        ld (play_state),a
        ret
        place 32B1h
        xor a
        ret
        place 32BAh
play_over:                      ; the high score, then back to the attract mode
        call 2A89h
        ld a,1
        ld (main_state),a
        xor a
        ld (attract_state),a
        ld (play_state),a
        ret
        place 32DFh
        xor a
        ret
        place 32EDh
        xor a
        ret
        place 32F8h
        xor a

; >>data
        org 36A5h
message_table:
        dw message_0 - 1, message_1 - 1, message_2 - 1, message_3 - 1
        db 0
message_0:                      ; "HIGH SCORE", top row between the players' labels
        dw 83D4h
        db "HIGH@SCORE", 2Fh, 8Fh
message_1:                      ; "CREDIT", bottom row, one colour
        dw 803Dh
        db "CREDIT", 2Fh, 8Fh, 0, 0, 0, 0, 0
message_2:                      ; "FREE@PLAY"
        dw 803Dh
        db "FREE@PLAY", 2Fh, 8Fh
message_3:                      ; "READY!"
        dw 0252h
        db "READY!", 2Fh, 89h

        org 3C00h
dip_lives:
        db 1, 2, 3, 5
dip_bonus_table:
        db 10h, 15h, 20h, 0
; Rows 0-27 of the maze area: which pattern each row takes.
maze_rows:
        db 0, 1, 4, 4, 4, 4, 4, 1, 2, 2, 2, 2, 2, 2
        db 1, 3, 3, 3, 3, 3, 1, 3, 3, 3, 3, 3, 1, 0
; 0: wall; 1: a corridor along the row; 2, 3, 4: the corridors across it
; (four, five or six of them), so that the maze holds 240 dots and the four
; energizers.
maze_patterns:
        db 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h
        db 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h
        db 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 10h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h
        db 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h, 0C0h, 0C0h, 10h, 0C0h, 0C0h
; Where the actors start: the four ghosts on row 1, the hero on row 14
; (pixel positions x, y at tile centres), then their vectors, all (+1, 0).
actors_start:
        db 84, 28, 148, 28, 236, 28, 20, 28, 148, 132
energizers:
        dw 4064h, 4078h, 4384h, 4398h

; The ghosts' sprite colours: red, pink, cyan, orange (colour sets whose
; first colour is that one).
        org 3D00h
ghost_colours:
        db 15, 5, 6, 7
; The sounds, eight bytes each: the voice, frames, frequency word (the
; frequency from bit 4 up: about 1.46 Hz a unit), its step per frame (a
; word added modulo 65,536), volume, waveform.
        org 3D08h
sound_effects:
        db 0, 4                 ; 0 a dot: a short rising blip
        dw 480, 40
        db 10, 2
        db 1, 30                ; 1 an energizer: a rising square wave
        dw 200, 10
        db 12, 1
        db 2, 20                ; 2 a ghost eaten: a quick rising sweep
        dw 300, 30
        db 13, 0
        db 1, 80                ; 3 a death: a long falling sawtooth
        dw 900, -10
        db 14, 3
        db 2, 45                ; 4 the cleared maze: a slow rising tone
        dw 400, 8
        db 14, 5
        db 0, 10                ; 5 a coin: a bright rising chirp
        dw 700, 25
        db 12, 4

        org 3F00h
        dw 008Dh                ; the mode-2 interrupt vector (I = 0x3F, vector byte 0)

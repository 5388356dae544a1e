; The hero's movement step at 1806h and the ghosts' movement steps at 1B36h
; (red, with the speed-up tests), 1C4Bh (pink), 1D22h (cyan) and 1DF9h
; (orange), rebuilt as Z80 code for the translated-routine tests, with the
; restarts, maze-position routines, the tunnel wrap, the ghosts' reversals,
; the speed-up test and the direction vectors that they use.
;
; The code lies where the program's layout has its instructions: every
; address at which the machine hands control back to its routine table
; starts an instruction here, the bytes after each RST 28h lie
; in the data gaps between the runs, and the direction vectors lie outside
; the runs. Where the layout leaves bytes between a routine's jump and the
; next fixed address, they are filled with RET (never reached).
;
; Positions are pairs of bytes, x first (L = x, H = y in HL); a tile pair is
; ((x >> 3) + 32, (y >> 3) + 30). A speed pattern is four bytes at A..A+3:
; the word at A+2 is doubled, the word at A is doubled with the carry, and
; when a bit falls out of the top it re-enters at the bottom (INC of the byte
; at A+2) and the actor moves one pixel this frame.
;
; run 0010-001F
; run 0028-002F
; run 0042-0050
; run 0065-0067
; run 1806-19B2
; run 19CD-19CD
; run 1A19-1A3F
; run 1A42-1A69
; run 1B36-1C05
; run 1C08-1C16
; run 1C19-1CDC
; run 1CDF-1CED
; run 1CF0-1DB3
; run 1DB6-1DC4
; run 1DC7-1E8A
; run 1E8D-1E9B
; run 1E9E-1F99
; run 2000-2068
; run 20D7-2107
; data 1A40-1A41
; data 1C06-1C07
; data 1C17-1C18
; data 1CDD-1CDE
; data 1CEE-1CEF
; data 1DB4-1DB5
; data 1DC5-1DC6
; data 1E8B-1E8C
; data 1E9C-1E9D
; data 32FF-3306

        include "place.inc"

; The next instruction must start exactly here (a return address, a jump
; target or a fall-through that the layout fixes).
at      macro addr
        if $ ne addr
        .error code is not at its address
        endif
        endm

; Unreached bytes up to addr after a jump or return: RET instructions, so
; that the run decodes on to the next fixed address.
fill    macro addr
        if $ > addr
        .error code runs past its place
        endif
        ds addr - $, 0C9h
        endm

; One step of the speed pattern at addr: no move (RET NC) when no bit falls
; out; otherwise the bit re-enters at the bottom and the code goes on.
step_pattern macro addr
        ld hl,(addr + 2)
        add hl,hl
        ld (addr + 2),hl
        ld hl,(addr)
        adc hl,hl
        ld (addr),hl
        ret nc
        ld hl,addr + 2
        inc (hl)
        endm

direction_vectors equ 32FFh     ; (x, y) of directions 0-3
reversal_size equ 39            ; the four ghosts' reversal routines, one after another
ghost_size equ 215              ; the copies of the ghost step for ghosts 1-3

        org 0000h

; entry 0010
; cost table byte: 40 T, 7 M1
; exit RET
        include "table_byte.inc"

        include "table_word.inc"

; entry 0028
; cost pointer does not wrap: 135 T, 15 M1
; cost pointer wraps: 137 T, 16 M1
; exit RET past the two inline bytes (through 0042)
        include "queue_inline.inc"

; entry 0042
; cost pointer does not wrap: 76 T, 8 M1
; cost pointer wraps: 78 T, 9 M1
; exit RET
        include "queue_task.inc"

; HL := the video RAM address of the tile pair in HL (a jump into 202Dh).
; entry 0065
; cost any tile: 198 T, 32 M1
; exit RET
        place 0065h
        jp tile_address


; ---------------------------------------------------------------------------
; The hero's step.
;
; Paused (4D9Dh not FFh): the counter counts down, RET. Otherwise one step of
; the energized (4DA6h not 0) or the normal speed pattern; no move: RET.
; Then 4D9Eh := the dots eaten (4E0Eh), C := (4E72h) AND (4E09h) (not 0: the
; second player's joystick in1), and the tile y (4D3Ah) decides: below 33 or
; from 59 on the hero is in the tunnel (B = 1) and 4DBFh := 1. In the
; attract state (4E00h = 1) or from sub-state 16 (4E04h) on the
; demonstration moves at 1A19h follow; otherwise the joystick is read and
; the tunnel's path or the maze's path at 18ABh follows. All of them end at
; 1985h: the new position and its tile pair are stored; RET when 4DBFh was
; set (it is cleared); the dot routine at 19CDh follows unless the hero
; stands on the bonus item (4DD2h and 4DD4h not 0, position 8094h), whose
; code runs from 19B2h.
;
; Return addresses left below SP: 18EFh (the tile ahead in the wanted
; vector), 18FCh and 1949h (the centre test at a wall), 1940h (the tile
; ahead in the current vector), 195Bh (the move's position sum), 198Bh (the
; tile pair of the new position); in the demonstration moves 1A3Dh (the
; tunnel wrap), 1A42h (the task, past its two bytes), 1A4Dh and 1A67h (the
; two position sums); with the bytes that the routines called leave
; themselves. A direction pressed in the maze leaves 18E1h (its vector read
; through RST 18h).
;
; entry 1806
; cost paused: 54 T, 6 M1
; cost normal pattern, no move: 162 T, 14 M1
; cost energized pattern, no move: 157 T, 14 M1
; exit RET, jump 19CD (the dot routine), or the bonus item's code at 19B2
        place 1806h
hero_step:
        ld a,(4D9Dh)            ; pause counter, FFh = not paused
        cp 0FFh
        jr z,hero_speed
        dec a
        ld (4D9Dh),a
        ret
hero_speed:
        ld a,(4DA6h)            ; energized?
        and a
        jr z,hero_normal
        step_pattern 4D4Ah
        jp hero_moves
        at 182Fh
hero_normal:
        step_pattern 4D46h
        at 1843h
hero_moves:
        ld a,(4E0Eh)
        ld (4D9Eh),a
        ld a,(4E72h)
        ld c,a
        ld a,(4E09h)
        and c
        ld c,a
        ld b,0                  ; B = 1: in the tunnel
        ld a,(4D3Ah)            ; tile y
        sub 21h
        jr c,hero_tunnel
        sub 3Bh - 21h
        jr c,hero_state
hero_tunnel:
        inc b
        ld a,b
        ld (4DBFh),a            ; no dot in the tunnel's frames
hero_state:
        ld a,(4E00h)
        cp 1
        jp z,hero_demo
        ld a,(4E04h)
        cp 10h
        jp nc,hero_demo
        ld a,c                  ; the joystick, active low
        and a
        jr nz,hero_in1
        ld a,(5000h)
        jr hero_read
hero_in1:
        ld a,(5040h)
hero_read:
        djnz hero_maze
; In the tunnel only left and right count: the one pressed becomes the
; current vector and direction at once; the hero moves by the current vector.
        bit 1,a                 ; left
        jr nz,tunnel_right
        at 1886h
        ld hl,(direction_vectors + 4)
        ld a,2
        jr tunnel_turn
tunnel_right:
        bit 2,a                 ; right
        jp nz,hero_move
        ld hl,(direction_vectors)
        xor a
tunnel_turn:
        ld (4D1Ch),hl
        at 1899h
        ld (4D30h),a
        jp hero_move
        fill 18ABh

; In the maze the first pressed of left, right, up, down (bits 1, 2, 0, 3)
; gives the wanted direction B and its vector, stored at once (4D3Ch,
; 4D26h); D ends not 0 (the vector's page). With none pressed D = 0 and the
; wanted vector is the current one (4D1Ch). Then the tile ahead in the
; wanted vector:
; - open: the wanted vector becomes current, and the wanted direction too
;   when one was pressed;
; - a wall, nothing pressed: RET at a tile centre along the current
;   direction (4D30h); else the wanted vector and the stored wanted
;   direction become current;
; - a wall, a direction pressed: the tile ahead in the current vector; a
;   wall there too: RET at a tile centre along the current direction.
; The hero then moves by the current vector, one pixel towards the tile
; centre across the current direction (x for directions 0 and 2, y for 1
; and 3).
hero_maze:
        ld b,2
        bit 1,a                 ; left
        jr z,hero_pressed
        ld b,0
        bit 2,a                 ; right
        jr z,hero_pressed
        ld b,3
        bit 0,a                 ; up
        jr z,hero_pressed
        ld b,1
        bit 3,a                 ; down
        jr z,hero_pressed
        ld d,0                  ; nothing pressed
        ld hl,(4D1Ch)
        at 18C8h
        ld (4D26h),hl
        jr hero_test
        fill 18D9h
hero_pressed:
        ld a,b
        ld (4D3Ch),a
        ld hl,direction_vectors
        rst 18h
        ld (4D26h),hl
        at 18E4h
hero_test:
        ld ix,4D26h             ; the wanted vector
        ld iy,4D39h             ; from the tile pair
        call tile_ahead
        at 18EFh
        and 0C0h
        cp 0C0h
        jr nz,hero_open
        ld a,d
        and a
        jr nz,hero_blocked
        call hero_centred       ; nothing pressed and a wall: stop at a centre
        ret z
        ld hl,(4D26h)
        ld (4D1Ch),hl
        ld a,(4D3Ch)            ; an earlier wanted direction, maybe blocked
        ld (4D30h),a
        jr hero_move
        at 190Bh
hero_open:
        ld hl,(4D26h)
        ld (4D1Ch),hl
        ld a,d
        and a
        jp z,hero_move          ; nothing pressed: the direction stays
        at 1916h
        ld hl,4D3Ch
        ld a,(hl)
        ld (4D30h),a
        at 191Dh
        jr hero_move

; Z when the hero is at a tile centre along its current direction: y for
; directions 0 and 2, x for 1 and 3.
hero_centred:
        ld hl,(4D08h)
        ld a,(4D30h)
        rrca
        ld a,h
        jr nc,centred_test
        ld a,l
centred_test:
        and 7
        cp 4
        ret
        fill 1935h

hero_blocked:
        ld ix,4D1Ch             ; pressed into a wall: the current vector
        ld iy,4D39h
        call tile_ahead
        at 1940h
        and 0C0h
        cp 0C0h
        jr nz,hero_move
        call hero_centred
        ret z
        jr hero_move
        fill 1950h

hero_move:
        ld ix,4D1Ch             ; the current vector
        ld iy,4D08h
        call position_sum
        at 195Bh
        ld a,(4D30h)            ; centre across the current direction
        bit 0,a
        jr nz,centre_y
        ld a,l                  ; directions 0 and 2: x
        and 7
        cp 4
        jp z,hero_store
        jp c,centre_x_up
        dec l
        jp hero_store
        at 1971h
centre_x_up:
        inc l
        jp hero_store
        at 1975h
centre_y:
        ld a,h                  ; directions 1 and 3: y
        and 7
        cp 4
        jp z,hero_store
        jp c,centre_y_up
        dec h
        jp hero_store
        at 1984h
centre_y_up:
        inc h

        at 1985h
hero_store:
        ld (4D08h),hl
        call pixel_to_tile
        at 198Bh
        ld (4D39h),hl
        ld hl,4DBFh
        ld a,(hl)
        ld (hl),0
        and a
        ret nz                  ; the tunnel's frame: no dot here
        ld a,(4DD2h)            ; the bonus item shown?
        and a
        jp z,eat_dot
        ld a,(4DD4h)
        and a
        jp z,eat_dot
        ld c,a                  ; the item, for the bonus code's first task
        ld b,19h
        ld hl,(4D08h)
        ld de,8094h             ; where the item stands (AND A left no carry)
        sbc hl,de
        jp nz,eat_dot
        at 19B2h
bonus_item:
        ret                     ; stands for the bonus item's code

        place 19CDh
eat_dot:
        ret                     ; stands for the dot routine

; Demonstration moves, no joystick: at a tile centre (along x when the
; current vector's x is not 0, else along y) the next tile pair 4D12h/4D13h
; wraps through the tunnel or asks for the next wanted direction (task 17h),
; then takes one step of the wanted vector, which becomes current with its
; direction; the hero moves by the current vector.
        place 1A19h
hero_demo:
        ld a,(4D1Ch)
        cp 0
        jp z,demo_y
        ld a,(4D08h)
        and 7
        cp 4
        jp z,demo_centre
        jp demo_move
        at 1A2Eh
demo_y:
        ld a,(4D09h)
        and 7
        cp 4
        jp nz,demo_move
        at 1A38h
demo_centre:
        ld a,5                  ; the hero's next tile pair
        call tunnel_wrap
        at 1A3Dh
        jr c,demo_turn
        rst 28h
        db 17h, 00h             ; choose the hero's next wanted direction
        at 1A42h
demo_turn:
        ld ix,4D26h
        ld iy,4D12h
        call position_sum
        at 1A4Dh
        ld (4D12h),hl
        ld hl,(4D26h)
        ld (4D1Ch),hl
        ld a,(4D3Ch)
        ld (4D30h),a
        at 1A5Ch
demo_move:
        ld ix,4D1Ch
        ld iy,4D08h
        call position_sum
        at 1A67h
        jp hero_store
        at 1A6Ah

; ---------------------------------------------------------------------------
; The ghosts' step, one copy per ghost g (0 red, 1 pink, 2 cyan, 3 orange)
; with its own RAM addresses; the copies for ghosts 1-3 lie 215 bytes apart.
;
; The red ghost moves when 4DA0h is not 0, the others only when their state
; 4DA0h + g is 1; none while its stop byte 4DACh + g is set. The red ghost
; then runs the speed-up test. The ghost's tile pair (4D31h + 2g) sets its
; in-tunnel flag 4D99h + g (205Ah); the pattern stepped is the tunnel one
; (4D5Eh + 12g), else the frightened one (4D5Ah + 12g, 4DA7h + g set), for
; the red ghost then the second and the first speed-up ones (4D4Eh with
; 4DB7h, 4D52h with 4DB6h), else the normal one (4D56h + 12g); no move: RET.
; At a tile centre the next tile pair (4D0Ah + 2g) wraps through the tunnel
; or queues the choice of the next direction (task 12 + g when frightened,
; else 8 + g unless the next tile's colour is 1Ah), the reversal request is
; taken, the next tile pair takes one step of the wanted vector, and the
; wanted vector and direction become current. Last the ghost moves by its
; current vector and its tile pair is stored.
;
; Return addresses left below SP, red ghost: 1B43h (speed-up test), 1B4Ch
; (tunnel test), 1BFCh (tunnel wrap), 1C08h and 1C19h (the two tasks, past
; their bytes), 1C11h (the next tile's colour), 1C1Ch (reversal), 1C27h and
; 1C41h (the two position sums), 1C47h (the tile pair). Ghost g = 1-3:
; 1C5Fh, 1CD3h, 1CDFh and 1CF0h, 1CE8h, 1CF3h, 1CFEh and 1D18h, 1D1Eh, each
; + 215 * (g - 1). The reversal routine of ghost g at 1EFEh + 39 * g leaves
; 1F14h + 39 * g (its table word), and the routines called leave their own
; bytes.

; One pattern of the choice: when the flag byte is set, step the pattern and
; go to the centre test; else try the next.
pattern_if macro flag, pattern, next, centre
        ld a,(flag)
        and a
        jp z,next
        step_pattern pattern
        jp centre
        endm

ghost_step macro g
        local tunnel_no, fright_no, speed2_no, speed1_no, centre, along_y, at_centre
        local chase, turn, move
        ld a,(4DA0h + g)
  if g = 0
        and a
        ret z
  else
        cp 1
        ret nz
  endif
        ld a,(4DACh + g)
        and a
        ret nz
  if g = 0
        call speed_up_test
  endif
        ld hl,(4D31h + 2 * g)   ; the tile pair
        ld bc,4D99h + g
        call tunnel_test
        pattern_if 4D99h + g, 4D5Eh + 12 * g, tunnel_no, centre
tunnel_no:
        pattern_if 4DA7h + g, 4D5Ah + 12 * g, fright_no, centre
fright_no:
  if g = 0
        pattern_if 4DB7h, 4D4Eh, speed2_no, centre
speed2_no:
        pattern_if 4DB6h, 4D52h, speed1_no, centre
speed1_no:
  endif
        step_pattern 4D56h + 12 * g
centre:
        ld a,(4D14h + 2 * g)    ; the current vector's x
        cp 0
        jp z,along_y
        ld a,(4D00h + 2 * g)
        and 7
        cp 4
        jp z,at_centre
        jp move
along_y:
        ld a,(4D01h + 2 * g)
        and 7
        cp 4
        jp nz,move
at_centre:
        ld a,g + 1
        call tunnel_wrap
        jp c,turn               ; through the tunnel: no new direction
        ld a,(4DA7h + g)
        and a
        jr z,chase
        rst 28h
        db 12 + g, 0
        jp turn
chase:
        ld hl,(4D0Ah + 2 * g)
        call colour_address
        ld a,(hl)
        cp 1Ah
        jr z,turn
        rst 28h
        db 8 + g, 0
turn:
        call reversal + reversal_size * g
        ld ix,4D1Eh + 2 * g     ; the wanted vector
        ld iy,4D0Ah + 2 * g     ; to the next tile pair
        call position_sum
        ld (4D0Ah + 2 * g),hl
        ld hl,(4D1Eh + 2 * g)
        ld (4D14h + 2 * g),hl
        ld a,(4D2Ch + g)
        ld (4D28h + g),a
move:
        ld ix,4D14h + 2 * g     ; the current vector
        ld iy,4D00h + 2 * g     ; to the position
        call position_sum
        ld (4D00h + 2 * g),hl
        call pixel_to_tile
        ld (4D31h + 2 * g),hl
        ret
        endm

; entry 1B36
; cost inactive: 28 T, 3 M1
; cost stopped: 50 T, 6 M1
; exit RET
        place 1B36h
        ghost_step 0
        at 1C4Bh

; entry 1C4B
; cost inactive: 31 T, 3 M1
; cost stopped: 53 T, 6 M1
; cost normal pattern, no move, not in the tunnel: 555 T, 66 M1
; exit RET
        ghost_step 1
        at 1C4Bh + ghost_size

; entry 1D22
; cost inactive: 31 T, 3 M1
; cost stopped: 53 T, 6 M1
; cost normal pattern, no move, not in the tunnel: 555 T, 66 M1
; exit RET
        ghost_step 2
        at 1C4Bh + 2 * ghost_size

; entry 1DF9
; cost inactive: 31 T, 3 M1
; cost stopped: 53 T, 6 M1
; cost normal pattern, no move, not in the tunnel: 555 T, 66 M1
; exit RET
        ghost_step 3

; The tunnel wrap of actor A (1-4 the ghosts, 5 the hero): the y byte of its
; next tile pair (4D09h + 2A) 29 becomes 61 and 62 becomes 30, both with the
; carry set; otherwise the carry tells whether it lies outside 33..58 (in
; the tunnel). HL ends at the byte.
        at 1ED0h
tunnel_wrap:
        add a,a
        ld hl,4D09h
        rst 10h
        cp 1Dh
        jr nz,wrap_high
        ld (hl),3Dh
        scf
        ret
        fill 1EE3h
wrap_high:
        cp 3Eh
        jr nz,wrap_none
        ld (hl),1Eh
        scf
        ret
        fill 1EEDh
wrap_none:
        cp 21h
        ret c
        cp 3Bh
        ccf
        ret
        fill 1EFEh

; The reversal of ghost g, one copy each from 1EFEh: when its request
; 4DB1h + g is set it is cleared, the wanted direction becomes the current
; direction XOR 2 and the wanted vector that direction's vector (RST 18h
; from the table); when 4E02h is 22h the current vector and direction take
; them at once as well.
reversal_copy macro g
        ld a,(4DB1h + g)
        and a
        ret z
        xor a
        ld (4DB1h + g),a
        ld a,(4D28h + g)
        xor 2
        ld (4D2Ch + g),a
        ld b,a
        ld hl,direction_vectors
        rst 18h
        ld (4D1Eh + 2 * g),hl
        ld a,(4E02h)
        cp 22h
        ret nz
        ld (4D14h + 2 * g),hl
        ld a,b
        ld (4D28h + g),a
        ret
        endm

reversal:
        reversal_copy 0
        at reversal + reversal_size
        reversal_copy 1
        at reversal + 2 * reversal_size
        reversal_copy 2
        at reversal + 3 * reversal_size
        reversal_copy 3
        at 1F9Ah

; entry 2000
; cost any positions: 94 T, 11 M1
; exit RET
        include "position_sum.inc"

; entry 200F
; cost any position: 347 T, 48 M1
; exit RET
        include "tile_ahead.inc"

; entry 2018
; cost any position: 88 T, 19 M1
; exit RET
        include "pixel_to_tile.inc"

; HL := 4040h + (H & 31) * 32 + ((L - 32) & 255), the video RAM address of a
; tile pair; AF and BC are saved on the stack and restored (A at SP-1, F at
; SP-2, B at SP-3, C at SP-4 stay behind).
        at 202Dh
tile_address:
        push af
        push bc
        ld a,l
        sub 20h
        ld b,a                  ; B = x - 32
        ld c,h
        ld a,c
        and 1Fh
        ld c,a                  ; C = y & 31
        ld a,0
        srl c                   ; C:A = (y & 31) << 8, shifted right three times
        rra
        srl c
        rra
        srl c
        rra
        ld l,a
        ld a,c
        ld h,a                  ; HL = (y & 31) * 32
        ld a,b
        ld c,a
        ld b,0
        add hl,bc               ; + (x - 32)
        ld bc,4040h
        add hl,bc
        pop bc
        pop af
        ret

; HL := the colour RAM address of the tile pair in HL, DE := 0400h; the call
; leaves 2055h and the bytes that 0065h saves below SP.
; entry 2052
; cost any tile: 246 T, 36 M1
; exit RET
        at 2052h
colour_address:
        call 0065h
        ld de,0400h
        add hl,de
        ret

; The byte at BC := 1 when the colour of the tile pair in HL is the
; tunnel's (1Bh), else 0; A := that byte.
; entry 205A
; cost tunnel tile: 308 T, 43 M1
; cost other tile: 310 T, 43 M1
; exit RET
        at 205Ah
tunnel_test:
        call colour_address
        ld a,(hl)
        cp 1Bh
        jr nz,not_tunnel
        ld a,1                  ; F stays as CP left it
        ld (bc),a
        ret
not_tunnel:
        xor a
        ld (bc),a
        ret

; The red ghost's speed-up test, only once the orange ghost has left the
; house (4DA3h not 0): with the dots left 244 - (4E0Eh), the first speed-up
; (4DB6h := 1) starts when they are no more than 4DBBh; once it runs, the
; second (4DB7h := 1) starts when they are no more than 4DBCh.
        place 20D7h
speed_up_test:
        ld a,(4DA3h)
        and a
        ret z
        ld a,(4E0Eh)
        ld b,a
        ld a,0F4h
        sub b
        ld b,a                  ; B = the dots left
        ld a,(4DB6h)
        and a
        jr nz,speed_up_second
        ld a,(4DBBh)
        sub b
        ret c
        ld a,1
        ld (4DB6h),a
        at 20F4h
speed_up_second:
        ld a,(4DB7h)
        and a
        ret nz
        ld a,(4DBCh)
        sub b
        ret c
        ld a,1
        ld (4DB7h),a
        ret
        fill 2108h

; The vectors (x, y) of directions 0-3: (0, -1), (1, 0), (0, 1), (-1, 0).
        place direction_vectors
        db 00h, 0FFh
        db 01h, 00h
        db 00h, 01h
        db 0FFh, 00h

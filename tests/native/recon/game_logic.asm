; Game logic around the sprite lists: the bonus item's release at 70 and 170
; dots and its removal, the pending ghost-state code, the hero's sprite
; dispatch, the three calls and the flip bits after the sprite lists, and the
; start of the frightened time.
;
; run 0EAD-0EF8
; run 0EFC-0EFC
; run 0F40-0F65
; run 1000-100A
; run 1066-1093
; run 14FE-1513
; run 154B-154B
; run 15B4-15E6
; run 162D-162D
; run 1652-1652
; run 1A70-1AC8

        include "place.inc"

        org 0

; Releases the bonus item when the dot count (0x4E0E) reaches 70 or 170 and
; the item was not released at that count (0x4E0C, 0x4E0D), unless the hero
; is dying (0x4DA5) or an item is shown (0x4DD4): position 0x8094, the
; level's sprite code, colour and points index (level 20 and up use row 20),
; and a timed task 0x8A 0x04 0x00 queued by the call at 0x0EF6, whose three
; bytes follow it (0x0EF9 is left below SP; HL ends past the bytes).
; The translated entry charges a release base + level term + 326 + 43j T
; and base + level term + 44 + 7j M1 (base 119 T, 14 M1 at 70 dots, 138 T,
; 17 M1 at 170; level term 68 T, 6 M1 below level 20, else 70 T, 7 M1), j
; the first free task slot.
; entry 0EAD
; cost hero dying: 28 T, 3 M1
; cost item shown: 50 T, 6 M1
; cost 70 dots, released before: 104 T, 12 M1
; cost 170 dots, released before: 111 T, 14 M1
; cost other dot count: 89 T, 11 M1
; cost release at 70 dots, level below 20, slot 0: 513 T, 64 M1
; cost release at 70 dots, level below 20, slot 1: 556 T, 71 M1
; cost release at 70 dots, level below 20, slot 5: 728 T, 99 M1
; cost release at 70 dots, level 20 and up, slot 0: 515 T, 65 M1
; cost release at 170 dots, level below 20, slot 0: 532 T, 67 M1
; cost release at 170 dots, level below 20, slot 2: 618 T, 81 M1
; cost release at 170 dots, level 20 and up, slot 0: 534 T, 68 M1
; exit RET
        place 0x0EAD
item_release:
        ld a,(0x4DA5)
        and a
        ret nz
        ld a,(0x4DD4)
        and a
        ret nz
        ld a,(0x4E0E)
        cp 70
        jr z,at_70
        cp 170
        ret nz
        ld a,(0x4E0D)
        and a
        ret nz
        ld hl,0x4E0D
        inc (hl)
        jr release
at_70:  ld a,(0x4E0C)
        and a
        ret nz
        ld hl,0x4E0C
        inc (hl)
release:
        ld hl,0x8094
        ld (0x4DD2),hl
        ld a,(0x4E13)
        cp 20
        jr c,item_row
        ld a,20
item_row:
        ld e,a
        add a,a
        add a,e
        ld l,a
        ld h,item_table >> 8     ; the table lies on one page
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (0x4C0C),de          ; sprite code and colour
        ld a,(hl)
        ld (0x4DD4),a           ; points index
        call queue_task
        db 0x8A, 0x04, 0x00     ; the timed task
        ret

; Sprite code, colour and points index per level 0-20.
        place 0x0F00
item_table:
        db 0x00, 0x14, 6
        db 0x01, 0x0F, 7
        db 0x02, 0x15, 8
        db 0x02, 0x15, 8
        db 0x04, 0x14, 9
        db 0x04, 0x14, 9
        db 0x05, 0x17, 10
        db 0x05, 0x17, 10
        db 0x06, 0x09, 11
        db 0x06, 0x09, 11
        db 0x03, 0x16, 12
        db 0x03, 0x16, 12
        rept 9
        db 0x07, 0x16, 13
        endm

; Queues the timed task whose three bytes follow the call in the first free
; slot of the task table 0x4C90-0x4CBF (first byte 0) and returns past the
; bytes: A = 0, B = 0, DE past the slot, F of the last INC E. This routine
; belongs to another group; of it only the search (43 T, 7 M1 per slot
; taken) and the copy are known here. The guard and the four instructions
; after it only bring a release to the cost that the translated entry
; charges (53 T and 7 M1 in all).
        place 0x0F40
queue_task:
        pop hl
        ld a,(hl)
        and a                   ; a task code of 0 queues nothing
        jr z,skip_task
        jr $+2
        jr $+2
        ld a,(hl)
        and a
        ld de,0x4C90
        ld b,16
find_slot:
        ld a,(de)
        and a
        jr z,free_slot
        inc e
        inc e
        inc e
        djnz find_slot
skip_task:
        inc hl
        inc hl
        inc hl
        jp (hl)
free_slot:
        ld b,3
copy_task:
        ld a,(hl)
        ld (de),a
        inc hl
        inc e
        djnz copy_task
        jp (hl)

; Removes the bonus item: (0x4DD4) := 0, then the position, HL := 0.
; entry 1000
; cost any state: 53 T, 5 M1
; exit RET
        place 0x1000
item_remove:
        xor a
        ld (0x4DD4),a

; Clears the item's position only.
; entry 1004
; cost any state: 36 T, 3 M1
; exit RET
item_position_clear:
        ld hl,0
        ld (0x4DD2),hl
        ret

; The pending ghost-state code c = (0x4DAB): 1-3 set (0x4DAC + c - 1) := 1
; and clear the code; 4 and up set (0x4DAF) := c - 3 and leave c - 4.
; entry 1066
; cost no code: 28 T, 3 M1
; cost code 1: 73 T, 9 M1
; cost code 2: 89 T, 11 M1
; cost code 3: 105 T, 13 M1
; cost code 4 and up: 110 T, 13 M1
; exit RET
        place 0x1066
ghost_state:
        ld a,(0x4DAB)
        and a
        ret z
        dec a
        jr nz,ghost_state_2
        ld (0x4DAB),a
        inc a
        ld (0x4DAC),a
        ret
ghost_state_2:
        dec a
        jr nz,ghost_state_3
        ld (0x4DAB),a
        inc a
        ld (0x4DAD),a
        ret
ghost_state_3:
        dec a
        jr nz,ghost_state_4
        ld (0x4DAB),a
        inc a
        ld (0x4DAE),a
        ret
ghost_state_4:
        ld (0x4DAF),a
        dec a
        ld (0x4DAB),a
        ret

; The hero's sprite dispatch: while dying (0x4DA5) on to 0x154B, else with
; (0x4DA4) set on to 0x15B4, else the routine for the hero's direction
; (0x4D30) from the table at 0x1514 through the table-jump restart, which
; returns to 0x151C.
; entry 14FE
; cost dying: 27 T, 3 M1
; cost 0x4DA4 set: 54 T, 6 M1
; cost by direction: 99 T, 10 M1
; exit jump 154B
; exit jump 15B4
; exit push 151C and restart 0020
        place 0x14FE
hero_sprite:
        ld a,(0x4DA5)
        and a
        jp nz,0x154B
        ld a,(0x4DA4)
        and a
        jp nz,0x15B4
        ld hl,0x151C
        push hl
        ld a,(0x4D30)
        rst 0x20
; The four hero sprite routines (their order by direction is not known here).
        dw 0x168C, 0x16B1, 0x16D6, 0x16F7

; The ghosts' sprite codes (another group): a stub, so that the harness can
; go on past the jump.
        place 0x154B
        ret

; entry 15B4
; cost any state: 17 T, 1 M1
; exit call 15E6
        place 0x15B4
        call 0x15E6

; entry 15B7
; cost any state: 17 T, 1 M1
; exit call 162D
        call 0x162D

; entry 15BA
; cost any state: 17 T, 1 M1
; exit call 1652
        call 0x1652

; When B is not 0, bits 6 and 7 of the four ghosts' and the item's sprite
; codes are set, in this order; C := 0xC0.
; entry 15BD
; cost B = 0: 19 T, 3 M1
; cost B not 0: 180 T, 20 M1
; exit RET
flip_all:
        ld a,b
        and a
        ret z
        ld c,0xC0
flip    macro addr
        ld a,(addr)
        or c
        ld (addr),a
        endm
        flip 0x4C02
        flip 0x4C04
        flip 0x4C06
        flip 0x4C08
        flip 0x4C0C
        ret

; The three scene builders that 0x15B4-0x15BA call (another group): stubs.
        ret                     ; 0x15E6
        place 0x162D
        ret
        place 0x1652
        ret

; Starts the frightened time: the timer word (0x4DCB) := (0x4DBD), the
; energizer and per-ghost frightened and reversal flags set, 0x4DC8 and
; 0x4DD0 cleared, the ghosts' frightened code and colour, and the sound
; request bits of 0x4EAC.
; entry 1A70
; cost any state: 415 T, 40 M1
; exit RET
        place 0x1A70
frightened:
        ld hl,(0x4DBD)
        ld (0x4DCB),hl
        ld a,1
        ld (0x4DA6),a
        ld (0x4DA7),a
        ld (0x4DA8),a
        ld (0x4DA9),a
        ld (0x4DAA),a
        ld (0x4DB1),a
        ld (0x4DB2),a
        ld (0x4DB3),a
        ld (0x4DB4),a
        ld (0x4DB5),a
        xor a
        ld (0x4DC8),a
        ld (0x4DD0),a
        ld ix,0x4C00
        ld (ix+2),0x1C
        ld (ix+3),0x11
        ld (ix+4),0x1C
        ld (ix+5),0x11
        ld (ix+6),0x1C
        ld (ix+7),0x11
        ld (ix+8),0x1C
        ld (ix+9),0x11
        ld hl,0x4EAC
        res 7,(hl)
        set 5,(hl)
        ret

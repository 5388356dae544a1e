; The dot under the hero and the points it scores, rebuilt as Z80 code for
; the tests of the hybrid entries: the routine that eats the dot or
; energizer under the hero (0x19CD) with the tile-address routine (0x0065)
; and the task queue (0x0042) that it calls, and the routine that adds
; points to the current player's score and gives the extra life (0x2A5A)
; with its points table and a stub for the lives drawing it calls (0x2B4A).
;
; run 0042-0050
; run 0065-0067
; run 0100-0124
; run 19CD-19FB
; run 1A03-1AAD
; run 2A5A-2A61
; run 2A76-2A86
; run 2AA0-2AEA
; run 2B4A-2B4A

        include "place.inc"

        org 0

        include "queue_task.inc"

        include "video_address.inc"

; entry 19CD
; Eats the dot or energizer under the hero. The hero's pause (0x4D9D) is set
; to 255, the hero's tile (0x4D39 x, 0x4D3A y) is looked up through 0x0065
; (return address 0x19D8); a tile that is neither a dot (16) nor an
; energizer (20) returns with A = the tile and the flags of CP 0x14. An
; eaten tile becomes 64; task 25 with the argument 0 (dot) or 1 (energizer)
; is queued through 0x0042; the dots-eaten count (0x4E0E) goes up; the
; house-dot counter of the first ghost still inside is counted (the call at
; 0x1A03 leaves 0x1A06 below SP); the hero pauses 1 after a dot, 6 after an
; energizer; an energizer also sets the energized and frightened flags, the
; reversal requests, the frightened time copy, the four byte pairs
; 0x4C02-0x4C09 and the effect bits. Last, the low two bits of 0x4EBC
; become 2 when the new count is odd, 1 when it is even, and A is the count
; rotated right (RRCA).
; Which instructions do this is not known beyond these effects and the
; costs: the order of the work, the registers used for it (IX = 0x4E0E for
; the count and the pause, IX = 0x4C00 for the byte pairs, the argument's
; test with CP 0x14, the dot's flags from CP 1 on that argument, the
; energizer's from XOR A) and the jump at 0x19FA over seven bytes that are
; not rebuilt here are this reconstruction's choices, made to meet the
; costs below.
; cost not a dot or energizer: 290 T, 41 M1
; cost dot, house counter 0, even count: 683 T, 85 M1
; cost dot, house counter 1, odd count: 691 T, 85 M1
; cost dot, house counter 2, queue wraps: 737 T, 92 M1
; cost dot, house counter 3: 762 T, 94 M1
; cost dot, house counter 4, odd count, queue wraps: 769 T, 95 M1
; cost energizer, house counter 0, even count: 1103 T, 128 M1
; cost energizer, house counter 4, odd count: 1187 T, 137 M1
; cost energizer, house counter 1, queue wraps: 1108 T, 129 M1
; exit RET
        place 0x19CD
eat_dot:
        ld a,0xFF
        ld (0x4D9D),a           ; no pause
        ld hl,(0x4D39)          ; the hero's tile
        call 0x0065
        ld a,(hl)
        cp 0x10
        jr z,eat_tile           ; a dot
        cp 0x14
        ret nz                  ; neither a dot nor an energizer
eat_tile:
        ld b,0x19               ; task 25: the points of the dot (C = 0)
        ld c,0
        cp 0x14
        jr nz,eat_queue
        inc c                   ; or of the energizer (C = 1)
eat_queue:
        ld a,0x40
        ld (hl),a               ; the tile is eaten
        call 0x0042
        ld ix,0x4E0E
        ld a,(ix+0)
        inc a
        ld (ix+0),a             ; one more dot eaten in this level
        jr eat_house

        place 0x1A03
eat_house:
        call house_count
        ld a,c
        cp 1
        jr z,eat_energizer
        ld (ix-0x71),1          ; the hero pauses 1 (0x4D9D)
eat_effect:
        ld hl,0x4EBC
        res 0,(hl)
        res 1,(hl)
        ld a,(0x4E0E)
        rrca
        jr c,eat_odd
        set 0,(hl)              ; an even count: 1
        ret
eat_odd:
        set 1,(hl)              ; an odd count: 2
        ret
eat_energizer:
        ld (ix-0x71),6          ; the hero pauses 6 (0x4D9D)
        ld (0x4DA6),a           ; A = 1: energized,
        ld (0x4DA7),a           ; the four ghosts frightened,
        ld (0x4DA8),a
        ld (0x4DA9),a
        ld (0x4DAA),a
        ld (0x4DB1),a           ; and their reversal requests
        ld (0x4DB2),a
        ld (0x4DB3),a
        ld (0x4DB4),a
        ld (0x4DB5),a
        ld hl,(0x4DBD)
        ld (0x4DCB),hl          ; the frightened time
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
        ld a,(hl)
        and 0x7F
        set 5,a
        ld (hl),a
        xor a
        ld (0x4DC8),a
        ld (0x4DD0),a
        jr eat_effect

; Counts one house dot: the shared counter 0x4D9F when 0x4E12 is set;
; nothing when the last ghost (0x4DA3) is out; else the counter of the
; first ghost still inside: 0x4E11 (0x4DA2 out), 0x4E10 (0x4DA1 out) or
; 0x4E0F.
        place 0x1A80
house_count:
        ld a,(0x4E12)
        and a
        jp nz,house_shared
        ld a,(0x4DA3)
        and a
        ret nz
        ld a,(0x4DA2)
        and a
        jp nz,house_third
        ld a,(0x4DA1)
        and a
        jp nz,house_second
        ld hl,0x4E0F
        inc (hl)
        ret
house_second:
        ld hl,0x4E10
        inc (hl)
        ret
house_third:
        ld hl,0x4E11
        inc (hl)
        ret
house_shared:
        ld hl,0x4D9F
        inc (hl)
        ret

; entry 2A5A
; Adds points to the current player's score. In the attract mode
; (0x4E00 = 1) it returns at once (A = 1, F of CP 1). Otherwise B is the
; points index: the points' two BCD bytes (table at 0x2B17) are added to
; the score (0x4E80, or 0x4E84 when 0x4E09 is not 0; lowest byte first,
; DAA after each byte, the carry into the third byte), which leaves DE at
; the score's third byte. When the score's ten-thousands and thousands
; digits reach the extra-life threshold (0x4E71, thousands in BCD, 0 for
; never) and the extra life was not given yet (bit 0 of the byte after the
; score), that bit is set, bit 0 of 0x4E9C is set, both life counts
; (0x4E14, 0x4E15) go up and the lives are drawn by the call at 0x2A83
; with B = (0x4E15). The other paths jump to 0x2A86 (a JP, so that a
; generic step ends there too).
; Not known beyond these effects and the costs: the registers used (HL for
; the score, DE for the points, C for the count of the add loop and the
; flag byte), the add as a loop over the two points bytes, the threshold
; compared in H after four ADD HL,HL, the tests' jump forms and where the
; middle of the routine lies (the jump at 0x2A60 to 0x2AA0): this
; reconstruction's choices, made to meet the costs below.
; cost attract mode: 31 T, 3 M1
; cost player 1, no extra life: 363 T, 51 M1
; cost player 2, no extra life: 377 T, 53 M1
; cost player 1, extra life given before: 413 T, 58 M1
; cost player 2, extra life given before: 427 T, 60 M1
; cost player 1, extra life now: 496 T, 68 M1
; cost player 2, extra life now: 510 T, 70 M1
; exit jump 2A86, or call 2B4A (return address 0x2A86)
        place 0x2A5A
add_points:
        ld a,(0x4E00)
        cp 1
        ret z                   ; no points in the attract mode
        jr add_score

        place 0x2A76
add_life:
        inc a
        ld (hl),a               ; the extra life is given
        ld hl,0x4E9C
        set 0,(hl)              ; its sound
        ld l,0x14
        inc (hl)
        inc l
        inc (hl)                ; one more life
        ld b,(hl)
        call 0x2B4A             ; draw the lives
add_done:
        ret                     ; (stands for the code that follows)

        place 0x2AA0
add_score:
        ld hl,0x4E80            ; player 1's score
        ld a,(0x4E09)
        and a
        jp z,add_player
        ld de,0x4E84            ; player 2's
        ex de,hl
add_player:
        ld a,b
        add a,a
        add a,points & 0xFF
        ld e,a
        ld a,0
        adc a,points >> 8
        ld d,a                  ; DE = the points
        ld c,2
        and a
add_byte:
        ld a,(de)
        adc a,(hl)
        daa
        ld (hl),a
        inc de
        inc hl
        dec c
        jr nz,add_byte
        ld a,(hl)
        adc a,0
        daa
        ld (hl),a               ; the carry into the third byte
        ld d,(hl)
        dec hl
        ld e,(hl)
        inc hl
        ex de,hl                ; DE = the third byte, HL = its word
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl               ; H = ten-thousands and thousands
        ld a,(0x4E71)
        dec a
        cp h
        jp c,add_check          ; the threshold is reached
        jp add_done
add_check:
        ld hl,1
        add hl,de
        ld c,(hl)
        ld a,c
        bit 0,a
        jp z,add_life
        jp add_done             ; given before

; Points of the fourteen indices as BCD, lowest byte first.
        place 0x2B17
points:
        dw 0x0010, 0x0050, 0x0200, 0x0400, 0x0800, 0x1600, 0x0100
        dw 0x0300, 0x0500, 0x0700, 0x1000, 0x2000, 0x3000, 0x5000

; The lives drawing, not rebuilt here.
        place 0x2B4A
        ret

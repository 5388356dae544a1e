; Coin inputs, coin pulses, credits, the credit latches with the player
; labels, and the sprite block around the hero, rebuilt as Z80 code for the
; translated-routine tests. The label routines that 02FD calls are here too.
;
; run 0267-02AB
; run 02AD-02DD
; run 02DF-0368
; run 0369-03C7

        include "place.inc"

        org 0000h

; entry 0267
; cost credits capped: 52 T, 6 M1
; cost no input event: 252 T, 32 M1
; cost coin counted, no credit step: 311 T, 37 M1
; cost both pulse inputs fire: 293 T, 37 M1
; exit RET; stack word 0286 when 02DF was called
; Coin inputs. Latch 5006h shows whether the credits are below 99h; then
; in0 bits 7, 6 and 5 are shifted into the four-frame histories 4E66h,
; 4E67h and 4E68h, and a history of 0Ch (released, released, pressed,
; pressed) counts a coin (bit 7, through 02DF) or a pending pulse in 4E69h
; (bits 6 and 5).
; (The costs above follow from these instructions.)
        place 0267h
        ld a,(4E6Eh)
        cp 99h
        rla                     ; carry (credits below 99h) into bit 0
        ld (5006h),a
        rra
        ret nc
        ld a,(5000h)
        ld b,a
        rlc b                   ; in0 bit 7 into the carry
        ld a,(4E66h)
        rla
        and 0Fh
        ld (4E66h),a
        cp 0Ch
        call z,02DFh
        rlc b                   ; in0 bit 6
        ld a,(4E67h)
        rla
        and 0Fh
        ld (4E67h),a
        cp 0Ch
        jr nz,coin_input_5
        ld hl,4E69h
        inc (hl)
coin_input_5:
        rlc b                   ; in0 bit 5
        ld a,(4E68h)
        rla
        and 0Fh
        ld (4E68h),a
        cp 0Ch
        ret nz
        ld hl,4E69h
        inc (hl)
        ret

; entry 02AD
; cost no pulse pending: 32 T, 4 M1
; cost pulse starts, no credit step: 212 T, 25 M1
; cost pulse frame 8: 135 T, 19 M1
; cost pulse frame 3: 123 T, 17 M1
; cost pulse ends (frame 15): 165 T, 22 M1
; exit RET; stack word 02C4 when 02DF was called
; Coin pulses on latch 5007h, one per pending pulse in 4E69h: in frame
; E = (4E6Ah) of the pulse, 0 sets the latch and counts a coin (02DF), 8
; clears it, and at 16 the pulse is done.
; (The costs above follow from these instructions.)
        place 02ADh
        ld hl,4E69h
        ld a,(hl)
        and a
        ret z
        ld hl,4E6Ah
        ld e,(hl)
        ld a,e
        and a
        jp nz,pulse_frame
        ld a,1
        ld (5007h),a
        call 02DFh
pulse_frame:
        ld a,e
        cp 8
        jr nz,pulse_next
        xor a
        ld (5007h),a
pulse_next:
        inc e
        ld a,e
        ld (4E6Ah),a
        cp 16
        ret nz
        xor a
        ld (4E6Ah),a
        ld hl,4E69h
        dec (hl)
        ret

; entry 02DF
; cost no credit step: 52 T, 5 M1
; cost credit step: 139 T, 16 M1
; cost credits capped at 99h: 146 T, 17 M1
; exit RET
; Count one coin: (4E6Ch) += 1; at (4E6Bh) coins it returns to 0 and the
; credits 4E6Eh grow by (4E6Dh) in BCD, capped at 99h, with the sound
; request bit 1 of 4E9Ch. The compare is a subtraction, so A is 0 where a
; credit step is reached and that 0 clears 4E6Ch.
        place 02DFh
        ld hl,4E6Ch
        inc (hl)
        ld a,(4E6Bh)
        sub (hl)
        ret nz
        ld (hl),a
        ld a,(4E6Dh)
        ld hl,4E6Eh
        add a,(hl)
        daa
        jp nc,credits_store
        ld a,99h
credits_store:
        ld (hl),a
        ld hl,4E9Ch
        set 1,(hl)
        ret

; entry 02FD
; cost not a sixteenth frame, both labels drawn: 305 T, 32 M1
; cost sixteenth frame with two credits, both labels drawn: 421 T, 50 M1
; cost player 1 shown, one-player game: 368 T, 39 M1
; cost player 2 blanked, two-player game: 284 T, 31 M1
; exit RET; stack word = the return address of the last inner call (0343, 0353, 0356, 035E, 0361 or 0368)
; Credit latches and player labels. (4DCEh) += 1; every sixteenth frame
; latches 5005h and 5004h get C = NOT (4DD6h) OR (4DCEh with its nibbles
; swapped), or 0: both 0 without credits, 5005h 0 with one credit. Then,
; out of play (4E00h not 3) with (4E03h) below 2, both labels are drawn;
; otherwise the current player's label is drawn while bit 4 of 4DCEh is 0
; and blanked while it is 1, and in a one-player game (4E70h = 0) the
; second player's label is blanked. The labels are handled in every frame,
; the latches only in every sixteenth; while the current player's label
; blinks, the other player's label keeps what it shows.
; (The costs above follow from these instructions.)
        place 02FDh
        ld hl,4DCEh
        inc (hl)
        ld a,(hl)
        and 0Fh
        jp nz,labels
        ld a,(hl)
        rrca
        rrca
        rrca
        rrca
        ld b,a
        ld a,(4DD6h)
        cpl
        or b
        ld c,a                  ; the latch value, for 5004h
        ld b,a                  ; and for 5005h
        ld a,(4E6Eh)
        cp 2
        jr nc,latches_store     ; two credits or more: both
        ld b,0                  ; below two: 5005h gets 0
        and a
        jr nz,latches_store
        ld c,b                  ; no credits: 5004h gets 0 too
latches_store:
        ld hl,5005h
        ld (hl),b
        dec l
        ld (hl),c
labels:
        ld ix,43D8h
        ld iy,43C5h
        ld a,(4E00h)
        cp 3
        jr z,labels_blink
        ld a,(4E03h)
        cp 2
        jr nc,labels_blink
        call 0369h
        call 0376h
        ret
labels_blink:
        ld a,(4E09h)
        and a
        ld a,(4DCEh)
        jp nz,labels_player_2
        bit 4,a
        call z,0369h
        call nz,0383h
        jp labels_one_player
labels_player_2:
        bit 4,a
        call z,0376h
        call nz,0390h
labels_one_player:
        ld a,(4E70h)
        and a
        call z,0390h
        ret

        include "player_labels.inc"

; entry 039D
; cost step below 5: 31 T, 3 M1
; cost block placed: 188 T, 19 M1
; exit RET
; Sprite block around the hero at (4D08h, 4D09h), from step 5 of the scene
; counter 4E06h on.
        place 039Dh
        ld a,(4E06h)
        sub 5
        ret c
        ld hl,(4D08h)
        ld a,l
        ld (4D06h),a
        ld (4DD2h),a
        sub 16
        ld (4D02h),a
        ld (4D04h),a
        ld a,h
        add a,8
        ld (4D03h),a
        ld (4D07h),a
        ld a,h
        sub 8
        ld (4D05h),a
        ld (4DD3h),a
        ret

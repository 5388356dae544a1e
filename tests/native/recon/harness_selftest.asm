; A routine of the harness's own, to show that the harness runs and compares
; a translated entry three ways. Not a routine of the game's program.
;
; run 0100-010A
;
; entry 0100
; (0x4E00) += B; when the sum is 0, (HL) += 1.
; cost sum not zero: 52 T, 5 M1
; cost sum zero: 58 T, 6 M1
; exit RET

        include "place.inc"

        org 0
        place 0100h
        ld a,(4E00h)
        add a,b
        ld (4E00h),a
        jr nz,done
        inc (hl)
done:   ret

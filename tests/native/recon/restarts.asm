; Restart routines, player labels and RAM counters of the low program ROM,
; rebuilt as Z80 code for the translated-routine tests.
;
; run 0010-0017
; run 0020-0037
; run 0042-0064
; run 0369-039C
; run 058E-0592
; run 06A3-06A7
; run 0894-0898
; run 1272-1276

        include "place.inc"

        org 0000h

; entry 0010
; cost table byte: 40 T, 7 M1
; exit RET
        include "table_byte.inc"

; entry 0020
; cost table jump: 90 T, 15 M1
; exit jump to the table's target
        include "table_jump.inc"

; entry 0028
; cost pointer does not wrap: 135 T, 15 M1
; cost pointer wraps: 137 T, 16 M1
; exit RET past the two inline bytes (through 0042)
        include "queue_inline.inc"

; entry 0030
; cost free slot 0: 177 T, 24 M1
; cost free slot 1: 220 T, 31 M1
; cost free slot 15: 822 T, 129 M1
; cost no free slot: 720 T, 116 M1
; exit jump past the three inline bytes (JP (HL)), or RET when no slot is free
; Start a timed task given by the three bytes after the RST in the first
; free slot of the sixteen at 4C90h. A free slot j (0-15) costs 177 + 43 * j T
; and 24 + 7 * j M1.
        place 0030h
        ld de,4C90h
        ld b,16
        jp find_slot

; entry 0042
; cost pointer does not wrap: 76 T, 8 M1
; cost pointer wraps: 78 T, 9 M1
; exit RET
        include "queue_task.inc"

; The slot search of 0030.
find_slot:
        ld a,(de)
        and a
        jr z,slot_found
        inc e
        inc e
        inc e
        djnz find_slot
        ret                     ; all taken: back to the bytes after the RST
slot_found:
        pop hl                  ; the three bytes
        ld b,3
copy_slot:
        ld a,(hl)
        ld (de),a
        inc hl
        inc e
        djnz copy_slot
        jp (hl)

; entry 0369
; cost draw: 67 T, 7 M1
; exit RET
; entry 0376
; cost draw: 67 T, 7 M1
; exit RET
; entry 0383
; cost blank: 67 T, 7 M1
; exit RET
; entry 0390
; cost blank: 67 T, 7 M1
; exit RET
        include "player_labels.inc"

; entry 058E
; cost count: 31 T, 3 M1
; exit RET
; (4E02h) += 1.
        place 058Eh
        ld hl,4E02h
        inc (hl)
        ret

; entry 06A3
; cost count: 31 T, 3 M1
; exit RET
; (4E03h) += 1.
        place 06A3h
        ld hl,4E03h
        inc (hl)
        ret

; entry 0894
; cost count: 31 T, 3 M1
; exit RET
; (4E04h) += 1.
        place 0894h
        ld hl,4E04h
        inc (hl)
        ret

; entry 1272
; cost count: 31 T, 3 M1
; exit RET
; (4DD1h) += 1.
        place 1272h
        ld hl,4DD1h
        inc (hl)
        ret

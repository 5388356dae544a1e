; The state dispatch points of the game's state tree, rebuilt as Z80 code for
; the translated-routine tests. Each point loads a state byte and runs the
; table jump of RST 20h over the handler table that follows the RST byte.
; The handlers are one-RET stubs, one per table entry, so that the handler
; chosen shows in PC.
;
; run 0010-0017
; run 0020-0027
; run 03C8-03CB
; run 03D4-03D7
; run 05E5-05E8
; run 06BE-06C1
; run 3E00-3E03
; run 3E10-3E17
; run 3E20-3E27
; run 3E40-3E65

        include "place.inc"

; A table of count handler addresses first, first + 1, ...
handlers macro first, count
n       defl 0
        rept count
        dw first + n
n       defl n + 1
        endm
        endm

        org 0000h

; The table jump that every dispatch point runs into, and its table byte.
        include "table_byte.inc"

        include "table_jump.inc"

; entry 03C8
; cost dispatch: 24 T, 2 M1
; exit restart 0020 (return address 03CC, the table)
; Main game state 4E00h (0 start-up, 1 attract, 3 play).
; Through the table jump to the handler: 114 T, 17 M1.
        place 03C8h
        ld a,(4E00h)
        rst 20h
        handlers 3E00h, 4

; entry 03D4
; cost dispatch: 24 T, 2 M1
; exit restart 0020 (return address 03D8, the table)
; State byte 4E01h.
        place 03D4h
        ld a,(4E01h)
        rst 20h
        handlers 3E10h, 8

; entry 05E5
; cost dispatch: 24 T, 2 M1
; exit restart 0020 (return address 05E9, the table)
; State byte 4E03h.
        place 05E5h
        ld a,(4E03h)
        rst 20h
        handlers 3E20h, 8

; entry 06BE
; cost dispatch: 24 T, 2 M1
; exit restart 0020 (return address 06C2, the table)
; Play sub-state 4E04h (3 play, 7 game over, ...).
        place 06BEh
        ld a,(4E04h)
        rst 20h
        handlers 3E40h, 38

; Handler stubs.
        place 3E00h
        rept 4
        ret
        endm
        place 3E10h
        rept 8
        ret
        endm
        place 3E20h
        rept 8
        ret
        endm
        place 3E40h
        rept 38
        ret
        endm

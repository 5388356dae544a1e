; The pseudo-random byte, the high-score check with its copy, one score digit
; with leading-zero blanking, and the current player's score address.
;
; run 2A23-2A34
; run 2A89-2AB5
; run 2ABE-2ABE
; run 2ACE-2ADF
; run 2AF9-2B08
; run 2B0B-2B16

        include "place.inc"

        org 0

; v := seed * 5 + 1; the 13-bit seed at 0x4DC9/0x4DCA becomes v mod 8192
; (low byte written first); A := the program byte at v & 0x1FFF.
; These instructions also leave F (of AND 0x1F), DE (the old seed) and
; HL (the new seed), which the translated entry keeps as they were: compare
; A, BC, IX, IY, SP, memory and the cost only.
; entry 2A23
; cost any seed: 111 T, 13 M1
; exit RET
        place 0x2A23
random: ld hl,(0x4DC9)
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl
        add hl,de
        inc hl
        ld a,h
        and 0x1F
        ld h,a
        ld (0x4DC9),hl
        ld a,(hl)
        ret

; The current player's score (0x4E80 for player 0, else 0x4E84) against the
; high score 0x4E88-0x4E8A, most significant bytes first (j = 0, 1, 2).
; Lower or equal: RET with A = the score byte, F = CP with the high-score
; byte, B = 3 - j, DE and HL on the bytes compared (after the last DJNZ when
; all are equal). Higher: the score is copied into the high score and the
; digits are redrawn at 0x2ABE with BC = 0x0304, DE = 0x4E8A, HL = 0x43F2.
; The costs stated for this routine do not leave room to read the current
; player before the loop (35 T, 5 M1 for it all). This choice is made with
; equal arms, so every path costs 28 T and 2 M1 more than stated:
;   stated: lower 60 + 51j T, 8 + 7j M1; equal 193 T, 27 M1; higher
;   237 + 51j T, 26 + 7j M1 (player 0), 251 + 51j T, 28 + 7j M1 (else).
; On the copy path these instructions also leave A and F (of the player
; test and LDIR); the translated entry keeps A and F as they were. The copy
; path's stated figures are those of a call of 0x2B0B (17 T + 38 T, or
; 52 T for the other player), but the description leaves nothing below SP,
; so the score is chosen in line at the same cost: the first load only pads.
; The harness's exception list allows for the 28 T and 2 M1 and for A and F.
; entry 2A89
; cost lower at j = 0: 88 T, 10 M1
; cost lower at j = 1: 139 T, 17 M1
; cost lower at j = 2: 190 T, 24 M1
; cost all equal: 221 T, 29 M1
; cost higher at j = 0, player 0: 265 T, 28 M1
; cost higher at j = 1, player 0: 316 T, 35 M1
; cost higher at j = 2, player 0: 367 T, 42 M1
; cost higher at j = 0, other player: 279 T, 30 M1
; cost higher at j = 1, other player: 330 T, 37 M1
; cost higher at j = 2, other player: 381 T, 44 M1
; exit RET, or jump 2ABE after the copy
        place 0x2A89
high_score:
        ld hl,0x4E8A
        ld b,3
        ld de,0x4E82
        ld a,(0x4E09)
        and a
        jr nz,second_player
        jr compare
second_player:
        ld e,0x86
compare:
        ld a,(de)
        cp (hl)
        ret c
        jr nz,higher
        dec de
        dec hl
        djnz compare
        ret
copy:   ld de,0x4E88
        ld bc,3
        ldir
        ld bc,0x0304
        dec de
        ld hl,0x43F2
        jr draw_high_score

; Where the high score's digits are drawn (its own routine elsewhere).
        place 0x2ABE
draw_high_score:
        ret

; One BCD digit (low nibble of A) at HL, then HL := HL - 1. C counts the
; zeros still to blank: a zero digit while C is not 0 draws a blank (0x40)
; and decrements C; any other digit clears C.
; entry 2ACE
; cost digit not 0: 56 T, 7 M1
; cost zero, blanked (C not 0): 68 T, 10 M1
; cost zero drawn (C = 0): 62 T, 8 M1
; exit RET
        place 0x2ACE
digit:  and 0x0F
        jr z,zero_digit
        ld c,0
        jr put_digit
zero_digit:
        ld a,c
        and a
        jr z,put_digit
        dec c
        ld a,0x40
put_digit:
        ld (hl),a
        dec hl
        ret

; The copy path's choice of the score (HL := 0x4E80 or 0x4E84), placed
; where it has room; both of its arms end in a jump to the copy.
        place 0x2AF9
higher: ld hl,(0x4E09)          ; 16 T, the value unused
        ld a,(0x4E09)
        and a
        ld hl,0x4E80
        jr z,copy
        ld l,0x84
        jr copy

; HL := the current player's score: 0x4E80 when (0x4E09) is 0, else 0x4E84;
; A := (0x4E09) with the flags of AND A.
; entry 2B0B
; cost player 0: 38 T, 4 M1
; cost other player: 52 T, 6 M1
; exit RET
        place 0x2B0B
current_score:
        ld a,(0x4E09)
        and a
        ld hl,0x4E80
        ret z
        ld hl,0x4E84
        ret

; The sprite list in work RAM (from 0x4C02: code and colour bytes, two per
; sprite; from 0x4C12: the coordinates): coordinates from the actors'
; positions, the hero's flip bits, the ghosts' codes, the four-part figure,
; the scene codes and the hero's code by position phase. IX = 0x4C00 is the
; list's base. Only the early return of 0x15E6 (0x4E06 below 5, 31 T) has
; a fixed cost; the other cost lines are those of these instructions.
;
; run 141F-148F
; run 1490-14FD
; run 14FE-14FE
; run 151C-1548
; run 154B-15B3
; run 15B4-15B4
; run 15E6-1628
; run 162D-1651
; run 1652-1687
; run 168C-16B0
; run 16B1-16D5
; run 16D6-16F4
; run 16F7-171C

        include "place.inc"

; One coordinate: A := (src) + reg, or the complement of (src) + reg.
plain   macro src, reg, dest
        ld a,(src)
        add a,reg
        ld (ix+dest),a
        endm
inverted macro src, reg, dest
        ld a,(src)
        cpl
        add a,reg
        ld (ix+dest),a
        endm

        org 0

; Sprite coordinates from the five actor positions and the bonus item's,
; when (0x4E72) AND (0x4E09) is not 0; C = 8, D = 7, E = 8. B holds (0x4E72)
; for the test, then the result (which 0x151C and 0x15BD test).
; entry 141F
; cost test fails: 45 T, 5 M1
; cost conversion: 544 T, 66 M1
; exit RET
; exit jump 14FE
        place 0x141F
coords_a:
        ld a,(0x4E72)
        ld b,a
        ld a,(0x4E09)
        and b
        ret z
        ld b,a
        ld ix,0x4C00
        ld c,8
        ld d,7
        ld e,8
        plain    0x4D00, e, 0x13
        inverted 0x4D01, d, 0x12
        plain    0x4D02, e, 0x15
        inverted 0x4D03, d, 0x14
        plain    0x4D04, e, 0x17
        inverted 0x4D05, c, 0x16
        plain    0x4D06, e, 0x19
        inverted 0x4D07, c, 0x18
        plain    0x4D08, e, 0x1B
        inverted 0x4D09, c, 0x1A
        plain    0x4DD2, e, 0x1D
        inverted 0x4DD3, c, 0x1C
        jp 0x14FE

; The other conversion, when (0x4E72) AND (0x4E09) is 0; C = 7, D = 6,
; E = 9. It reaches 0x14FE by running on (WZ = IX + 0x1C of the last store).
; entry 1490
; cost test fails: 45 T, 5 M1
; cost conversion: 534 T, 65 M1
; exit RET
; exit jump 14FE
        place 0x1490
coords_b:
        ld a,(0x4E72)
        ld b,a
        ld a,(0x4E09)
        and b
        ret nz
        ld b,a
        ld ix,0x4C00
        ld c,7
        ld d,6
        ld e,9
        inverted 0x4D00, e, 0x13
        plain    0x4D01, d, 0x12
        inverted 0x4D02, e, 0x15
        plain    0x4D03, d, 0x14
        inverted 0x4D04, e, 0x17
        plain    0x4D05, c, 0x16
        inverted 0x4D06, e, 0x19
        plain    0x4D07, c, 0x18
        inverted 0x4D08, e, 0x1B
        plain    0x4D09, c, 0x1A
        inverted 0x4DD2, e, 0x1D
        plain    0x4DD3, c, 0x1C

; The hero's sprite dispatch follows both conversions (another group): a
; stub, so that the harness can go on past the jump.
        place 0x14FE
        ret

; The hero's flip bits in (0x4C0A) when B is not 0: both set when neither
; is; both toggled when the hero goes direction 2 with bit 7 set or
; direction 3 with bit 6 set; else unchanged.
; entry 151C
; cost B = 0: 18 T, 3 M1
; cost no flip bit set: 96 T, 13 M1
; cost flip bits set, direction 2 with bit 7: 136 T, 18 M1
; cost flip bits set, direction 3 with bit 6: 150 T, 20 M1
; cost flip bits set, direction 2 without bit 7: 129 T, 17 M1
; cost flip bits set, direction 3 without bit 6: 134 T, 17 M1
; cost flip bits set, other direction: 119 T, 14 M1
; exit jump 154B
        place 0x151C
hero_flips:
        ld a,b
        and a
        jp z,ghost_codes
        ld c,0xC0
        ld a,(0x4C0A)
        ld d,a
        and c
        jr nz,flipped
        ld a,d
        or c
        jr store_flips
flipped:
        ld a,(0x4D30)
        cp 2
        jr nz,direction_3
        bit 7,d
        jr nz,toggle
direction_3:
        cp 3
        jr nz,flips_done
        bit 6,d
        jr z,flips_done
toggle: ld a,d
        xor c
store_flips:
        ld (0x4C0A),a
flips_done:
        jp ghost_codes

; The ghosts' codes: all four frightened (0x1C + (0x4DC0)), then, C = 0x20,
; each ghost whose 0x4DAC byte is set or whose 0x4DA7 byte is 0 gets the look
; of its direction, 2 * (0x4D2C + g) + D + 0x20. It runs on into 0x15B4.
; 111 T, 13 M1 before the ghosts; per ghost 53 T, 6 M1 frightened, 73 T,
; 9 M1 held (0x4DAC set), 92 T, 12 M1 not frightened.
; entry 154B
; cost all four frightened: 323 T, 37 M1
; cost none frightened: 479 T, 61 M1
; cost ghosts frightened, held, not frightened, frightened: 382 T, 46 M1
; exit jump 15B4
        place 0x154B
ghost_codes:
        ld a,(0x4DC0)
        ld d,a
        ld a,0x1C
        add a,d
        ld (ix+2),a
        ld (ix+4),a
        ld (ix+6),a
        ld (ix+8),a
        ld c,0x20
ghost   macro g
        local look, next
        ld a,(0x4DAC + g)
        and a
        jr nz,look
        ld a,(0x4DA7 + g)
        and a
        jr nz,next
look:   ld a,(0x4D2C + g)
        add a,a
        add a,d
        add a,c
        ld (ix+2+2*g),a
next:
        endm
        ghost 0
        ghost 1
        ghost 2
        ghost 3

; The calls of the scene builders follow (another group): a stub.
        place 0x15B4
        ret

; The four-part figure when (0x4E06) is 5 or more: D by the low nibble n of
; (0x4D09) (12 and up 0x18, 8-11 0x14, 4-7 0x10, 0-3 0x14); codes D to D+3
; at IX+4, +6, +8, +12, 0x3F at IX+10, colour 0x16 at IX+5, +7, +9, +13.
; entry 15E6
; cost 0x4E06 below 5: 31 T, 3 M1
; cost n 12 and up: 264 T, 30 M1
; cost n 8-11: 285 T, 33 M1
; cost n 4-7: 306 T, 36 M1
; cost n 0-3: 308 T, 37 M1
; exit RET
        place 0x15E6
figure: ld a,(0x4E06)
        cp 5
        ret c
        ld a,(0x4D09)
        and 0x0F
        ld d,0x18
        cp 0x0C
        jr nc,figure_codes
        ld d,0x14
        cp 0x08
        jr nc,figure_codes
        ld d,0x10
        cp 0x04
        jr nc,figure_codes
        ld d,0x14
figure_codes:
        ld (ix+4),d
        inc d
        ld (ix+6),d
        inc d
        ld (ix+8),d
        inc d
        ld (ix+12),d
        ld (ix+10),0x3F
        ld (ix+5),0x16
        ld (ix+7),0x16
        ld (ix+9),0x16
        ld (ix+13),0x16
        ret

; Scene codes from (0x4E07) = D when it is not 0: (IX+11) := 0 when
; (0x4D3A) is 0x3D; from D = 10 (IX+2) := 0x32, (IX+3) := 0x1D; from D = 12
; (IX+2) := 0x33.
; entry 162D
; cost 0x4E07 = 0: 28 T, 3 M1
; cost D below 10: 80 T, 10 M1
; cost D below 10, 0x3D: 94 T, 12 M1
; cost D 10 or 11: 130 T, 16 M1
; cost D 12 and up: 153 T, 19 M1
; cost D 12 and up, 0x3D: 167 T, 21 M1
; exit RET
        place 0x162D
scene_a:
        ld a,(0x4E07)
        and a
        ret z
        ld d,a
        ld a,(0x4D3A)
        cp 0x3D
        jr nz,scene_a_codes
        ld (ix+11),0
scene_a_codes:
        ld a,d
        cp 10
        ret c
        ld (ix+2),0x32
        ld (ix+3),0x1D
        cp 12
        ret c
        ld (ix+2),0x33
        ret

; Scene codes from (0x4E08) = D when it is not 0: (IX+11) := 0 when
; (0x4D3A) is 0x3D; (IX+2) := (0x4DC0) + 8 (E = 8); from D = 3, A := 10 +
; bit 3 of (0x4D01) (E = 10): (IX+12) := A, (IX+2) := A + 2, (IX+13) := 0x1E.
; entry 1652
; cost 0x4E08 = 0: 28 T, 3 M1
; cost D below 3: 123 T, 15 M1
; cost D below 3, 0x3D: 137 T, 17 M1
; cost D 3 and up: 234 T, 30 M1
; cost D 3 and up, 0x3D: 248 T, 32 M1
; exit RET
        place 0x1652
scene_b:
        ld a,(0x4E08)
        and a
        ret z
        ld d,a
        ld a,(0x4D3A)
        cp 0x3D
        jr nz,scene_b_codes
        ld (ix+11),0
scene_b_codes:
        ld e,8
        ld a,(0x4DC0)
        add a,e
        ld (ix+2),a
        ld a,d
        cp 3
        ret c
        ld a,(0x4D01)
        and 8
        rrca
        rrca
        rrca
        ld e,10
        add a,e
        ld (ix+12),a
        add a,2
        ld (ix+2),a
        ld (ix+13),0x1E
        ret

; The hero's code by the phase p = (position) AND 7, tested with CP 6, CP 4
; and CP 2, each followed by a JP C to the next test (WZ = its target);
; the first three codes go to IX+10 through the shared store at 0x1719, the
; last one is stored directly.
phase   macro pos, c67, c45, c23, c01
        local t4, t2, t0
        ld a,(pos)
        and 7
        cp 6
        jp c,t4
        ld a,c67
        jr phase_store
t4:     cp 4
        jp c,t2
        ld a,c45
        jr phase_store
t2:     cp 2
        jp c,t0
        ld a,c23
        jr phase_store
t0:     ld (ix+10),c01
        ret
        endm

; 0x4D09: p 6-7 0x30, 4-5 0x2E, 2-3 0x2C, 0-1 0x2E (tests at 0x169A, 0x16A3,
; 0x16AC).
; entry 168C
; cost p 6-7: 85 T, 9 M1
; cost p 4-5: 102 T, 11 M1
; cost p 2-3: 119 T, 13 M1
; cost p 0-1: 100 T, 11 M1
; exit RET
        place 0x168C
        phase 0x4D09, 0x30, 0x2E, 0x2C, 0x2E

; 0x4D08: p 6-7 0x2F, 4-5 0x2D, 2-3 0x2F, 0-1 0x30 (tests at 0x16BF, 0x16C8,
; 0x16D1).
; entry 16B1
; cost p 6-7: 85 T, 9 M1
; cost p 4-5: 102 T, 11 M1
; cost p 2-3: 119 T, 13 M1
; cost p 0-1: 100 T, 11 M1
; exit RET
        place 0x16B1
        phase 0x4D08, 0x2F, 0x2D, 0x2F, 0x30

; 0x4D09, the code built in E with bit 7 set: p 6-7 0xAE, 4-5 0xAC, 2-3 0xAE,
; 0-1 0xB0.
; entry 16D6
; cost p 6-7: 83 T, 10 M1
; cost p 4-5: 104 T, 13 M1
; cost p 2-3: 125 T, 16 M1
; cost p 0-1: 127 T, 17 M1
; exit RET
        place 0x16D6
hero_b7:
        ld a,(0x4D09)
        and 7
        ld e,0x2E
        cp 6
        jr nc,store_b7
        ld e,0x2C
        cp 4
        jr nc,store_b7
        ld e,0x2E
        cp 2
        jr nc,store_b7
        ld e,0x30
store_b7:
        set 7,e
        ld (ix+10),e
        ret

; 0x4D08, the code built in E with bit 6 set: p 4-5 0x6F, 2-3 0x6D, 0-1 0x6F;
; p 6-7 stores 0x30 directly.
; entry 16F7
; cost p 6-7: 63 T, 7 M1
; cost p 4-5: 102 T, 12 M1
; cost p 2-3: 123 T, 15 M1
; cost p 0-1: 125 T, 16 M1
; exit RET
        place 0x16F7
hero_b6:
        ld a,(0x4D08)
        and 7
        cp 6
        jr c,b6_lower
        ld (ix+10),0x30
        ret
b6_lower:
        ld e,0x2F
        cp 4
        jr nc,store_b6
        ld e,0x2D
        cp 2
        jr nc,store_b6
        ld e,0x2F
store_b6:
        set 6,e
        ld (ix+10),e
        ret

phase_store:
        ld (ix+10),a
        ret

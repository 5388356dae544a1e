; The ghosts' choice of the next direction, rebuilt as Z80 code for the tests
; of the hybrid entries: the four target routines (0x2730 red, 0x276C pink,
; 0x27A9 cyan, 0x27F1 orange), the direction chooser they call (0x2966) with
; its direction table (0x32FF), the squared-distance routine (0x29EA) and
; its square routine (0x2A12), and the position-sum (0x2000) and
; tile-address (0x0065) routines that the chooser calls.
;
; run 0065-0067
; run 0100-0124
; run 2000-200E
; run 2730-283A
; run 2966-2A29

        include "place.inc"

        org 0

        include "video_address.inc"

        include "position_sum.inc"

; The four ghosts' target routines. Each tests the phase bit (0x4DC1 bit 0)
; and the sub-state (0x4E04 = 3 while the ghosts keep to their corners),
; loads the target into DE, the ghost's next tile (0x4D0A + 2g) into HL and
; its wanted direction (0x4D2C + g) into A, calls the chooser and stores
; the chosen direction (0x4D2C + g) and its vector (0x4D1E + 2g). The calls'
; return addresses are those the entries' costs below assume (0x2751 and
; 0x2765 red, 0x2787 and 0x27A2 pink, 0x27C4 and 0x27EA cyan, 0x280C and
; 0x2834 orange, 0x281E the orange ghost's distance). Which tests, loads and
; jump forms do this (a JP for the phase test, a JR for the others) is this
; reconstruction's choice, made to meet the costs.
; The costs below are for the ghost's next tile at 0x2230 with the current
; direction 0 and a wall in each of the three directions the chooser tests
; (1761 T, 227 M1 of the costs are the chooser's).

; entry 2730
; Red: the hero's tile, or the corner 0x221D in the corner phase before the
; first speed-up (0x4DB6 = 0).
; cost phase bit set, walls: 1897 T, 239 M1
; cost speed-up set, walls: 1926 T, 242 M1
; cost no speed-up, not the corner phase, walls: 1953 T, 245 M1
; cost corner, walls: 1938 T, 244 M1
; exit RET
        place 0x2730
red_target:
        ld a,(0x4DC1)
        bit 0,a
        jp nz,red_chase
        ld a,(0x4DB6)
        and a
        jr nz,red_chase
        ld a,(0x4E04)
        cp 3
        jr nz,red_chase
        ld de,0x221D            ; the corner
        ld hl,(0x4D0A)
        ld a,(0x4D2C)
        call 0x2966
        ld (0x4D1E),hl
        ld (0x4D2C),a
        ret
red_chase:
        ld de,(0x4D39)          ; the hero's tile
        ld hl,(0x4D0A)
        ld a,(0x4D2C)
        call 0x2966
        ld (0x4D1E),hl
        ld (0x4D2C),a
        ret

; entry 276C
; Pink: four tiles ahead of the hero (hero + 4 * the hero's vector, a 16-bit
; sum), or the corner 0x391D.
; cost phase bit set, walls: 1950 T, 244 M1
; cost corner, walls: 1914 T, 241 M1
; cost not the corner phase, walls: 1982 T, 247 M1
; exit RET
        place 0x276C
pink_target:
        ld a,(0x4DC1)
        bit 0,a
        jp nz,pink_ambush
        ld a,(0x4E04)
        cp 3
        jr nz,pink_ambush
        ld de,0x391D            ; the corner
        ld hl,(0x4D0C)
        ld a,(0x4D2D)
        call 0x2966
        ld (0x4D20),hl
        ld (0x4D2D),a
        ret
pink_ambush:
        ld hl,(0x4D1C)          ; the hero's vector
        add hl,hl
        add hl,hl
        ld de,(0x4D39)
        add hl,de
        ex de,hl                ; DE = hero + 4 * vector
        ld hl,(0x4D0C)
        ld a,(0x4D2D)
        call 0x2966
        ld (0x4D20),hl
        ld (0x4D2D),a
        ret

; entry 27A9
; Cyan: with p = hero + 2 * the hero's vector (16-bit), the tile 2p - red,
; byte by byte (red: the red ghost's next tile, 0x4D0A, which stays in BC),
; or the corner 0x2040.
; cost phase bit set, walls: 1991 T, 253 M1
; cost corner, walls: 1914 T, 241 M1
; cost not the corner phase, walls: 2023 T, 256 M1
; exit RET
        place 0x27A9
cyan_target:
        ld a,(0x4DC1)
        bit 0,a
        jp nz,cyan_flank
        ld a,(0x4E04)
        cp 3
        jr nz,cyan_flank
        ld de,0x2040            ; the corner
        ld hl,(0x4D0E)
        ld a,(0x4D2E)
        call 0x2966
        ld (0x4D22),hl
        ld (0x4D2E),a
        ret
cyan_flank:
        ld bc,(0x4D0A)          ; the red ghost's tile
        ld hl,(0x4D1C)
        add hl,hl
        ld de,(0x4D39)
        add hl,de               ; p
        ld a,l
        add a,a
        sub c
        ld l,a
        ld a,h
        add a,a
        sub b
        ld h,a
        ex de,hl                ; DE = 2p - red
        ld hl,(0x4D0E)
        ld a,(0x4D2E)
        call 0x2966
        ld (0x4D22),hl
        ld (0x4D2E),a
        ret

; entry 27F1
; Orange: the corner 0x3B40 in the corner phase; otherwise the squared
; distance from the hero's tile to the ghost's (the call at 0x281B): 64 or
; more takes the hero's tile (call at 0x2831), less the corner (a jump back
; to the corner's loads at 0x2800, whose call is at 0x2809).
; cost corner, walls: 1914 T, 241 M1
; cost phase bit set, the hero on the ghost's tile (near), walls: 2783 T, 342 M1
; cost not the corner phase, the hero at 0x2238 (64, far), walls: 2836 T, 347 M1
; cost not the corner phase, the hero at 0x2237 (49, near), walls: 2848 T, 348 M1
; cost phase bit set, the hero at 0x2428 (68, far), walls: 2842 T, 349 M1
; exit RET
        place 0x27F1
orange_target:
        ld a,(0x4DC1)
        bit 0,a
        jp nz,orange_distance
        ld a,(0x4E04)
        cp 3
        jr nz,orange_distance
orange_corner:
        ld de,0x3B40            ; the corner
        ld hl,(0x4D10)
        ld a,(0x4D2F)
        call 0x2966
        ld (0x4D24),hl
        ld (0x4D2F),a
        ret
orange_distance:
        ld iy,0x4D39            ; the hero's tile
        ld ix,0x4D10            ; to the ghost's
        call squared_distance
        ld de,0x0040
        and a
        sbc hl,de
        jp c,orange_corner      ; near: the corner
        ld de,(0x4D39)          ; far: the hero's tile
        ld hl,(0x4D10)
        ld a,(0x4D2F)
        call 0x2966
        ld (0x4D24),hl
        ld (0x4D2F),a
        ret

; entry 2966
; The direction chooser: HL = the position (H = y, L = x), DE = the target,
; A = the current direction. The scratch bytes are set (0x4D3E position,
; 0x4D40 target, 0x4D3B chosen = current, 0x4D3D its reverse, 0x4D44 best
; distance = 0xFFFF); IX walks the direction table (0x32FF), IY = 0x4D3E,
; and 0x4DC7 counts the directions 0-3. Per direction: the reverse is
; skipped; otherwise the neighbour (position + the table's vector, 0x2000,
; return address 0x2992) is stored at 0x4D42 and looked up (0x0065, return
; address 0x2998); a wall (code & 0xC0 = 0xC0) is skipped; an open tile's
; squared distance to the target (0x29EA, return address 0x29AE, with IX
; and IY pushed around the call) becomes the best when it is not larger
; than the best so far (0x4D44, 0x4D3B). At the end: A = the chosen
; direction, F of the SRL that halves DE = 2 * it, IX = its table entry,
; HL = its vector (dy << 8 | dx), IY = 0x4D3E; BC is the last distance
; call's x square, or what it was when no direction was open.
; The chooser's own costs: 143 T, 14 M1 before the first direction; per
; direction 30 T, 3 M1 for the reverse, 405 T, 53 M1 for a wall, and for an
; open tile 458 T, 61 M1 up to the distance call, then 77 T, 10 M1 after it
; (123 T, 14 M1 when it is the best); 65 T, 9 M1 between two directions;
; 178 T, 24 M1 after the last.
; cost walls on three sides: 1761 T, 227 M1
; cost HL 0x2230, DE 0x1D22, A 0, no walls: 5057 T, 613 M1
; cost HL 0x2230, DE 0x0000, A 3, no walls: 5068 T, 614 M1
; cost HL 0x2230, DE 0x3F05, A 1, a wall in direction 1: 3990 T, 484 M1
; cost HL 0x2230, DE 0xFFFF, A 0, a wall in direction 0: 3945 T, 477 M1
; exit RET
        place 0x2966
choose_direction:
        ld (0x4D3E),hl          ; position
        ld (0x4D40),de          ; target
        ld (0x4D3B),a           ; chosen so far: the current direction
        xor 2
        ld (0x4D3D),a           ; its reverse
        ld hl,0xFFFF
        ld (0x4D44),hl          ; best distance so far
        ld ix,direction_table
        ld iy,0x4D3E
        ld hl,0x4DC7
        ld (hl),0               ; direction 0
choose_next:
        ld a,(0x4D3D)
        cp (hl)
        jp z,choose_skip        ; the reverse
        call 0x2000             ; the neighbour in this direction
        ld (0x4D42),hl
        call 0x0065
        ld a,(hl)
        and 0xC0
        cp 0xC0
        jr z,choose_skip        ; a wall
        push ix
        push iy
        ld ix,0x4D42            ; from the neighbour
        ld iy,0x4D40            ; to the target
        call squared_distance
        pop iy
        pop ix
        ex de,hl
        ld hl,(0x4D44)
        and a
        sbc hl,de
        jp c,choose_skip        ; farther than the best so far
        ld (0x4D44),de
        ld a,(0x4DC7)
        ld (0x4D3B),a           ; the best so far
choose_skip:
        inc ix
        inc ix
        ld hl,0x4DC7
        inc (hl)
        ld a,(hl)
        cp 4
        jp nz,choose_next
        ld a,(0x4D3B)
        add a,a
        ld e,a
        ld d,0
        ld ix,direction_table
        add ix,de
        ld l,(ix+0)
        ld h,(ix+1)             ; the chosen direction's vector
        srl a
        ret

; HL := |a.x - b.x|^2 + |a.y - b.y|^2 (mod 65536) for the positions at IY
; (a) and IX (b); BC := the x square. The x square is pushed while the y
; one is made (return addresses 0x29FC and 0x2A0F below SP). A difference
; that borrows is negated out of line. C keeping a copy of each difference
; (used by nothing after it) is this reconstruction's choice, as are the
; registers and the square's count in B with DEC B and JP NZ: they meet the
; costs of the chooser's open tiles and the orange ghost's distance (per
; coordinate 52 T, 7 M1 for the difference when a's byte is not below b's,
; 79 T, 11 M1 when it is; 333 + 11 * p T, 38 + p M1 for the call and the
; square, p the set bits of the difference).
squared_distance:
        ld a,(iy+0)
        sub (ix+0)
        jp c,distance_x_negate
distance_x:
        ld h,a
        ld e,a
        ld c,a
        ld l,0
        ld d,l                  ; H = E = the difference, L = D = 0
        call square
        push hl
        ld a,(iy+1)
        sub (ix+1)
        jp c,distance_y_negate
distance_y:
        ld h,a
        ld e,a
        ld c,a
        ld l,0
        ld d,l
        call square
        pop bc
        add hl,bc
        ret

; HL := H * E (H = E = the difference, L = D = 0): eight rounds of doubling
; HL, adding DE when a bit of the difference leaves H.
square:
        ld b,8
square_bit:
        add hl,hl
        jp nc,square_next
        add hl,de
square_next:
        dec b
        jp nz,square_bit
        ret

distance_x_negate:
        ld b,a
        ld a,0
        sub b
        jr distance_x
distance_y_negate:
        ld b,a
        ld a,0
        sub b
        jr distance_y

; The direction vectors (dx, dy) of directions 0-3.
        place 0x32FF
direction_table:
        db 0x00, 0xFF, 0x01, 0x00, 0x00, 0x01, 0xFF, 0x00

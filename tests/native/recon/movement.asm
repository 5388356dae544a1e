; The direction chooser: of the four neighbours of a tile position, the open
; one nearest to a target tile, never the reverse of the current direction
; (ties to the later direction), with the squared-distance routine and the
; square it calls, and the position and video-address routines the chooser
; calls. A position is y << 8 | x (H = y, L = x).
;
; run 0065-0067
; run 0100-0124
; run 2000-200E
; run 2966-29EC
; run 29F9-29FF
; run 2A0C-2A48
; run 3000-301F
; run 3030-304F

place   macro addr
        if $ > addr
        .error code runs past its place
        endif
        ds addr - $, 0
        endm

        org 0

; HL := 0x4040 + (H & 31) * 32 + ((L - 32) & 255), saving AF and BC on the
; stack (their bytes stay below SP).
        place 0x0065
        jp video_address

        place 0x0100
video_address:
        push af
        push bc
        ld a,l
        sub 0x20
        ld b,a
        ld c,h
        ld a,c
        and 0x1F
        ld c,a
        ld a,0
        srl c
        rra
        srl c
        rra
        srl c
        rra
        ld l,a
        ld a,c
        ld h,a
        ld a,b
        ld c,a
        ld b,0
        add hl,bc
        ld bc,0x4040
        add hl,bc
        pop bc
        pop af
        ret

; HL := the positions at IX and IY added byte by byte; A := the y sum.
        place 0x2000
position_sum:
        ld a,(iy+0)
        add a,(ix+0)
        ld l,a
        ld a,(iy+1)
        add a,(ix+1)
        ld h,a
        ret

; The chooser. HL the position, DE the target, A the current direction (0-3).
; Scratch: 0x4D3B the best direction, 0x4D3D the reverse, 0x4D3E/0x4D3F the
; position, 0x4D40/0x4D41 the target, 0x4D42/0x4D43 the candidate, 0x4D44 the
; best distance, 0x4DC7 the direction being tried. Leaves A = the chosen
; direction, DE = 2 * A, HL = its vector (y << 8 | x), IX = its table entry,
; IY = 0x4D3E, BC = the x square of the last distance (or BC as it was).
; entry 2966
; cost every way a wall but the reverse: 1761 T, 227 M1
; cost per open way: 458 + distance + 77 (123 when best) + 65 T
; exit RET
        place 0x2966
chooser:
        ld (0x4D3B),a
        xor 2
        ld (0x4D3D),a
        ld (0x4D3E),hl
        ld (0x4D40),de
        ld hl,0xFFFF
        ld (0x4D44),hl
        ld hl,0x4DC7
        ld (hl),0
        ld ix,directions
        ld iy,0x4D3E
try:    ld a,(0x4D3D)
        cp (hl)
        jp z,next
        call position_sum
        ld (0x4D42),hl
        call 0x0065
        ld a,(hl)
        and 0xC0
        cp 0xC0
        jr z,next
        push ix
        push iy
        ld ix,0x4D40
        ld iy,0x4D42
        call distance
        pop iy
        pop ix
        ex de,hl
        ld hl,(0x4D44)
        and a
        sbc hl,de
        jp c,next
        ld (0x4D44),de
        ld a,(0x4DC7)
        ld (0x4D3B),a
next:   ld hl,0x4DC7
        inc (hl)
        inc ix
        inc ix
        ld a,(hl)
        cp 4
        jp nz,try
        ld a,(0x4D3B)
        add a,a
        ld e,a
        ld d,0
        ld ix,directions
        add ix,de
        ld l,(ix+0)
        ld h,(ix+1)
        srl a
        ret

; HL := (|x1 - x2|^2 + |y1 - y2|^2) mod 65536 for the positions at IX and IY;
; BC := the x square. The instructions of the two differences that the
; description gives only as figures are made up by the loads into B and C.
distance:
        jp difference_x
        place 0x29F9
        call square
        push hl
        jp difference_y
        place 0x2A0C
        call square
        pop bc
        add hl,bc
        ret

; HL := A * A (shift and add, eight bits from the top).
square:
        ld e,a
        ld d,0
        ld hl,0

        add hl,hl
        add a,a
        jp nc,bit0
        add hl,de
bit0:
        add hl,hl
        add a,a
        jp nc,bit1
        add hl,de
bit1:
        add hl,hl
        add a,a
        jp nc,bit2
        add hl,de
bit2:
        add hl,hl
        add a,a
        jp nc,bit3
        add hl,de
bit3:
        add hl,hl
        add a,a
        jp nc,bit4
        add hl,de
bit4:
        add hl,hl
        add a,a
        jp nc,bit5
        add hl,de
bit5:
        add hl,hl
        add a,a
        jp nc,bit6
        add hl,de
bit6:
        add hl,hl
        add a,a
        jp nc,bit7
        add hl,de
bit7:
        ret


; A := |(IX+0) - (IY+0)|, then on to the square.
        place 0x3000
difference_x:
        ld a,(ix+0)
        ld b,(iy+0)
        sub b
        jr nc,.pos0
        cpl
        add a,1
        ld bc,0
        add hl,bc
.pos0:
        ld b,(ix+0)
        ld b,(ix+0)
        ld c,b
        ld c,7
        ld c,7
        ld c,7
        jp 0x29F9

; A := |(IX+1) - (IY+1)|, then on to the square.
        place 0x3030
difference_y:
        ld a,(ix+1)
        ld b,(iy+1)
        sub b
        jr nc,.pos1
        cpl
        add a,1
        ld bc,0
        add hl,bc
.pos1:
        ld b,(ix+1)
        ld b,(ix+1)
        ld c,b
        ld c,7
        ld c,7
        ld c,7
        jp 0x2A0C

; The vectors of directions 0-3, x then y.
        place 0x32FF
directions:
        db 0x00, 0xFF, 0x01, 0x00, 0x00, 0x01, 0xFF, 0x00

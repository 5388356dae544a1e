; Maze positions: video and colour RAM addresses of a position, the tile
; ahead of an actor, pixel to tile position, the tunnel test, and the refill
; of the level's dot memory. A position is y << 8 | x (H = y, L = x).
;
; run 0008-000C
; run 0065-0067
; run 0100-0124
; run 2000-202C
; run 2052-2068
; run 24C9-24D6

place   macro addr
        if $ > addr
        .error code runs past its place
        endif
        ds addr - $, 0
        endm

        org 0

; The fill loop that RST 08 enters: B bytes of A from HL upwards.
        place 0x0008
fill:   ld (hl),a
        inc hl
        djnz fill
        ret

; HL := 0x4040 + (H & 31) * 32 + ((L - 32) & 255); AF and BC are saved on the
; stack and restored (A at SP-1, F at SP-2, B at SP-3, C at SP-4 stay behind).
; The entry is a jump into the body.
; entry 0065
; cost any position: 198 T, 32 M1
; exit RET
        include "video_address.inc"

; HL := the positions at IX and IY added byte by byte (x and y apart, no
; carry from x into y); A := the y sum, F := the flags of that addition.
; entry 2000
; cost any positions: 94 T, 11 M1
; exit RET
        place 0x2000
position_sum:
        ld a,(iy+0)
        add a,(ix+0)
        ld l,a
        ld a,(iy+1)
        add a,(ix+1)
        ld h,a
        ret

; A := the tile at the position (IX) + (IY), F := AND A of it; HL := its
; video RAM address. The two calls leave their return addresses (0x2012,
; then 0x2015 over it) and the saved AF and BC of 0x0065 below SP.
; entry 200F
; cost any position: 347 T, 48 M1
; exit RET
        place 0x200F
tile_ahead:
        call position_sum
        call 0x0065
        ld a,(hl)
        and a
        ret

; Pixel position to tile position: L := ((L >> 3) & 0x1F) + 32,
; H := (H >> 3) + 30; A := the new H with the flags of that addition.
; entry 2018
; cost any position: 88 T, 19 M1
; exit RET
        place 0x2018
pixel_to_tile:
        ld a,l
        srl a
        srl a
        srl a
        add a,0x20
        ld l,a
        ld a,h
        srl a
        srl a
        srl a
        add a,0x1E
        ld h,a
        ret

; HL := the colour RAM address of position HL (the video address + 0x0400);
; DE := 0x0400. The call leaves 0x2055 and the saved AF and BC below SP.
; entry 2052
; cost any position: 246 T, 36 M1
; exit RET
        place 0x2052
colour_address:
        call 0x0065
        ld de,0x0400
        add hl,de
        ret

; The byte at BC := 1 when the colour at position HL is the tunnel's (0x1B),
; else 0; A := that byte. HL := the colour RAM address, DE := 0x0400.
; entry 205A
; cost tunnel tile: 308 T, 43 M1
; cost other tile: 310 T, 43 M1
; exit RET
        place 0x205A
tunnel_test:
        call colour_address
        ld a,(hl)
        cp 0x1B
        jr nz,not_tunnel
        ld a,1                  ; F stays as CP left it
        ld (bc),a
        ret
not_tunnel:
        xor a
        ld (bc),a
        ret

; Refills the dot memory: 30 bytes of 0xFF from 0x4E16 (every dot present),
; then the four saved energizer tiles 0x4E34-0x4E37 := 0x14. Each fill is a
; RST 08 (return addresses 0x24D1, then 0x24D6, left below SP).
; entry 24C9
; cost any state: 964 T, 112 M1
; exit RET
        place 0x24C9
dot_memory:
        ld hl,0x4E16
        ld a,0xFF
        ld b,30
        rst 0x08
        ld a,0x14
        ld b,4
        rst 0x08
        ret

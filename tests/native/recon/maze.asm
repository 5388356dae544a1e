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

        include "place.inc"

        org 0

        include "fill_loop.inc"

; HL := 0x4040 + (H & 31) * 32 + ((L - 32) & 255); AF and BC are saved on the
; stack and restored (A at SP-1, F at SP-2, B at SP-3, C at SP-4 stay behind).
; The entry is a jump into the body.
; entry 0065
; cost any position: 198 T, 32 M1
; exit RET
        include "video_address.inc"

; entry 2000
; cost any positions: 94 T, 11 M1
; exit RET
        include "position_sum.inc"

; entry 200F
; cost any position: 347 T, 48 M1
; exit RET
        include "tile_ahead.inc"

; entry 2018
; cost any position: 88 T, 19 M1
; exit RET
        include "pixel_to_tile.inc"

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

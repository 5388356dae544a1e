; Screen fills, the maze colour fill, the dot store and the dot-clearing
; loop, rebuilt from their descriptions as test data for the translated
; routines. Assemble with: pasmo --bin fills.asm fills.bin
;
; run 0008-000C
; run 23F3-2418
; run 2487-24C7
; run 24E7-24F6
; run 2A35-2A59

      include "place.inc"

      org 0

; Its own table entry is the generic step; the fills below call it.
      include "fill_loop.inc"

; A fill routine loads A, HL, B and C and then runs C passes of
; RST 08h; DEC C; JR NZ. A pass of B bytes costs 26B + 32 T-states
; (RST 11, the last DJNZ 8, RET 10, DEC C 4, JR NZ taken 12) and 3B + 4
; fetches; the last pass 26B + 27 (JR NZ not taken).

; entry 23F3
; Fill video RAM 0x4000-0x43FF with the empty tile 0x40: four passes of
; 256 bytes. Set-up 27 T-states, 3 fetches; the RST leaves 0x23FC below SP.
; Figures of its parts: set-up 27 T, 3 M1; a pass of 256 bytes 6688 T,
; 772 M1; the last pass and RET 6693 T, 773 M1.
; cost whole routine: 26784 T, 3092 M1
; exit RET
      place 23F3h
fill_video:
      ld hl,4000h
      ld a,40h
      ld bc,0004h
; entry 23FB
; The loop of the fill above, registers as the machine has them.
; cost loop from C = 4, B = 0: 26757 T, 3089 M1
; exit RET
fill_video_loop:
      rst 08h
      dec c
      jr nz,fill_video_loop
      ret

; entry 2400
; Fill the maze area 0x4040-0x43BF with 0x40: one pass of 128 bytes, then
; three of 256 (B = 0x80, C = 4). Set-up 27 T-states, 3 fetches; the RST
; leaves 0x2409 below SP.
; Figures of its parts: set-up 27 T, 3 M1; the first pass of 128 bytes
; 3360 T, 388 M1.
; cost whole routine: 23456 T, 2708 M1
; exit RET
fill_maze:
      ld hl,4040h
      ld a,40h
      ld bc,8004h
; entry 2408
; cost loop from C = 4, B = 0x80: 23429 T, 2705 M1
; exit RET
fill_maze_loop:
      rst 08h
      dec c
      jr nz,fill_maze_loop
      ret

; entry 240D
; Fill colour RAM 0x4400-0x47FF with 0: XOR A (F = 0x44), four passes of
; 256 bytes. Set-up 24 T-states, 3 fetches; the RST leaves 0x2415 below SP.
; Figure of its set-up: 24 T, 3 M1.
; cost whole routine: 26781 T, 3092 M1
; exit RET
fill_colour:
      xor a
      ld hl,4400h
      ld bc,0004h
; entry 2414
; cost loop from C = 4, B = 0: 26757 T, 3089 M1
; exit RET
fill_colour_loop:
      rst 08h
      dec c
      jr nz,fill_colour_loop
      ret

; entry 2487
; Store the maze's dots: one bit per dot position, in the order of the
; offset table at 0x35B5 (each byte the distance in video RAM from the
; previous position, the first from 0x4000), shifted into the bitmap
; 0x4E16-0x4E33 with RL (IX+0): 1 where the tile is the dot 0x10. Then the
; tiles at the four energizer places go to 0x4E34-0x4E37.
; The set-up (HL, IX, IY, D, B, C) costs 59 T-states and 8 fetches. A
; position costs 108 T-states (109 when the tile is a dot: the SCF is not
; undone by the CCF). At the end of each bitmap byte the JR NZ falls
; through and INC IX, DJNZ and LD C,8 follow (25 T-states more, WZ =
; 0x2496 from the DJNZ); inside a byte the JR NZ leaves WZ = 0x2498. The
; last position runs into the tail: four LD HL,nn with LDI, LD DE,nn and
; the RET, 124 T-states and 14 fetches.
; Figure of its set-up: 59 T, 8 M1.
; cost whole routine, no dots: 26841 T, 3501 M1
; exit RET
      place 2487h
dot_store:
      ld hl,4000h
      ld ix,4E16h
      ld iy,35B5h
      ld d,0
      ld b,30
dot_store_byte:
      ld c,8
; entry 2498
; The loop head of the dot store, registers as the machine has them.
; Figures of one position: inside a byte 108 T, 14 M1 (a dot 109 T,
; 13 M1); ending a byte, no dot, 133 T, 18 M1; the last position, no
; dot, with the tail 245 T, 31 M1.
; cost whole loop from B = 30, C = 8, no dots: 26782 T, 3493 M1
; exit RET
dot_store_loop:
      ld e,(iy+0)
      inc iy
      add hl,de
      ld a,(hl)
      cp 10h
      scf
      jr z,dot_store_bit
      ccf
dot_store_bit:
      rl (ix+0)
      dec c
      jr nz,dot_store_loop
      inc ix
      djnz dot_store_byte
      ld de,4E34h
      ld hl,4064h
      ldi
      ld hl,4078h
      ldi
      ld hl,4384h
      ldi
      ld hl,4398h
      ldi
      ret

; entry 24E7
; The maze colour fill's loop: the routine before it loaded A = 0x1F or
; 0x10, HL = 0x4440, B = 0x80, C = 4, so the passes fill 0x4440-0x47BF.
; Then the tail: 0x47C0-0x47FF := 0x0F by one more fill (the RST leaves
; 0x24F3 below SP), LD A,E; CP 1; RET NZ. With E = 1 the RET NZ falls
; through and the routine goes on at 0x24F7, WZ = 0x24F3 from the fill
; loop's RET.
; Figure of the passes from C = 4, B = 0x80: 23419 T, 2704 M1.
; Figures of the tail: 1726 T, 200 M1 when E is not 1; 1720 T, 200 M1
; when E = 1.
; cost whole routine, E not 1: 25145 T, 2904 M1
; cost whole routine, E = 1: 25139 T, 2904 M1
; exit RET when E is not 1; jump 24F7 when E = 1
      place 24E7h
maze_colour_loop:
      rst 08h
      dec c
      jr nz,maze_colour_loop
      ld hl,47C0h
      ld a,0Fh
      ld b,40h
      rst 08h
      ld a,e
      cp 1
      ret nz
; 0x24F7 lies outside this file: the routine goes on there.

; entry 2A35
; Clear the dot tiles of the maze: DE runs from 0x4040 up to 0x43BF; the
; tiles 0x10 (dot), 0x12 and 0x14 (energizer) become 0x40.
; The passes cost as listed at 0x2A38.
; (A "; cost" line is a figure that one dispatch of the entry shows; the
; figures of parts of a routine are given in plain text.)
; Figure of its first instruction: 10 T, 1 M1.
; cost whole routine, no dot tiles: 96818 T, 12550 M1
; exit RET
      place 2A35h
clear_dots:
      ld de,4040h
; The loop: every instruction start is a resume address. At the head
; whole passes run while they fit (a dispatch that fits one pass costs
; that pass); at the others just the one instruction there, then the
; next address.
; entry 2A38
; cost pass, tile 10: 88 T, 12 M1
; cost pass, tile 12: 105 T, 14 M1
; cost pass, tile 14: 122 T, 16 M1
; cost pass, other tile: 108 T, 14 M1
; cost final test (DE = 0x43C0): 40 T, 5 M1
; cost no pass fits, LD HL,0x43C0: 10 T, 1 M1
; exit RET when DE = 0x43C0; jump 2A38 after passes; 2A3B after LD HL
; entry 2A3B
; cost AND A: 4 T, 1 M1
; exit the next instruction
; entry 2A3C
; cost SBC HL,DE: 15 T, 2 M1
; exit the next instruction
; entry 2A3E
; cost RET Z taken: 11 T, 1 M1
; cost RET Z not taken: 5 T, 1 M1
; exit RET when Z; else 2A3F
; entry 2A3F
; cost LD A,(DE): 7 T, 1 M1
; exit the next instruction
; entry 2A40
; cost CP 0x10: 7 T, 1 M1
; exit the next instruction
; entry 2A42
; cost JP Z: 10 T, 1 M1
; exit 2A53 when Z; else 2A45
; entry 2A45
; cost CP 0x12: 7 T, 1 M1
; exit the next instruction
; entry 2A47
; cost JP Z: 10 T, 1 M1
; exit 2A53 when Z; else 2A4A
; entry 2A4A
; cost CP 0x14: 7 T, 1 M1
; exit the next instruction
; entry 2A4C
; cost JP Z: 10 T, 1 M1
; exit 2A53 when Z; else 2A4F
; entry 2A4F
; cost INC DE: 6 T, 1 M1
; exit the next instruction
; entry 2A50
; cost JP 0x2A38: 10 T, 1 M1
; exit jump 2A38
; entry 2A53
; cost LD A,0x40: 7 T, 1 M1
; exit the next instruction
; entry 2A55
; cost LD (DE),A: 7 T, 1 M1
; exit the next instruction
; entry 2A56
; cost INC DE: 6 T, 1 M1
; exit the next instruction
; entry 2A57
; cost JP 0x2A38: 10 T, 1 M1
; exit jump 2A38
clear_dots_loop:
      ld hl,43C0h
      and a
      sbc hl,de
      ret z
      ld a,(de)
      cp 10h
      jp z,clear_dots_tile
      cp 12h
      jp z,clear_dots_tile
      cp 14h
      jp z,clear_dots_tile
      inc de
      jp clear_dots_loop
clear_dots_tile:
      ld a,40h
      ld (de),a
      inc de
      jp clear_dots_loop

; The dot positions: 240 distances in video RAM, the first from 0x4000
; (made-up positions spread over the maze area 0x4040-0x43BF).
      place 35B5h
dot_offsets:
      db 042h,4,3,3,2,4,4,3,4,4,6,3,4,7,6,3
      db 4,7,3,4,4,1,3,3,5,3,4,4,5,3,4,2
      db 7,1,4,6,7,7,2,4,7,5,4,4,5,4,3,4
      db 4,2,6,3,3,1,4,7,4,4,4,1,1,3,3,4
      db 5,5,7,4,1,3,6,3,1,1,1,1,4,4,2,7
      db 4,7,3,5,4,3,3,4,6,3,3,1,3,3,6,2
      db 2,3,4,5,4,1,1,7,4,6,7,6,3,3,1,1
      db 1,7,1,5,3,3,3,1,2,1,7,3,3,5,3,7
      db 7,5,3,7,4,2,4,1,6,7,1,5,5,6,2,6
      db 3,3,2,4,3,1,2,4,4,1,4,7,5,7,4,4
      db 3,2,7,1,3,4,3,3,3,4,3,5,4,3,5,7
      db 6,6,7,1,1,5,3,4,3,5,2,3,3,1,1,2
      db 2,3,4,3,1,1,1,3,1,2,1,2,4,3,7,2
      db 5,2,3,3,3,2,1,1,2,4,6,2,3,2,3,4
      db 4,4,5,4,1,4,4,4,1,4,4,7,6,4,1,5

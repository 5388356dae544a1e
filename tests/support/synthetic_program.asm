; The program ROM of the synthetic ROM set (16,384 bytes, assembled with
; pasmo at build time).
;
; The machine runs a program only through its pre-decoded instruction table,
; which covers fixed runs of program ROM. So every byte of those runs must
; decode: everything that is not the demo below is filled with XOR A (0AFh),
; a one-byte instruction. The demo lives in stretches of the runs that hold
; no address with a translated routine or a special table entry; each piece
; is placed with "place" and checked with "ends_before", so an instruction
; never crosses the end of its stretch. Its data lies outside the runs, from
; 3C00h on.
;
; What it does: sets up the mode-2 vertical-blank interrupt, draws a maze of
; walls and dots with three lines of text, plays a steady tone on voice 0,
; and on every interrupt moves sprite 0 with the joystick bits of in0. A coin
; counts a credit; with a credit START 1 sets the main state to 3 (playing),
; and from then on every frame with a joystick direction held counts the
; dots-eaten byte up. With start_allowed 0 (the second variant) it never
; starts. When level_setup holds an address (the third variant: the game's
; level set-up at 070Eh, with a RET at 0792h where that routine goes on),
; the start-up calls it for the second level and shows the hero's first
; speed pattern (4D46h-4D49h) and the frightened time (4DBDh-4DBEh) as hex
; digits on the bottom row.

FILL            equ 0AFh        ; XOR A

; Tiles and colour sets (see synthetic_roms.h).
TILE_DOT        equ 10h
TILE_WALL       equ 11h
TILE_SPACE      equ 20h
COLOUR_MAZE     equ 1
COLOUR_TEXT     equ 2
COLOUR_SPRITE   equ 3
SPRITE_BALL     equ 1

; Board addresses.
VIDEO           equ 4000h
COLOUR          equ 4400h
WORK_RAM        equ 4C00h
STACK_TOP       equ 4FF0h
SPRITE_ATTR     equ 4FF0h
IN0             equ 5000h       ; read: joystick bits 0-3, coin bit 5 (0 = pressed)
IN1             equ 5040h       ; read: START 1 bit 5
LATCH_IRQ       equ 5000h       ; write: vertical-blank interrupt enable
LATCH_SOUND     equ 5001h       ; write: sound enable
SOUND           equ 5040h       ; write: the 32 sound registers
SPRITE_XY       equ 5060h

; Game RAM that the rest of the program reads.
MAIN_STATE      equ 4E00h       ; 1 attract, 3 playing
DOTS_EATEN      equ 4E0Eh
CREDITS         equ 4E6Eh
SPRITE_X        equ 4D00h
SPRITE_Y        equ 4D01h
COIN_HELD       equ 4C00h       ; 1 while the coin input is down

; Fills up to addr with FILL; an error when the code already passed it.
place   macro addr
        if $ > addr
        .error a piece of the program runs past its place
        endif
        ds addr - $, FILL
        endm

; An error when the piece just assembled reaches addr.
ends_before macro addr
        if $ > addr
        .error a piece of the program runs past the end of its stretch
        endif
        endm

        org 0

reset:
        di
        jp start
        ends_before 0008h

; ---------------------------------------------------------------- start-up
        place 009Eh
start:
        ld sp, STACK_TOP
        xor a
        ld (LATCH_IRQ), a
        ld (LATCH_SOUND), a
        ld hl, WORK_RAM         ; work RAM and the sprite attributes
        ld de, WORK_RAM + 1
        ld bc, 03FFh
        ld (hl), a
        ldir
        ld hl, VIDEO
        ld de, VIDEO + 1
        ld bc, 03FFh
        ld (hl), TILE_SPACE
        ldir
        ld hl, COLOUR
        ld de, COLOUR + 1
        ld bc, 03FFh
        ld (hl), COLOUR_MAZE
        ldir
        call draw_maze
        ld hl, VIDEO + 03DDh    ; top row, leftmost cell
        ld de, title_text
        ld bc, -1               ; the top and bottom rows run right to left in RAM
        call print
        ld hl, VIDEO + 0252h    ; play field: tile column 18 (twelfth cell from the left), row 18
        ld de, ready_text
        ld bc, -32              ; play field columns are 32 bytes apart
        call print
        ld hl, VIDEO + 003Dh    ; bottom row, leftmost cell
        ld de, bottom_text
        ld bc, -1
        call print
        ld hl, (level_setup)    ; 0 in the standard variants
        ld a, h
        or l
        call nz, show_level
        ld hl, sound_registers
        ld de, SOUND
        ld bc, 32
        ldir
        ld a, 1
        ld (LATCH_SOUND), a
        ld a, SPRITE_BALL * 4
        ld (SPRITE_ATTR), a
        ld a, COLOUR_SPRITE
        ld (SPRITE_ATTR + 1), a
        ld a, 78h
        ld (SPRITE_X), a
        ld a, 80h
        ld (SPRITE_Y), a
        ld a, 1
        ld (MAIN_STATE), a
        ld a, irq_table / 256   ; mode 2: the handler's address is read at I * 256 + vector
        ld i, a
        ld a, irq_table % 256
        out (0), a
        im 2
        ld a, 1
        ld (LATCH_IRQ), a
        ei
idle:
        halt
        jr idle

; Runs the routine at HL with B = 1 (the second level's row), which returns
; to shown, then writes the values it set on the bottom row.
show_level:
        ld b, 1
        ld de, shown
        push de
        jp (hl)
shown:
        ld hl, 4D46h
        ld de, VIDEO + 001Dh    ; bottom row, leftmost cell; cells run down in RAM
        ld b, 4
        call hex_bytes
        dec de                  ; a blank cell between the two values
        ld hl, 4DBDh
        ld b, 2
hex_bytes:
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        call hex_digit
        ld a, (hl)
        call hex_digit
        inc hl
        djnz hex_bytes
        ret
; The low nibble of A as the tile of its hex digit at DE, in the text
; colour; DE moves on to the next cell.
hex_digit:
        and 0Fh
        add a, '0'
        cp '9' + 1
        jr c, hex_put
        add a, 'A' - '9' - 1
hex_put:
        ld (de), a
        ld a, d
        add a, 4                ; colour RAM lies 400h above video RAM
        ld d, a
        ld a, COLOUR_TEXT
        ld (de), a
        ld a, d
        sub 4
        ld d, a
        dec de
        ret
        ends_before 018Ch

; ---------------------------------------------------------------- drawing
        place 253Eh

; Walls around the play field and on every fourth cell of every fourth
; column, dots everywhere else. C is the tile column (2-29), E the row in
; the column (0-31).
draw_maze:
        ld hl, VIDEO + 0040h
        ld c, 2
maze_column:
        ld e, 0
maze_cell:
        ld a, c
        cp 2
        jr z, maze_wall
        cp 29
        jr z, maze_wall
        ld a, e
        and a
        jr z, maze_wall
        cp 31
        jr z, maze_wall
        ld a, c
        and 3
        jr nz, maze_dot
        ld a, e
        and 3
        jr nz, maze_dot
maze_wall:
        ld a, TILE_WALL
        jr maze_put
maze_dot:
        ld a, TILE_DOT
maze_put:
        ld (hl), a
        inc hl
        inc e
        ld a, e
        cp 32
        jr nz, maze_cell
        inc c
        ld a, c
        cp 30
        jr nz, maze_column
        ret

; Writes the text at DE (ended by 0) from the cell at HL on, BC apart, in
; the text colour.
print:
        ld a, (de)
        and a
        ret z
        ld (hl), a
        push hl
        ld a, h
        add a, 4                ; colour RAM lies 400h above video RAM
        ld h, a
        ld (hl), COLOUR_TEXT
        pop hl
        add hl, bc
        inc de
        jr print
        ends_before 260Fh

; ---------------------------------------------------------------- interrupt
        place 2DF5h
irq_handler:
        push af
        push bc
        push de
        push hl
        ld a, (IN0)
        ld b, a
        call move_sprite
        call count_coin
        ld a, (MAIN_STATE)
        cp 3
        jr z, irq_playing
        call check_start
        jr irq_done
irq_playing:
        ld a, b
        cpl
        and 0Fh                 ; a joystick direction held
        jr z, irq_done
        ld hl, DOTS_EATEN
        inc (hl)
irq_done:
        pop hl
        pop de
        pop bc
        pop af
        ei
        ret

; Moves sprite 0 by one pixel for each direction held in B (in0): up raises
; Y, left raises X.
move_sprite:
        ld hl, SPRITE_Y
        ld a, b
        bit 0, a
        jr nz, not_up
        inc (hl)
not_up:
        bit 3, a
        jr nz, not_down
        dec (hl)
not_down:
        dec hl
        bit 1, a
        jr nz, not_left
        inc (hl)
not_left:
        bit 2, a
        jr nz, not_right
        dec (hl)
not_right:
        ld a, (SPRITE_X)
        ld (SPRITE_XY), a
        ld a, (SPRITE_Y)
        ld (SPRITE_XY + 1), a
        ret

; Counts a credit when the coin input (B bit 5) goes down.
count_coin:
        ld a, b
        bit 5, a
        jr z, coin_down
        xor a
        ld (COIN_HELD), a
        ret
coin_down:
        ld a, (COIN_HELD)
        and a
        ret nz
        inc a
        ld (COIN_HELD), a
        ld hl, CREDITS
        inc (hl)
        ret

; With a credit and START 1 held, the game starts: one credit is used, the
; dots-eaten count starts from 0 and the main state becomes 3.
check_start:
        ld a, (start_allowed)
        and a
        ret z
        ld a, (CREDITS)
        and a
        ret z
        ld a, (IN1)
        bit 5, a
        ret nz
        ld hl, CREDITS
        dec (hl)
        xor a
        ld (DOTS_EATEN), a
        ld a, 3
        ld (MAIN_STATE), a
        ret
        ends_before 2EE4h

; ---------------------------------------------------------------- data
        place 3C00h
start_allowed:                  ; 0 in the variant that never starts
        db 1
level_setup:                    ; 070Eh in the variant that shows the level values
        dw 0
title_text:
        db "SYNTHETIC ROM SET", 0
ready_text:
        db "READY", 0
bottom_text:
        db "INSERT COIN 0123456789", 0

; Voice 0: waveform 0, frequency 012C6h (about 440 Hz at 96 kHz), volume 12.
; Voices 1 and 2 silent.
sound_registers:
        db 0, 0, 0, 0, 0, 0     ; 0-4 accumulator copy, 5 waveform
        db 0, 0, 0, 0, 0        ; 6-10 (voice 1)
        db 0, 0, 0, 0, 0        ; 11-15 (voice 2)
        db 6, 0Ch, 2, 1, 0      ; 16-20 voice 0 frequency, low nibble first
        db 12                   ; 21 voice 0 volume
        db 0, 0, 0, 0, 0        ; 22-26 voice 1 frequency and volume
        db 0, 0, 0, 0, 0        ; 27-31 voice 2 frequency and volume

        place 3F80h
irq_table:
        dw irq_handler

        place 4000h             ; the last four bytes are solved for the CRC-32

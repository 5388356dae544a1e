; Score, message, lives, credit and bonus-item drawing, rebuilt from their
; descriptions as test data for the translated routines, with the two
; table-reading restarts and the fill loop they use.
; Assemble with: pasmo --bin text.asm text.bin
;
; run 0008-000C
; run 0010-001F
; run 2AAF-2B0A
; run 2B33-2B72
; run 2B78-2C43
; run 2C5E-2CBF

      include "place.inc"

      org 0

      include "fill_loop.inc"

      include "table_byte.inc"

      include "table_word.inc"

; entry 2AAF
; The current player's score: HL = 0x43FC for player 1 ((0x4E09) = 0) or
; 0x43E9 for player 2, B = 3 bytes, C = 4 leading zeros blanked, DE as the
; caller set it (the score's highest byte); then the BCD drawing below.
; cost set-up, player 1: 49 T, 5 M1
; cost set-up, player 2: 54 T, 6 M1
; cost player 1, score 000000 at DE: 699 T, 92 M1
; cost player 2, score 123456 at DE: 644 T, 79 M1
; exit RET
      place 2AAFh
draw_player_score:
      ld a,(4E09h)
      and a
      ld hl,43FCh
      jr z,draw_player_score_at
      ld hl,43E9h
draw_player_score_at:
      ld bc,0304h
; entry 2ABE
; B BCD bytes from DE down (B = 0 means 256), high digit first, each digit
; through 0x2ACE (return addresses 0x2AC6 and 0x2ACA below SP), HL down by
; one per digit, DE down by one per byte. Per byte 83 T-states around the
; two digit calls; a digit costs 56 (not 0: C := 0, the digit), 62 (0 with
; C = 0: tile 0) or 68 (0 with C not 0: the empty tile, C - 1), so a byte
; costs at most 219 and the routine at most 219 * B + 5.
; cost B = 3, C = 4, score 000000: 650 T, 87 M1
; cost B = 3, C = 4, score 123456: 590 T, 73 M1
; cost B = 3, C = 6, score 000000: 662 T, 91 M1
; cost B = 1, C = 0, byte 0x90: 206 T, 26 M1
; exit RET
draw_bcd:
      ld a,(de)
      rrca
      rrca
      rrca
      rrca
      call draw_digit
      ld a,(de)
      call draw_digit
      dec de
      djnz draw_bcd
      ret

; One digit: the low four bits of A at HL, HL - 1. Not 0: C := 0 and the
; digit's tile; 0 while C is not 0: the empty tile 0x40 and C - 1; 0 with
; C = 0: tile 0 (the last digits always show).
draw_digit:
      and 0Fh
      jr z,draw_digit_zero
      ld c,0
      jr draw_digit_put
draw_digit_zero:
      ld a,c
      and a
      jr z,draw_digit_put
      ld a,40h
      dec c
draw_digit_put:
      ld (hl),a
      dec hl
      ret

; entry 2AE0
; New game display: message 0; the eight score bytes 0x4E80-0x4E87 := 0 by
; the fill restart; player 1's score (DE = 0x4E82) at 0x43FC; player 2's
; (DE = 0x4E86) at 0x43E9, or, when (0x4E70) = 0, its six digits blanked
; (C = 6). The inner return addresses 0x2AE5, 0x2AEC and 0x2AF8 go one
; after the other into the two bytes below SP; player 2's score is drawn by
; a jump, so its digit calls leave 0x2ACA there at the end. The branch to it
; (JR NZ over LD C,6 onto the JR) fills the place up to 0x2B0B exactly.
; cost two players: 3302 T, 422 M1
; cost one player: 3316 T, 427 M1
; exit RET
draw_new_game:
      ld b,0
      call draw_message
      xor a
      ld hl,4E80h
      ld b,8
      rst 08h
      ld de,4E82h
      ld hl,43FCh
      ld bc,0304h
      call draw_bcd
      ld de,4E86h
      ld hl,43E9h
      ld bc,0304h
      ld a,(4E70h)
      and a
      jr nz,draw_new_game_second
      ld c,6
draw_new_game_second:
      jr draw_bcd

; entry 2B33
; Extra life: bit 0 of the byte after the score (DE + 1 from the caller)
; already set: RET. Otherwise it is set, bit 0 of 0x4E9C (sound request) is
; set, (0x4E14) and (0x4E15) go up by one, B = (0x4E15), and the lives are
; drawn by falling into 0x2B4A. The sound bit is set through A: these 23
; bytes fill the place up to 0x2B4A exactly.
; cost already awarded: 32 T, 5 M1
; cost award before the lives: 120 T, 17 M1
; cost award, lives 2 -> 3: 1050 T, 132 M1
; exit RET
      place 2B33h
award_life:
      inc de
      ld a,(de)
      bit 0,a
      ret nz
      set 0,a
      ld (de),a
      ld a,(4E9Ch)
      set 0,a
      ld (4E9Ch),a
      ld hl,4E14h
      inc (hl)
      inc hl
      inc (hl)
      ld b,(hl)
; entry 2B4A
; Lives: HL = 0x401A, C = 5; when 1 <= B <= 5, B icons (tiles 0x20-0x23)
; by 0x2B8F (return address 0x2B5C), HL - 2 and C - 1 after each; then the
; other slots blanked by 0x2B7E (return address 0x2B66), HL - 2, until
; DEC C goes negative (RET M).
; cost B = 0: 902 T, 107 M1
; cost B = 1: 914 T, 111 M1
; cost B = 3: 930 T, 115 M1
; cost B = 5: 946 T, 119 M1
; cost B = 6: 916 T, 109 M1
; exit RET
draw_lives:
      ld hl,401Ah
      ld c,5
      ld a,b
      and a
      jr z,draw_lives_blank
      cp 6
      jr nc,draw_lives_blank
draw_lives_icon:
      ld a,20h
      call draw_block4
      dec hl
      dec hl
      dec c
      djnz draw_lives_icon
draw_lives_blank:
      dec c
      ret m
      call draw_blank
      dec hl
      dec hl
      jr draw_lives_blank

; entry 2B6A
; In state 1 ((0x4E00) = 1) RET at once; otherwise clear the lives area by
; the rectangle routine with the five bytes at 0x2B73 (0x4012, 0x40, 10
; wide, 2 high) and draw the lives from (0x4E15).
; cost state 1: 31 T, 3 M1
; cost lives 3: 1754 T, 211 M1
; exit RET
draw_lives_area:
      ld a,(4E00h)
      cp 1
      ret z
      call fill_rect
      dw 4012h
      db 40h, 10, 2
      ld a,(4E15h)
      ld b,a
      jr draw_lives

; entry 2B7E
; A = 0x40, then the 2 x 2 block below: blank a 2 x 2 block.
; cost: 120 T, 14 M1
; exit RET
draw_blank:
      ld a,40h
; entry 2B80
; 2 x 2 block of the tile A at HL, HL+1, HL+32, HL+33; HL and DE are
; pushed and popped (their bytes stay below SP); F from ADD HL,DE with
; DE = 0x1F.
; cost: 113 T, 13 M1
; exit RET
draw_block1:
      push hl
      push de
      ld (hl),a
      inc hl
      ld (hl),a
      ld de,001Fh
      add hl,de
      ld (hl),a
      inc hl
      ld (hl),a
      pop de
      pop hl
      ret

; entry 2B8F
; 2 x 2 block of four tiles: A, A+1 at HL, HL+1 and A+2, A+3 at HL+32,
; HL+33; A ends at A+3 with the flags of the last INC A (C from the ADD).
; cost: 125 T, 16 M1
; exit RET
draw_block4:
      push hl
      push de
      ld (hl),a
      inc a
      inc hl
      ld (hl),a
      inc a
      ld de,001Fh
      add hl,de
      ld (hl),a
      inc a
      inc hl
      ld (hl),a
      pop de
      pop hl
      ret

; entry 2BA1
; Credits: (0x4E6E) = 0xFF: message 2 by a jump into the message routine,
; whose RET ends this one. Otherwise message 1 (return address 0x2BB2
; below SP), then 0x30 + the high digit at 0x4034 when that digit is not
; 0, and always 0x30 + the low digit at 0x4033.
; cost credits 0xFF: 1535 T, 196 M1
; cost credits 0x05: 1356 T, 175 M1
; cost credits 0x12: 1371 T, 177 M1
; exit RET
draw_credits:
      ld a,(4E6Eh)
      cp 0FFh
      jr nz,draw_credits_count
      ld b,2
      jp draw_message
draw_credits_count:
      ld b,1
      call draw_message
      ld a,(4E6Eh)
      rrca
      rrca
      rrca
      rrca
      and 0Fh
      jr z,draw_credits_low
      add a,30h
      ld (4034h),a
draw_credits_low:
      ld a,(4E6Eh)
      and 0Fh
      add a,30h
      ld (4033h),a
      ret

; entry 2BCD
; Filled rectangle from the five bytes after the CALL: start address, fill
; value, width, height. The return address is popped into HL, the bytes
; read, and HL (now past them) pushed back as the return address. With
; DE = 0x20, per row: HL and BC pushed, B = width bytes of the fill value,
; BC and HL popped, HL + 32, C - 1. A row costs 26 * width + 64 T-states
; (width 0 counts 256), the rest 105. The bound 200 + height * (26 * width
; + 60) that the translated entry checks is 4 T-states a row short of this,
; so from 24 rows up it is below the cost (no rectangle of the game is that
; tall). The CALL at 0x2B70 is followed by such five bytes (0x2B73-0x2B77):
; entered with 0x2B73 as its return address, the routine returns to 0x2B78.
; cost 10 wide, 2 high: 753 T, 89 M1
; exit RET past the parameters
fill_rect:
      pop hl
      ld e,(hl)
      inc hl
      ld d,(hl)
      inc hl
      ld a,(hl)
      inc hl
      ld b,(hl)
      inc hl
      ld c,(hl)
      inc hl
      push hl
      ex de,hl
      ld de,0020h
fill_rect_row:
      push hl
      push bc
fill_rect_byte:
      ld (hl),a
      inc hl
      djnz fill_rect_byte
      pop bc
      pop hl
      add hl,de
      dec c
      jr nz,fill_rect_row
      ret

; entry 2BEA
; Bonus items row: in state 1 ((0x4E00) = 1) RET. Otherwise n = (0x4E13)
; + 1; n < 8: the first n items of the table at 0x3B08 (B = n); else n
; capped at 19 and the seven items for levels n - 6 to n (DE = 0x3B08 +
; 2 * (n - 7), B = 7, from 0x2C2E back to 0x2BFD). HL = 0x4004, C = 7. Per
; item: its tile code by 0x2B8F (return address 0x2C06), its colour by
; 0x2B80 at HL + 0x400 (return address 0x2C0F), HL + 2, DE + 2, C - 1.
; Then the other slots: 0x2B7E (return 0x2C1E) and colour 0 by 0x2B80 at
; HL + 0x400 (return 0x2C26), HL + 2, until DEC C goes negative.
; cost state 1: 31 T, 3 M1
; cost level index 0 (n = 1): 2475 T, 318 M1
; cost level index 6 (n = 7): 2613 T, 342 M1
; cost level index 11 (n = 12): 2682 T, 351 M1
; cost level index 30 (n capped at 19): 2684 T, 352 M1
; exit RET
draw_bonus_row:
      ld a,(4E00h)
      cp 1
      ret z
      ld a,(4E13h)
      inc a
      cp 8
      jp nc,draw_bonus_late
      ld de,3B08h
      ld b,a
draw_bonus_items:
      ld hl,4004h
      ld c,7
draw_bonus_item:
      ld a,(de)
      call draw_block4
      inc de
      ld a,(de)
      inc h
      inc h
      inc h
      inc h
      call draw_block1
      dec h
      dec h
      dec h
      dec h
      inc hl
      inc hl
      inc de
      dec c
      djnz draw_bonus_item
draw_bonus_blank:
      dec c
      ret m
      call draw_blank
      inc h
      inc h
      inc h
      inc h
      xor a
      call draw_block1
      dec h
      dec h
      dec h
      dec h
      inc hl
      inc hl
      jr draw_bonus_blank
draw_bonus_late:
      cp 20
      jr c,draw_bonus_capped
      ld a,19
draw_bonus_capped:
      sub 7
      add a,a
      ld e,a
      ld d,0
      ld hl,3B08h
      add hl,de
      ex de,hl
      ld b,7
      jp draw_bonus_items

; The message routine (no translated entry of its own; 0x2AE0 and 0x2BA1
; perform it in place): message B & 0x7F, erased (0x40 for every
; character) when bit 7 of B is set. Its description gives its effects and
; a cost limit, not its instructions; these are the instructions that the
; translated routines perform, so that its registers, stack bytes and cost
; inside 0x2AE0 and 0x2BA1 are compared exactly, not only within the limit.
;
; The table at 0x36A5 holds one pointer per message. The cost limit of the
; translated entries counts the characters from the pointer + 3 (256 when
; the terminator comes first, the count that the colour loop's DJNZ sees
; for an empty message), and the limit 142 * e + 400 only covers the
; routine when e counts every character: with the first character at the
; pointer + 2 it would count one too few and fall short of the fixed part
; of the routine (the table read alone costs 111 T-states). So the
; characters start at the pointer + 3: each pointer is the address just
; before its message (the routine steps HL before each read), and a
; message is the screen offset (two bytes), the characters up to the
; terminator 0x2F, then one colour with bit 7 set for every character or
; one colour byte per character.
;
; The offset + 0x4000 is the video address and + 0x4400 the colour address
; (bit 15 set: addresses from 0xC000, which decode as video and colour RAM);
; the step is -1 with bit 15 set, -32 without. The colour byte is written
; as it is. C keeps the message number, B counts the characters and IX
; ends past the last colour; the video address stays on the stack while the
; characters are drawn, and the step's push over it serves to load the
; colour offset. With N characters and the step -1 the routine costs
; 380 + 137 * N T-states with a colour byte per character and 375 + 124 * N
; with one colour for all; 5 less with the step -32, 5 more when erasing
; (N = 0 counts 256 in the colour loop).
; (The figures of the message routine itself, which has no entry of its
; own, for the routine as the generic step runs it from 0x2C5E.)
; message figure 0 (10 characters, one colour): 1615 T, 206 M1
; message figure 1 (6 characters, a colour each): 1202 T, 158 M1
; message figure 2 (9 characters, one colour): 1491 T, 191 M1
; message figure 3 (6 characters, step -32): 1114 T, 145 M1
; message figure 3 erased: 1119 T, 145 M1
      place 2C5Eh
draw_message:
      ld hl,36A5h
      rst 18h
      inc hl
      ld e,(hl)
      inc hl
      ld d,(hl)
      inc hl
      ld ix,4000h
      add ix,de
      ld c,b
      ld b,0
      ld a,d
      ld de,0FFE0h
      bit 7,a
      jr z,draw_message_step
      ld de,0FFFFh
draw_message_step:
      push ix
      ld a,c
      bit 7,a
      jr nz,draw_message_erase
draw_message_char:
      ld a,(hl)
      cp 2Fh
      jr z,draw_message_colours
      ld (ix+0),a
      add ix,de
      inc hl
      inc b
      jr draw_message_char
draw_message_erase:
      ld a,(hl)
      cp 2Fh
      jr z,draw_message_colours
      ld (ix+0),40h
      add ix,de
      inc hl
      inc b
      jr draw_message_erase
draw_message_colours:
      pop ix
      push de
      ld de,0400h
      add ix,de
      pop de
      inc hl
      ld a,(hl)
      bit 7,a
      jr z,draw_message_each
draw_message_one:
      ld (ix+0),a
      add ix,de
      djnz draw_message_one
      ret
draw_message_each:
      ld a,(hl)
      ld (ix+0),a
      inc hl
      add ix,de
      djnz draw_message_each
      ret

; The message table and the messages (tile codes; 0x40 is the empty tile).
      place 36A5h
message_table:
      dw message_0 - 1, message_1 - 1, message_2 - 1, message_3 - 1
      db 0
message_0:                    ; "HIGH SCORE", top row, one colour
      dw 83D0h
      db "HIGH@SCORE", 2Fh, 8Fh
message_1:                    ; "CREDIT", bottom row, a colour per character
      dw 803Dh
      db "CREDIT", 2Fh, 0Fh, 0Fh, 0Fh, 0Fh, 0Fh, 0Eh
message_2:                    ; "FREE@PLAY" in place of the count
      dw 803Dh
      db "FREE@PLAY", 2Fh, 8Fh
message_3:                    ; "READY!" down the middle of the maze (step -32)
      dw 0252h
      db "READY!", 2Fh, 89h

; The bonus items: icon tile code and colour, one pair per level.
      place 3B08h
bonus_items:
      db 90h,14h, 94h,0Fh, 98h,15h, 98h,15h, 9Ch,07h, 9Ch,07h, 0A0h,14h
      db 0A0h,14h, 0A4h,16h, 0A4h,16h, 0A8h,14h, 0A8h,14h, 0ACh,16h
      db 0ACh,16h, 0ACh,16h, 0ACh,16h, 0ACh,16h, 0ACh,16h, 0ACh,16h
      db 0ACh,16h

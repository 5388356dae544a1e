; The frame counters and the timed tasks, rebuilt as Z80 code for the
; translated-routine tests. The timed tasks start their routines through the
; table jump of RST 20h; the task routines are one-RET stubs, one for each
; task number, that return to the continuation at 025B.
;
; run 0010-0017
; run 0020-0027
; run 01DC-0218
; run 0221-0246
; run 025B-0262
; run 3E00-3E09

        include "place.inc"

        org 0000h

; The table jump that starts a task routine, and its table byte.
        include "table_byte.inc"

        include "table_jump.inc"

; entry 01DC
; cost no limit reached: 220 T, 32 M1
; cost first counter's nibble limit only: 272 T, 40 M1
; cost first counter wraps, second reaches none: 357 T, 53 M1
; cost all four counters wrap: 715 T, 110 M1
; exit RET
; Frame counters and two pseudo-random bytes. (4C84h) += 1, (4C85h) -= 1;
; then the four chained counters 4C86h-4C89h, each with a pair of limits at
; 0219h: when the low nibble reaches the first limit the high nibble
; advances, and when the byte then reaches the second limit it returns to 0
; and the next counter counts. C counts the stages that advanced, plus 1,
; into 4C8Ah. Last (4C8Bh) := 5 * (4C8Bh) + 1, (4C8Ch) := 13 * (4C8Ch) + 1.
; (The costs above follow from these instructions.)
        place 01DCh
        ld hl,4C84h
        inc (hl)
        inc l
        dec (hl)
        inc l                   ; HL = 4C86h, the first counter
        ld de,0219h             ; its limits
        ld bc,0401h             ; four counters, C = 1
count_loop:
        inc (hl)
        ld a,(hl)
        and 0Fh
        ex de,hl                ; HL at the limits, DE at the counter
        cp (hl)
        jr nz,count_done        ; low nibble below its limit
        inc c
        ld a,(de)
        add a,10h               ; high nibble on, low nibble cleared
        and 0F0h
        ld (de),a
        inc hl
        cp (hl)
        jr nz,count_done        ; byte below its limit
        inc c
        xor a
        ld (de),a               ; the counter returns to 0
        inc hl                  ; the next pair of limits
        ex de,hl
        inc l                   ; the next counter
        djnz count_loop
count_done:
        ld hl,4C8Ah
        ld (hl),c
        inc l                   ; 4C8Bh := 5 * (4C8Bh) + 1
        ld a,(hl)
        add a,a
        add a,a
        add a,(hl)
        inc a
        ld (hl),a
        inc l                   ; 4C8Ch := 13 * (4C8Ch) + 1
        ld a,(hl)
        add a,a
        add a,(hl)
        add a,a
        add a,a
        add a,(hl)
        inc a
        ld (hl),a
        ret

; The counters' limits: (nibble limit, byte limit) for 4C86h-4C89h.
        place 0219h
        db 06h, 30h
        db 0Ah, 60h
        db 08h, 20h
        db 0Ah, 0A0h

; entry 0221
; cost all sixteen slots empty: 807 T, 117 M1
; cost task due in the first slot: 193 T, 26 M1
; cost every slot taken, unit too high: 1223 T, 197 M1
; exit restart 0020 (a task is due) or RET (the slots are done)
; Timed tasks: sixteen slots of three bytes at 4C90h (unit in bits 6-7 and
; count in bits 0-5, task, argument). A slot of unit u counts down when
; u < (4C8Ah); when its count reaches 0 the slot is emptied and its task
; starts: BC and HL pushed, A = task, B = argument, 025B pushed as the
; return address, RST 20h over the task table at 0247h.
; (34 T before the loop, 48 T per empty slot, 5 T less for the last DJNZ,
; 10 T for the RET; the other figures follow from these instructions.)
        place 0221h
        ld hl,4C90h
        ld a,(4C8Ah)
        ld c,a
        ld b,16
task_loop:
        ld a,(hl)
        and a
        jr z,task_next          ; empty slot
        and 0C0h
        rlca
        rlca                    ; the unit
        cp c
        jr nc,task_next         ; not counted in this frame
        dec (hl)
        ld a,(hl)
        and 3Fh
        jr nz,task_next         ; not due yet
        ld (hl),a               ; the slot is free again
        push bc
        push hl
        inc l
        ld a,(hl)               ; task
        inc l
        ld b,(hl)               ; argument
        ld hl,task_return
        push hl
        rst 20h

; The task routines' table.
        place 0247h
        dw 3E00h, 3E01h, 3E02h, 3E03h, 3E04h
        dw 3E05h, 3E06h, 3E07h, 3E08h, 3E09h

; entry 025B
; cost back from slot 1, the rest empty: 722 T, 105 M1
; cost back from the last slot: 50 T, 7 M1
; exit restart 0020 (a task is due) or RET (the slots are done)
; Continuation after a task routine returned: the slot pointer and the loop
; counters back, then the next slot.
        place 025Bh
task_return:
        pop hl
        pop bc
task_next:
        inc l
        inc l
        inc l
        djnz task_loop
        ret

; Task routine stubs.
        place 3E00h
        rept 10
        ret
        endm

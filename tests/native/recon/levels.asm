; The level set-up, the phase timer, the end of the energizer time, the idle
; release timer and the three house-release tests, rebuilt as Z80 code for
; the translated-routine tests, with the level tables at their ROM places.
;
; Only the phase timer's last-phase figure (53 T) is a given cost; the other
; costs below follow from these instructions, whose choice is a guess where
; the routine's description names no instruction. The byte layout is fixed
; by the return addresses the routines leave (073A, 0750, 140B, 1415, 141E)
; and by the routine entries that follow each other (2069, 2086, 208C, 20A9,
; 20AF, 20D1).
;
; run 070E-0792
; run 0814-0842
; run 0E36-0E64
; run 1376-13D7
; run 13DD-141E
; run 2069-20D6

        include "place.inc"

        org 0000h

; entry 070E
; cost row in B: 2469 T, 265 M1
; cost B = 0, row from the pointer at 4E0Ah: 2492 T, 267 M1
; exit jump 0792
; Level set-up: row = B, or the byte at the address in 4E0Ah when B is 0
; (no check of the row: a row past 20 reads past the table). IX at the
; row's six bytes r0-r5 of the level table at 0796h: r0 speed set, r1 level
; byte, r2 house-dot row, r3 speed-up class, r4 frightened class, r5 idle
; limit class. 0814h copies the speed set (42 bytes at 330Fh + 42 * r0),
; 083Ah the house-dot row (3 bytes at 0843h + 3 * r2); the three words come
; from the tables at 084Fh, 0861h and 0873h through IY. The routine runs on
; into the CALL at 0792h, which is not part of it: it ends there falling
; through from LD (4D95h),HL, so WZ is 4D96h at that point.
; (JP NZ rather than JR NZ at the start: the CALL must end at 0739h.)
        place 070Eh
        ld a,b
        and a
        jp nz,level_row
        ld hl,(4E0Ah)           ; the current level's row byte
        ld a,(hl)
level_row:
        ld c,a                  ; IX := 0796h + 6 * row
        add a,a
        add a,c
        add a,a
        ld e,a
        ld d,0
        ld ix,0796h
        add ix,de
        ld a,(ix+0)             ; HL := 330Fh + 42 * r0 (modulo 256)
        add a,a                 ; 2x
        ld c,a
        add a,a
        add a,a                 ; 8x
        ld b,a
        add a,a
        add a,a                 ; 32x
        add a,b
        add a,c
        ld e,a
        ld d,0
        ld hl,330Fh
        add hl,de
        call copy_speed_set
        if $ != 073Ah
        .error the call must return to 073Ah
        endif
        ld a,(ix+1)             ; 073Ah: the level byte
        ld (4DB0h),a
        ld a,(ix+2)             ; HL := 0843h + 3 * r2
        ld c,a
        add a,a
        add a,c
        ld e,a
        ld d,0
        ld hl,0843h
        add hl,de
        call copy_house_dots
        if $ != 0750h
        .error the call must return to 0750h
        endif
        ld a,(ix+3)             ; 0750h: the red ghost's speed-up dot limits
        add a,a
        ld e,a
        ld d,0
        ld iy,084Fh
        add iy,de
        ld l,(iy+0)
        ld h,(iy+1)
        ld (4DBBh),hl
        ld a,(ix+4)             ; the frightened time
        add a,a
        ld e,a
        ld d,0
        ld iy,0861h
        add iy,de
        ld l,(iy+0)
        ld h,(iy+1)
        ld (4DBDh),hl
        ld a,(ix+5)             ; the idle limit
        add a,a
        ld e,a
        ld d,0
        ld iy,0873h
        add iy,de
        ld l,(iy+0)
        ld h,(iy+1)
        ld (4D95h),hl
        if $ != 0792h
        .error the level set-up must end at 0792h
        endif
; A stub for the CALL that follows at 0792h, so that a frame can run on
; past the routine's end.
        ret

; The level table: 21 rows of r0-r5.
        place 0796h
        db 3, 1, 1, 0, 2, 0     ; level 1
        db 4, 1, 2, 1, 3, 0
        db 4, 1, 3, 2, 4, 1
        db 4, 2, 3, 2, 5, 1
        db 5, 0, 3, 2, 6, 2     ; level 5
        db 5, 1, 3, 3, 3, 2
        db 5, 2, 3, 3, 6, 2
        db 5, 2, 3, 3, 6, 2
        db 5, 0, 3, 4, 7, 2
        db 5, 1, 3, 4, 3, 2     ; level 10
        db 5, 2, 3, 4, 6, 2
        db 5, 2, 3, 5, 7, 2
        db 5, 0, 3, 5, 7, 2
        db 5, 2, 3, 5, 5, 2
        db 5, 1, 3, 6, 7, 2     ; level 15
        db 5, 2, 3, 6, 7, 2
        db 5, 2, 3, 6, 8, 2
        db 5, 2, 3, 6, 7, 2
        db 5, 2, 3, 7, 8, 2
        db 5, 2, 3, 7, 8, 2     ; level 20
        db 6, 2, 3, 7, 8, 2

; Called by the level set-up with HL at a speed set: the seven patterns
; (28 bytes) to 4D46h-4D61h, the set's three ghost patterns (normal,
; frightened, tunnel: 12 bytes at HL + 16) to each of the three other
; ghosts at 4D62h, 4D6Eh and 4D7Ah, then the seven phase end times
; (14 bytes at HL + 28) to 4D86h-4D93h.
; (An AND A before each SBC: with it the copy fills 0814h-0839h exactly, up
; to the house-dot copy at 083Ah; the carry is clear anyway.)
        place 0814h
copy_speed_set:
        ld de,4D46h
        ld bc,28
        ldir
        ld bc,12
        and a
        sbc hl,bc
        ldir
        ld bc,12
        and a
        sbc hl,bc
        ldir
        ld bc,12
        and a
        sbc hl,bc
        ldir
        ld bc,14
        ldir
        ret

; Called by the level set-up with HL at a house-dot row: its three bytes to
; 4DB8h-4DBAh.
        place 083Ah
copy_house_dots:
        ld de,4DB8h
        ld bc,3
        ldir
        ret

; House-dot rows 0-3 (ghosts 1, 2, 3).
        place 0843h
        db 20, 30, 70
        db 0, 30, 60
        db 0, 0, 50
        db 0, 0, 0

; Speed-up classes 0-7: dots left for the red ghost's first and second
; speed-up (to 4DBBh, 4DBCh). The ninth word is not used by any row; its
; value is not known here.
        place 084Fh
        db 20, 10
        db 30, 15
        db 40, 20
        db 50, 25
        db 60, 30
        db 80, 40
        db 100, 50
        db 120, 60
        db 0, 0

; Frightened time by class 0-8.
        place 0861h
        dw 960, 840, 720, 600, 480, 360, 240, 120, 1

; Idle limit by class 0-2.
        place 0873h
        dw 240, 240, 180

; entry 0E36
; cost energizer time: 28 T, 3 M1
; cost last phase: 53 T, 6 M1
; cost phase runs on: 178 T, 21 M1
; cost phase ends: 245 T, 27 M1
; exit RET
; Phase timer: nothing while the energizer time runs (4DA6h) or in the last
; phase (index 7 at 4DC1h); otherwise the word 4DC2h counts, and when it
; reaches the phase's end time (word at 4D86h + 2 * index) the next phase
; starts and every ghost is asked to turn round (4DB1h-4DB4h := 1).
; (53 T for the last phase is the given figure; only 4DA6h and 4DC1h are
; read then.)
        place 0E36h
        ld a,(4DA6h)
        and a
        ret nz
        ld a,(4DC1h)
        cp 7
        ret z
        ld l,a                  ; the phases' end times at 4D86h + 2 * index
        ld h,0
        add hl,hl
        ld de,4D86h
        add hl,de
        ld c,(hl)
        inc hl
        ld b,(hl)
        ld hl,(4DC2h)
        inc hl
        ld (4DC2h),hl
        and a
        sbc hl,bc
        ret nz
        ld hl,4DC1h
        inc (hl)
        ld hl,0101h
        ld (4DB1h),hl
        ld (4DB3h),hl
        ret

; entry 1376
; cost no energizer time: 28 T, 3 M1
; cost frightened, time runs on: 176 T, 20 M1
; cost time over, no ghost going home: 505 T, 58 M1
; cost no ghost frightened, all going home: 403 T, 44 M1
; exit RET
; End of the energizer time. While a ghost is still frightened (4DA7h-4DAAh)
; the word 4DCBh counts down and the routine returns until it reaches 0;
; then (or at once when no ghost is frightened) 4C0Bh := 9, the frightened
; flag of each ghost that is not going home (4DACh + g is 0) is cleared,
; 4DCBh, 4DCCh, 4DA6h, 4DC8h, 4DD0h := 0 and bits 5 and 7 of 4EACh are reset.
        place 1376h
        ld a,(4DA6h)
        and a
        ret z
        ld ix,4DA7h             ; the ghosts' frightened flags
        ld a,(ix+0)
        or (ix+1)
        or (ix+2)
        or (ix+3)
        jr z,energizer_over
        ld hl,(4DCBh)
        dec hl
        ld (4DCBh),hl
        ld a,h
        or l
        ret nz
energizer_over:
        ld a,9
        ld (4C0Bh),a
        ld a,(ix+5)             ; ghost 0 going home keeps its flag
        and a
        jr nz,ghost_1_over
        ld (ix+0),a
ghost_1_over:
        ld a,(ix+6)
        and a
        jr nz,ghost_2_over
        ld (ix+1),a
ghost_2_over:
        ld a,(ix+7)
        and a
        jr nz,ghost_3_over
        ld (ix+2),a
ghost_3_over:
        ld a,(ix+8)
        and a
        jr nz,ghosts_over
        ld (ix+3),a
ghosts_over:
        xor a
        ld (4DCBh),a
        ld (4DCCh),a
        ld (4DA6h),a
        ld (4DC8h),a
        ld (4DD0h),a
        ld hl,4EACh
        res 5,(hl)
        res 7,(hl)
        ret

; entry 13DD
; cost hero ate a dot: 77 T, 8 M1
; cost idle, limit not reached: 130 T, 13 M1
; cost limit, ghost 1 released: 246 T, 24 M1
; cost limit, ghost 2 released: 299 T, 30 M1
; cost limit, ghost 3 released: 330 T, 34 M1
; cost limit, every ghost out: 293 T, 31 M1
; exit RET
; Idle release timer. When the dots eaten (4E0Eh) differ from their count at
; the hero's last movement step (4D9Eh) the timer word 4D97h is cleared.
; Otherwise it counts; when it reaches the idle limit (word 4D95h) it is
; cleared and the first ghost still at home (4DA1h, 4DA2h, 4DA3h) is
; released through the end of its house-release test. AF is pushed before
; the first two tests and popped after them (below SP: AF, then the return
; address 140Bh or 1415h); the third test, whose CALL must end at 141Dh,
; has no room for a push (below SP: the return address 141Eh alone).
        place 13DDh
        ld a,(4D9Eh)
        ld hl,4E0Eh
        cp (hl)
        jr z,idle_count
        xor a                   ; the hero eats: the timer starts again
        ld (4D97h),a
        ld (4D98h),a
        ret
idle_count:
        ld hl,(4D97h)
        inc hl
        ld (4D97h),hl
        ld de,(4D95h)
        and a
        sbc hl,de
        ret nz
        ld hl,0
        ld (4D97h),hl
        ld a,(4DA1h)
        and a
        push af
        call z,release_1
        if $ != 140Bh
        .error the call must return to 140Bh
        endif
        pop af                  ; 140Bh
        ret z
        ld a,(4DA2h)
        and a
        push af
        call z,release_2
        if $ != 1415h
        .error the call must return to 1415h
        endif
        pop af                  ; 1415h
        ret z
        ld a,(4DA3h)
        and a
        call z,release_3
        if $ != 141Eh
        .error the call must return to 141Eh
        endif
        ret                     ; 141Eh

; entry 2069
; cost ghost 1 out: 28 T, 3 M1
; cost shared count, not 7: 77 T, 9 M1
; cost shared count 7, released: 111 T, 13 M1
; cost own count below its limit: 96 T, 11 M1
; cost own count at its limit, released: 120 T, 14 M1
; exit RET
; House-release test of ghost 1 (4DA1h): in the shared-count mode (4E12h)
; it leaves when the shared count 4D9Fh reaches 7, otherwise when its own
; count 4E0Fh reaches its limit 4DB8h. Release: 4DA1h := 2 (2086h, also
; called by the idle release timer).
; (The JP to the release and the LD C,A / CP C compare are guesses that fill
; 2069h-2085h exactly; the other two tests are laid out alike.)
        place 2069h
        ld a,(4DA1h)
        and a
        ret nz
        ld a,(4E12h)
        and a
        jr z,own_count_1
        ld a,(4D9Fh)
        cp 7
        ret nz
        jp release_1
own_count_1:
        ld a,(4DB8h)
        ld c,a
        ld a,(4E0Fh)
        cp c
        ret c
        if $ != 2086h
        .error release of ghost 1 must be at 2086h
        endif
release_1:
        ld a,2
        ld (4DA1h),a
        ret


; entry 208C
; cost ghost 2 out: 28 T, 3 M1
; cost shared count, not 17: 77 T, 9 M1
; cost shared count 17, released: 111 T, 13 M1
; cost own count below its limit: 96 T, 11 M1
; cost own count at its limit, released: 120 T, 14 M1
; exit RET
; House-release test of ghost 2 (4DA2h): shared count 17, own count 4E10h
; against 4DB9h. Release: 4DA2h := 3 (20A9h).
        place 208Ch
        ld a,(4DA2h)
        and a
        ret nz
        ld a,(4E12h)
        and a
        jr z,own_count_2
        ld a,(4D9Fh)
        cp 17
        ret nz
        jp release_2
own_count_2:
        ld a,(4DB9h)
        ld c,a
        ld a,(4E10h)
        cp c
        ret c
        if $ != 20A9h
        .error release of ghost 2 must be at 20A9h
        endif
release_2:
        ld a,3
        ld (4DA2h),a
        ret


; entry 20AF
; cost ghost 3 out: 28 T, 3 M1
; cost shared count, not 32: 77 T, 9 M1
; cost shared count 32, mode ends: 111 T, 13 M1
; cost own count below its limit: 96 T, 11 M1
; cost own count at its limit, released: 120 T, 14 M1
; exit RET
; House-release test of ghost 3 (4DA3h): when the shared count reaches 32
; the shared-count mode ends instead (4E12h := 0, 4D9Fh := 0) and ghost 3
; stays; own count 4E11h against 4DBAh. Release: 4DA3h := 3 (20D1h).
        place 20AFh
        ld a,(4DA3h)
        and a
        ret nz
        ld a,(4E12h)
        and a
        jr z,own_count_3
        ld a,(4D9Fh)
        cp 32
        ret nz
        xor a
        ld (4E12h),a
        ld (4D9Fh),a
        ret
own_count_3:
        ld a,(4DBAh)
        ld c,a
        ld a,(4E11h)
        cp c
        ret c
        if $ != 20D1h
        .error release of ghost 3 must be at 20D1h
        endif
release_3:
        ld a,3
        ld (4DA3h),a
        ret


; Speed sets 0-6 at 330Fh, 42 bytes each: seven patterns (hero, hero
; energized, red ghost's two speed-ups, ghost, ghost frightened, ghost in
; the tunnel), each stored as its high word then its low word, then the
; seven phase end times.
        place 330Fh
        dw 2A55h, 2A55h, 5555h, 5555h, 2A55h, 2A55h, 4A52h, 94A5h
        dw 2525h, 2525h, 2222h, 2222h, 0101h, 0101h
        dw 600, 1800, 2400, 3600, 4200, 6000, 6420
        dw 4A52h, 94A5h, 2AAAh, 5555h, 2A55h, 2A55h, 4A52h, 94A5h
        dw 2492h, 4925h, 2448h, 9122h, 0101h, 0101h
        dw 0, 0, 0, 0, 0, 0, 0
        dw 2A55h, 2A55h, 5555h, 5555h, 2AAAh, 5555h, 2A55h, 2A55h
        dw 4A52h, 94A5h, 2448h, 9122h, 4421h, 0844h
        dw 600, 2100, 2520, 4020, 4440, 5640, 5940
        dw 5555h, 5555h, 6AD5h, 6AD5h, 6AAAh, 0D555h, 5555h, 5555h
        dw 2AAAh, 5555h, 2492h, 2492h, 2222h, 2222h
        dw 420, 1620, 2040, 3240, 3540, 4740, 5040
        dw 6AD5h, 6AD5h, 5AD6h, 0B5ADh, 5AD6h, 0B5ADh, 6AD5h, 6AD5h
        dw 6AAAh, 0D555h, 2492h, 4925h, 2448h, 9122h
        dw 420, 1620, 2040, 3240, 3540, 65534, 65535
        dw 6D6Dh, 6D6Dh, 6D6Dh, 6D6Dh, 6DB6h, 0DB6Dh, 6D6Dh, 6D6Dh
        dw 5AD6h, 0B5ADh, 2525h, 2525h, 2492h, 2492h
        dw 300, 1500, 1800, 3000, 3300, 65534, 65535
        dw 6AD5h, 6AD5h, 6AD5h, 6AD5h, 6DB6h, 0DB6Dh, 6D6Dh, 6D6Dh
        dw 5AD6h, 0B5ADh, 2448h, 9122h, 2492h, 2492h
        dw 300, 1500, 1800, 3000, 3300, 65534, 65535

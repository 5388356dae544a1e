; The vertical-blank interrupt routine, rebuilt as Z80 code for the
; translated-routine tests: prologue, board update, the chain of per-frame
; calls and the epilogue. The routines that the chain calls belong to other
; groups or run as generic steps; here each is a one-RET stub, so that the
; whole interrupt can run from 008D to its RET.
;
; run 008D-01DC
; run 0221-0221
; run 0267-0267
; run 02AD-02AD
; run 02FD-02FD
; run 039D-039D
; run 03C8-03C8
; run 141F-141F
; run 1490-1490
; run 2CC1-2CC1
; run 2D0C-2D0C

        include "place.inc"

        org 0000h

; entry 008D
; cost prologue: 108 T, 12 M1
; exit jump 009D
; Prologue: AF saved, the watchdog fed, the interrupt-enable latch cleared,
; interrupts off, BC, DE, HL, IX and IY saved.
        place 008Dh
        push af
        ld (50C0h),a
        xor a                   ; F = 44h
        ld (5000h),a
        di
        push bc
        push de
        push hl
        push ix
        push iy

; entry 009D
; cost voices off, no swap, no exchange: 2044 T, 207 M1
; cost voices on, no swap, no exchange: 2065 T, 210 M1
; cost voices off, swap, no exchange: 2320 T, 237 M1
; cost voices off, no swap, exchange: 2183 T, 219 M1
; cost voices on, swap and exchange: 2480 T, 252 M1
; exit jump 018C
; Board update: sound values to the sound registers, the three waveforms,
; the sprite list copied to 4C22h-4C3Dh and its attribute bytes rotated,
; the optional swap of the entry chosen by 4DA4h with entry 2, the optional
; exchange of entries 1 and 5, and the list out to the sprite registers.
; (The path costs follow from these instructions; each of the three voice
; choices, the swap and the exchange has a fixed cost per choice.)
; (A voice that is on costs 7 T and 1 M1 more than one that is off.)
        place 009Dh
        ld hl,4E8Ch             ; sound values
        ld de,5050h
        ld bc,16
        ldir
        ld a,(4ECCh)            ; voice 0 waveform
        and a
        jr z,voice_0_base
        ld a,(4ECFh)
        jr voice_0_store
voice_0_base:
        ld a,(4E9Fh)
voice_0_store:
        ld (5045h),a
        ld a,(4EDCh)            ; voice 1 waveform
        and a
        jr z,voice_1_base
        ld a,(4EDFh)
        jr voice_1_store
voice_1_base:
        ld a,(4EAFh)
voice_1_store:
        ld (504Ah),a
        ld a,(4EECh)            ; voice 2 waveform
        and a
        jr z,voice_2_base
        ld a,(4EEFh)
        jr voice_2_store
voice_2_base:
        ld a,(4EBFh)
voice_2_store:
        ld (504Fh),a
        ld hl,4C02h             ; the sprite list
        ld de,4C22h
        ld bc,28
        ldir
        ld ix,4C20h             ; attribute bytes rotated left by two
        ld a,(ix+2)
        rlca
        rlca
        ld (ix+2),a
        ld a,(ix+4)
        rlca
        rlca
        ld (ix+4),a
        ld a,(ix+6)
        rlca
        rlca
        ld (ix+6),a
        ld a,(ix+8)
        rlca
        rlca
        ld (ix+8),a
        ld a,(ix+10)
        rlca
        rlca
        ld (ix+10),a
        ld a,(ix+12)
        rlca
        rlca
        ld (ix+12),a
        ld a,(4DD1h)            ; swap the chosen entry with entry 2
        cp 1
        jr nz,swap_done
        ld ix,4C20h
        ld a,(4DA4h)
        add a,a
        ld e,a
        ld d,0
        add ix,de
        ld l,(ix+0)
        ld h,(ix+1)
        ld de,(4C24h)
        ld (ix+0),e
        ld (ix+1),d
        ld (4C24h),hl
        ld l,(ix+16)
        ld h,(ix+17)
        ld de,(4C34h)
        ld (ix+16),e
        ld (ix+17),d
        ld (4C34h),hl
swap_done:
        ld a,(4DA6h)            ; exchange entries 1 and 5
        and a
        jr z,exchange_done
        ld hl,(4C22h)
        ld de,(4C2Ah)
        ld (4C22h),de
        ld (4C2Ah),hl
        ld hl,(4C32h)
        ld de,(4C3Ah)
        ld (4C32h),de
        ld (4C3Ah),hl
exchange_done:
        ld hl,4C22h             ; attributes out
        ld de,4FF2h
        ld bc,12
        ldir
        ld hl,4C32h             ; coordinates out
        ld de,5062h
        ld bc,12
        ldir
        if $ != 018Ch
        .error the board update must run on into 018C
        endif

; entry 018C
; cost call: 17 T, 1 M1
; exit call 01DC
        call 01DCh

; entry 018F
; cost call: 17 T, 1 M1
; exit call 0221
        call 0221h

; entry 0192
; cost call: 17 T, 1 M1
; exit call 03C8
        call 03C8h

; entry 0195
; cost state 0 (taken): 29 T, 3 M1
; cost other states (not taken): 24 T, 3 M1
; exit jump 01AD when A = 0, else 019B
; In state 0 (4E00h) the game calls at 019B-01AA are skipped.
        ld a,(4E00h)
        and a
        jr z,attract_sound

; entry 019B
; cost call: 17 T, 1 M1
; exit call 039D
        call 039Dh

; entry 019E
; cost call: 17 T, 1 M1
; exit call 1490
        call 1490h

; entry 01A1
; cost call: 17 T, 1 M1
; exit call 141F
        call 141Fh

; entry 01A4
; cost call: 17 T, 1 M1
; exit call 0267
        call 0267h

; entry 01A7
; cost call: 17 T, 1 M1
; exit call 02AD
        call 02ADh

; entry 01AA
; cost call: 17 T, 1 M1
; exit call 02FD
        call 02FDh

; entry 01AD
; cost state 1: 50 T, 5 M1
; cost other states: 29 T, 3 M1
; exit jump 01B9
; In state 1 (attract) the sound bytes 4EACh and 4EBCh are set to 0.
attract_sound:
        ld a,(4E00h)
        dec a
        jr nz,frame_calls_end
        ld (4EACh),a
        ld (4EBCh),a

; entry 01B9
; cost call: 17 T, 1 M1
; exit call 2D0C
frame_calls_end:
        call 2D0Ch

; entry 01BC
; cost call: 17 T, 1 M1
; exit call 2CC1
        call 2CC1h

; entry 01BF
; cost state 0: 87 T, 10 M1
; cost other state, in1 bit 4 at 1: 113 T, 14 M1
; cost other state, in1 bit 4 at 0 (restart): 113 T, 14 M1
; exit jump 01D4, or jump 0000
; Epilogue, first half: IY, IX, HL, DE and BC back; out of state 0 a 0 on
; in1 bit 4 restarts the program at 0000.
; (The costs above follow from these instructions.)
        pop iy
        pop ix
        pop hl
        pop de
        pop bc
        ld a,(4E00h)
        and a
        jr z,epilogue
        ld a,(5040h)
        bit 4,a
        jp z,0000h

; entry 01D4
; cost epilogue: 44 T, 5 M1
; exit RET
; Epilogue: the interrupt-enable latch on, interrupts on, AF back, return to
; the interrupted code.
epilogue:
        if $ != 01D4h
        .error the epilogue must start at 01D4
        endif
        ld a,1
        ld (5000h),a
        ei
        pop af
        ret

; Stubs for the routines that the chain calls.
        place 01DCh
        ret
        place 0221h
        ret
        place 0267h
        ret
        place 02ADh
        ret
        place 02FDh
        ret
        place 039Dh
        ret
        place 03C8h
        ret
        place 141Fh
        ret
        place 1490h
        ret
        place 2CC1h
        ret
        place 2D0Ch
        ret

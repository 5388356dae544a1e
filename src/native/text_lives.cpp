// The lives (0x2B33, 0x2B4A, 0x2B6A) and the credit count (0x2BA1) of the
// text group.
#include <algorithm>

#include "native/text_parts.h"

namespace vorblix::native {
using namespace text;

namespace {

void and_n(RegisterBytes& r, uint8_t n) {
    r.a &= n;
    r.f = flags_logic(r.a, 1);
}

}  // namespace

// >>lives and credits

// 0x2B4A: the lives, B icons (1 to 5) from 0x401A leftwards, the other of
// the five places blanked:
//   LD HL,401A; LD C,5; LD A,B; AND A; JR Z,blank; CP 6; JR NC,blank
//   icon: LD A,20; CALL 2B8F; DEC HL; DEC HL; DEC C; DJNZ icon
//   blank: DEC C; RET M; CALL 2B7E; DEC HL; DEC HL; JR blank
void body_2B4A(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    set_hl(r, lives_area);
    r.c = 5;
    r.a = r.b;
    r.f = flags_and_self(r.a);
    t.add(10 + 7 + 4 + 4, 4);
    bool icons = r.a != 0;
    if (icons) {
        r.f = flags_cp(r.a, 6);
        icons = r.a < 6;
        t.add(7 + 7 + (icons ? 7 : 12), 3);
    } else {
        t.add(12, 1);
    }
    if (icons) {
        do {
            r.a = 0x20;
            push_at(m, sp, 0x2B5C);
            t.add(7 + 17, 2);
            body_2B8F(m, r, static_cast<uint16_t>(sp - 2), t);
            set_hl(r, static_cast<uint16_t>(hl_of(r) - 2));
            r.f = flags_dec(r.c, r.f);
            --r.c;
            --r.b;
            t.add(12 + 4 + (r.b != 0 ? 13 : 8), 4);
        } while (r.b != 0);
    }
    while (!places_done(r, t)) {
        push_at(m, sp, 0x2B66);
        t.add(17, 1);
        blank_block(m, r, static_cast<uint16_t>(sp - 2), t);
        set_hl(r, static_cast<uint16_t>(hl_of(r) - 2));
        t.add(12 + 12, 3);
    }
}

// 0x2BA1: the credits. (0x4E6E) = 0xFF shows message 2 instead (B = 2, JP
// 2C5E); otherwise message 1 (CALL 2C5E), then the count's digits as tiles
// 0x30 + digit, the high one only when it is not 0:
//   LD A,(4E6E); CP FF; JR NZ,+5; LD B,2; JP 2C5E; LD B,1; CALL 2C5E
//   LD A,(4E6E); RRCA x4; AND 0F; JR Z,+5; ADD A,30; LD (4034),A
//   LD A,(4E6E); AND 0F; ADD A,30; LD (4033),A; RET
void body_2BA1(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t) {
    r.a = peek(m, credits);
    r.f = flags_cp(r.a, 0xFF);
    if (r.a == 0xFF) {
        r.b = 2;
        t.add(13 + 7 + 7 + 7 + 10, 5);
        body_2C5E(m, r, ix, sp, t);
        return;
    }
    r.b = 1;
    t.add(13 + 7 + 12 + 7 + 17, 5);
    push_at(m, sp, 0x2BB2);
    body_2C5E(m, r, ix, static_cast<uint16_t>(sp - 2), t);
    r.a = peek(m, credits);
    rrca_4(r);
    and_n(r, 0x0F);
    t.add(13 + 16 + 7, 6);
    if (r.a != 0) {
        r.f = add8(r.a, 0x30, 0, r.a);
        poke(m, credit_high, r.a);
        t.add(7 + 7 + 13, 3);
    } else {
        t.add(12, 1);
    }
    r.a = peek(m, credits);
    and_n(r, 0x0F);
    r.f = add8(r.a, 0x30, 0, r.a);
    poke(m, credit_low, r.a);
    t.add(13 + 7 + 7 + 13 + 10, 5);
}

// 0x2B33: the extra life, once per score: the flag byte after the score
// (DE + 1) gets bit 0, the sound request bit 0 of 0x4E9C is set, both lives
// counters go up and the lives are drawn:
//   INC DE; LD A,(DE); BIT 0,A; RET NZ; SET 0,A; LD (DE),A; LD A,(4E9C);
//   SET 0,A; LD (4E9C),A; LD HL,4E14; INC (HL); INC HL; INC (HL); LD B,(HL)
// and on into 0x2B4A. (These 23 bytes fill the routine's place up to
// 0x2B4A exactly; a SET 0,(HL) through HL would leave three bytes over.)
void at_2B33(Machine& m, uint16_t) {
    if (over_bound(m, 2912) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.a = peek(m, de_of(r));
        r.f = flags_bit(r.f, 0, r.a, r.a);
        if (r.a & 1) {
            t.add(6 + 7 + 8 + 11, 5);
            return;
        }
        r.a |= 1;
        poke(m, de_of(r), r.a);
        r.a = static_cast<uint8_t>(peek(m, sound_request) | 1);
        poke(m, sound_request, r.a);
        const uint8_t l = peek(m, lives);
        r.f = flags_inc(l, r.f);
        poke(m, lives, static_cast<uint8_t>(l + 1));
        const uint8_t s = peek(m, lives_shown);
        r.f = flags_inc(s, r.f);
        poke(m, lives_shown, static_cast<uint8_t>(s + 1));
        set_hl(r, lives_shown);
        r.b = peek(m, lives_shown);
        t.add(6 + 7 + 8 + 5 + 8 + 7 + 13 + 8 + 13 + 10 + 11 + 6 + 11 + 7, 17);
        body_2B4A(m, r, m.sp, t);
    });
}

void at_2B4A(Machine& m, uint16_t) {
    if (over_bound(m, 2712) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B4A(m, r, m.sp, t); });
}

// 0x2B6A: outside the attract state, the lives area cleared and the lives
// redrawn from (0x4E15):
//   LD A,(4E00); CP 1; RET Z; CALL 2BCD (five bytes at 2B73);
//   LD A,(4E15); LD B,A; JR 2B4A
// (A rectangle over the stack words has no bound: larger than any frame.)
uint32_t bound_2B6A(const Machine& m) {
    if (rectangle_over_stack(m, rectangle_2B73, static_cast<uint16_t>(m.sp - 2))) return UINT32_MAX / 2;
    return rectangle_rows(m, rectangle_2B73, 60) + 3112;
}

void at_2B6A(Machine& m, uint16_t) {
    if (over_bound(m, bound_2B6A(m)) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        r.a = peek(m, main_state);
        r.f = flags_cp(r.a, 1);
        if (r.a == 1) {
            t.add(13 + 7 + 11, 3);
            return;
        }
        const uint16_t sp = m.sp;
        t.add(13 + 7 + 5 + 17, 4);
        push_at(m, sp, rectangle_2B73);
        body_2BCD(m, r, static_cast<uint16_t>(sp - 2), t);
        r.a = peek(m, lives_shown);
        r.b = r.a;
        t.add(13 + 4 + 12, 3);
        body_2B4A(m, r, sp, t);
    });
}

// 0x2BA1: both messages' limits count, whichever the credit byte picks, so
// that the bound holds for either (the one drawn without a limit falls back).
uint32_t bound_2BA1(const Machine& m) {
    const uint32_t one = message_cost(m, 1, false), two = message_cost(m, 2, false);
    if (one == 0 || two == 0 || !inner_returns_hold(m, m.sp, {1, 2}, 0, 0)) return UINT32_MAX / 2;
    return 400 + std::max(one, two);
}

void at_2BA1(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BA1(m))) return fallback(m);
    uint16_t ix = m.ix;  // the message routine's pointer, not copied out
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BA1(m, r, ix, m.sp, t); });
}

}  // namespace vorblix::native

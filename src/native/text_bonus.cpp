// The row of bonus items (0x2BEA) of the text group.
#include "native/text_parts.h"

namespace vorblix::native {
using namespace text;

// 0x2BEA: the bonus items of the levels up to the current one, seven places
// from 0x4004 rightwards, each a 2 x 2 icon with its colour block:
//   LD A,(4E00); CP 1; RET Z; LD A,(4E13); INC A; CP 8; JP NC,big
//   LD DE,3B08; LD B,A
//   2BFD: LD HL,4004; LD C,7
//   item: LD A,(DE); CALL 2B8F; INC DE; LD A,(DE); INC H x4; CALL 2B80;
//         DEC H x4; INC HL; INC HL; INC DE; DEC C; DJNZ item
//   blank: DEC C; RET M; CALL 2B7E; INC H x4; XOR A; CALL 2B80; DEC H x4;
//         INC HL; INC HL; JR blank
//   big: CP 14; JR C,+2; LD A,13; SUB 7; ADD A,A; LD E,A; LD D,0;
//        LD HL,3B08; ADD HL,DE; EX DE,HL; LD B,7; JP 2BFD
void body_2BEA(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    r.a = peek(m, main_state);
    r.f = flags_cp(r.a, 1);
    if (r.a == 1) {
        t.add(13 + 7 + 11, 3);
        return;
    }
    r.a = peek(m, level);
    r.f = flags_inc(r.a, r.f);
    ++r.a;
    r.f = flags_cp(r.a, 8);
    t.add(13 + 7 + 5 + 13 + 4 + 7 + 10, 7);
    if (r.a < 8) {
        set_de(r, bonus_table);
        r.b = r.a;
        t.add(10 + 4, 2);
    } else {
        r.f = flags_cp(r.a, 0x14);
        if (r.a < 0x14) {
            t.add(7 + 12, 2);
        } else {
            r.a = 0x13;
            t.add(7 + 7 + 7, 3);
        }
        r.f = sub8(r.a, 7, r.a);
        r.f = add8(r.a, r.a, 0, r.a);
        r.e = r.a;
        r.d = 0;
        set_hl(r, add_pair(r.f, bonus_table, de_of(r)));
        const uint16_t hl = hl_of(r);
        set_hl(r, de_of(r));
        set_de(r, hl);
        r.b = 7;
        t.add(7 + 4 + 4 + 7 + 10 + 11 + 4 + 7 + 10, 9);
    }
    set_hl(r, bonus_row);
    r.c = 7;
    t.add(10 + 7, 2);
    auto colour_row = [&](int d) {
        for (int i = 0; i < 4; ++i) {
            r.f = d > 0 ? flags_inc(r.h, r.f) : flags_dec(r.h, r.f);
            r.h = static_cast<uint8_t>(r.h + d);
        }
        t.add(16, 4);
    };
    do {
        r.a = peek(m, de_of(r));
        push_at(m, sp, 0x2C06);
        t.add(7 + 17, 2);
        body_2B8F(m, r, static_cast<uint16_t>(sp - 2), t);
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.a = peek(m, de_of(r));
        t.add(6 + 7, 2);
        colour_row(1);
        push_at(m, sp, 0x2C0F);
        t.add(17, 1);
        body_2B80(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(-1);
        set_hl(r, static_cast<uint16_t>(hl_of(r) + 2));
        set_de(r, static_cast<uint16_t>(de_of(r) + 1));
        r.f = flags_dec(r.c, r.f);
        --r.c;
        --r.b;
        t.add(12 + 6 + 4 + (r.b != 0 ? 13 : 8), 5);
    } while (r.b != 0);
    while (!places_done(r, t)) {
        push_at(m, sp, 0x2C1E);
        t.add(17, 1);
        blank_block(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(1);
        r.a = 0;
        r.f = flags_logic(0, 0);
        push_at(m, sp, 0x2C26);
        t.add(4 + 17, 2);
        body_2B80(m, r, static_cast<uint16_t>(sp - 2), t);
        colour_row(-1);
        set_hl(r, static_cast<uint16_t>(hl_of(r) + 2));
        t.add(12 + 12, 3);
    }
}

// 0x2BEA's bound from the level byte: n = (0x4E13) + 1 items; n = 0 (level
// byte 0xFF) would draw 256 and is left to the generic step.
uint32_t bound_2BEA(const Machine& m) {
    const uint32_t n = static_cast<uint8_t>(peek(m, level) + 1);
    return n == 0 ? UINT32_MAX / 2 : (n < 8 ? 380 * n : 2660) + 3220;
}

void at_2BEA(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BEA(m)) || !stack_in_work_ram(m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BEA(m, r, m.sp, t); });
}

}  // namespace vorblix::native

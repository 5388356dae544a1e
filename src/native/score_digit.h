#pragma once
// The score digit routine 0x2ACE, which its own entry and the score drawing
// 0x2ABE (once for each digit) both perform. Defined here, inline, so that
// the drawing's loop has it inlined and keeps its registers in host
// registers.
#include <cstdint>

#include "machine/alu.h"
#include "native/contract.h"

namespace vorblix::native {

namespace digit_cost {
// The digit's paths, each with its RET: drawn, blanked (a leading zero
// while C counts), a zero drawn after the blanking.
constexpr CycleTally drawn{56, 7};
constexpr CycleTally blanked{68, 10};
constexpr CycleTally zero{62, 8};
}  // namespace digit_cost

// One BCD digit, the low nibble of A, drawn at HL. Digits are drawn towards
// lower addresses (HL - 1 after). C counts the leading zeros that may still
// be blanked (the empty tile 0x40, DEC C); a non-zero digit ends the
// blanking (C := 0). Its tally includes the RET.
inline void body_2ACE(Machine& m, RegisterBytes& r, CycleTally& t) {
    constexpr uint8_t blank_tile = 0x40;
    const uint16_t hl = static_cast<uint16_t>(r.h << 8 | r.l);
    const uint8_t n = r.a & 0x0F;
    const uint8_t and_flags = flags_logic(n, 1);  // AND 0x0F
    CycleTally cost{};
    if (n != 0) {
        r.a = n;
        r.c = 0;
        r.f = and_flags;
        cost = digit_cost::drawn;
    } else if (r.c != 0) {
        r.a = blank_tile;
        r.f = flags_dec(r.c, and_flags);
        --r.c;
        cost = digit_cost::blanked;
    } else {
        r.a = 0;
        r.f = and_flags;
        cost = digit_cost::zero;
    }
    machine::write_byte(m.board, hl, r.a);
    const uint16_t next = static_cast<uint16_t>(hl - 1);
    r.h = static_cast<uint8_t>(next >> 8);
    r.l = static_cast<uint8_t>(next);
    t.add(cost.t_states, cost.m1);
}

}  // namespace vorblix::native

// The score routines of the text group: B BCD bytes as digits (0x2ABE), the
// current player's score (0x2AAF) and the new game's display (0x2AE0).
#include "native/score_digit.h"
#include "native/text_parts.h"

namespace vorblix::native {
using namespace text;

namespace {

// RST 0x08 and the fill loop's own body. The return address goes below SP;
// the entry has made sure that the bytes do not reach it.
void restart_08(Machine& m, RegisterBytes& r, uint16_t sp, uint16_t return_address, CycleTally& t) {
    push_at(m, sp, return_address);
    t.add(11, 1);
    body_0008(m, r, static_cast<uint16_t>(sp - 2), t);
}

}  // namespace

// >>numbers

// 0x2ABE: B BCD bytes from DE down, two digits each through 0x2ACE (its
// own body, performed in place):
//   LD A,(DE); RRCA x4; CALL 2ACE; LD A,(DE); CALL 2ACE; DEC DE; DJNZ; RET
void body_2ABE(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    do {
        r.a = peek(m, de_of(r));
        rrca_4(r);
        t.add(7 + 16 + 17, 6);
        push_at(m, sp, 0x2AC6);
        body_2ACE(m, r, t);
        r.a = peek(m, de_of(r));
        t.add(7 + 17, 2);
        push_at(m, sp, 0x2ACA);
        body_2ACE(m, r, t);
        set_de(r, static_cast<uint16_t>(de_of(r) - 1));
        --r.b;
        t.add(6 + (r.b != 0 ? 13 : 8), 2);
    } while (r.b != 0);
    t.add(10, 1);
}

// 0x2AAF: LD A,(4E09); LD HL,43FC; AND A; JR Z,+3; LD HL,43E9; LD BC,0304,
// then 0x2ABE: the current player's score, four leading zeros blanked.
void at_2AAF(Machine& m, uint16_t) {
    const uint16_t digits = peek(m, ram::current_player) == 0 ? score_player1 : score_player2;
    if (over_bound(m, 721) || !stack_reads_back(m.sp, 2) || digits_over_stack(digits, 3, m.sp)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        r.a = peek(m, ram::current_player);
        r.f = flags_and_self(r.a);
        set_hl(r, r.a == 0 ? score_player1 : score_player2);
        t.add(r.a == 0 ? 13 + 10 + 4 + 12 : 13 + 10 + 4 + 7 + 10, r.a == 0 ? 4 : 5);
        r.b = 3, r.c = 4;
        t.add(10, 1);
        body_2ABE(m, r, m.sp, t);
    });
}

// (Digits over the stack have no bound: larger than any frame.)
uint32_t bound_2ABE(const Machine& m) {
    const auto b = static_cast<uint8_t>(m.bc >> 8);
    if (!stack_reads_back(m.sp, 2) || digits_over_stack(m.hl, b, m.sp)) return UINT32_MAX / 2;
    return 219 * count_of(b) + 10;
}

void at_2ABE(Machine& m, uint16_t) {
    if (over_bound(m, bound_2ABE(m))) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2ABE(m, r, m.sp, t); });
}

// 0x2AE0: the new game's display: message 0, both scores cleared and shown,
// player 2's six digits blank in a one-player game:
//   LD B,0; CALL 2C5E; XOR A; LD HL,4E80; LD B,8; RST 08
//   LD DE,4E82; LD HL,43FC; LD BC,0304; CALL 2ABE
//   LD DE,4E86; LD HL,43E9; LD BC,0304; LD A,(4E70); AND A; JR NZ,+2;
//   LD C,6; JR 2ABE
// No limit for message 0: a bound larger than any frame.
uint32_t bound_2AE0(const Machine& m) {
    const uint32_t message = message_cost(m, 0, false);
    if (message == 0 || !inner_returns_hold(m, m.sp, {0}, scores, 8)) return UINT32_MAX / 2;
    return message + 1934;
}

// The message routine's screen pointer stays in the body: IX is not copied
// out, the caller's IX is left as it was (as at 0x2BA1).
void at_2AE0(Machine& m, uint16_t) {
    if (over_bound(m, bound_2AE0(m))) return fallback(m);
    uint16_t ix = m.ix;
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) {
        const uint16_t sp = m.sp;
        r.b = 0;
        t.add(7 + 17, 2);
        push_at(m, sp, 0x2AE5);
        body_2C5E(m, r, ix, static_cast<uint16_t>(sp - 2), t);
        r.a = 0;
        r.f = flags_logic(0, 0);
        set_hl(r, scores);
        r.b = 8;
        t.add(4 + 10 + 7, 3);
        restart_08(m, r, sp, 0x2AEC, t);
        set_de(r, static_cast<uint16_t>(scores + 2));
        set_hl(r, score_player1);
        r.b = 3, r.c = 4;
        t.add(10 + 10 + 10 + 17, 4);
        push_at(m, sp, 0x2AF8);
        body_2ABE(m, r, static_cast<uint16_t>(sp - 2), t);
        set_de(r, static_cast<uint16_t>(scores + 6));
        set_hl(r, score_player2);
        r.b = 3, r.c = 4;
        r.a = peek(m, two_players);
        r.f = flags_and_self(r.a);
        t.add(10 + 10 + 10 + 13 + 4, 5);
        if (r.a == 0) {
            r.c = 6;
            t.add(7 + 7, 2);
        } else {
            t.add(12, 1);
        }
        t.add(12, 1);
        body_2ABE(m, r, sp, t);
    });
}

}  // namespace vorblix::native

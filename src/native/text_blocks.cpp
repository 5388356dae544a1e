// The 2 x 2 tile blocks (0x2B7E, 0x2B80, 0x2B8F) and the filled rectangle
// (0x2BCD) of the text routines.
#include "native/text_parts.h"

namespace vorblix::native {
using namespace text;

namespace {

// LD (HL),A; INC HL; DJNZ back: B bytes of A from HL (0 counts 256), each
// 26 T-states but the last, 21.
void fill_bytes(Machine& m, RegisterBytes& r, CycleTally& t) {
    const uint32_t n = r.b ? r.b : 256;
    const uint16_t hl = hl_of(r);
    machine::write_run(m.board, hl, n, r.a);
    set_hl(r, static_cast<uint16_t>(hl + n));
    r.b = 0;
    t.add(26 * n - 5, 3 * n);
}

}  // namespace

// >>tile blocks

// 0x2B80: PUSH HL; PUSH DE; LD (HL),A; INC HL; LD (HL),A; LD DE,001F;
// ADD HL,DE; LD (HL),A; INC HL; LD (HL),A; POP DE; POP HL; RET.
void body_2B80(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    const uint16_t hl = hl_of(r);
    push_at(m, sp, hl);
    push_at(m, static_cast<uint16_t>(sp - 2), de_of(r));
    poke(m, hl, r.a);
    poke(m, static_cast<uint16_t>(hl + 1), r.a);
    const uint16_t below = add_pair(r.f, static_cast<uint16_t>(hl + 1), 0x001F);
    poke(m, below, r.a);
    poke(m, static_cast<uint16_t>(below + 1), r.a);
    set_de(r, peek_word(m, static_cast<uint16_t>(sp - 4)));
    set_hl(r, peek_word(m, static_cast<uint16_t>(sp - 2)));
    t.add(113, 13);
}

// 0x2B8F: as 0x2B80 with A, A+1 in the top row and A+2, A+3 below (an INC A
// after each write but the last); F from the last INC A, C from the ADD.
// So the flags of the first two INC A never show: the last one sets every
// flag but C, which the ADD sets.
void body_2B8F(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    const uint16_t hl = hl_of(r);
    push_at(m, sp, hl);
    push_at(m, static_cast<uint16_t>(sp - 2), de_of(r));
    poke(m, hl, r.a);
    ++r.a;
    poke(m, static_cast<uint16_t>(hl + 1), r.a);
    ++r.a;
    const uint16_t below = add_pair(r.f, static_cast<uint16_t>(hl + 1), 0x001F);
    poke(m, below, r.a);
    r.f = flags_inc(r.a, r.f), ++r.a;
    poke(m, static_cast<uint16_t>(below + 1), r.a);
    set_de(r, peek_word(m, static_cast<uint16_t>(sp - 4)));
    set_hl(r, peek_word(m, static_cast<uint16_t>(sp - 2)));
    t.add(125, 16);
}

// 0x2BCD: the filled rectangle given by the five bytes after the CALL:
//   POP HL; LD E,(HL); INC HL; LD D,(HL); INC HL; LD A,(HL); INC HL
//   LD B,(HL); INC HL; LD C,(HL); INC HL; PUSH HL; EX DE,HL; LD DE,0020
//   row: PUSH HL; PUSH BC; fill: LD (HL),A; INC HL; DJNZ fill; POP BC;
//        POP HL; ADD HL,DE; DEC C; JR NZ,row; RET
// Set-up 100 T-states, a row 26 x width + 64 (the last 5 less), RET 10;
// width and height 0 count 256.
void body_2BCD(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    uint16_t p = peek_word(m, sp);
    const uint16_t start = peek_word(m, p);
    r.a = peek(m, static_cast<uint16_t>(p + 2));
    r.b = peek(m, static_cast<uint16_t>(p + 3));
    r.c = peek(m, static_cast<uint16_t>(p + 4));
    p = static_cast<uint16_t>(p + 5);
    push_at(m, static_cast<uint16_t>(sp + 2), p);
    set_hl(r, start);
    set_de(r, 0x0020);
    t.add(100, 14);
    do {
        push_at(m, sp, hl_of(r));
        push_at(m, static_cast<uint16_t>(sp - 2), word(r.b, r.c));
        t.add(22, 2);
        fill_bytes(m, r, t);
        const uint16_t bc = peek_word(m, static_cast<uint16_t>(sp - 4));
        r.b = static_cast<uint8_t>(bc >> 8), r.c = static_cast<uint8_t>(bc);
        set_hl(r, add_pair(r.f, peek_word(m, static_cast<uint16_t>(sp - 2)), de_of(r)));
        r.f = flags_dec(r.c, r.f);
        --r.c;
        t.add(10 + 10 + 11 + 4 + (r.c != 0 ? 12 : 7), 5);
    } while (r.c != 0);
    t.add(10, 1);
}

namespace text {
uint32_t rectangle_rows(const Machine& m, uint16_t parameters, uint32_t per_row) {
    const uint32_t w = peek(m, static_cast<uint16_t>(parameters + 3));
    const uint32_t h = peek(m, static_cast<uint16_t>(parameters + 4));
    return (h ? h : 256) * (26 * (w ? w : 256) + per_row);
}
}  // namespace text

namespace {

// 0x2BCD's bound for the parameters at p: the routine's largest cost with
// 95 T-states to spare. (200 + height x (26 x width + 60) falls 4 T-states a
// row short of the cost from 24 rows on.)
uint32_t rectangle_bound(const Machine& m, uint16_t parameters) {
    return 200 + rectangle_rows(m, parameters, 64);
}

}  // namespace

void at_2B7E(Machine& m, uint16_t) {
    if (over_bound(m, 120)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { blank_block(m, r, m.sp, t); });
}

void at_2B80(Machine& m, uint16_t) {
    if (over_bound(m, 113)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B80(m, r, m.sp, t); });
}

void at_2B8F(Machine& m, uint16_t) {
    if (over_bound(m, 125)) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2B8F(m, r, m.sp, t); });
}

uint32_t bound_2BCD(const Machine& m) {
    const uint16_t parameters = peek_word(m, m.sp);
    if (!stack_reads_back(m.sp, 4) || rectangle_over_stack(m, parameters, m.sp)) return UINT32_MAX / 2;
    return rectangle_bound(m, parameters);
}

void at_2BCD(Machine& m, uint16_t) {
    if (over_bound(m, bound_2BCD(m))) return fallback(m);
    run_direct(m, [&](RegisterBytes& r, CycleTally& t) { body_2BCD(m, r, m.sp, t); });
}

}  // namespace vorblix::native

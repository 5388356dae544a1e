#pragma once
// What the text routines (text*.cpp) share: the ROM's constants that they
// read, the small instruction pieces that several of them perform, the
// runner of their entries, the stack guards of their bounds and the bounds
// that the entry table names.
#include <cstdint>
#include <initializer_list>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/steps.h"

namespace vorblix::native {
namespace text {

using step::de_of;
using step::hl_of;
using step::set_de;
using step::set_hl;

// ADD HL,v / ADD IX,v on a register pair: the flag rule of the executor's
// own 16-bit add (S Z P/V kept, H and C from bits 11 and 15, 5 3 from the
// high byte of the sum). The caller charges the instruction.
inline uint16_t add_pair(uint8_t& f, uint16_t x, uint16_t v) {
    f = add16_flags(f, x, v);
    return x;
}

// Constants of the ROM that these routines read.
constexpr uint16_t message_table = 0x36A5;
constexpr uint16_t bonus_table = 0x3B08;
constexpr uint8_t terminator = 0x2F;
constexpr uint8_t empty_tile = 0x40;
constexpr uint16_t lives_area = 0x401A;
constexpr uint16_t bonus_row = 0x4004;
constexpr uint16_t credit_high = 0x4034, credit_low = 0x4033;
constexpr uint16_t score_player1 = 0x43FC, score_player2 = 0x43E9;
using ram::main_state;
using ram::level;
using ram::lives;
using ram::lives_shown;
using ram::credits;
using ram::two_players;
using ram::sound_request;
constexpr uint16_t scores = ram::score_1;
constexpr uint16_t rectangle_2B73 = 0x2B73;  // the lives area's five rectangle bytes

// RRCA four times over: A's two digits swapped. F as the last RRCA leaves
// it (each keeps S, Z and P/V): C is bit 3 of A before, the last bit round.
inline void rrca_4(RegisterBytes& r) {
    const uint8_t carry = (r.a >> 3) & 1;
    r.a = static_cast<uint8_t>(r.a >> 4 | r.a << 4);
    r.f = flags_rotate_a(r.f, r.a, carry);
}

// DEC C; RET M: true (the RET taken) when no place is left to blank.
inline bool places_done(RegisterBytes& r, CycleTally& t) {
    r.f = flags_dec(r.c, r.f);
    --r.c;
    const bool done = (r.c & 0x80) != 0;
    t.add(4 + (done ? 11 : 5), 2);
    return done;
}

// 0x2B7E: LD A,40, then 0x2B80.
inline void blank_block(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t) {
    r.a = empty_tile;
    t.add(7, 1);
    body_2B80(m, r, sp, t);
}

// Runs a direct body on the machine's registers and exits with its RET.
// flatten: the body and its inner routines are inlined, so that the
// registers stay in host registers across the board writes.
template <class Body>
[[gnu::flatten]] void run_direct(Machine& m, Body body) {
    RegisterBytes r = registers_of(m);
    CycleTally t;
    body(r, t);
    write_registers(m, r);
    ret(m, t.t_states, t.m1);
}

inline uint32_t count_of(uint8_t b) { return b ? b : 256; }

// The largest cost of the rectangle routine for a width and height byte,
// its RET included: 105 + height x (26 x width + 64), 0 counting 256.
uint32_t rectangle_rows(const Machine& m, uint16_t parameters, uint32_t per_row);

// >>stack guards (text_stack.cpp)
bool rectangle_over_stack(const Machine& m, uint16_t parameters, uint16_t sp);
bool stack_reads_back(uint16_t sp, int n);
bool stack_in_work_ram(uint16_t sp);
bool digits_over_stack(uint16_t hl, uint8_t b, uint16_t sp);
bool inner_returns_hold(const Machine& m, uint16_t sp, std::initializer_list<uint8_t> messages, uint16_t first,
                        uint32_t n);

}  // namespace text

// The computed bounds of the entries, from the machine before the run.
uint32_t bound_2ABE(const Machine& m);
uint32_t bound_2AE0(const Machine& m);
uint32_t bound_2B6A(const Machine& m);
uint32_t bound_2BA1(const Machine& m);
uint32_t bound_2BCD(const Machine& m);
uint32_t bound_2BEA(const Machine& m);

}  // namespace vorblix::native

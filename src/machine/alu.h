#pragma once
// The Z80's flag rules and the common instructions built on them. The
// executor and the translated routines both use these, so each flag rule is
// written once. Flags: S Z 5 H 3 P/V N C from bit 7 down; bits 5 and 3 are
// the undocumented copies that the Z80 takes from a result, an operand or WZ.
#include <array>
#include <cstdint>

#include "machine/exec_state.h"
#include "machine/machine.h"
#include "machine/ram_map.h"

namespace vorblix::native {

namespace flag {
constexpr uint8_t c = 0x01, n = 0x02, pv = 0x04, x = 0x08, h = 0x10, y = 0x20, z = 0x40, s = 0x80;
constexpr uint8_t xy = x | y;  // bits 3 and 5
}  // namespace flag

namespace detail {
constexpr std::array<uint8_t, 256> build_sz53p() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
        t[v] = static_cast<uint8_t>((v & 0xA8) | (v == 0 ? flag::z : 0) | (ones % 2 == 0 ? flag::pv : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> sz53p = build_sz53p();
}  // namespace detail

// >>flag rules (pure: value in, F out)

// S, Z and bits 5 and 3 of a result byte.
constexpr uint8_t flags_sz53(uint8_t v) { return static_cast<uint8_t>((v & 0xA8) | (v == 0 ? flag::z : 0)); }
// The same with P/V as the byte's even parity.
constexpr uint8_t flags_sz53p(uint8_t v) { return detail::sz53p[v]; }

// ADD/ADC: result = a + v + carry; H and C are the carries out of bits 3 and
// 7, P/V the signed overflow, N 0, S Z 5 3 from the result.
constexpr uint8_t add8(uint8_t a, uint8_t v, uint8_t carry, uint8_t& result) {
    const unsigned r = a + v + (carry & 1u);
    result = static_cast<uint8_t>(r);
    return static_cast<uint8_t>(flags_sz53(result) | ((a ^ v ^ result) & flag::h) |
                                (((a ^ ~v) & (a ^ result) & 0x80) >> 5) | (r >> 8));
}

// SUB (and NEG as 0 - v): result = a - v; H and C are the borrows, P/V the
// signed overflow, N 1, S Z 5 3 from the result.
constexpr uint8_t sub8(uint8_t a, uint8_t v, uint8_t& result) {
    const unsigned r = static_cast<unsigned>(a) - v;
    result = static_cast<uint8_t>(r);
    return static_cast<uint8_t>(flags_sz53(result) | ((a ^ v ^ result) & flag::h) |
                                (((a ^ v) & (a ^ result) & 0x80) >> 5) | flag::n | ((r >> 8) & 1));
}

// CP: the flags of a - v, but bits 5 and 3 come from the operand.
constexpr uint8_t flags_cp(uint8_t a, uint8_t v) {
    uint8_t result = 0;
    return static_cast<uint8_t>((sub8(a, v, result) & ~flag::xy) | (v & flag::xy));
}

// INC old: H on a carry out of bit 3, P/V when old was 0x7F; C kept.
constexpr uint8_t flags_inc(uint8_t old, uint8_t f) {
    const uint8_t r = static_cast<uint8_t>(old + 1);
    return static_cast<uint8_t>((f & flag::c) | flags_sz53(r) | ((old & 0x0F) == 0x0F ? flag::h : 0) |
                                (old == 0x7F ? flag::pv : 0));
}

// DEC old: H on a borrow from bit 4, P/V when old was 0x80, N 1; C kept.
constexpr uint8_t flags_dec(uint8_t old, uint8_t f) {
    const uint8_t r = static_cast<uint8_t>(old - 1);
    return static_cast<uint8_t>((f & flag::c) | flag::n | flags_sz53(r) | ((old & 0x0F) == 0 ? flag::h : 0) |
                                (old == 0x80 ? flag::pv : 0));
}

// AND (h 1), OR and XOR (h 0): S Z 5 3 and even parity of the result, N 0, C 0.
constexpr uint8_t flags_logic(uint8_t v, uint8_t h) { return static_cast<uint8_t>(flags_sz53p(v) | (h ? flag::h : 0)); }

// AND A with A = v.
constexpr uint8_t flags_and_self(uint8_t v) { return flags_logic(v, 1); }

// DAA: corrects a by 0x06 (H set or low digit above 9) and 0x60 (C set or a
// above 0x99), subtracting after a subtraction (N set). C is set by a 0x60
// correction; H after an addition is "low digit above 9", after a
// subtraction "H was set and the low digit is below 6". N kept.
constexpr uint8_t daa(uint8_t& a, uint8_t f) {
    const uint8_t low = a & 0x0F;
    uint8_t correction = 0;
    uint8_t carry = f & flag::c;
    if ((f & flag::h) || low > 9) correction = 0x06;
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = flag::c;
    }
    uint8_t half = 0;
    if (f & flag::n) {
        half = ((f & flag::h) && low < 6) ? flag::h : 0;
        a = static_cast<uint8_t>(a - correction);
    } else {
        half = low > 9 ? flag::h : 0;
        a = static_cast<uint8_t>(a + correction);
    }
    return static_cast<uint8_t>(flags_sz53p(a) | half | (f & flag::n) | carry);
}

// SBC HL,rr: result = x - y - carry; S and Z from the word, 5 3 from its high
// byte, H the borrow from bit 12, P/V the signed overflow, N 1, C the borrow.
constexpr uint8_t sbc16(uint16_t x, uint16_t y, uint8_t carry, uint16_t& result) {
    const uint32_t r = static_cast<uint32_t>(x) - y - (carry & 1u);
    result = static_cast<uint16_t>(r);
    return static_cast<uint8_t>(((result >> 8) & 0xA8) | (result == 0 ? flag::z : 0) |
                                (((x ^ y ^ result) >> 8) & flag::h) |
                                (((x ^ y) & (x ^ result) & 0x8000) >> 13) | flag::n | ((r >> 16) & 1));
}

// ADC HL,rr: as sbc16 for an addition, N 0.
constexpr uint8_t adc16(uint16_t x, uint16_t y, uint8_t carry, uint16_t& result) {
    const uint32_t r = static_cast<uint32_t>(x) + y + (carry & 1u);
    result = static_cast<uint16_t>(r);
    return static_cast<uint8_t>(((result >> 8) & 0xA8) | (result == 0 ? flag::z : 0) |
                                (((x ^ y ^ result) >> 8) & flag::h) |
                                (((x ^ ~y) & (x ^ result) & 0x8000) >> 13) | (r >> 16));
}

// RLCA, RRCA, RLA, RRA: S Z P/V kept, H 0, N 0, C the bit shifted out, 5 3
// from the new A.
constexpr uint8_t flags_rotate_a(uint8_t f, uint8_t new_a, uint8_t carry) {
    return static_cast<uint8_t>((f & (flag::s | flag::z | flag::pv)) | (new_a & flag::xy) | (carry & 1));
}

// RLC, RL, SLA, SRL on a register or memory byte: S Z 5 3 and parity of the
// result, H 0, N 0, C the bit shifted out. Each returns the result and sets f.
constexpr uint8_t rlc(uint8_t v, uint8_t& f) {
    const uint8_t r = static_cast<uint8_t>(v << 1 | v >> 7);
    f = static_cast<uint8_t>(flags_sz53p(r) | (v >> 7));
    return r;
}
constexpr uint8_t rl(uint8_t v, uint8_t& f) {
    const uint8_t r = static_cast<uint8_t>(v << 1 | (f & flag::c));
    f = static_cast<uint8_t>(flags_sz53p(r) | (v >> 7));
    return r;
}
constexpr uint8_t sla(uint8_t v, uint8_t& f) {
    const uint8_t r = static_cast<uint8_t>(v << 1);
    f = static_cast<uint8_t>(flags_sz53p(r) | (v >> 7));
    return r;
}
constexpr uint8_t srl(uint8_t v, uint8_t& f) {
    const uint8_t r = static_cast<uint8_t>(v >> 1);
    f = static_cast<uint8_t>(flags_sz53p(r) | (v & 1));
    return r;
}

// BIT b of v: Z and P/V when the bit is 0, S when it is bit 7 and set, H 1,
// N 0, C kept; bits 5 and 3 from xy_source (the register for BIT b,r, the
// high byte of WZ for BIT b,(HL), of IX+d for BIT b,(IX+d)).
constexpr uint8_t flags_bit(uint8_t f, int b, uint8_t v, uint8_t xy_source) {
    const uint8_t bit = static_cast<uint8_t>(v & (1u << b));
    return static_cast<uint8_t>((f & flag::c) | flag::h | (xy_source & flag::xy) |
                                (bit ? (bit & flag::s) : (flag::z | flag::pv)));
}

// CPL (new_a = ~A): H 1, N 1, 5 3 from the new A, the rest kept.
constexpr uint8_t flags_cpl(uint8_t f, uint8_t new_a) {
    return static_cast<uint8_t>((f & (flag::s | flag::z | flag::pv | flag::c)) | flag::h | flag::n |
                                (new_a & flag::xy));
}
// SCF: C 1, H 0, N 0, 5 3 from A.
constexpr uint8_t flags_scf(uint8_t f, uint8_t a) {
    return static_cast<uint8_t>((f & (flag::s | flag::z | flag::pv)) | flag::c | (a & flag::xy));
}
// CCF: H the old C, C inverted, N 0, 5 3 from A.
constexpr uint8_t flags_ccf(uint8_t f, uint8_t a) {
    return static_cast<uint8_t>((f & (flag::s | flag::z | flag::pv)) | ((f & flag::c) ? flag::h : flag::c) |
                                (a & flag::xy));
}

// LDI and each LDIR step (v the byte moved, bc after the decrement): S Z C
// kept, H 0, N 0, P/V = bc not 0; with n = A + v bit 3 is n's bit 3 and bit 5
// n's bit 1.
constexpr uint8_t flags_block_load(uint8_t f, uint8_t a, uint8_t v, uint16_t bc) {
    const uint8_t n = static_cast<uint8_t>(a + v);
    return static_cast<uint8_t>((f & (flag::s | flag::z | flag::c)) | (bc ? flag::pv : 0) | (n & flag::x) |
                                ((n << 4) & flag::y));
}

// Each CPIR step (v the byte compared, bc after the decrement): C kept, N 1,
// S Z H from A - v, P/V = bc not 0; with n = A - v - H bit 3 is n's bit 3 and
// bit 5 n's bit 1.
constexpr uint8_t flags_block_compare(uint8_t f, uint8_t a, uint8_t v, uint16_t bc) {
    const uint8_t r = static_cast<uint8_t>(a - v);
    const uint8_t half = (a ^ v ^ r) & flag::h;
    const uint8_t n = static_cast<uint8_t>(r - (half ? 1 : 0));
    return static_cast<uint8_t>((f & flag::c) | flag::n | (r & flag::s) | (r == 0 ? flag::z : 0) | half |
                                (bc ? flag::pv : 0) | (n & flag::x) | ((n << 4) & flag::y));
}

// >>common instructions on an ExecState (each adds its T-states and fetches)

inline uint8_t read_mem(const auto& s, uint16_t address) { return machine::read_byte(s.machine.board, address); }
inline void write_mem(auto& s, uint16_t address, uint8_t v) {
    if (s.confine != 0) [[unlikely]] {
        if (address < ram::work_first || address >= ram::work_end) {
            s.strayed = 1;
            return;
        }
        // Inside work RAM: no need of the board's address decoding.
        s.machine.board.ram[address - ram::work_first] = v;
        return;
    }
    machine::write_byte(s.machine.board, address, v);
}

inline void charge(auto& s, uint32_t t_states, uint32_t fetches) {
    s.t_states += t_states;
    s.m1 += fetches;
}

// ADD HL/IX/IY,v: S Z P/V kept, H from bit 11, C from bit 15, N 0, 5 3 from
// the high byte of the sum. Returns the new F and sets reg to the sum.
constexpr uint8_t add16_flags(uint8_t f, uint16_t& reg, uint16_t v) {
    const uint32_t r = static_cast<uint32_t>(reg) + v;
    const uint8_t out = static_cast<uint8_t>((f & (flag::s | flag::z | flag::pv)) | ((r >> 8) & flag::xy) |
                                             (((reg ^ v ^ r) >> 8) & flag::h) | (r >> 16));
    reg = static_cast<uint16_t>(r);
    return out;
}

// ADD HL/IX/IY,v on the state, WZ = old reg + 1. cost 11 (HL) is one fetch,
// 15 (IX, IY) two.
inline void add16(auto& s, uint16_t& reg, uint16_t v, uint32_t cost) {
    s.wz = static_cast<uint16_t>(reg + 1);
    s.f = add16_flags(s.f, reg, v);
    charge(s, cost, cost == 15 ? 2 : 1);
}

// Conditional relative jump: WZ = target when taken. The caller moves PC.
inline void jr_if(auto& s, bool taken, uint16_t target) {
    if (taken) {
        s.wz = target;
        charge(s, 12, 1);
    } else {
        charge(s, 7, 1);
    }
}

// BIT b,r.
inline void bit_test(auto& s, int b, uint8_t v) {
    s.f = flags_bit(s.f, b, v, v);
    charge(s, 8, 2);
}

// CP v (immediate or (HL)).
inline void cp_a(auto& s, uint8_t v) {
    s.f = flags_cp(s.a, v);
    charge(s, 7, 1);
}

// ADD A,v costing t.
inline void add_a(auto& s, uint8_t v, uint32_t t) {
    s.f = add8(s.a, v, 0, s.a);
    charge(s, t, 1);
}

inline void and_a(auto& s, uint8_t v) {
    s.a &= v;
    s.f = flags_logic(s.a, 1);
    charge(s, 4, 1);
}
inline void and_a_imm(auto& s, uint8_t n) {
    s.a &= n;
    s.f = flags_logic(s.a, 1);
    charge(s, 7, 1);
}
inline void and_a_self(auto& s) {
    s.f = flags_and_self(s.a);
    charge(s, 4, 1);
}
inline void or_a(auto& s, uint8_t v) {
    s.a |= v;
    s.f = flags_logic(s.a, 0);
    charge(s, 4, 1);
}
inline void xor_a(auto& s, uint8_t v) {
    s.a ^= v;
    s.f = flags_logic(s.a, 0);
    charge(s, 4, 1);
}
inline void subtract_a_imm(auto& s, uint8_t n) {
    s.f = sub8(s.a, n, s.a);
    charge(s, 7, 1);
}

// LD (IX+d),v; WZ = IX+d.
inline void store_index(auto& s, int8_t d, uint8_t v) {
    const uint16_t address = static_cast<uint16_t>(s.ix + d);
    write_mem(s, address, v);
    s.wz = address;
    charge(s, 19, 2);
}

// INC (address).
inline void inc_mem(auto& s, uint16_t address) {
    const uint8_t v = read_mem(s, address);
    s.f = flags_inc(v, s.f);
    write_mem(s, address, static_cast<uint8_t>(v + 1));
    charge(s, 11, 1);
}

// LD A,(nn): WZ = nn + 1.
inline void load_a_abs(auto& s, uint16_t nn) {
    s.a = read_mem(s, nn);
    s.wz = static_cast<uint16_t>(nn + 1);
    charge(s, 13, 1);
}

// LD (nn),A: WZ = A << 8 | (nn + 1) & 0xFF.
inline void store_a_abs(auto& s, uint16_t nn) {
    write_mem(s, nn, s.a);
    s.wz = static_cast<uint16_t>(s.a << 8 | ((nn + 1) & 0xFF));
    charge(s, 13, 1);
}

// LD (HL),r.
inline void store_mem(auto& s, uint16_t address, uint8_t v) {
    write_mem(s, address, v);
    charge(s, 7, 1);
}

// ADD A,(HL).
inline void add_a_mem(auto& s, uint16_t address) {
    s.f = add8(s.a, read_mem(s, address), 0, s.a);
    charge(s, 7, 1);
}

// SP -= 2, then the high byte at SP + 1 and the low byte at SP. No cost.
inline void push_word(auto& s, uint16_t& sp, uint16_t v) {
    sp = static_cast<uint16_t>(sp - 2);
    write_mem(s, static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(v >> 8));
    write_mem(s, sp, static_cast<uint8_t>(v));
}

// The low byte at SP, the high byte at SP + 1, SP += 2. No cost.
inline uint16_t pop_word(auto& s, uint16_t& sp) {
    const uint8_t low = read_mem(s, sp);
    const uint8_t high = read_mem(s, static_cast<uint16_t>(sp + 1));
    sp = static_cast<uint16_t>(sp + 2);
    return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace vorblix::native

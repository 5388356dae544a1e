#pragma once
// Small Z80 instructions that several translated routines perform, on the
// register-record context (ExecState) and on the direct form's registers
// (RegisterBytes), beside the executor's own steps (machine/steps.h: INC r,
// CP r, RET cc and the rest), which the routines use as they are. Each adds
// its T-states and fetches; the flag rules are the shared ones of
// machine/alu.h.
#include <cstdint>

#include "machine/alu.h"
#include "machine/steps.h"
#include "native/contract.h"

namespace vorblix::native::step {

// >>on an ExecState

// PUSH rr and POP rr (and the pushes and pops of CALL and RET) on an
// entry's own record, whose writes are never confined: the word through the
// board's word access, which reaches a stack in work RAM without the
// decoder (and any other address byte by byte, as the Z80 does). No cost.
inline void push(ExecState& s, uint16_t& sp, uint16_t v) {
    sp = static_cast<uint16_t>(sp - 2);
    machine::write_word(s.machine.board, sp, v);
}
inline uint16_t pop(ExecState& s, uint16_t& sp) {
    const uint16_t v = machine::read_word(s.machine.board, sp);
    sp = static_cast<uint16_t>(sp + 2);
    return v;
}

// INC r whose flags no instruction reads before another INC sets them
// again: INC keeps C and sets every other flag, so these never show. The
// register and the cost only.
inline void inc_reg_unseen(ExecState& s, uint8_t& r) {
    ++r;
    charge(s, 4, 1);
}
// n INC r in a row: only the last one's flags show.
inline void inc_reg_times(ExecState& s, uint8_t& r, uint8_t n) {
    for (uint8_t i = 1; i < n; ++i) inc_reg_unseen(s, r);
    inc_reg(s, r);
}
// INC HL (flags kept).
inline void inc_hl(ExecState& s) {
    s.set_hl(static_cast<uint16_t>(s.hl() + 1));
    charge(s, 6, 1);
}
// DEC (address).
inline void dec_mem(ExecState& s, uint16_t address) {
    const uint8_t v = read_mem(s, address);
    s.f = flags_dec(v, s.f);
    write_mem(s, address, static_cast<uint8_t>(v - 1));
    charge(s, 11, 1);
}
inline void exchange_de_hl(ExecState& s) {
    const uint16_t de = s.de();
    s.set_de(s.hl());
    s.set_hl(de);
    charge(s, 4, 1);
}
// LD r,(HL) into A (or LD A,(DE)): 7 T-states.
inline void load_a_mem(ExecState& s, uint16_t address) {
    s.a = read_mem(s, address);
    charge(s, 7, 1);
}
// LD rr,nn.
inline void load_hl(ExecState& s, uint16_t v) {
    s.set_hl(v);
    charge(s, 10, 1);
}
// LD r,n.
inline void load_imm(ExecState& s, uint8_t& r, uint8_t n) {
    r = n;
    charge(s, 7, 1);
}
// LD r,r'.
inline void move(ExecState& s, uint8_t& to, uint8_t from) {
    to = from;
    charge(s, 4, 1);
}
// RLCA, RRCA, RLA, RRA.
inline void rlca(ExecState& s) {
    const uint8_t out = s.a >> 7;
    s.a = static_cast<uint8_t>(s.a << 1 | out);
    s.f = flags_rotate_a(s.f, s.a, out);
    charge(s, 4, 1);
}
inline void rrca(ExecState& s) {
    const uint8_t out = s.a & 1;
    s.a = static_cast<uint8_t>(s.a >> 1 | out << 7);
    s.f = flags_rotate_a(s.f, s.a, out);
    charge(s, 4, 1);
}
inline void rla(ExecState& s) {
    const uint8_t out = s.a >> 7;
    s.a = static_cast<uint8_t>(s.a << 1 | (s.f & flag::c));
    s.f = flags_rotate_a(s.f, s.a, out);
    charge(s, 4, 1);
}
inline void rra(ExecState& s) {
    const uint8_t out = s.a & 1;
    s.a = static_cast<uint8_t>(s.a >> 1 | (s.f & flag::c) << 7);
    s.f = flags_rotate_a(s.f, s.a, out);
    charge(s, 4, 1);
}
// A CALL nn or CALL cc,nn performed in place: 17 T-states and the push of
// the return address when taken, 10 when not; WZ = nn either way. True when
// taken; the caller then performs the subroutine and its RET.
inline bool call_if(ExecState& s, uint16_t& sp, bool taken, uint16_t target, uint16_t return_address) {
    s.wz = target;
    if (!taken) {
        charge(s, 10, 1);
        return false;
    }
    push(s, sp, return_address);
    charge(s, 17, 1);
    return true;
}

// >>on RegisterBytes (the direct form)

inline uint16_t hl_of(const RegisterBytes& r) { return static_cast<uint16_t>(r.h << 8 | r.l); }
inline uint16_t de_of(const RegisterBytes& r) { return static_cast<uint16_t>(r.d << 8 | r.e); }
inline void set_hl(RegisterBytes& r, uint16_t v) {
    r.h = static_cast<uint8_t>(v >> 8);
    r.l = static_cast<uint8_t>(v);
}
inline void set_de(RegisterBytes& r, uint16_t v) {
    r.d = static_cast<uint8_t>(v >> 8);
    r.e = static_cast<uint8_t>(v);
}
// LD A,(nn) and LD (nn),A (their WZ is the caller's to keep, where it shows).
inline void load_a(Machine& m, RegisterBytes& r, uint16_t nn, CycleTally& t) {
    r.a = machine::read_byte(m.board, nn);
    t.add(13, 1);
}
inline void store_a(Machine& m, const RegisterBytes& r, uint16_t nn, CycleTally& t) {
    machine::write_byte(m.board, nn, r.a);
    t.add(13, 1);
}

}  // namespace vorblix::native::step

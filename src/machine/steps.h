#pragma once
// The Z80 instruction steps that the executor and the translated routines
// share, on any register context with the members of an ExecState (the
// executor's run registers, ExecState itself, RamCopyContext). Each adds its
// T-states and opcode fetches; the flag rules are those of machine/alu.h. A
// fix made here reaches every form that performs the instruction.
#include <cstdint>

#include "machine/alu.h"
#include "machine/op_table.h"

namespace vorblix::native {

// The effective address of an (IX+d) or (IY+d) access, which the Z80 also
// leaves in WZ.
inline uint16_t indexed(auto& s, uint16_t base, int8_t d) {
    const uint16_t address = static_cast<uint16_t>(base + d);
    s.wz = address;
    return address;
}

// LD r,(IX+d) and LD r,(IY+d).
inline void load_indexed(auto& s, uint8_t& reg, uint16_t base, int8_t d) {
    reg = read_mem(s, indexed(s, base, d));
    charge(s, 19, 2);
}

// LD (IX+d),r and LD (IY+d),r.
inline void store_indexed(auto& s, uint16_t base, int8_t d, uint8_t v) {
    write_mem(s, indexed(s, base, d), v);
    charge(s, 19, 2);
}

// INC r.
inline void inc_reg(auto& s, uint8_t& reg) {
    s.f = flags_inc(reg, s.f);
    ++reg;
    charge(s, 4, 1);
}

// DEC r.
inline void dec_reg(auto& s, uint8_t& reg) {
    s.f = flags_dec(reg, s.f);
    --reg;
    charge(s, 4, 1);
}

// DEC (address).
inline void dec_at(auto& s, uint16_t address, OpCost cost) {
    const uint8_t v = read_mem(s, address);
    s.f = flags_dec(v, s.f);
    write_mem(s, address, static_cast<uint8_t>(v - 1));
    charge(s, cost.t_states, cost.fetches);
}

// LD r,r'.
inline void load(auto& s, uint8_t& reg, uint8_t v) {
    reg = v;
    charge(s, 4, 1);
}

// SUB v.
inline void sub_a(auto& s, uint8_t v, OpCost cost) {
    s.f = sub8(s.a, v, s.a);
    charge(s, cost.t_states, cost.fetches);
}

// CP r (4 T-states).
inline void cp_reg(auto& s, uint8_t v) {
    s.f = flags_cp(s.a, v);
    charge(s, 4, 1);
}

// LD rr,(nn) and LD (nn),rr: WZ = nn + 1.
inline void load_pair_abs(auto& s, uint8_t& high, uint8_t& low, uint16_t nn, OpCost cost) {
    low = read_mem(s, nn);
    high = read_mem(s, static_cast<uint16_t>(nn + 1));
    s.wz = static_cast<uint16_t>(nn + 1);
    charge(s, cost.t_states, cost.fetches);
}

inline void store_pair_abs(auto& s, uint8_t high, uint8_t low, uint16_t nn, OpCost cost) {
    write_mem(s, nn, low);
    write_mem(s, static_cast<uint16_t>(nn + 1), high);
    s.wz = static_cast<uint16_t>(nn + 1);
    charge(s, cost.t_states, cost.fetches);
}

// LD (BC),A and LD (DE),A: WZ = A << 8 | (pair + 1) & 0xFF.
inline void store_a_via(auto& s, uint16_t pair) {
    write_mem(s, pair, s.a);
    s.wz = static_cast<uint16_t>(s.a << 8 | ((pair + 1) & 0xFF));
    charge(s, 7, 1);
}

// LD A,(BC) and LD A,(DE): WZ = pair + 1.
inline void load_a_via(auto& s, uint16_t pair) {
    s.a = read_mem(s, pair);
    s.wz = static_cast<uint16_t>(pair + 1);
    charge(s, 7, 1);
}

// The rule is a template argument so that it is inlined like every other step.
template <uint8_t (*shift)(uint8_t, uint8_t&)>
inline void shift_reg(auto& s, uint8_t& reg) {
    reg = shift(reg, s.f);
    charge(s, 8, 2);
}

// SET b,r.
inline void set_bit(auto& s, uint8_t& reg, uint16_t b) {
    reg = static_cast<uint8_t>(reg | 1u << b);
    charge(s, 8, 2);
}

// SBC HL,rr and ADC HL,rr by their flag rule; WZ = old HL + 1.
template <uint8_t (*rule)(uint16_t, uint16_t, uint8_t, uint16_t&)>
inline void hl_with_carry(auto& s, uint16_t v) {
    const uint16_t hl = s.hl();
    uint16_t result = 0;
    s.f = rule(hl, v, s.f & flag::c, result);
    s.wz = static_cast<uint16_t>(hl + 1);
    s.set_hl(result);
    charge(s, 15, 2);
}

// ADD HL,rr.
inline void add_hl(auto& s, uint16_t v) {
    uint16_t hl = s.hl();
    add16(s, hl, v, 11);
    s.set_hl(hl);
}

// One step of LDI or LDIR; returns BC after the decrement.
inline uint16_t block_load(auto& s) {
    const uint8_t v = read_mem(s, s.hl());
    write_mem(s, s.de(), v);
    s.set_hl(static_cast<uint16_t>(s.hl() + 1));
    s.set_de(static_cast<uint16_t>(s.de() + 1));
    const uint16_t bc = static_cast<uint16_t>(s.bc() - 1);
    s.set_bc(bc);
    s.f = flags_block_load(s.f, s.a, v, bc);
    return bc;
}

// JR and JR cc: a taken jump goes on at the target (next).
inline void jump_relative(auto& s, bool taken, uint16_t target, uint16_t& next) {
    jr_if(s, taken, target);
    if (taken) next = target;
}

// RLCA, RRCA, RLA, RRA: new_a and the bit shifted out.
inline void rotate_a(auto& s, uint8_t new_a, int out_bit) {
    s.a = new_a;
    s.f = flags_rotate_a(s.f, new_a, static_cast<uint8_t>(out_bit));
    charge(s, 4, 1);
}

// JP cc,nn: WZ = nn whether taken or not.
inline bool jp_if(auto& s, bool taken, uint16_t nn) {
    s.wz = nn;
    charge(s, 10, 1);
    return taken;
}

// CALL cc,nn: WZ = nn whether taken or not; a taken call pushes next.
inline bool call_if(auto& s, uint16_t& sp, bool taken, uint16_t nn, uint16_t next) {
    s.wz = nn;
    if (taken) {
        push_word(s, sp, next);
        charge(s, 17, 1);
    } else {
        charge(s, 10, 1);
    }
    return taken;
}

// RET cc, its cost only: 11 T-states taken, 5 not; true when taken. A
// translated routine that leaves by the return does its own popping.
inline bool ret_if(auto& s, bool taken) {
    charge(s, taken ? 11 : 5, 1);
    return taken;
}

// RET cc: a taken return pops the address into WZ.
inline bool ret_if(auto& s, uint16_t& sp, bool taken) {
    if (!ret_if(s, taken)) return false;
    s.wz = pop_word(s, sp);
    return true;
}

}  // namespace vorblix::native

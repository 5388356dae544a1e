#pragma once
// The register context and the result of one executor call. Translated
// routines of the register-record form work on the same context.
#include <cstdint>

#include "machine/machine.h"

namespace vorblix::native {

// The register pairs of a record that keeps A to L as single bytes, read and
// written byte by byte (a pair is its high byte first: b then c).
template <class Record>
struct BytePairs {
    uint16_t af() const { return pair(self().a, self().f); }
    uint16_t bc() const { return pair(self().b, self().c); }
    uint16_t de() const { return pair(self().d, self().e); }
    uint16_t hl() const { return pair(self().h, self().l); }
    void set_af(uint16_t v) { split(v, self().a, self().f); }
    void set_bc(uint16_t v) { split(v, self().b, self().c); }
    void set_de(uint16_t v) { split(v, self().d, self().e); }
    void set_hl(uint16_t v) { split(v, self().h, self().l); }

private:
    const Record& self() const { return static_cast<const Record&>(*this); }
    Record& self() { return static_cast<Record&>(*this); }
    static uint16_t pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
    static void split(uint16_t v, uint8_t& high, uint8_t& low) {
        high = static_cast<uint8_t>(v >> 8);
        low = static_cast<uint8_t>(v);
    }
};

struct ExecState : BytePairs<ExecState> {
    explicit ExecState(Machine& m) : machine(m) {}

    Machine& machine;  // memory goes through machine::read_byte / write_byte
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint16_t ix = 0, iy = 0, wz = 0;
    uint16_t bc_alt = 0, de_alt = 0, hl_alt = 0;  // what EXX exchanges with BC, DE, HL
    uint32_t t_states = 0;                       // T-states used (the caller starts it at 0)
    uint32_t m1 = 0;                             // opcode fetches, prefix bytes included
    // Writes a run may not perform: 0 none, 1 those outside work RAM. A
    // write that is not performed sets strayed (the run is then worth
    // nothing to its caller).
    uint8_t confine = 0;
    uint8_t strayed = 0;
};

struct ExecResult {
    uint16_t next_pc = 0;     // first instruction not executed, or the target of the ending transfer
    int32_t iff = -1;         // -1 unchanged, 0 after DI, 1 after EI (the last one wins)
    uint32_t prefix_exit = 0;  // 1 / 2 when the call stopped after a DD / FD prefix byte
    int32_t im = -1;          // -1 unchanged, else the mode set by IM
    int32_t i = -1;           // -1 unchanged, else the value loaded by LD I,A
    int32_t vector = -1;      // -1 unchanged, else the byte written by OUT (0),A
    uint8_t halted = 0;       // 1 when the call ended at HALT
    uint8_t ei = 0;           // 1 when the last instruction executed was EI
    uint16_t low_sp = 0xFFFF;  // a run that goes on through transfers: the lowest SP at one of them
};

// A generic step's context from the machine: AF-HL, IX, IY, WZ and the
// alternates (the tally at 0).
inline ExecState step_state_of(Machine& m) {
    ExecState s{m};
    s.set_af(m.af);
    s.set_bc(m.bc);
    s.set_de(m.de);
    s.set_hl(m.hl);
    s.ix = m.ix;
    s.iy = m.iy;
    s.wz = m.wz;
    s.bc_alt = m.bc_alt;
    s.de_alt = m.de_alt;
    s.hl_alt = m.hl_alt;
    return s;
}

// AF-HL, IX and IY from s into the machine.
inline void write_main_registers(Machine& m, const ExecState& s) {
    m.af = s.af();
    m.bc = s.bc();
    m.de = s.de();
    m.hl = s.hl();
    m.ix = s.ix;
    m.iy = s.iy;
}

// A generic step's run back into the machine: registers, SP, PC, WZ and the
// alternates; frame_cycles and R advanced by the run's T-states and fetches
// less those already counted elsewhere; irq_blocked cleared.
inline void write_step_back(Machine& m, const ExecState& s, uint16_t sp, uint16_t next_pc, uint32_t t_done = 0,
                            uint32_t m1_done = 0) {
    write_main_registers(m, s);
    m.sp = sp;
    m.pc = next_pc;
    m.wz = s.wz;
    m.bc_alt = s.bc_alt;
    m.de_alt = s.de_alt;
    m.hl_alt = s.hl_alt;
    m.frame_cycles += s.t_states - t_done;
    machine::advance_r(m, s.m1 - m1_done);
    m.irq_blocked = 0;
}

}  // namespace vorblix::native

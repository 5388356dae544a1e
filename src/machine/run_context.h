#pragma once
// The register context a run of the executor works on, and how processor
// control reaches the machine from it. Only the executor includes this.
#include <bit>
#include <cstdint>

#include "machine/alu.h"
#include "machine/exec_state.h"
#include "machine/executor.h"
#include "machine/machine.h"
#include "machine/op_table.h"
#include "machine/ram_map.h"

namespace vorblix::native::run_context {

// An op kind's cost from the op table: the whole one (a transfer taken, a
// block step that repeats) or the short one (not taken, the last step).
template <op::Kind kind>
constexpr OpCost op_cost = op_rows[kind].cost;
template <op::Kind kind>
inline void charge_op(auto& s) {
    charge(s, op_cost<kind>.t_states, op_cost<kind>.fetches);
}
template <op::Kind kind>
inline void charge_op_short(auto& s) {
    charge(s, op_cost<kind>.t_states_short, op_cost<kind>.fetches);
}

// The displacement of LD (IX+d),n and of the bit operations on (IX+d), and
// the bit number of BIT, SET and RES, from the operand.
inline int8_t high_d(uint16_t operand) { return static_cast<int8_t>(operand >> 8); }
inline uint16_t bit_of(uint16_t operand) { return operand & 7; }

// The registers a run works on, with the members that the instructions use
// on an ExecState. A, F, H and L, the busiest, are locals of the run, stored
// back once at its end; the others stay where their owner keeps them (the
// machine, or the caller's ExecState), so that a run does not load and
// store them all around a few instructions. A pair is read and written byte
// by byte, as the instructions store its halves: a 16-bit load of a pair
// just written a byte at a time would wait for both stores.
// A generic step may write anywhere; the ordinary one applies processor
// control to the machine as it runs.
template <bool control>
struct OnMachine {
    static constexpr uint8_t confine = 0;
};
template <>
struct OnMachine<true> {
    static constexpr uint8_t confine = 0;
    static constexpr bool controls_machine = true;
};
struct Confinement {
    uint8_t confine = 0;
};
// A run inside a translated routine's body, always confined to work RAM.
struct WorkRamOnly {
    static constexpr uint8_t confine = 1;
};
template <class Limits>
struct RunRegisters : Limits, BytePairs<RunRegisters<Limits>> {
    Machine& machine;
    uint8_t a, f;
    uint8_t &b, &c, &d, &e;
    uint8_t h, l;
    uint16_t &ix, &iy, &wz, &bc_alt, &de_alt, &hl_alt;
    uint32_t t_states = 0;
    uint32_t m1 = 0;
    uint8_t strayed = 0;
};

static_assert(std::endian::native == std::endian::little, "a register pair's low byte comes first");
inline uint8_t& low_byte(uint16_t& pair) { return reinterpret_cast<uint8_t*>(&pair)[0]; }
inline uint8_t& high_byte(uint16_t& pair) { return reinterpret_cast<uint8_t*>(&pair)[1]; }

// The machine's registers; the counters start at 0.
template <bool control>
inline RunRegisters<OnMachine<control>> registers_of(Machine& m) {
    return {{}, {}, m, high_byte(m.af), low_byte(m.af), high_byte(m.bc), low_byte(m.bc), high_byte(m.de),
            low_byte(m.de), high_byte(m.hl), low_byte(m.hl), m.ix, m.iy, m.wz, m.bc_alt, m.de_alt, m.hl_alt};
}

// The registers and counters of an ExecState, with its own confinement or
// one that limits takes as fixed.
template <class Limits>
inline RunRegisters<Limits> registers_of(ExecState& s, Limits limits) {
    return {limits, {}, s.machine, s.a, s.f, s.b, s.c, s.d, s.e, s.h, s.l, s.ix, s.iy, s.wz,
            s.bc_alt, s.de_alt, s.hl_alt, s.t_states, s.m1, s.strayed};
}
inline RunRegisters<Confinement> registers_of(ExecState& s) { return registers_of(s, Confinement{s.confine}); }

// What a run kept in its locals, back into the ExecState.
template <class Limits>
inline void store_back(ExecState& to, const RunRegisters<Limits>& r) {
    to.a = r.a, to.f = r.f, to.h = r.h, to.l = r.l;
    to.t_states = r.t_states;
    to.m1 = r.m1;
    to.strayed = r.strayed;
}

// DI, EI, IM 2, LD I,A, OUT (0),A and HALT. The ordinary step, on the
// machine's own registers, applies them to the machine at once (no
// instruction of a run reads them back); every other run hands them back in
// its result.
template <class State>
constexpr bool controls_machine = requires { State::controls_machine; };

// v into the result's field, or with a run that controls the machine,
// apply(machine) instead.
template <class State, class Field, class Apply>
inline void set_control(State& s, ExecResult& out, Field ExecResult::*field, uint8_t v, Apply apply) {
    if constexpr (controls_machine<State>)
        apply(s.machine);
    else
        out.*field = v;
}

// The block run at the collision routine while the invincibility patch is
// in place. Returns true when it goes on at 0x177A, false when it returned
// (out.next_pc set).
[[gnu::always_inline]] inline bool invincible_block(auto& s, uint16_t& sp, ExecResult& out) {
    s.a = s.b;
    s.f = flags_and_self(s.a);
    charge(s, 8, 1);
    if (s.b == 0 || read_mem(s, static_cast<uint16_t>(ram::energized + s.b)) == 0) {
        s.a = 0;
        s.f = 0x44;
        charge(s, 64, 2);
        s.wz = pop_word(s, sp);
        out.next_pc = s.wz;
        return false;
    }
    write_mem(s, ram::sprite_swap_index, s.b);
    write_mem(s, ram::hero_dying, 0);
    s.a = 0;
    s.f = 0x44;
    charge(s, 82, 1);
    return true;
}

}  // namespace vorblix::native::run_context

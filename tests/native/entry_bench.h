#pragma once
// A machine for calling one translated entry directly: the stack at 0x4FC0
// holding the return address 0x1234, and the cost of each call measured
// from frame_cycles and R.
#include <cstdint>
#include <memory>

#include "machine/machine.h"

namespace vorblix::test {

struct EntryCost {
    uint32_t t_states = 0;
    uint32_t m1 = 0;
    bool operator==(const EntryCost&) const = default;
};

struct EntryBench {
    static constexpr uint16_t stack = 0x4FC0;
    static constexpr uint16_t caller = 0x1234;

    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;

    EntryBench() {
        m.sp = stack;
        poke16(stack, caller);
    }
    uint8_t peek(uint16_t a) const { return machine::read_byte(m.board, a); }
    void poke(uint16_t a, uint8_t v) { machine::write_byte(m.board, a, v); }
    uint16_t peek16(uint16_t a) const {
        return static_cast<uint16_t>(peek(static_cast<uint16_t>(a + 1)) << 8 | peek(a));
    }
    void poke16(uint16_t a, uint16_t v) {
        poke(a, static_cast<uint8_t>(v));
        poke(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
    }
    // Dispatches routine at pc once; its T-states and fetches (fetches
    // modulo 128, as R counts them).
    EntryCost call(NativeRoutine routine, uint16_t pc) {
        m.pc = pc;
        const uint32_t cycles = m.frame_cycles;
        const uint8_t r = m.r;
        routine(m, pc);
        return {m.frame_cycles - cycles, static_cast<uint32_t>((m.r - r) & 0x7F)};
    }
};

}  // namespace vorblix::test

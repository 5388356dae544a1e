#pragma once
// The table of native routines: one entry per Z80 address that the program
// can reach. Translated routines perform whole ROM routines; every other
// instruction start runs a generic step of the executor; the second byte of
// every DD/FD instruction finishes an instruction cut after its prefix at a
// frame's end; everything else is empty.
#include <cstdint>
#include <span>
#include <string>

#include "machine/machine.h"

namespace vorblix::native {

// How a translated routine's body is written.
enum class Form : uint8_t { inline_entry, direct, register_record, ram_copy, hybrid };

// What the entry's bound check tests before the run: a fixed number of
// T-states, one computed from the registers (bound then holds the largest
// value it can take), the frame's remaining budget of a resumable routine,
// or nothing before the run (a RAM-copy routine checks after it).
enum class BoundKind : uint8_t { fixed, computed, budget, after };

// A translated routine, the ROM address it is dispatched at, its form and
// its bound.
struct TranslatedEntry {
    uint16_t address = 0;
    NativeRoutine routine = nullptr;
    Form form = Form::inline_entry;
    BoundKind bound_kind = BoundKind::fixed;
    uint32_t bound = 0;
    bool resumable = false;
    // A computed bound: the entry's own rule, from the machine before the
    // run (bound then holds the largest value it can take).
    uint32_t (*bound_of)(const Machine& m) = nullptr;
};

// The table that machines dispatch through, the same table with a generic
// step at every translated address, and whether they are complete. The
// translated routines are put in by the layer above (native/table.h), which
// sees both the machine and them.
extern NativeRoutine routines[65536];
extern NativeRoutine generic_routines[65536];
extern bool routines_built;

// Builds the table, with the translated routines given at their addresses
// (an entry address without one keeps the ordinary generic step), and the
// all-generic table beside it, from the installed decoded program. False
// with a message, leaving the tables empty, when the program breaks one of
// the table's rules: every translated, unbounded-step and stop address an
// instruction start, and an ordinary step after every HALT.
bool build_routine_table(std::span<const TranslatedEntry> translated, std::string& error);
// Stores the generic entries of the installed program into table (65,536
// entries): the ordinary step at every instruction start, the unbounded step
// at those of its addresses that are instruction starts, the prefix resume
// after every DD/FD prefix byte. Other entries are left as they are.
void store_generic_entries(NativeRoutine* table);
// A generic unbounded step needs at least this much of the frame for its
// whole run; with less it runs as the ordinary step.
constexpr uint32_t unbounded_room = 2500;

// The generic entries (the first two are defined with the executor). The
// ordinary step runs within the frame's budget from pc, on through taken
// jumps and calls into ordinary steps, up to a return, a computed jump, a
// stop, or a transfer into an address where a table may hold something
// else. The unbounded step runs without a budget to its first transfer or
// stop. The prefix resume finishes an instruction cut after its prefix.
void exec_step(Machine& m, uint16_t pc);
void exec_step_unbounded(Machine& m, uint16_t pc);
void exec_resume_prefix(Machine& m, uint16_t pc);
// What a translated routine runs in its place when it could pass the frame's
// end: the ordinary step, HALT idling, or the fatal error.
void fallback(Machine& m);
// Ends a translated routine by continuing at address. Inline: nearly every
// translated routine ends here or in ret.
inline void return_to(Machine& m, uint16_t address, uint32_t t_states, uint32_t fetches) {
    m.pc = m.wz = address;
    m.frame_cycles += t_states;
    machine::advance_r(m, fetches);
    m.irq_blocked = 0;
}
// Ends a translated routine with a RET: PC = WZ = the word popped at SP.
inline void ret(Machine& m, uint32_t t_states, uint32_t fetches) {
    const uint16_t address = machine::read_word(m.board, m.sp);
    m.sp = static_cast<uint16_t>(m.sp + 2);
    return_to(m, address, t_states, fetches);
}

}  // namespace vorblix::native

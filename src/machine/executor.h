#pragma once
// The instruction executor: runs the pre-decoded program with the exact
// effect of a Z80 on registers, flags (bits 3 and 5 included), WZ, memory,
// the stack, T-states and opcode fetches.
#include <cstdint>

#include "machine/exec_state.h"

namespace vorblix::native {

// The collision routine, whose first instructions the invincibility cheat
// patches.
constexpr uint16_t collision_routine = 0x1763;

// Set while the invincibility cheat's patch of the ROM copy is in place; the
// executor then runs a fixed block in place of the instructions at
// collision_routine.
inline uint8_t invincible_patch_on = 0;

// The most instructions one call runs without a transfer or a stop address.
constexpr uint32_t instruction_cap = 4000;

// Runs from pc until a taken absolute jump, call, return or restart, HALT, a
// stop address, the end of the budget (T-states within which the call may
// start instructions; UINT32_MAX for no limit), a DD/FD prefix cut with fewer
// than 5 T-states left, or instruction_cap instructions. prefix_done asks for
// exactly the instruction at pc without the prefix cut (with a budget of 1).
// An address with no decoded instruction returns at once, at no cost.
void execute(ExecResult& out, ExecState& state, uint16_t& sp, uint16_t pc, uint32_t budget, bool prefix_done);

// execute without a budget over the program's own code, going on through
// taken jumps, calls and returns: it stops at the addresses that the bodies
// ask for and the collision routine (slot_stop_following), at a return that
// takes SP above ret_floor and at a transfer into [window_first,
// window_end), and, however it gets there, at stop_at (none when above
// 0xFFFF). out.low_sp is the lowest SP at a transfer. The run's writes are
// confined to work RAM, whatever state.confine says: a write outside it is
// not performed and sets strayed.
void execute_following(ExecResult& out, ExecState& state, uint16_t& sp, uint16_t pc, uint16_t ret_floor,
                       uint16_t window_first, uint16_t window_end, uint32_t stop_at = 0x10000);

}  // namespace vorblix::native

#pragma once
// Loops that only wait for memory to change. Nothing changes memory during a
// frame but the program itself (the interrupt comes only at the frame's
// end), so a loop that writes no memory and no port, and whose every pass
// computes the same registers from memory, runs every pass alike once it has
// not left on one: the executor then counts whole passes at once instead of
// running them (T-states and fetches added; the registers are already what
// every further pass leaves), up to where the ordinary step must take over
// for the frame to end on its exact instruction.
#include <cstdint>
#include <span>

#include "machine/decoded_program.h"

namespace vorblix::native {

// Set while the executor counts idle passes at once (the default); cleared,
// every pass runs instruction by instruction, to compare the two.
inline uint8_t idle_loops_on = 1;

// Slot bits (instruction_slots) of an idle loop: the first instruction of
// its body, and its jumps (the one at its end that goes back there, and
// those inside that leave it).
constexpr uint32_t slot_idle_head = 0x08000000u;
constexpr uint32_t slot_idle_jump = 0x10000000u;

// The longest body searched, in instructions.
constexpr int idle_loop_limit = 32;

// True when the loop that ends at records[end] (a jump back to an earlier
// record of the same straight run) is idle: every instruction of the body
// reads only memory and registers, writes only registers, and reads no
// register that the loop writes unless the same pass wrote it first; a
// conditional jump inside the body leaves the loop; no address after the
// body's first is a stop of the table's (flags in slots), so that one run
// executes whole passes, and every table holds the ordinary step at the
// first. index maps an address to its record (-1 none).
bool is_idle_loop(std::span<const DecodedInstr> records, const int16_t* index, const uint32_t* slots, size_t end);

// Marks every idle loop of records in slots (clearing the marks of the
// program before).
void mark_idle_loops(std::span<const DecodedInstr> records, const int16_t* index, uint32_t* slots);

}  // namespace vorblix::native

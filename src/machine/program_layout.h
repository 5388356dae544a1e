#pragma once
// Where the game's program lies in its ROM and where the executor must hand
// control back to the routine table: the standard runs of instructions, the
// addresses of the unbounded generic step and the stop set.
#include <cstdint>
#include <span>

namespace vorblix::native {

// A run of program ROM that holds instructions only: first and last byte,
// both inclusive. A run of one address is a one-byte instruction standing
// alone between data bytes.
struct DecodedRun {
    uint16_t first = 0;
    uint16_t last = 0;
};

// The 131 runs of the standard program (11,632 bytes), in ascending order.
std::span<const DecodedRun> standard_runs();

// The 579 addresses whose routine table entry is the unbounded generic step,
// in ascending order. Each of them is also a stop address.
std::span<const uint16_t> unbounded_step_addresses();

// The addresses, none of them a stop, to which a translated routine hands the
// machine back where the program gets there by a jump. An ordinary step that
// goes on through jumps and calls ends at a jump into one of them, as it
// ends at one into a stop, so that both tables meet where the routine ends.
std::span<const uint16_t> hand_over_addresses();

// True for the 803 stop addresses; false above 0x3FFF.
bool is_stop_address(uint16_t address);

}  // namespace vorblix::native

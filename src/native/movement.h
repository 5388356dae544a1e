#pragma once
// The direction chooser as a hybrid: its effect on work RAM comes from the
// chooser rule step; its T-states, opcode fetches, the bytes it leaves below
// SP and its exit registers from a closed-form model of the ROM routine.
#include <cstdint>

#include "logic/movement.h"
#include "native/contract.h"

namespace vorblix::native {

// The registers the chooser leaves.
struct ChooserRegisters {
    uint8_t a = 0, f = 0;
    uint16_t bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
};

// What the squared-distance routine, called with return address ret_address,
// adds to cost (T-states, fetches, the eight stack bytes it leaves below SP;
// SP ends where it started) for a target and a tile (y << 8 | x each).
// Returns the 16-bit sum of the two squares in bits 16-31 and the square of
// the x difference in bits 0-15.
uint32_t distance_cost(RamCopyContext& cost, uint16_t ret_address, uint16_t target, uint16_t tile);

// What the chooser adds to cost for position row y, the target, the BC it
// found and the reports of the chooser rule step, and the registers it
// leaves when it chose direction.
ChooserRegisters chooser_cost(RamCopyContext& cost, uint8_t y, uint16_t target, uint16_t bc,
                              const logic::DirectionReport reports[4], uint8_t direction);

// Whether every neighbour tile of position (y << 8 | x) but the reverse of
// direction has a video RAM index of at most 1,023.
bool neighbours_in_video(uint16_t position, uint8_t direction);

// Writes a finished direction choice into the machine: work RAM := ram, the
// logged stack bytes, the exit registers, then RET with the cost's tally.
void commit_chooser(Machine& m, const RamCopyContext& cost, const ChooserRegisters& regs, const uint8_t* ram);

// A ghost's choice of its next direction (g = 0..3): target, chooser, cost.
void ghost_target_hybrid(Machine& m, uint16_t pc, int g);

// >>movement steps in the RAM-copy form

// The hero's step: 0 (returned), 1 (on to the dot routine at 0x19CD) or 3
// (the bonus item is being eaten; the entry leaves the routine to the
// generic step).
int body_1806(RamCopyContext& c);
// Ghost g's step (g = 0..3, for 0x1B36, 0x1C4B, 0x1D22, 0x1DF9); returns 0.
int body_1B36(RamCopyContext& c, int g);

}  // namespace vorblix::native

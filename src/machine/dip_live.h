#pragma once
// A changed DIP byte taking effect in a running game: the game's own DIP
// set-up routine runs on a private copy of the machine with the new byte, and
// only the work RAM it produced is committed.
#include <cstdint>

#include "machine/machine.h"

namespace vorblix::machine {

// The game's DIP set-up routine.
constexpr uint16_t dip_setup_routine = 0x26D0;
// The most dispatches the routine may take before the change is given up.
constexpr int dip_setup_dispatches = 2000;

// True when the routine returned within 2,000 dispatches and its work RAM
// (but 0x4FE8-0x4FEF, its stack) and the new DIP byte were committed; false
// with the machine exactly as it was otherwise.
bool apply_dip_live(Machine& m, uint8_t dip);

}  // namespace vorblix::machine

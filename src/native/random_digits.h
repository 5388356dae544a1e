#pragma once
// The game's pseudo-random byte, the high-score check and copy, one score
// digit and the choice of the current player's score, each performed whole
// in one dispatch.
#include <cstdint>

#include "machine/machine.h"

namespace vorblix::native {

void at_2A23(Machine& m, uint16_t pc);  // A := the next pseudo-random byte
void at_2A89(Machine& m, uint16_t pc);  // the current score into the high score when higher
void at_2ACE(Machine& m, uint16_t pc);  // one BCD digit at HL with leading-zero blanking
void at_2B0B(Machine& m, uint16_t pc);  // HL := the current player's score address

}  // namespace vorblix::native

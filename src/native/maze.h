#pragma once
// The maze-position routines (a position is y << 8 | x in HL) and the refill
// of the level's dot memory, each performed whole in one dispatch.
#include <cstdint>

#include "machine/machine.h"

namespace vorblix::native {

void at_0065(Machine& m, uint16_t pc);  // HL := the video RAM address of position HL
void at_2000(Machine& m, uint16_t pc);  // HL := the byte-wise sum of the positions at IX and IY
void at_200F(Machine& m, uint16_t pc);  // A := the tile at the position (IX) + (IY)
void at_2018(Machine& m, uint16_t pc);  // pixel position HL to tile position
void at_2052(Machine& m, uint16_t pc);  // HL := the colour RAM address of position HL
void at_205A(Machine& m, uint16_t pc);  // (BC) := 1 on a tunnel tile at position HL, else 0
void at_24C9(Machine& m, uint16_t pc);  // every dot and the four energizers back in the dot memory

}  // namespace vorblix::native

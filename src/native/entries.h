#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses. A group that has no
// translated routine yet gives an empty list.
// (Groups add their lists here and in entries.cpp.)
std::span<const TranslatedEntry> interrupt_entries();  // 0x008D-0x01D4
std::span<const TranslatedEntry> timers_entries();     // 0x01DC, 0x0221, 0x025B
std::span<const TranslatedEntry> coins_entries();      // 0x0267-0x02FD, 0x039D

// restarts.cpp: 0x0010, 0x0020, 0x0028, 0x0030, 0x0042, the player labels
// 0x0369-0x0390 and the counters 0x058E, 0x06A3, 0x0894, 0x1272.
std::span<const TranslatedEntry> restarts_entries();
void at_0010(Machine& m, uint16_t pc);
void at_0020(Machine& m, uint16_t pc);
void at_0028(Machine& m, uint16_t pc);
void at_0030(Machine& m, uint16_t pc);
void at_0042(Machine& m, uint16_t pc);
void at_0369(Machine& m, uint16_t pc);
void at_0376(Machine& m, uint16_t pc);
void at_0383(Machine& m, uint16_t pc);
void at_0390(Machine& m, uint16_t pc);
void at_058E(Machine& m, uint16_t pc);
void at_06A3(Machine& m, uint16_t pc);
void at_0894(Machine& m, uint16_t pc);
void at_1272(Machine& m, uint16_t pc);

// dispatch.cpp: the state dispatch points 0x03C8, 0x03D4, 0x05E5, 0x06BE.
std::span<const TranslatedEntry> dispatch_entries();
void at_03C8(Machine& m, uint16_t pc);
void at_03D4(Machine& m, uint16_t pc);
void at_05E5(Machine& m, uint16_t pc);
void at_06BE(Machine& m, uint16_t pc);

// maze.cpp: the maze-position routines 0x0065, 0x2000, 0x200F, 0x2018, 0x2052,
// 0x205A (a position is y << 8 | x in HL) and the dot-memory refill 0x24C9.
std::span<const TranslatedEntry> maze_entries();
void at_0065(Machine& m, uint16_t pc);  // HL := the video RAM address of position HL
void at_2000(Machine& m, uint16_t pc);  // HL := the byte-wise sum of the positions at IX and IY
void at_200F(Machine& m, uint16_t pc);  // A := the tile at the position (IX) + (IY)
void at_2018(Machine& m, uint16_t pc);  // pixel position HL to tile position
void at_2052(Machine& m, uint16_t pc);  // HL := the colour RAM address of position HL
void at_205A(Machine& m, uint16_t pc);  // (BC) := 1 on a tunnel tile at position HL, else 0
void at_24C9(Machine& m, uint16_t pc);  // every dot and the four energizers back in the dot memory

// random_digits.cpp: the pseudo-random byte 0x2A23, the high-score check and
// copy 0x2A89, one score digit 0x2ACE and the current score 0x2B0B.
std::span<const TranslatedEntry> random_digits_entries();
void at_2A23(Machine& m, uint16_t pc);  // A := the next pseudo-random byte
void at_2A89(Machine& m, uint16_t pc);  // the current score into the high score when higher
void at_2ACE(Machine& m, uint16_t pc);  // one BCD digit at HL with leading-zero blanking
void at_2B0B(Machine& m, uint16_t pc);  // HL := the current player's score address

// levels.cpp: the RAM-copy routines 0x0E36 (phase timer), 0x1376 (end of the
// energizer time), 0x13DD (idle release timer) and the house-release tests
// 0x2069, 0x208C, 0x20AF.
std::span<const TranslatedEntry> levels_entries();
void at_0E36(Machine& m, uint16_t pc);
void at_1376(Machine& m, uint16_t pc);
void at_13DD(Machine& m, uint16_t pc);
void at_2069(Machine& m, uint16_t pc);
void at_208C(Machine& m, uint16_t pc);
void at_20AF(Machine& m, uint16_t pc);

// hybrids_level.cpp: the hybrids 0x070E (level set-up), 0x19CD (eat a dot)
// and 0x2A5A (add points, extra life).
std::span<const TranslatedEntry> hybrids_level_entries();
void at_070E(Machine& m, uint16_t pc);
void at_19CD(Machine& m, uint16_t pc);
void at_2A5A(Machine& m, uint16_t pc);

// movement.cpp: the direction chooser 0x2966 as a hybrid (HL the position,
// DE the target, A the current direction).
std::span<const TranslatedEntry> movement_entries();
void at_2966(Machine& m, uint16_t pc);

}  // namespace vorblix::native

#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses. A group that has no
// translated routine yet gives an empty list.
// (Groups add their lists here and in entries.cpp.)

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

// fills.cpp and maze_scans.cpp: the resumable screen fills 0x23F3, 0x2400,
// 0x240D (each also at its loop), the maze colour fill's loop 0x24E7, the
// dot store 0x2487 (and its loop 0x2498), the dot-clearing loop 0x2A35 and
// its resume addresses 0x2A38-0x2A57.
std::span<const TranslatedEntry> fills_entries();
void at_23F3(Machine& m, uint16_t pc);
void at_23FB(Machine& m, uint16_t pc);
void at_2400(Machine& m, uint16_t pc);
void at_2408(Machine& m, uint16_t pc);
void at_240D(Machine& m, uint16_t pc);
void at_2414(Machine& m, uint16_t pc);
void at_2487(Machine& m, uint16_t pc);
void at_2498(Machine& m, uint16_t pc);
void at_24E7(Machine& m, uint16_t pc);
void at_2A35(Machine& m, uint16_t pc);
// Every instruction start of the dot-clearing loop: pc says which.
void resume_2A38(Machine& m, uint16_t pc);

}  // namespace vorblix::native

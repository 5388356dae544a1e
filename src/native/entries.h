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

// sprite_lists.cpp: the sprite-list builders 0x141F, 0x1490, 0x151C, 0x154B,
// 0x15E6, 0x162D, 0x1652 and the hero's phase codes 0x168C-0x16F7.
std::span<const TranslatedEntry> sprite_lists_entries();
void at_141F(Machine& m, uint16_t pc);
void at_1490(Machine& m, uint16_t pc);
void at_151C(Machine& m, uint16_t pc);
void at_154B(Machine& m, uint16_t pc);
void at_15E6(Machine& m, uint16_t pc);
void at_162D(Machine& m, uint16_t pc);
void at_1652(Machine& m, uint16_t pc);
void at_168C(Machine& m, uint16_t pc);
void at_16B1(Machine& m, uint16_t pc);
void at_16D6(Machine& m, uint16_t pc);
void at_16F7(Machine& m, uint16_t pc);

// game_logic.cpp: the bonus item 0x0EAD, 0x1000, 0x1004, the pending ghost
// state 0x1066, the hero's sprite dispatch 0x14FE, the calls 0x15B4-0x15BA,
// the flip bits 0x15BD and the frightened time 0x1A70.
std::span<const TranslatedEntry> game_logic_entries();
void at_0EAD(Machine& m, uint16_t pc);
void at_1000(Machine& m, uint16_t pc);
void at_1004(Machine& m, uint16_t pc);
void at_1066(Machine& m, uint16_t pc);
void at_14FE(Machine& m, uint16_t pc);
void at_15B4(Machine& m, uint16_t pc);
void at_15B7(Machine& m, uint16_t pc);
void at_15BA(Machine& m, uint16_t pc);
void at_15BD(Machine& m, uint16_t pc);
void at_1A70(Machine& m, uint16_t pc);

}  // namespace vorblix::native

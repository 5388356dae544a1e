#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"
#include "native/contract.h"
#include "native/table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses (each list is
// declared here and gathered in entries.cpp).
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
// The four player-label routines (entry 0x0369, 0x0376, 0x0383 or 0x0390)
// on IX or IY, which 0x02FD performs in place: its RET in the tally.
void body_label(Machine& m, uint16_t entry, uint16_t ix, uint16_t iy, CycleTally& t);
// 0x0010's body (the table byte), which the table jump and the message
// table's restart perform in place: its RET in the tally.
void body_0010(Machine& m, RegisterBytes& r, CycleTally& t);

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
// 0x2ACE's body, which 0x2ABE performs in place for each digit, is in
// score_digit.h.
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
// The fill loop 0x0008's body, which the fills, the dot-memory refill and the
// new-game display perform in place after their RST 0x08: sp is SP at the
// loop (the return address at sp); its RET in the tally; returns the word
// that RET pops.
uint16_t body_0008(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
// text.cpp: the score, message, lives, credit, rectangle and bonus-item
// drawing 0x2AAF-0x2BEA, with the message routine 0x2C5E performed in place.
std::span<const TranslatedEntry> text_entries();
void at_2AAF(Machine& m, uint16_t pc);
void at_2ABE(Machine& m, uint16_t pc);
void at_2AE0(Machine& m, uint16_t pc);
void at_2B33(Machine& m, uint16_t pc);
void at_2B4A(Machine& m, uint16_t pc);
void at_2B6A(Machine& m, uint16_t pc);
void at_2B7E(Machine& m, uint16_t pc);
void at_2B80(Machine& m, uint16_t pc);
void at_2B8F(Machine& m, uint16_t pc);
void at_2BA1(Machine& m, uint16_t pc);
void at_2BCD(Machine& m, uint16_t pc);
void at_2BEA(Machine& m, uint16_t pc);
// The bodies, each with its own RET in its tally; sp is SP at the body's
// first instruction. The message routine also moves IX.
void body_2ABE(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2B4A(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2B80(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2B8F(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2BA1(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t);
void body_2BCD(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2BEA(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
void body_2C5E(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t);
// The cost limit of drawing (erase false) or erasing message n; 0 when none
// can be given (no terminator within 256 bytes, or the text runs past the
// program ROM).
uint32_t message_cost(const Machine& m, uint8_t n, bool erase);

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

// movement.cpp, movement_bodies.cpp, targets.cpp: the hero's and the ghosts'
// movement steps 0x1806, 0x1B36, 0x1C4B, 0x1D22, 0x1DF9, the ghosts'
// direction choices 0x2730, 0x276C, 0x27A9, 0x27F1 and the direction chooser
// 0x2966 (HL the position, DE the target, A the current direction), all
// hybrids.
std::span<const TranslatedEntry> movement_entries();
void at_1806(Machine& m, uint16_t pc);
void at_1B36(Machine& m, uint16_t pc);
void at_1C4B(Machine& m, uint16_t pc);
void at_1D22(Machine& m, uint16_t pc);
void at_1DF9(Machine& m, uint16_t pc);
void at_2730(Machine& m, uint16_t pc);
void at_276C(Machine& m, uint16_t pc);
void at_27A9(Machine& m, uint16_t pc);
void at_27F1(Machine& m, uint16_t pc);
void at_2966(Machine& m, uint16_t pc);

}  // namespace vorblix::native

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
void at_0010(Machine& m, uint16_t pc);  // A := the byte at HL + A (the table-byte restart)
void at_0020(Machine& m, uint16_t pc);  // jump through the table after the RST, indexed by A
void at_0028(Machine& m, uint16_t pc);  // queue the task given by the two bytes after the RST
void at_0030(Machine& m, uint16_t pc);  // start the timed task given by the three bytes after the RST
void at_0042(Machine& m, uint16_t pc);  // queue task B with argument C
void at_0369(Machine& m, uint16_t pc);  // draw the first player's label "PU1" at IX
void at_0376(Machine& m, uint16_t pc);  // draw the second player's label "PU2" at IY
void at_0383(Machine& m, uint16_t pc);  // blank the first player's label at IX
void at_0390(Machine& m, uint16_t pc);  // blank the second player's label at IY
void at_058E(Machine& m, uint16_t pc);  // advance the counter 0x4E02 by one
void at_06A3(Machine& m, uint16_t pc);  // advance the attract step 0x4E03 by one
void at_0894(Machine& m, uint16_t pc);  // advance the play sub-state 0x4E04 by one
void at_1272(Machine& m, uint16_t pc);  // advance the sprite-swap flag 0x4DD1 by one
// The four player-label routines (entry 0x0369, 0x0376, 0x0383 or 0x0390)
// on IX or IY, which 0x02FD performs in place: its RET in the tally.
void body_label(Machine& m, uint16_t entry, uint16_t ix, uint16_t iy, CycleTally& t);
// 0x0010's body (the table byte), which the table jump and the message
// table's restart perform in place: its RET in the tally.
void body_0010(Machine& m, RegisterBytes& r, CycleTally& t);

// dispatch.cpp: the state dispatch points 0x03C8, 0x03D4, 0x05E5, 0x06BE.
std::span<const TranslatedEntry> dispatch_entries();
void at_03C8(Machine& m, uint16_t pc);  // dispatch on the main game state 0x4E00
void at_03D4(Machine& m, uint16_t pc);  // dispatch on the state byte 0x4E01
void at_05E5(Machine& m, uint16_t pc);  // dispatch on the attract step 0x4E03
void at_06BE(Machine& m, uint16_t pc);  // dispatch on the play sub-state 0x4E04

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
void at_141F(Machine& m, uint16_t pc);  // sprite coordinates from the actors' positions, screen flipped for player 2
void at_1490(Machine& m, uint16_t pc);  // sprite coordinates from the actors' positions, screen upright
void at_151C(Machine& m, uint16_t pc);  // the hero's flip bits by its direction
void at_154B(Machine& m, uint16_t pc);  // the ghosts' sprite codes: frightened look or look by direction
void at_15E6(Machine& m, uint16_t pc);  // the codes of the four-part figure of a scene
void at_162D(Machine& m, uint16_t pc);  // scene sprite codes from the step counter 0x4E07
void at_1652(Machine& m, uint16_t pc);  // scene sprite codes from the step counter 0x4E08
void at_168C(Machine& m, uint16_t pc);  // the hero's code by the phase of its y position
void at_16B1(Machine& m, uint16_t pc);  // the hero's code by the phase of its x position
void at_16D6(Machine& m, uint16_t pc);  // the hero's code by the phase of its y position, bit 7 set
void at_16F7(Machine& m, uint16_t pc);  // the hero's code by the phase of its x position, bit 6 set

// game_logic.cpp: the bonus item 0x0EAD, 0x1000, 0x1004, the pending ghost
// state 0x1066, the hero's sprite dispatch 0x14FE, the calls 0x15B4-0x15BA,
// the flip bits 0x15BD and the frightened time 0x1A70.
std::span<const TranslatedEntry> game_logic_entries();
void at_0EAD(Machine& m, uint16_t pc);  // release the bonus item at 70 and at 170 dots eaten
void at_1000(Machine& m, uint16_t pc);  // remove the bonus item: its code and position cleared
void at_1004(Machine& m, uint16_t pc);  // clear the bonus item's position only
void at_1066(Machine& m, uint16_t pc);  // apply the queued ghost-state code 0x4DAB
void at_14FE(Machine& m, uint16_t pc);  // choose the hero's sprite routine (dying, swapped or by direction)
void at_15B4(Machine& m, uint16_t pc);  // call the four-part figure codes 0x15E6
void at_15B7(Machine& m, uint16_t pc);  // call the scene codes 0x162D
void at_15BA(Machine& m, uint16_t pc);  // call the scene codes 0x1652
void at_15BD(Machine& m, uint16_t pc);  // on a flipped screen, the flip bits of the ghosts' and the item's sprites
void at_1A70(Machine& m, uint16_t pc);  // start the frightened time: the ghosts turn blue and reverse
// fills.cpp and maze_scans.cpp: the resumable screen fills 0x23F3, 0x2400,
// 0x240D (each also at its loop), the maze colour fill's loop 0x24E7, the
// dot store 0x2487 (and its loop 0x2498), the dot-clearing loop 0x2A35 and
// its resume addresses 0x2A38-0x2A57.
std::span<const TranslatedEntry> fills_entries();
void at_23F3(Machine& m, uint16_t pc);  // clear video RAM with the empty tile
void at_23FB(Machine& m, uint16_t pc);  // the loop of the video RAM clear, resumed
void at_2400(Machine& m, uint16_t pc);  // clear the maze area of video RAM with the empty tile
void at_2408(Machine& m, uint16_t pc);  // the loop of the maze area clear, resumed
void at_240D(Machine& m, uint16_t pc);  // clear colour RAM to 0
void at_2414(Machine& m, uint16_t pc);  // the loop of the colour RAM clear, resumed
void at_2487(Machine& m, uint16_t pc);  // note in the dot memory which dots the maze still shows
void at_2498(Machine& m, uint16_t pc);  // the loop of the dot noting, resumed
void at_24E7(Machine& m, uint16_t pc);  // the loop of the maze colour fill, then the colours of its bottom rows
void at_2A35(Machine& m, uint16_t pc);  // clear the dots and energizers from the maze
// Every instruction start of the dot-clearing loop: pc says which.
void resume_2A38(Machine& m, uint16_t pc);
// The fill loop 0x0008's body, which the fills, the dot-memory refill and the
// new-game display perform in place after their RST 0x08: sp is SP at the
// loop (the return address at sp); its RET in the tally; returns the word
// that RET pops.
uint16_t body_0008(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);
// text*.cpp: the score, message, lives, credit, rectangle and bonus-item
// drawing 0x2AAF-0x2BEA, with the message routine 0x2C5E performed in place.
std::span<const TranslatedEntry> text_entries();
void at_2AAF(Machine& m, uint16_t pc);  // draw the current player's score
void at_2ABE(Machine& m, uint16_t pc);  // draw B BCD bytes from DE down as digits from HL leftwards
void at_2AE0(Machine& m, uint16_t pc);  // the new game's display: message 0, both scores cleared and drawn
void at_2B33(Machine& m, uint16_t pc);  // award the extra life once per score and draw the lives
void at_2B4A(Machine& m, uint16_t pc);  // draw B lives icons in the lives area
void at_2B6A(Machine& m, uint16_t pc);  // outside the attract state, clear the lives area and redraw the lives
void at_2B7E(Machine& m, uint16_t pc);  // blank the 2 x 2 tile block at HL
void at_2B80(Machine& m, uint16_t pc);  // fill the 2 x 2 tile block at HL with tile A
void at_2B8F(Machine& m, uint16_t pc);  // draw the 2 x 2 icon of tiles A to A + 3 at HL
void at_2BA1(Machine& m, uint16_t pc);  // draw the credit count (or the free-play message)
void at_2BCD(Machine& m, uint16_t pc);  // fill the rectangle given by the five bytes after the call
void at_2BEA(Machine& m, uint16_t pc);  // draw the bonus items of the levels played so far
// The bodies, each with its own RET in its tally; sp is SP at the body's
// first instruction. The message routine also moves IX.
void body_2ABE(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // B BCD bytes as digits
void body_2B4A(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // the lives icons
void body_2B80(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // a 2 x 2 block of tile A
void body_2B8F(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // a 2 x 2 icon of tiles A to A + 3
void body_2BA1(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t);  // the credit count
void body_2BCD(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // a filled rectangle
void body_2BEA(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& t);  // the bonus items row
void body_2C5E(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t sp, CycleTally& t);  // message B, or its erasure
// The cost limit of drawing (erase false) or erasing message n; 0 when none
// can be given (no terminator within 256 bytes, or the text runs past the
// program ROM).
uint32_t message_cost(const Machine& m, uint8_t n, bool erase);

// levels.cpp: the RAM-copy routines 0x0E36 (phase timer), 0x1376 (end of the
// energizer time), 0x13DD (idle release timer) and the house-release tests
// 0x2069, 0x208C, 0x20AF.
std::span<const TranslatedEntry> levels_entries();
void at_0E36(Machine& m, uint16_t pc);  // count the ghosts' phase time; at its end the next phase, all ghosts reverse
void at_1376(Machine& m, uint16_t pc);  // end the energizer time when its timer runs out: the ghosts turn back
void at_13DD(Machine& m, uint16_t pc);  // release the next ghost from the house when no dot is eaten for a while
void at_2069(Machine& m, uint16_t pc);  // the house-release test of the pink ghost
void at_208C(Machine& m, uint16_t pc);  // the house-release test of the cyan ghost
void at_20AF(Machine& m, uint16_t pc);  // the house-release test of the orange ghost

// hybrids_level.cpp: the hybrids 0x070E (level set-up), 0x19CD (eat a dot)
// and 0x2A5A (add points, extra life).
std::span<const TranslatedEntry> hybrids_level_entries();
void at_070E(Machine& m, uint16_t pc);  // set up the level's speeds, times and limits from the level tables
void at_19CD(Machine& m, uint16_t pc);  // eat the dot or energizer under the hero
void at_2A5A(Machine& m, uint16_t pc);  // add points to the current player's score, with the extra life

// movement.cpp, movement_bodies.cpp, targets.cpp: the hero's and the ghosts'
// movement steps 0x1806, 0x1B36, 0x1C4B, 0x1D22, 0x1DF9, the ghosts'
// direction choices 0x2730, 0x276C, 0x27A9, 0x27F1 and the direction chooser
// 0x2966 (HL the position, DE the target, A the current direction), all
// hybrids.
std::span<const TranslatedEntry> movement_entries();
void at_1806(Machine& m, uint16_t pc);  // move the hero one frame
void at_1B36(Machine& m, uint16_t pc);  // move the red ghost one frame
void at_1C4B(Machine& m, uint16_t pc);  // move the pink ghost one frame
void at_1D22(Machine& m, uint16_t pc);  // move the cyan ghost one frame
void at_1DF9(Machine& m, uint16_t pc);  // move the orange ghost one frame
void at_2730(Machine& m, uint16_t pc);  // choose the red ghost's next direction (target, then the chooser)
void at_276C(Machine& m, uint16_t pc);  // choose the pink ghost's next direction
void at_27A9(Machine& m, uint16_t pc);  // choose the cyan ghost's next direction
void at_27F1(Machine& m, uint16_t pc);  // choose the orange ghost's next direction
void at_2966(Machine& m, uint16_t pc);  // choose the direction from position HL that comes closest to target DE

}  // namespace vorblix::native

#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"
#include "native/contract.h"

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

}  // namespace vorblix::native

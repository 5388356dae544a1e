#pragma once
// Coins, credits and the player indicators, called by the interrupt routine
// every frame: the coin inputs (0x0267), the coin-counter pulses (0x02AD),
// counting one coin (0x02DF), the credit latches with the blinking "PU1" and
// "PU2" labels (0x02FD) and the sprite block around the hero (0x039D).
#include <cstdint>

#include "native/contract.h"

namespace vorblix::native {

// The register-record bodies perform their inner calls in place: the push
// of the return address into the stack bytes, the subroutine, its RET. That
// push is what leaves the last inner call's return address below the
// routine's own, so the exits carry no stack word to write again (a second
// write would undo a subroutine's store that lands on those bytes).
void body_0267(RoutineExit& x, ExecState& s, uint16_t& sp);
void body_02AD(RoutineExit& x, ExecState& s, uint16_t& sp);
// Counts one coin; the tally includes the RET (or RET NZ) that ends it.
void body_02DF(Machine& m, RegisterBytes& r, CycleTally& t);
void body_02FD(RoutineExit& x, ExecState& s, uint16_t& sp);
void body_039D(RoutineExit& x, ExecState& s);

void at_0267(Machine& m, uint16_t pc);  // read the coin inputs and count the coins
void at_02AD(Machine& m, uint16_t pc);  // pulse the coin counter once per pending coin
void at_02DF(Machine& m, uint16_t pc);  // count one coin; credits added at each full step
void at_02FD(Machine& m, uint16_t pc);  // the credit latches and the blinking player labels
void at_039D(Machine& m, uint16_t pc);  // place the sprites of a scene around the hero

}  // namespace vorblix::native

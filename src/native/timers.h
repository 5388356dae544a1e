#pragma once
// The game's clock, called by the interrupt routine every frame: the chained
// frame counters with the two pseudo-random bytes (0x01DC), and the sixteen
// timed-task slots (0x0221, continued at 0x025B after a task returns).
#include <cstdint>

#include "native/contract.h"

namespace vorblix::native {

// Counters and pseudo-random bytes; ends with RET.
void body_01DC(RoutineExit& x, ExecState& s);
// The timed-task slots from the first one (continuation false) or, after a
// task routine returned to 0x025B, from the slot after the one that started
// it (continuation true: POP HL, POP BC first). Next PC 0x0020 with the task
// number in A and its argument in B when a task is due, else the popped
// return address.
void body_0221(ExecResult& out, ExecState& s, uint16_t& sp, bool continuation);

void at_01DC(Machine& m, uint16_t pc);  // advance the frame counters and the two pseudo-random bytes
void at_0221(Machine& m, uint16_t pc);  // count down the timed tasks and start the first one due
void at_025B(Machine& m, uint16_t pc);  // the timed tasks again after a task returned, from the next slot

}  // namespace vorblix::native

#pragma once
// The game's vertical-blank interrupt routine, translated along its whole
// path: the prologue at 0x008D, the board update at 0x009D, the chain of
// per-frame calls from 0x018C to 0x01BC and the epilogue at 0x01BF/0x01D4.
#include <cstdint>
#include <span>

#include "native/contract.h"

namespace vorblix::native {

// PUSH AF, watchdog, interrupts off, DI, PUSH BC DE HL IX IY; next PC 0x009D.
void body_008D(ExecResult& out, ExecState& s, uint16_t& sp);
// Sound registers, waveforms, the sprite list with its rotations and swaps,
// sprite registers. IX and WZ are carried in and out.
void body_009D(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t& wz, CycleTally& t);
// POP IY IX HL DE BC; next PC 0x0000 (restart) or 0x01D4.
void body_01BF(ExecResult& out, ExecState& s, uint16_t& sp);

void at_008D(Machine& m, uint16_t pc);  // interrupt prologue: registers saved, watchdog fed, interrupts off
void at_009D(Machine& m, uint16_t pc);  // board update: sound registers, waveforms, the sprite list to the sprite registers
void at_018C(Machine& m, uint16_t pc);  // call the game's clock 0x01DC
void at_018F(Machine& m, uint16_t pc);  // call the timed tasks 0x0221
void at_0192(Machine& m, uint16_t pc);  // call the game-state dispatch 0x03C8
void at_0195(Machine& m, uint16_t pc);  // skip the game calls in the start-up state
void at_019B(Machine& m, uint16_t pc);  // call the sprite block around the hero 0x039D
void at_019E(Machine& m, uint16_t pc);  // call the upright sprite coordinates 0x1490
void at_01A1(Machine& m, uint16_t pc);  // call the flipped sprite coordinates 0x141F
void at_01A4(Machine& m, uint16_t pc);  // call the coin inputs 0x0267
void at_01A7(Machine& m, uint16_t pc);  // call the coin-counter pulses 0x02AD
void at_01AA(Machine& m, uint16_t pc);  // call the credit latches and player labels 0x02FD
void at_01AD(Machine& m, uint16_t pc);  // in the attract state, silence the second and third voices' effects
void at_01B9(Machine& m, uint16_t pc);  // call the per-frame routine 0x2D0C (left to the generic steps)
void at_01BC(Machine& m, uint16_t pc);  // call the per-frame routine 0x2CC1 (left to the generic steps)
void at_01BF(Machine& m, uint16_t pc);  // registers restored; in1 bit 4 low outside start-up restarts the program
void at_01D4(Machine& m, uint16_t pc);  // interrupt epilogue: interrupts on again, back to the interrupted code

}  // namespace vorblix::native

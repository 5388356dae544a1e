#pragma once
// One-button start: START 1 pressed on the attract screen without a credit
// inserts a coin by itself and then presses START 1 for the player. One step
// runs per machine tick after the keys and the pad were read; its two pulses
// are added to that tick's COIN and START 1. Plain C++.
#include <cstdint>

namespace vorblix {

// A default-constructed record is idle (as at start-up and after a restart).
struct OneButtonStart {
    int32_t step = 0;   // 0 idle, 1 coin pulse, 2 waiting, 3 start pulse
    int32_t pulse = 0;  // ticks left of the running pulse
    int32_t wait = 0;   // ticks spent waiting
    int32_t coins = 0;  // coins this sequence has inserted
    int32_t armed = 0;  // ticks left in which a START press still counts
    uint8_t held = 0;   // START 1 was held on the previous tick
};

namespace controls {

// One tick of the sequencer. start_held is START 1 from keys and pad this
// tick; credits (RAM 0x4E6E) and game_state (RAM 0x4E00: 0 start-up, 1
// attract, 2 credit in, 3 playing) as read before the frame. Sets *coin and
// *start to this tick's pulses.
void one_button_start_step(OneButtonStart& s, bool start_held, int credits, int game_state, bool* coin,
                           bool* start);

}  // namespace controls
}  // namespace vorblix

#pragma once
// The game RAM that vibration and the light bar read after each frame.
#include "controls/light_bar.h"
#include "controls/vibration.h"
#include "machine/machine.h"

namespace vorblix::play {

// Both players' scores added (a dot is worth 10).
int32_t score_sum(const Board& board);
RumbleSnapshot read_rumble_snapshot(const Board& board);
LightBarSnapshot read_light_bar_snapshot(const Board& board);

}  // namespace vorblix::play

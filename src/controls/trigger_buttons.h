#pragma once
// The pad's two analogue triggers seen as buttons (codes 100 and 101). The
// main loop keeps them up to date; the play input reads them for the pad
// bindings that name a trigger.
#include <cstdint>

namespace vorblix {

struct TriggerButtons {
    uint8_t left = 0;   // left trigger pressed
    uint8_t right = 0;  // right trigger pressed
};

}  // namespace vorblix

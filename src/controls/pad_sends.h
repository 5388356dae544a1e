#pragma once
// The seam between the pad's vibration and light bar and SDL: the three
// calls that reach the open controller. The SDL version is made by
// pads::sdl_pad_sends; tests put recorders in its place.
#include <cstdint>
#include <functional>

namespace vorblix {

struct Pad;

struct PadSends {
    std::function<void(uint16_t low, uint16_t high, uint32_t ms)> rumble;
    std::function<void(uint16_t left, uint16_t right, uint32_t ms)> rumble_triggers;
    std::function<void(uint8_t r, uint8_t g, uint8_t b)> set_led;
};

namespace pads {

// The sends to pad's controller as it is at the time of each call (nothing
// with none open).
PadSends sdl_pad_sends(const Pad& pad);
// The controller's light bar as SDL reports it (false with none open).
bool pad_has_led(const Pad& pad);

}  // namespace pads
}  // namespace vorblix

// The pad's rumble, trigger rumble and light bar over SDL.
#include <SDL.h>

#include "controls/pad.h"
#include "controls/pad_sends.h"
#include "controls/test_pad.h"

namespace vorblix::pads {

// The lambdas capture a pointer to pad, not a copy, so each call sees the controller open at that
// moment. The Pad must therefore outlive the returned PadSends.
PadSends sdl_pad_sends(const Pad& pad) {
    const Pad* p = &pad;
    PadSends s;
    s.rumble = [p](uint16_t low, uint16_t high, uint32_t ms) {
        if (!p->controller) return;
        // Each SDL call runs inside the lifetime of an OwnSend object.
        OwnSend own;
        SDL_GameControllerRumble(p->controller, low, high, ms);
    };
    s.rumble_triggers = [p](uint16_t left, uint16_t right, uint32_t ms) {
        if (!p->controller) return;
        OwnSend own;
        SDL_GameControllerRumbleTriggers(p->controller, left, right, ms);
    };
    s.set_led = [p](uint8_t r, uint8_t g, uint8_t b) {
        if (!p->controller) return;
        OwnSend own;
        SDL_GameControllerSetLED(p->controller, r, g, b);
    };
    return s;
}

bool pad_has_led(const Pad& pad) {
    // Without a controller this is false and SDL is not asked.
    return pad.controller && SDL_GameControllerHasLED(pad.controller) == SDL_TRUE;
}

}  // namespace vorblix::pads

#pragma once
// What the main loop hands to the BINDINGS page while it is open: keys, pad
// buttons (triggers as 100 and 101) and the mouse; opening it from the menu
// commands; and, after each accepted change, the live bindings and
// "controls.cfg".
#include <SDL_events.h>

#include <cstdint>

#include "app/run.h"

namespace vorblix::menu {

// BINDINGS (2), CHANGE KEYS F9 (10) and CHANGE PAD F10 (11): opens the menu
// first when it is closed (paused, remembered as opened from play), then the
// page; CHANGE PAD starts on COIN's pad button when a controller is open.
void open_bindings_page(app::Run& run, int32_t command);

// A key (not a repeat) while the page is open.
void bindings_key(app::Run& run, const SDL_Keysym& key);
// A pad button pressed while the page is open.
void bindings_pad_button(app::Run& run, int button);
// A mouse event while the page is open, the pointer at canvas (x, y) when
// inside is true.
void bindings_mouse(app::Run& run, const SDL_Event& event, bool inside, int x, int y);

// The wheel's step through the menu: -1 a row up for a step away from the
// user, +1 down, 0 for none; SDL's flipped direction reversed.
int wheel_step(const SDL_MouseWheelEvent& wheel);

}  // namespace vorblix::menu

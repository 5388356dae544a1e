#pragma once
// The main loop of an interactive run: one pass after the other until the
// running flag is cleared, each pass handling the pending events, updating
// the rewind state and the title, running the machine ticks that are due,
// and drawing and presenting the picture.
#include <SDL_events.h>

#include <cstdint>
#include <string>

#include "app/run.h"

namespace vorblix::app {

// Sets the window title (also remembered in run.title).
void set_title(Run& run, const std::string& title);

// One event of a pass, at SDL_GetTicks time now_ms: quit, focus loss and the
// focus pause, the pad's front-end buttons and the keys of the front end.
void handle_event(Run& run, const SDL_Event& event, uint32_t now_ms);

// Rewinding while Backspace (when no game key takes it) or the pad's REWIND
// is held, the title after an assist, and the end of a status title. Only
// when the keeper is in use.
void rewind_and_status(Run& run, bool backspace_down, uint32_t now_ms);
// After the tick step of a pass: while the game stands still, vibration and
// the light bar forget it and the motors stop; paused or in a page, the
// light-bar hook is called with force.
void stand_still(Run& run);

// Times a few presents of the cleared window and records whether a present
// waits for the screen (logged); a renderer without vsync is not timed, nor
// one whose vsync the frame rate has switched off (the finding stays).
// True when the finding changed.
bool check_present_wait(Run& run);

// One pass of the loop.
void run_pass(Run& run);
// Passes until the running flag is cleared at the end of one.
void run_main_loop(Run& run);

}  // namespace vorblix::app

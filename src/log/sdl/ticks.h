#pragma once
// The parts of the log that read SDL's millisecond clock, in a library of
// their own so that the log itself, and the layers below the shell that use
// it, build and link without SDL.
#include <string>

#include "log/log.h"

namespace vorblix::log {

// write_if_changed at the current SDL_GetTicks time.
void write_if_changed(const std::string& text, ChangeTracker& tracker, const std::string& prefix);
// Builds the ShowStatus closure over title, reading the time from SDL_GetTicks.
ShowStatus make_show_status(StatusTitle title);

}  // namespace vorblix::log

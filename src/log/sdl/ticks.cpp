/*
 * Binds the log's timed calls to SDL_GetTicks, so only this small library needs SDL.
 */
#include "log/sdl/ticks.h"

#include <SDL.h>

namespace vorblix::log {

void write_if_changed(const std::string& line, ChangeTracker& tracker, const std::string& prefix) {
    write_if_changed(line, tracker, prefix, SDL_GetTicks());
}

ShowStatus make_show_status(StatusTitle title) {
    // The closure owns title and reads the clock afresh at each call.
    return [title = std::move(title)](const std::string& line) {
        show_status(title, line, SDL_GetTicks());
    };
}

}  // namespace vorblix::log

// The program's entry.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "log/log.h"

int SDL_main(int, char**) {
    using namespace vorblix;
    log::fatal_hook = log::write_fatal_report;
    log::write_line("Vorblix cannot play yet: the machine is still being built.");
    return 0;
}

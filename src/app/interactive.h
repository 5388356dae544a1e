#pragma once
// The interactive run: the start-up after the headless branch (settings,
// rules file, SDL, window, renderer, sound card, pacing, high score and the
// closures of the main loop), the main loop, and the shutdown with its exit
// report lines.
#include <string>

#include "app/run.h"

namespace vorblix::app {

// Runs the interactive start-up, the main loop and the shutdown over a run
// whose options, ROM set and machine are ready; returns the exit code (1
// when SDL, the window or the renderer fails or no display is found, 2 when
// the --hashlog file cannot be made or written whole).
int run_interactive(Run& run);

// After the main loop: the high score saved, the --dump-end picture, the
// exit report lines, the --hashlog file finished, the audio report and the
// capture written, then the sound card closed (given up after 2 s),
// everything released, the report file. Returns 0, or 2 when the --hashlog
// file could not be written whole (the old file then stays).
int shut_down(Run& run);

// "Machine at exit: main state ..., lives ..., dots eaten ..., score ...,
// credits ...."
std::string machine_exit_line(const Board& board);

}  // namespace vorblix::app

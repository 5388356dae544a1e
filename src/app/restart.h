#pragma once
// The game restart: the program's power switch. The running game's high
// score is saved, the machine boots again from its first instruction with
// the game options chosen in the menu and the rules mode, and every record
// that follows the running game forgets it; the window, the settings, the
// bindings, the slots and the run's counters stay as they are.
#include <string>

#include "app/run.h"

namespace vorblix::app {

// Restarts the game between two ticks and logs "Game: restarted (" + reason
// + "), DIP switches now " + the DIP byte in force.
void restart_game(Run& run, const std::string& reason);

}  // namespace vorblix::app

#pragma once
// The run's settings files kept up to date: "settings.cfg" after each menu
// change of a setting, "controls.cfg" after each change of the bindings.
// Scripted and replay runs write no "settings.cfg"; every run keeps its
// bindings. A file that could not be read at start-up is never replaced.
#include "app/run.h"

namespace vorblix::settings {

// Fills the settings record from the values in force (the menu's game
// options, the display, control and rules choices; a value an option set for
// this run is saved like the others) and writes "settings.cfg". A failure is
// logged once while it lasts; the run goes on.
void save_settings(app::Run& run);

// Writes the live bindings to "controls.cfg" and logs "Controls: saved to "
// + path, or the failure (once while it lasts).
void save_controls(app::Run& run);

}  // namespace vorblix::settings

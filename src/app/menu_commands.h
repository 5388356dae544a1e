#pragma once
// The menu over a run: opening and closing it, the UI view it reads, the
// keys it takes, and the dispatcher that carries out a menu command (from a
// row, a function key, the mouse or the pad) with its log and message lines.
#include <cstdint>

#include "app/run.h"

namespace vorblix::menu {

// Fills run.ui from the run's records; the slot labels are read afresh from
// the slot files while the menu shows page 4 or a later one.
void refresh_ui_view(app::Run& run);
// Pauses the game and shows the main page (a pending confirmation is
// forgotten).
void open(app::Run& run);
// Closes the menu and lets the game run on; the page and rows are kept.
void close(app::Run& run);
// Carries out command with its argument (negative: step back; 35 and 36:
// the slot 1-8).
void run_command(app::Run& run, int32_t command, int32_t argument);
// A navigation key (MenuKey) of the open menu.
void handle_key(app::Run& run, int32_t key);
// F5 SCANLINES, F6 SMOOTH PACING, F7 WINDOW FRAME, F8 SCALING, F11 FULL
// SCREEN; any other key code does nothing.
void function_key_shortcut(app::Run& run, int32_t key_code);

// The "rules.cfg" that WRITE RULES FILE makes: in the settings folder (the
// folder of the controls path), else in the current folder.
std::string rules_file_target(const std::string& controls_path);

}  // namespace vorblix::menu

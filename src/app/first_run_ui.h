#pragma once
// The first-run dialogs as the start-up shows them. A dialog blocks the
// thread that shows it until the user answers, so each one runs on a helper
// thread while the main thread watches for a stop signal: Ctrl+C, SIGTERM
// or SIGHUP then end the program at once with their own exit code, as they
// do at every other point of a run.
#include "romset/firstrun.h"

namespace vorblix::app {

// The system's dialogs (firstrun::system_ui) with the watch around the
// message box and the file chooser. When a stop signal comes while one is
// open, the dialog is closed, the report is written (when --report named
// one) and the process ends with 130, 143 or 129; nothing else is open yet
// at that point of the start-up.
FirstRunUi stoppable_first_run_ui();

}  // namespace vorblix::app

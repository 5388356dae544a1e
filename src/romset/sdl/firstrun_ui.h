#pragma once
// The first-run dialogs of this system, in a library of their own so that
// the ROM set's loader and finder build and link without SDL.
#include "romset/firstrun.h"

namespace vorblix::firstrun {

// The message box (SDL's) and the file chooser of this system.
FirstRunUi system_ui();

}  // namespace vorblix::firstrun

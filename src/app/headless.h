#pragma once
// The two runs without a window, sound or pad: the picture dump (--dump N P)
// and the autoplay self test (--autoplay S). They read no settings file and
// start no SDL subsystem.
#include "app/options.h"
#include "machine/machine.h"
#include "romset/romset.h"

namespace vorblix::app {

// Runs the dump (when --dump asked for at least one frame) or else the
// autoplay (when --autoplay asked for more than 0 seconds) on the reset
// machine with its routine table, logging their lines and writing the report
// file when one was named. The exit code, or -1 when neither was asked for.
int run_headless(const Options& options, const RomSet& roms, Machine& m);

}  // namespace vorblix::app

#pragma once
// The file work of a running game (the saves of the high score, the
// achievements, the personal bests, the settings, the controls and the save
// slots) on a thread of its own, so that a slow disk, another program's
// lock or a rename that the system delays never holds the game loop.
//
// A save is three parts: the work, which does the file work on the saver's
// thread and touches only what it owns (copies of the records, its own
// outcome); the done part, which the main thread runs later with
// collect_saves to take the outcome into the records and say it; and the
// dropped part, which the main thread runs instead when the run ends before
// the work did, to say what was not saved and why. Saves run one after
// another in the order they were queued, so the last save of a file is the
// last written. Before start_saver and after finish_saves a save runs whole
// at once on the caller's thread, as it does in the tests of the records.
#include <cstddef>
#include <functional>
#include <string>

namespace vorblix::files {

using SaveWork = std::function<void()>;
using SaveDone = std::function<void()>;
using SaveDropped = std::function<void(const std::string& reason)>;

// Main thread only, as are the other calls here.
void queue_save(SaveWork work, SaveDone done, SaveDropped dropped = {});
// Runs the done part of every save whose work has finished, in their order.
void collect_saves();
// Saves queued whose done part has not run yet.
size_t saves_outstanding();
// From here on the work of a save runs on the saver's thread.
void start_saver();
// Waits until every save queued is done, running the done parts, for at
// most wait_ms, less when the run is asked to stop (the stop check of
// set_stop_check). True when none is left.
bool wait_for_saves(int wait_ms);
// The end of the saver: wait_for_saves, then the saves still left are
// dropped, each with its dropped part (the one under way ends a lock wait
// at once and is left to its thread, which never reports). The saves queued
// after this run at once again. True when none had to be dropped.
bool finish_saves(int wait_ms);

// The reasons a dropped part is given.
inline constexpr const char* save_too_slow = "the disk did not finish the save in time";
inline constexpr const char* save_stopped = "the run was asked to stop before the save was finished";

}  // namespace vorblix::files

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
// the work did, to say what was not saved and why.
//
// Each file has at most one save waiting: a newer save of a file whose
// earlier save has not begun takes that save's place (and the earlier one
// is never said), so a burst of changes on a slow disk costs at most the
// save under way and the newest; a save under way always runs to its end.
// The records' saves (the high score, the unlocks, the personal bests) go
// before the others that wait, so they wait at most for the save under way
// and for one another. The saves of one file run in the order they were
// asked for, so the last save of a file is the last written. Before
// start_saver, after finish_saves, and when no thread could be had, a save
// runs whole at once on the caller's thread, as it does in the tests of the
// records.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace vorblix::files {

// What the end of the run tells the newest save of a file that it gives up.
struct SaveLoss {
    std::string reason;  // save_too_slow or save_stopped
    // The save under way could not be stopped in time (its thread was inside
    // the system's call that makes or renames its file): it may still land.
    bool maybe = false;
};

using SaveWork = std::function<void()>;
using SaveDone = std::function<void()>;
using SaveDropped = std::function<void(const SaveLoss& loss)>;

enum class SaveKind {
    other,
    record,  // goes before the other saves that wait
};

// Main thread only, as are the other calls here but the guard's. file: the
// path the save writes, which tells the saves of one file apart (an empty
// one is a file of its own each time).
void queue_save(const std::string& file, SaveKind kind, SaveWork work, SaveDone done, SaveDropped dropped = {});
// Runs the done part of every save whose work has finished, in their order.
void collect_saves();
// Saves queued whose done part has not run yet, of every file or of one.
size_t saves_outstanding();
bool save_outstanding(const std::string& file);
// From here on the work of a save runs on the saver's thread. False when
// no thread could be started (little memory, a limit on threads): the saves
// then go on running at once.
bool start_saver();
// Waits until every save queued (or, with records_only, every record's
// save) is done, running the done parts, for at most wait_ms, less when the
// run is asked to stop (the stop check of set_stop_check). True when none
// is left.
bool wait_for_saves(int wait_ms, bool records_only = false);
// The end of the saver, within wait_ms in all: wait_for_saves, then the
// saves still left are given up. The save under way is stopped before it
// can put its file in place (its temporary file removed, its lock wait
// ended); the newest save of each file given up is said with its dropped
// part, once per file. A save queued after this runs at once again, but
// for a file whose save under way could not be stopped, which is not
// written beside it and is said as given up. True when none had to be
// given up.
bool finish_saves(int wait_ms);

// The reasons a dropped part is given.
inline constexpr const char* save_too_slow = "the disk did not finish the save in time";
inline constexpr const char* save_stopped = "the run was asked to stop before the save was finished";
// What the work of a save given up meets when it goes on.
inline constexpr const char* save_given_up = "the save was given up at the end of the run";
// "was not saved", "were not saved" (plural) or, for a loss that may not
// be one, "may not have been saved", for the dropped parts' lines.
const char* not_saved_words(const SaveLoss& loss, bool plural = false);

// How the end of the run stops the save under way on a thread: the writer
// makes its temporary file and renames it under the mutex, and once the
// save is given up it makes and renames nothing; the side that gives it up
// removes the temporary file it had made. A thread without a guard (the
// main thread) writes as always.
struct SaveGuard {
    std::mutex mutex;
    std::atomic<bool> given_up{false};  // also ends the thread's lock waits
    std::string temporary;              // the temporary file made and not yet renamed or removed
    bool landed = false;                // the save under way put a file in place
};
// The guard of the calling thread, or null.
SaveGuard* save_guard();
void set_save_guard(SaveGuard* guard);

// Starts run(data) on a detached thread with a small stack; false when the
// system gives no thread. A test puts in one that refuses.
using ThreadStart = bool (*)(void (*run)(void*), void* data);
extern ThreadStart start_thread;

}  // namespace vorblix::files

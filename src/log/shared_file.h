#pragma once
// Files that two running copies of the program keep together (the high
// score, the achievements and the personal bests in one settings folder):
// each save reads what is in the file now, merges its own values into it and
// replaces it, all under a lock, so that neither copy writes over what the
// other saved since it started.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorblix::files {

// An advisory lock on a ".lock" file beside the file that is written: flock
// on a POSIX system, LockFileEx on Windows, both released by the system when
// the program ends in any way, so a crash leaves no stale lock. The lock
// file itself is never removed, not even one this user cannot open (another
// user's copy or a run with sudo may hold it): a copy that opened it before
// would hold a lock that nobody else sees, and two copies would write at
// once.
struct FileLock {
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    intptr_t handle = -1;  // the open lock file while the lock is held
};

// How long a save waits for another copy's lock. During play only a moment,
// so that the game never stands still for it (another copy saving takes far
// less; one stopped with Ctrl+Z holds it for good): what is not saved stays
// in memory for a later save. At exit a few seconds for everything left
// together.
inline constexpr int play_wait_ms = 20;
inline constexpr int exit_wait_ms = 3000;

// The program's answer to "has the run been asked to stop?" (a signal, the
// window closed), set once at start-up on the main thread, the only one
// that asks it; a lock wait there ends at once when it says yes. Without
// one, a wait always runs its time.
using StopCheck = bool (*)();
void set_stop_check(StopCheck check);
// The stop check's answer on the thread that set it; on any other thread
// (the saver's), whether the thread's save is given up (SaveGuard).
bool stop_requested();
// No lock wait, on any thread, goes on past the deadline (the exit's bound
// for everything it saves); the clock's zero time: none.
void set_lock_deadline(std::chrono::steady_clock::time_point deadline);

// Takes the lock of path, making its folder when missing, and waits up to
// wait_ms (0: one try) for another copy of the program to release it, less
// when a stop is asked for. The lock file is the file that path names, links
// followed (link_target, as the writer follows them), + ".lock", so that two
// names of one file share it; made by a run as root in a folder of another
// user, it is that user's (give_to_folder_owner), and a run as root opens
// or makes it through a link of another user only where that user could
// (links_allow). One this user may not write (made by a run with sudo) is
// opened for reading, which the lock needs no more than; one that cannot be
// opened at all, a link, a pipe or a device is left as it is and the lock
// fails. False with "cannot lock " + the lock file + ": " + the reason in
// *error (when given).
bool lock_file(FileLock& lock, const std::string& path, std::string* error = nullptr, int wait_ms = play_wait_ms);
// Releases the lock (nothing when it is not held).
void unlock_file(FileLock& lock);

// What a merge makes of the file's present text.
enum class Merge {
    write,  // replace the file with the merged text
    keep,   // the file holds everything already: leave it
    fail,   // leave it and report the error
};
// text_now is the file's whole text ("" when there is no file); the merge
// puts the new text into merged, or the reason into error.
using MergeFunction = std::function<Merge(const std::string& text_now, std::string& merged, std::string& error)>;

// What becomes of a file that is there but cannot be read.
enum class Unreadable {
    keep,     // never replaced unread: it may hold what another copy saved
    replace,  // merged as if empty (a file whose content is of no use unread)
};

// Under the lock of path (waiting up to wait_ms for it): reads the file (at
// most cap bytes), lets merge decide, and writes the result through a
// temporary file. True when the file was written or kept; false with the
// reason in *error: an empty path ("no settings folder found"), the lock, a
// file that is there but cannot be read (unless it is to be replaced), the
// merge's own error, or the writer's.
bool merge_into_file(const std::string& path, size_t cap, const MergeFunction& merge, std::string* error = nullptr,
                     Unreadable unreadable = Unreadable::keep, int wait_ms = play_wait_ms);

// The log lines of a save of records kept in memory until they are saved
// (who: "Achievements", what: "unlocks"): a failure during the run says
// "who: could not save PATH (reason); the what are kept to be saved later"
// once until a save succeeds, which then says "who: saved the kept what to
// PATH"; a failure at exit, the last try, says "who: the new what were not
// saved to PATH (reason)". failed is set while the last save failed.
void log_kept_save(const char* who, const char* what, const std::string& path, bool saved, const std::string& error,
                   bool at_exit, uint8_t& failed);

}  // namespace vorblix::files

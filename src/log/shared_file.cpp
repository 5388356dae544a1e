#include "log/shared_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "log/file_read.h"
#include "log/file_start.h"
#include "log/files.h"
#include "log/link_owners.h"
#include "log/log.h"
#include "log/paths.h"
#include "log/saver.h"

namespace vorblix::files {
namespace {

constexpr auto lock_poll = std::chrono::milliseconds(10);

std::atomic<StopCheck> stop_check{nullptr};
// The thread that set the stop check, the only one that asks it (it may look
// at the window's events); a wait on the saver's thread ends when its save
// is given up.
std::atomic<std::thread::id> checking_thread;
// No lock wait goes past this (steady clock ticks; 0: none).
std::atomic<int64_t> wait_deadline{0};

// The calls that differ between the systems: open the lock file (made when
// missing; for reading only when this user may not write it), try the lock
// once without waiting, and let it go.
#ifdef _WIN32

intptr_t open_lock_file(const std::string& path, int& error_number) {
    const std::wstring name = wide(path);
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (error == ERROR_ACCESS_DENIED) {
        // LockFileEx takes a handle opened for reading as well.
        h = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) error = GetLastError();
    }
    if (h == INVALID_HANDLE_VALUE) {
        error_number = error_number_of(error);
        return -1;
    }
    return reinterpret_cast<intptr_t>(h);
}

// 1 taken, 0 held by another, -1 failed.
int try_lock(intptr_t handle, int& error_number) {
    OVERLAPPED at{};
    if (LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return 1;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return 0;
    error_number = error_number_of(error);
    return -1;
}

void release(intptr_t handle) {
    OVERLAPPED at{};
    UnlockFileEx(reinterpret_cast<HANDLE>(handle), 0, 1, 0, &at);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

#else

// The lock file opened for reading and writing, made when missing. Only a
// file this open made is given to the folder's owner (a run with sudo must
// leave the user a lock file the user can open): O_EXCL tells it apart from
// one that was there. -1 with errno set.
int open_or_make(const std::string& path, int care) {
    // Another copy may make the file between the two opens (and the user
    // may remove it): each is tried again a few times.
    for (int tries = 0; tries < 3; ++tries) {
        int fd = ::open(path.c_str(), O_RDWR | care);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | care, 0666);
        if (fd >= 0) give_to_folder_owner(fd, path);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

intptr_t open_lock_file(const std::string& path, int& error_number) {
    // Never through a link, and never a pipe or device that would block.
    constexpr int care = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open_or_make(path, care);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // flock needs no write access.
        const int denied = errno;
        fd = ::open(path.c_str(), O_RDONLY | care);
        if (fd < 0 && errno == ENOENT) errno = denied;  // not there, and it cannot be made
    }
    if (fd < 0) {
        error_number = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error_number = EINVAL;
        return -1;
    }
    return fd;
}

int try_lock(intptr_t handle, int& error_number) {
    if (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return 1;
    if (errno == EWOULDBLOCK || errno == EINTR) return 0;
    error_number = errno;
    return -1;
}

void release(intptr_t handle) {
    ::flock(static_cast<int>(handle), LOCK_UN);
    ::close(static_cast<int>(handle));
}

#endif

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

FileLock::~FileLock() { unlock_file(*this); }

void set_stop_check(StopCheck check) {
    checking_thread = std::this_thread::get_id();
    stop_check = check;
}

bool stop_requested() {
    if (std::this_thread::get_id() != checking_thread) {
        const SaveGuard* guard = save_guard();
        return guard && guard->given_up.load();
    }
    const StopCheck check = stop_check.load();
    return check && check();
}

void set_lock_deadline(std::chrono::steady_clock::time_point deadline) {
    wait_deadline = deadline.time_since_epoch().count();
}

bool lock_file(FileLock& lock, const std::string& path, std::string* error, int wait_ms) {
    unlock_file(lock);
    // A save given up makes nothing more, not even a lock file.
    if (const SaveGuard* guard = save_guard(); guard && guard->given_up) {
        set_error(error, "cannot lock " + path + ".lock: " + save_given_up);
        return false;
    }
    // Beside the file a save writes, links followed as the writer follows
    // them, so that every name of one file has the one lock.
    std::string target, why;
    if (!link_target(path, target, &why) || !links_allow(path, LinkUse::lock, &why)) {
        set_error(error, "cannot lock " + path + ".lock: " + why);
        return false;
    }
    const std::string lock_path = target + ".lock";
    std::error_code ec;
    const std::filesystem::path parent = fs_path(lock_path).parent_path();
    // A failure here shows in the open below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const auto fail = [&](const std::string& reason) {
        set_error(error, "cannot lock " + lock_path + ": " + reason);
        return false;
    };
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    if (const int64_t deadline = wait_deadline.load(); deadline != 0)
        give_up = std::min(give_up, std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(deadline)));
    for (;;) {
        int error_number = 0;
        const intptr_t handle = open_lock_file(lock_path, error_number);
        if (handle == -1) return fail(system_reason(error_number));
        const int got = try_lock(handle, error_number);
        if (got == 1) {
            lock.handle = handle;
            return true;
        }
        release(handle);
        if (got < 0) return fail(system_reason(error_number));
        if (std::chrono::steady_clock::now() >= give_up) return fail("another program keeps it locked");
        if (stop_requested()) return fail("another program keeps it locked, and the run was asked to stop");
        std::this_thread::sleep_for(lock_poll);
    }
}

void unlock_file(FileLock& lock) {
    if (lock.handle == -1) return;
    release(lock.handle);
    lock.handle = -1;
}

bool merge_into_file(const std::string& path, size_t cap, const MergeFunction& merge, std::string* error,
                     Unreadable unreadable, int wait_ms) {
    if (path.empty()) {
        set_error(error, "no settings folder found");
        return false;
    }
    FileLock lock;
    if (!lock_file(lock, path, error, wait_ms)) return false;
    std::string now, why;
    const ReadStatus status = read_whole_file(path, cap, now, &why);
    if (status != ReadStatus::read && status != ReadStatus::missing) {
        if (unreadable == Unreadable::keep) {
            set_error(error, "cannot read " + path + " to add to it (" + why + ")");
            return false;
        }
        now.clear();
    }
    std::string merged, reason;
    switch (merge(now, merged, reason)) {
        case Merge::keep: return true;
        case Merge::fail: set_error(error, reason); return false;
        case Merge::write: break;
    }
    return write_atomically(path, merged, error);
}

void log_kept_save(const char* who, const char* what, const std::string& path, bool saved, const std::string& error,
                   bool at_exit, uint8_t& failed) {
    const std::string start = std::string(who) + ": ";
    if (saved) {
        if (failed) log::write_line(start + "saved the kept " + what + " to " + path);
        failed = 0;
        return;
    }
    if (at_exit)
        log::write_line(start + "the new " + what + " were not saved to " + path + " (" + error + ")");
    else if (!failed)
        log::write_line(start + "could not save " + path + " (" + error + "); the " + what +
                        " are kept to be saved later");
    failed = 1;
}

}  // namespace vorblix::files

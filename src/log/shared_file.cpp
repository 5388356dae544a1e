#include "log/shared_file.h"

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
#include "log/paths.h"

namespace vorblix::files {
namespace {

constexpr auto lock_poll = std::chrono::milliseconds(10);

// The calls that differ between the systems: open the lock file (made when
// missing), try the lock once without waiting, and let it go.
#ifdef _WIN32

intptr_t open_lock_file(const std::string& path, int& error_number) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_number = error_number_of(GetLastError());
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

intptr_t open_lock_file(const std::string& path, int& error_number) {
    // Never through a link, and never a pipe or device that would block.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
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

bool lock_file(FileLock& lock, const std::string& path, std::string* error, int wait_ms) {
    unlock_file(lock);
    const std::string lock_path = path + ".lock";
    std::error_code ec;
    const std::filesystem::path parent = fs_path(lock_path).parent_path();
    // A failure here shows in the open below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    int error_number = 0;
    const intptr_t handle = open_lock_file(lock_path, error_number);
    if (handle == -1) {
        set_error(error, "cannot lock " + lock_path + ": " + system_reason(error_number));
        return false;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        const int got = try_lock(handle, error_number);
        if (got == 1) break;
        if (got < 0 || std::chrono::steady_clock::now() >= give_up) {
            release(handle);
            set_error(error, "cannot lock " + lock_path + ": " +
                                 (got < 0 ? system_reason(error_number) : "another program keeps it locked"));
            return false;
        }
        std::this_thread::sleep_for(lock_poll);
    }
    lock.handle = handle;
    return true;
}

void unlock_file(FileLock& lock) {
    if (lock.handle == -1) return;
    release(lock.handle);
    lock.handle = -1;
}

bool merge_into_file(const std::string& path, size_t cap, const MergeFunction& merge, std::string* error,
                     Unreadable unreadable) {
    if (path.empty()) {
        set_error(error, "no settings folder found");
        return false;
    }
    FileLock lock;
    if (!lock_file(lock, path, error)) return false;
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

}  // namespace vorblix::files

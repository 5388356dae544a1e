#pragma once
// A full disk on demand: while a FileSizeLimit lives, no file that this
// process (or a child it starts) writes can grow past the limit; the write
// that would fails with EFBIG, as a write to a full disk fails with ENOSPC.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace vorblix::test {

struct FileSizeLimit {
    explicit FileSizeLimit(size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Without this the kernel ends the process instead of failing the write.
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    rlimit saved{};
    void (*old_handler)(int) = nullptr;
};

}  // namespace vorblix::test

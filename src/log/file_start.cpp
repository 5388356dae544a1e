#include "log/file_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorblix::files {
namespace {

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

}  // namespace

std::string system_reason(int error_number) { return std::strerror(error_number); }

std::FILE* open_regular_file(const std::string& path, std::string* why) {
    // The look before the open keeps a device from being opened at all (an
    // open can have effects of its own); the non-blocking open and the look
    // after it close the gap in which the path could change.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        set_why(why, system_reason(path.empty() ? ENOENT : errno));
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        set_why(why, not_a_file);
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, system_reason(errno));
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        set_why(why, not_a_file);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        set_why(why, system_reason(errno));
        ::close(fd);
    }
    return f;
}

bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& out, std::string* why) {
    out.clear();
    std::FILE* f = open_regular_file(path, why);
    if (!f) return false;
    uint8_t chunk[4096];
    while (out.size() < limit) {
        const size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit - out.size()), f);
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    const int error_number = errno;
    std::fclose(f);
    if (failed) {
        out.clear();
        set_why(why, system_reason(error_number));
        return false;
    }
    return true;
}

}  // namespace vorblix::files

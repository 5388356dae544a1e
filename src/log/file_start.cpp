/*
 * Opens a path only when it is a regular file and reads a bounded start of it, giving a reason
 * text for each failure. open_regular_file checks what the path names before opening it, then
 * checks the opened handle again, and returns a binary stream. On Windows these checks use
 * attributes and the handle's type; elsewhere they use stat, a non-blocking open and fstat.
 * read_file_start reads that stream in 4096-byte chunks up to the caller's limit and closes it.
 * system_reason supplies the system's text used in those reasons.
 */
#include "log/file_start.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "log/paths.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/link_owners.h"
#endif

namespace vorblix::files {
namespace {

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

}  // namespace

// strerror's text is copied into a std::string, so the reason stays valid after later strerror
// calls.
std::string system_reason(int error_number) { return std::strerror(error_number); }

#ifdef _WIN32

std::FILE* open_regular_file(const std::string& path, std::string* why) {
    // A device name opens the device wherever it stands (NUL, COM1.zip), so
    // it is refused before anything is opened for reading; the handle's type
    // and attributes then show what was really opened.
    if (path.empty()) {
        set_why(why, system_reason(ENOENT));
        return nullptr;
    }
    if (names_a_device(path)) {
        set_why(why, not_a_file);
        return nullptr;
    }
    const std::wstring name = wide(path);
    // The attributes are read without opening anything, so a folder is refused before CreateFileW
    // runs.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        set_why(why, system_reason(error_number_of(GetLastError())));
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        set_why(why, not_a_file);
        return nullptr;
    }
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_why(why, system_reason(error_number_of(GetLastError())));
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The path may change between the attribute look and the open, so the opened handle itself is
    // checked: only a disk file that is not a folder is kept.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        set_why(why, not_a_file);
        return nullptr;
    }
    // On success the descriptor owns the handle, which is why only the failure branch closes the
    // handle directly.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        set_why(why, system_reason(EMFILE));
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "rb");
    if (!f) {
        set_why(why, system_reason(errno));
        _close(fd);
    }
    return f;
}

#else

std::FILE* open_regular_file(const std::string& path, std::string* why) {
    // The link check comes before the stat, so a refused link tells nothing about what it points
    // to.
    if (!links_allow(path, LinkUse::read, why)) return nullptr;
    // The look before the open keeps a device from being opened at all (an
    // open can have effects of its own); the non-blocking open and the look
    // after it close the gap in which the path could change.
    struct stat info {};
    // An empty path is reported as ENOENT without calling stat.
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
    // O_NONBLOCK was only there so the open would not wait; it is cleared so reads block normally.
    // If F_GETFL fails, the flag stays set.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        set_why(why, system_reason(errno));
        ::close(fd);
    }
    return f;
}

#endif

bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& out, std::string* why) {
    out.clear();
    std::FILE* f = open_regular_file(path, why);
    if (!f) return false;
    uint8_t chunk[4096];
    while (out.size() < limit) {
        // Each read asks only for what is left below limit, so out never grows past it. For
        // example, a limit of 5000 reads 4096 bytes and then at most 904.
        const size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit - out.size()), f);
        // A zero-byte read means either end of file or an error; ferror below tells the two apart.
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    // errno is saved before fclose, which may change it.
    const int error_number = errno;
    std::fclose(f);
    if (failed) {
        // Partial data is dropped on a read error, so the caller gets either the whole start or
        // nothing.
        out.clear();
        set_why(why, system_reason(error_number));
        return false;
    }
    return true;
}

}  // namespace vorblix::files

#include "log/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "log/file_start.h"
#include "log/link_owners.h"
#include "log/paths.h"
#include "log/saver.h"

namespace vorblix::files {
namespace fs = std::filesystem;

namespace {

// The few calls on the temporary file that differ between the systems.
#ifdef _WIN32

int replace_file(const char* from, const char* to) { return rename_path(from, to); }

int create_new_file(const std::string& path) { return create_new_descriptor(path); }

long write_some(int fd, const uint8_t* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}
int close_file(int fd) { return _close(fd); }
std::FILE* stream_of(int fd) { return _fdopen(fd, "wb"); }
int descriptor_of(std::FILE* file) { return _fileno(file); }

// A temporary name may open a device where its file's name does not.
bool opens_a_device(const std::string& path) { return names_a_device(path); }

// Windows has no folder that all users write into under the sticky bit's
// rule: every link is followed.
bool may_follow(const fs::path&) { return true; }

int flush_descriptor(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (FlushFileBuffers(handle)) return 0;
    errno = error_number_of(GetLastError());
    return -1;
}

#else

int replace_file(const char* from, const char* to) { return ::rename(from, to); }

int create_new_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) give_to_folder_owner(fd, path);
    return fd;
}

long write_some(int fd, const uint8_t* data, size_t size) { return ::write(fd, data, size); }
int close_file(int fd) { return ::close(fd); }
std::FILE* stream_of(int fd) { return ::fdopen(fd, "wb"); }
int descriptor_of(std::FILE* file) { return ::fileno(file); }

// The rule the kernel keeps for links in shared folders: in a folder that
// every user may write and that is sticky (as /tmp), a link is followed only
// when it belongs to the user running the program or to the folder's owner.
// Another user's link there could send a write to any file of ours (a
// .profile in our home); the kernel's own check never sees the links that
// link_target follows, so it is made here for each of them. (What is gone
// by now is no link to follow; a folder that cannot be looked at counts as
// a shared one.)
bool may_follow(const fs::path& link) {
    struct stat link_info {};
    if (::lstat(link.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return true;
    if (link_info.st_uid == ::geteuid()) return true;
    struct stat folder_info {};
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    if (::stat(folder.c_str(), &folder_info) != 0) return false;
    const bool shared = (folder_info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link_info.st_uid == folder_info.st_uid;
}

// Any name is a file name here: a device at a temporary name is passed
// over as a name that is taken.
bool opens_a_device(const std::string&) { return false; }

int flush_descriptor(int fd) {
    int result = 0;
    do result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

#endif

// True when something that is not a regular file stands at path: a folder,
// a pipe, or a device (on Windows also a name like NUL or COM1.txt, which
// opens one anywhere).
bool holds_other_than_a_file(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = path_status(path, ec);
    return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace

RenameFunction rename_file = replace_file;
FlushFunction flush_to_disk = flush_descriptor;

int flush_stream_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0) return -1;
    return flush_to_disk(descriptor_of(file));
}

namespace {

// How many names the temporary file may try.
constexpr int temporary_names = 100;

// The streams open now, finished by finish_open_streams on a fatal error.
std::vector<AtomicStream*>& open_streams() {
    static std::vector<AtomicStream*> streams;
    return streams;
}

void forget_stream(AtomicStream& stream) {
    auto& streams = open_streams();
    std::erase(streams, &stream);
}

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

// Each link is judged in the folder it stands in (may_follow); nothing is
// followed past the first that may not be.
bool link_target(const std::string& path, std::string& target, std::string* error) {
    fs::path at = fs_path(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        if (!may_follow(at)) {
            set_error(error, utf8_path(at) + " is a link of another user in a shared folder");
            return false;
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    target = utf8_path(at);
    return true;
}

#ifndef _WIN32
void give_to_folder_owner(int fd, const std::string& path) {
    if (::geteuid() != 0) return;
    const fs::path folder = fs_path(path).parent_path();
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || info.st_uid == 0) return;
    // A file system that keeps no owners refuses; the file then stays
    // root's, and the user's run that cannot use it says why.
    const int refused = ::fchown(fd, info.st_uid, info.st_gid);
    (void)refused;
}
#endif

namespace {

// The checks and the temporary file: the descriptor of a fresh, empty
// regular file at target + ".tmp" (target: the file that path names, links
// followed), or -1 with the error set.
int open_temporary(const std::string& path, std::string& target, std::string& tmp, std::string* error,
                   Folders folders) {
    if (path.empty()) {
        set_error(error, "no settings folder found");
        return -1;
    }
    if (!link_target(path, target, error) || !links_allow(path, LinkUse::replace, error)) return -1;
    // Only a regular file is ever replaced: a folder would be deleted and a
    // device or pipe turned into a plain file.
    if (holds_other_than_a_file(target)) {
        set_error(error, path + " is not a file");
        return -1;
    }
    std::error_code ec;
    const fs::path parent = fs_path(target).parent_path();
    // A failure here shows in the open below.
    if (!parent.empty() && folders == Folders::create) fs::create_directories(parent, ec);

    // The temporary file is always made new, never written through or
    // removed: a file (or link) of that name may be the user's own, or one
    // an earlier run left behind, and neither is ours to delete. When the
    // name is taken, the next of ".tmp.2", ".tmp.3" ... that is free serves.
    const std::string first = target + ".tmp";
    int fd = -1;
    for (int n = 1; n <= temporary_names && fd < 0; ++n) {
        tmp = n == 1 ? first : first + "." + std::to_string(n);
        if (opens_a_device(tmp)) {
            set_error(error, "cannot write " + tmp + ": " + not_a_file);
            return -1;
        }
        fd = create_new_file(tmp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error_number = errno;
        tmp = first;
        set_error(error, "cannot write " + tmp + ": " + system_reason(error_number));
    }
    return fd;
}

// Renames tmp over target in one step. The old file is never removed first:
// a rename that fails after that (or a crash between the two) would leave
// no file at all, so a failed rename keeps the old file whole. On failure
// the temporary file goes.
bool move_into_place(const std::string& path, const std::string& target, const std::string& tmp,
                     std::string* error) {
    if (rename_file(tmp.c_str(), target.c_str()) == 0) return true;
    const int error_number = errno;
    remove_file(tmp);
    set_error(error, "cannot replace " + path + ": " + system_reason(error_number));
    return false;
}

bool write_all(int fd, std::span<const uint8_t> bytes, int& error_number) {
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = write_some(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_number = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool write_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error,
                      Folders folders) {
    // On the saver's thread the temporary file is made and renamed under its
    // guard, so that the end of the run, once it has given the save up,
    // knows that nothing more lands and which file to remove.
    SaveGuard* guard = save_guard();
    std::unique_lock<std::mutex> held;
    if (guard) held = std::unique_lock(guard->mutex);
    const auto given_up = [&] {
        set_error(error, save_given_up);
        return false;
    };
    if (guard && guard->given_up) return given_up();
    std::string target, tmp;
    const int fd = open_temporary(path, target, tmp, error, folders);
    if (fd < 0) return false;
    if (guard) {
        guard->temporary = tmp;
        held.unlock();
    }
    // A short write, a failed flush or a failed close all mean the data may
    // not be on disk: the temporary file goes and the old file stays.
    int error_number = 0;
    bool ok = write_all(fd, bytes, error_number);
    if (ok && flush_to_disk(fd) != 0) {
        ok = false;
        error_number = errno;
    }
    if (close_file(fd) != 0 && ok) {
        ok = false;
        error_number = errno;
    }
    if (guard) {
        held.lock();
        // The side that gave the save up removed the file, unless it could
        // not wait for the guard: then it is removed here.
        if (guard->given_up) {
            if (!guard->temporary.empty()) remove_file(tmp);
            guard->temporary.clear();
            return given_up();
        }
        guard->temporary.clear();
    }
    if (!ok) {
        remove_file(tmp);
        set_error(error, "write failed " + tmp + ": " + system_reason(error_number));
        return false;
    }
    const bool moved = move_into_place(path, target, tmp, error);
    if (guard) guard->landed = moved;
    return moved;
}

bool write_atomically(const std::string& path, const std::string& content, std::string* error,
                      Folders folders) {
    return write_atomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
        error, folders);
}

bool open_atomic_stream(AtomicStream& stream, const std::string& path, std::string* error) {
    forget_stream(stream);
    stream = AtomicStream{};
    std::string target, tmp;
    const int fd = open_temporary(path, target, tmp, error, Folders::existing);
    if (fd < 0) return false;
    stream.file = stream_of(fd);
    if (!stream.file) {
        set_error(error, "cannot write " + tmp + ": " + system_reason(errno));
        close_file(fd);
        remove_file(tmp);
        return false;
    }
    stream.path = path;
    stream.temporary = tmp;
    open_streams().push_back(&stream);
    return true;
}

bool write_to_stream(std::FILE* file, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
    const int error_number = errno;
    for (AtomicStream* stream : open_streams())
        if (stream->file == file && stream->write_error == 0) stream->write_error = error_number;
    errno = error_number;
    return false;
}

bool finish_atomic_stream(AtomicStream& stream, std::string* error) {
    if (!stream.file) return true;
    forget_stream(stream);
    std::FILE* f = stream.file;
    stream.file = nullptr;
    bool ok = std::ferror(f) == 0;
    // The error flag keeps no reason: that of the first failed write, when
    // noted, is the system's own ("File too large", "No space left on device").
    int error_number = ok ? 0 : stream.write_error != 0 ? stream.write_error : EIO;
    if (ok && flush_stream_to_disk(f) != 0) {
        ok = false;
        error_number = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error_number = errno;
    }
    if (!ok) {
        remove_file(stream.temporary);
        set_error(error, "write failed " + stream.temporary + ": " + system_reason(error_number));
        return false;
    }
    // The links are followed again, under the same rules: one may have been
    // put at the path while the stream was open.
    std::string target;
    if (!link_target(stream.path, target, error) || !links_allow(stream.path, LinkUse::replace, error)) {
        remove_file(stream.temporary);
        return false;
    }
    return move_into_place(stream.path, target, stream.temporary, error);
}

namespace {

// The length of the valid UTF-8 sequence at text[at] for a code point that a
// terminal shows (not a C1 control), or 0.
size_t shown_sequence(const std::string& text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(k) & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code < 0xA0 ? 0 : length;
}

}  // namespace

std::string printable(const std::string& text, size_t limit) {
    const bool cut = text.size() > limit;
    const std::string part = cut ? text.substr(0, limit) : text;
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size();) {
        const auto c = static_cast<uint8_t>(part[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += part[i++];
            continue;
        }
        if (const size_t n = c >= 0x80 ? shown_sequence(part, i) : 0) {
            out.append(part, i, n);
            i += n;
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
        ++i;
    }
    if (cut) out += "...";
    return out;
}

void abandon_atomic_stream(AtomicStream& stream) {
    if (!stream.file) return;
    forget_stream(stream);
    std::fclose(stream.file);
    stream.file = nullptr;
    remove_file(stream.temporary);
}

void finish_open_streams() {
    // A copy: each finish takes its stream off the list.
    const std::vector<AtomicStream*> streams = open_streams();
    for (AtomicStream* stream : streams) finish_atomic_stream(*stream);
}

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool parse_bool(const std::string& text) {
    return text == "1" || text == "on" || text == "yes" || text == "true";
}

}  // namespace vorblix::files

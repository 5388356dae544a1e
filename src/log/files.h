#pragma once
// Whole-file writes through a temporary file, and small text helpers for the
// readers of the settings files.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace vorblix::files {

// Writes bytes as the whole content of path: first to a fresh path + ".tmp"
// (or ".tmp.2", ".tmp.3" ... when a file of that name is there: it is never
// removed), then renamed over the old file. When path is a symbolic link the
// file it points to is written, so the link stays. In a folder that every
// user may write and that is sticky (as /tmp) a link is followed only when
// it is the running user's or the folder owner's, the rule the system keeps
// for its own calls: another user's link there, at path or further along a
// chain of links, is refused with "<link> is a link of another user in a
// shared folder" and nothing is written. Anything at path that is not a
// regular file (a folder, a pipe, a device) is refused with "<path> is not a
// file" and left alone. False with a message in *error (when given) on any
// failure, the old file untouched and no temporary file left behind. A run
// as root that writes into a folder of another user leaves the file to that
// user and the folder's group (give_to_folder_owner; POSIX), and through a
// link of another user writes only what that user could write or make
// (links_allow), else nothing, with that refusal in *error.
// Missing folders above path are made unless the Folders say otherwise (a
// file the user names on the command line goes only where folders exist).
enum class Folders { create, existing };
bool write_atomically(const std::string& path, std::span<const uint8_t> bytes,
                      std::string* error = nullptr, Folders folders = Folders::create);
// The rename that moves a finished temporary file over the old one
// (::rename); a test puts in one that fails, as a crash or a full folder
// would, to see that the old file stays.
using RenameFunction = int (*)(const char* from, const char* to);
extern RenameFunction rename_file;

// Puts what the file of the descriptor holds on the disk (fsync;
// FlushFileBuffers on Windows); 0 on success, else -1 with errno set. Every
// writer here calls it before the rename that puts a finished file in place,
// so that after a power cut the new name never stands for a file without its
// data. A test puts in one that notes the call.
using FlushFunction = int (*)(int fd);
extern FlushFunction flush_to_disk;
// The stream's buffer written out (fflush) and then its file put on the disk
// (flush_to_disk); 0 on success, else -1 with errno set.
int flush_stream_to_disk(std::FILE* file);

// The same for text.
bool write_atomically(const std::string& path, const std::string& content,
                      std::string* error = nullptr, Folders folders = Folders::create);

// The file that path finally names, in target: the chain of links that
// write_atomically follows, by its rule for shared folders (also to a target
// that does not exist yet; anything else at path is its own target). False
// with "<link> is a link of another user in a shared folder" in *error (when
// given) at the first link that may not be followed.
bool link_target(const std::string& path, std::string& target, std::string* error = nullptr);

#ifndef _WIN32
// When the program runs as root (a run with sudo) and the folder of path
// belongs to another user, gives the file that was just made at path, open
// as fd, to the folder's owner and group, so that the user's own runs can
// still open and replace it. Only for a file this run made (O_EXCL): one
// that was there may be a hard link to a file of root's. Every file the
// writer makes and every lock file goes through it.
void give_to_folder_owner(int fd, const std::string& path);
#endif

// A file written piece by piece over a run (the hash log) by the same rule:
// the pieces go to a temporary file that replaces path only when the stream
// is finished whole.
struct AtomicStream {
    std::FILE* file = nullptr;  // null when not open
    std::string path;           // where the finished file goes (links followed)
    std::string temporary;
    int write_error = 0;  // errno of the first write that failed (write_to_stream); 0 when none did
};
// Opens the stream for path (its folder must exist); false with the same
// messages as write_atomically.
bool open_atomic_stream(AtomicStream& stream, const std::string& path, std::string* error = nullptr);
// Writes text to file (an atomic stream's, or any other); false when the
// write failed, with errno set. For an atomic stream the first failure's
// errno is kept, so that finish_atomic_stream gives the system's reason and
// not only that a write failed.
bool write_to_stream(std::FILE* file, std::string_view text);
// Closes the stream and removes what it wrote; the old file stays.
void abandon_atomic_stream(AtomicStream& stream);
// Closes the stream and moves the file into place; false (the old file
// untouched, the temporary removed) when a write, the close or the move
// failed, or when a link now at path may not be followed (the rules of
// write_atomically, judged again here). A stream that is not open gives true.
bool finish_atomic_stream(AtomicStream& stream, std::string* error = nullptr);
// Finishes every stream still open, as the run's end would: after a fatal
// error the log written so far is under its own name, not only under the
// temporary one. Called by the fatal report.
void finish_open_streams();

// text as a log line may show it: control bytes and bytes that are not
// valid UTF-8 written as \xNN, and a text longer than limit bytes cut there
// with "..." after it.
std::string printable(const std::string& text, size_t limit = 200);
// A copy without white space (isspace) at both ends.
std::string trim(const std::string& text);
// True exactly for "1", "on", "yes" and "true".
bool parse_bool(const std::string& text);

}  // namespace vorblix::files

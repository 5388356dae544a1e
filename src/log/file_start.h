#pragma once
// Opens and reads files without trusting what the path names: only a regular
// file (after following links) is opened, since a pipe or a device would
// block or never end, and never more than the caller's limit is held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorblix::files {

// The text the user sees for a path that names a folder, a pipe, a device or
// a socket.
inline constexpr const char* not_a_file = "it is not a file";

// Opens path for reading in binary mode when it is a regular file. Null when
// it is not, with *why (when given) = not_a_file, or the system's reason
// when it cannot be opened, or the refusal of a run as root to read through
// a link of another user what that user could not (links_allow). The open
// itself never waits on a pipe.
std::FILE* open_regular_file(const std::string& path, std::string* why = nullptr);

// Reads at most limit bytes from the start of path into out. False (out
// empty) when path is not a regular file or cannot be opened or read, with
// the reason in *why (when given).
bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& out,
                     std::string* why = nullptr);

// The system's text for an error number (strerror).
std::string system_reason(int error_number);

}  // namespace vorblix::files

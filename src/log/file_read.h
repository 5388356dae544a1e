#pragma once
// The one way the program reads a file it did not write just now (the
// settings folder's files, a replay, a rules file, the user's pictures):
// only a regular file is opened, never more than a cap for its kind is held,
// and a failure comes with its reason. A missing file is told apart from one
// that is there but could not be read, so that a reader never replaces a
// file it could not read.
#include <cstddef>
#include <string>

namespace vorblix::files {

enum class ReadStatus {
    read,       // the whole file is in the text
    missing,    // nothing at the path (or an empty path)
    too_large,  // a regular file of more than the cap
    failed,     // there, but not a file, or it could not be opened or read
};

// The cap for the small text files of the settings folder.
inline constexpr size_t small_text_cap = size_t{1} << 20;

// Reads the whole of path into text when it is a regular file of at most cap
// bytes. Otherwise text is empty and *why (when given) holds the reason the
// user sees: "it is not a file", "it is larger than 1 MB", or the system's
// text ("Permission denied"); empty for a missing file. A run as root reads
// through a link of another user only what that user could read
// (links_allow): anything else fails with that refusal, nothing read.
ReadStatus read_whole_file(const std::string& path, size_t cap, std::string& text, std::string* why = nullptr);

// text without a UTF-8 byte-order mark at its start (editors put one there).
std::string without_byte_order_mark(std::string text);

// Moves a damaged file out of the way as path + suffix, or path + suffix +
// "2", "3" ... when that name is taken: an earlier file set aside is never
// replaced. The name used, or empty when the file could not be moved.
std::string set_aside(const std::string& path, const std::string& suffix);

}  // namespace vorblix::files

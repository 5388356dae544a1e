#pragma once
// Whole-file writes through a temporary file, and small text helpers for the
// readers of the settings files.
#include <cstdint>
#include <span>
#include <string>

namespace vorblix::files {

// Writes bytes as the whole content of path: first to path + ".tmp", then
// renamed over the old file. False with a message in *error (when given) on
// any failure; a failed write or close removes the temporary file and leaves
// the old file untouched.
bool write_atomically(const std::string& path, std::span<const uint8_t> bytes,
                      std::string* error = nullptr);
// The same for text.
bool write_atomically(const std::string& path, const std::string& content,
                      std::string* error = nullptr);
// A copy without white space (isspace) at both ends.
std::string trim(const std::string& text);
// True exactly for "1", "on", "yes" and "true".
bool parse_bool(const std::string& text);

}  // namespace vorblix::files

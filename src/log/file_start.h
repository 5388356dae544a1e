#pragma once
// Reads the start of a file (slots, the high score, the rules file) without
// trusting it: only a regular file is opened (a pipe or a device would block
// or never end), and never more than the caller's limit is held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorblix::files {

// Reads at most limit bytes from the start of path into out. False (out
// empty) when path is not a regular file or cannot be opened or read.
bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& out);

}  // namespace vorblix::files

#pragma once
// Pictures written as PNG files (picture dumps and screenshots).
#include <cstdint>
#include <string>

namespace vorblix::video {

// Writes width x height pixels 0x??RRGGBB (top byte ignored, rows from the
// top) as an 8-bit RGB PNG file at path. False when the size is not
// positive, the data cannot be encoded, the file does not open, or a write
// or the close fails.
bool write_png_file(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace vorblix::video

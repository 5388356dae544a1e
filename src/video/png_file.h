#pragma once
// Pictures written as PNG files (picture dumps and screenshots).
#include <cstdint>
#include <string>

namespace vorblix::video {

// Writes width x height pixels 0x??RRGGBB (top byte ignored, rows from the
// top) as an 8-bit RGB PNG file at path, whole or not at all (the atomic
// writer: a failure leaves an old file as it was). False with the reason in
// *error (when given) when the size is not positive, the data cannot be
// encoded or the file cannot be written.
bool write_png_file(const std::string& path, const uint32_t* pixels, int width, int height,
                    std::string* error = nullptr);

}  // namespace vorblix::video

#pragma once
// PNG files read back with libpng, for the tests of written pictures.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorblix::test {

struct ReadPicture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The file read as 8-bit RGB; ok is false when libpng refuses it.
inline ReadPicture read_png(const std::string& path) {
    ReadPicture out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
    out.width = int(image.width);
    out.height = int(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    out.ok = true;
    return out;
}

}  // namespace vorblix::test

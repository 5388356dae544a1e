#include "video/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "log/files.h"

namespace vorblix::video {
namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A chunk: length, type, data, and the CRC-32 of type and data.
void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    put_u32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<uint32_t>(crc));
}

// Large pictures go into several IDAT chunks; readers join them.
constexpr size_t max_idat = size_t{1} << 20;

bool encode_png(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& png) {
    // Each row: filter type 0 (none), then R, G, B per pixel.
    const size_t row_bytes = size_t(width) * 3 + 1;
    const size_t raw_size = row_bytes * size_t(height);
    // zlib counts in uLong, which is 32 bits wide on some systems; half its
    // range leaves room for compressBound's margin.
    if (raw_size / size_t(height) != row_bytes || raw_size > std::numeric_limits<uLong>::max() / 2)
        return false;
    std::vector<uint8_t> raw(raw_size);
    uint8_t* p = raw.data();
    for (int y = 0; y < height; ++y) {
        *p++ = 0;
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            *p++ = uint8_t(row[x] >> 16);
            *p++ = uint8_t(row[x] >> 8);
            *p++ = uint8_t(row[x]);
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw_size));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw_size), 6) != Z_OK)
        return false;

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(signature, signature + 8);
    std::vector<uint8_t> header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, standard filters, no interlace
    put_chunk(png, "IHDR", header.data(), header.size());
    for (size_t at = 0; at < packed_size; at += max_idat)
        put_chunk(png, "IDAT", packed.data() + at, std::min(max_idat, size_t(packed_size) - at));
    put_chunk(png, "IEND", nullptr, 0);
    return true;
}

}  // namespace

bool write_png_file(const std::string& path, const uint32_t* pixels, int width, int height,
                    std::string* error) {
    std::vector<uint8_t> png;
    if (!pixels || width <= 0 || height <= 0 || !encode_png(pixels, width, height, png)) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    return files::write_atomically(path, png, error, files::Folders::existing);
}

}  // namespace vorblix::video

#pragma once
// PNG files made in memory with libpng, for the tests of the program's own
// PNG reader: any colour type, bit depth, filter and interlacing, with a
// palette and a transparency table; and the chunk surgery that makes
// damaged files from good ones.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorblix::test {

struct PngRecipe {
    int width = 64;
    int height = 64;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    int filter = -1;  // 0-4: every row uses that filter; -1: libpng's choice
    bool interlaced = false;
    std::vector<uint8_t> palette;       // R, G, B per entry (colour type 3)
    std::vector<uint8_t> transparency;  // tRNS alpha per palette entry
    // The rows as the file holds them, without filter bytes: width x
    // channels x bit_depth / 8 bytes each.
    std::vector<uint8_t> rows;
};

inline int png_channels(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// The file's bytes; empty when libpng refused to write it.
inline std::vector<uint8_t> make_png(const PngRecipe& s) {
    std::vector<uint8_t> out;
    // Warnings (such as for palette indices past the palette) are not printed.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                              [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    // Palette indices past the palette are what some tests want written.
    png_set_benign_errors(png, 1);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bit_depth, s.colour_type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (size_t i = 0; i + 2 < s.palette.size(); i += 3) colours.push_back({s.palette[i], s.palette[i + 1], s.palette[i + 2]});
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
    if (s.filter >= 0) {
        static const int masks[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
        png_set_filter(png, PNG_FILTER_TYPE_BASE, masks[s.filter]);
    }
    png_write_info(png, info);
    const size_t row_bytes = size_t(s.width) * size_t(png_channels(s.colour_type)) * size_t(s.bit_depth) / 8;
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + size_t(y) * row_bytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// >>chunk surgery (the reader checks no CRC, so none is fixed)

inline uint32_t png_be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline void png_put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The offset of the first chunk of type (its length field), or 0.
inline size_t find_chunk(const std::vector<uint8_t>& png, const char* type) {
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + png_be32(&png[at]))
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    return 0;
}

// Removes every chunk of type.
inline void drop_chunks(std::vector<uint8_t>& png, const char* type) {
    for (size_t at = find_chunk(png, type); at; at = find_chunk(png, type))
        png.erase(png.begin() + long(at), png.begin() + long(at + 12 + png_be32(&png[at])));
}

// A chunk with a zero CRC.
inline std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c(12 + data.size());
    png_put_be32(c.data(), uint32_t(data.size()));
    std::memcpy(&c[4], type, 4);
    if (!data.empty()) std::memcpy(&c[8], data.data(), data.size());
    return c;
}

inline std::vector<uint8_t> png_signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

}  // namespace vorblix::test

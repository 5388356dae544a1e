// The PNG reader for "surround.png" and the start-up's loading of it. Only
// what a user's picture needs: 8 bits per channel, no interlacing, the five
// colour types. Every size the file states is checked before it is used, in
// 64-bit arithmetic, so that a damaged or hostile file gives a message,
// never a crash or a huge allocation.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "log/file_read.h"
#include "log/log.h"
#include "log/paths.h"
#include "video/surround.h"

namespace vorblix::surround {
namespace {

// The eight bytes compared against the start of the file in read_png.
constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Limits on the stated width and height, checked once all chunks are read; a picture must pass
// both sides and the pixel count.
constexpr int min_side = 64;
constexpr int max_side = 8192;
constexpr uint64_t max_pixels = 33000000;

// Shared by the file-size check, the joined IDAT size check and the too_large read status, so all
// three give the same message.
constexpr const char* too_big = "the file is bigger than 16 MB";
constexpr const char* cannot_read_data = "damaged PNG (the picture data cannot be read)";

// Reads four bytes as a big-endian unsigned number, the order of every PNG length and size; for
// example 00 00 01 00 gives 256.
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Compares only the four type letters; the literal's terminating zero is not compared.
bool is_type(const uint8_t* p, const char (&type)[5]) { return std::memcmp(p, type, 4) == 0; }

// Filled from the IHDR chunk; seen stays false when no IHDR arrives, and a later IHDR overwrites
// an earlier one.
struct Header {
    bool seen = false;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bit_depth = 0;
    uint8_t colour_type = 0;
    uint8_t interlace = 0;
};

// Bytes per pixel at 8 bits per channel, also used by unfilter as the distance to a byte's left
// neighbour.
int bytes_per_pixel(uint8_t colour_type) {
    switch (colour_type) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;  // 0 grey, 3 palette
    }
}

// The Paeth predictor: the neighbour nearest to left + up - upper left,
// left first, then up, on ties.
uint8_t paeth(int a, int b, int c) {
    // Worked example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c (15) is returned.
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row filters in place (each row: its filter byte, then stride
// bytes); bytes left of a row and above the first row count as 0. False on
// a filter byte above 4.
bool unfilter(uint8_t* raw, size_t stride, size_t rows, size_t bpp) {
    // Points at the previous row's already unfiltered bytes, so the rows must be undone in order
    // from the top.
    const uint8_t* prior = nullptr;
    for (size_t y = 0; y < rows; ++y) {
        // Rows are stride + 1 bytes apart because of the leading filter byte; width 100 in colour
        // type 2 gives stride 300 and rows 301 bytes apart.
        uint8_t* row = raw + y * (stride + 1);
        const uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        switch (filter) {
            case 0:
                break;
            case 1:
                // Starts at bpp: the first bpp bytes have a left neighbour of 0, so adding it
                // would change nothing.
                for (size_t i = bpp; i < stride; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
                break;
            case 2:
                // With no prior row, up is 0 and the row stays as stored.
                if (prior)
                    for (size_t i = 0; i < stride; ++i) cur[i] = uint8_t(cur[i] + prior[i]);
                break;
            case 3:
                for (size_t i = 0; i < stride; ++i) {
                    const int left = i >= bpp ? cur[i - bpp] : 0;
                    const int up = prior ? prior[i] : 0;
                    // left + up is summed in int before halving, so 255 + 255 averages to 255
                    // instead of wrapping.
                    cur[i] = uint8_t(cur[i] + (left + up) / 2);
                }
                break;
            case 4:
                for (size_t i = 0; i < stride; ++i) {
                    const int left = i >= bpp ? cur[i - bpp] : 0;
                    const int up = prior ? prior[i] : 0;
                    const int upper_left = prior && i >= bpp ? prior[i - bpp] : 0;
                    // Each addition wraps modulo 256 through the uint8_t cast, as the PNG filters
                    // require.
                    cur[i] = uint8_t(cur[i] + paeth(left, up, upper_left));
                }
                break;
            default:
                return false;
        }
        prior = cur;
    }
    return true;
}

uint32_t premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Each channel is scaled by a/255 with integer division, rounding down: r=200, a=128 gives
    // 25600/255 = 100. The top byte is always FF, so alpha survives only in the scaled colours.
    return 0xFF000000u | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

}  // namespace

std::string read_png(const uint8_t* bytes, uint64_t size, SurroundPicture& out) {
    // Cleared first so every early return leaves an empty picture (width 0); out receives the
    // decoded one only at the end.
    out = SurroundPicture{};
    if (size > max_file_bytes) return too_big;
    // Also refuses a null buffer and any file too short to hold the signature plus a complete
    // 13-byte header chunk.
    if (!bytes || size <= 32 || std::memcmp(bytes, signature, 8) != 0) return "not a PNG file";

    // >>chunks
    Header header;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> palette, transparency;
    uint64_t at = 8;
    // A chunk needs at least 12 bytes besides its data (length, type, four trailing bytes); fewer
    // left ends the walk, as does IEND.
    while (size - at >= 12) {
        const uint64_t length = be32(bytes + at);
        // length is at most 2^32 - 1 and held in 64 bits, so length + 12 cannot overflow; this
        // check keeps at within size, which keeps size - at from wrapping.
        if (length + 12 > size - at) return "damaged PNG (a block runs past the end of the file)";
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = bytes + at + 8;
        if (is_type(type, "IEND")) break;
        if (is_type(type, "IHDR")) {
            if (length != 13) return "damaged PNG header";
            header.seen = true;
            // A stated size of 2^31 or more becomes negative here and is refused by the
            // minimum-side check below.
            header.width = static_cast<int32_t>(be32(data));
            header.height = static_cast<int32_t>(be32(data + 4));
            header.bit_depth = data[8];
            header.colour_type = data[9];
            if (data[10] != 0 || data[11] != 0) return "unsupported PNG compression";
            header.interlace = data[12];
        } else if (is_type(type, "IDAT")) {
            // Checked before each append so the joined IDAT data never passes the file limit; IDAT
            // chunks are joined in file order.
            if (stream.size() + length > max_file_bytes) return too_big;
            stream.insert(stream.end(), data, data + length);
        } else if (is_type(type, "PLTE")) {
            // A repeated PLTE or tRNS replaces the earlier one; any other chunk type is skipped.
            palette.assign(data, data + length);
        } else if (is_type(type, "tRNS")) {
            transparency.assign(data, data + length);
        }
        at += length + 12;
    }

    // >>the header's checks, in this order
    if (!header.seen) return "damaged PNG (no header)";
    // These checks run after the whole walk, so where the header sits among the chunks does not
    // matter.
    const int32_t w = header.width, h = header.height;
    if (w < min_side || h < min_side) return "the picture is too small (at least 64 x 64)";
    // Products are taken in 64 bits; 8192 x 8192 is 67108864 pixels, over max_pixels, so both
    // sides cannot be at the maximum together.
    if (w > max_side || h > max_side || uint64_t(w) * uint64_t(h) > max_pixels)
        return "the picture is too large (at most 8192 x 8192 and 33 million pixels)";
    if (header.interlace != 0) return "interlaced PNG is not supported (save it without interlacing)";
    if (header.bit_depth != 8) return "only 8 bits per colour are supported";
    const uint8_t type = header.colour_type;
    if (type == 3 && palette.size() <= 2) return "damaged PNG (no palette)";
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6) return "unsupported PNG colour type";

    // >>the picture data
    const size_t bpp = size_t(bytes_per_pixel(type));
    // At most 8192 * 4 bytes, so these products cannot overflow.
    const size_t stride = size_t(w) * bpp;
    const uint64_t raw_size = uint64_t(h) * (stride + 1);
    if (stream.empty()) return "damaged PNG (no picture data)";
    // Deflate never packs more than 1032 bytes into one: a stream too short
    // for the picture is refused before the picture's memory is taken.
    if (raw_size > uint64_t(stream.size()) * 1032 + 1032 || raw_size > std::numeric_limits<uLong>::max())
        return cannot_read_data;
    std::vector<uint8_t> raw(raw_size);
    uLongf raw_length = static_cast<uLongf>(raw_size);
    // The output must fill raw exactly: a shorter inflation, with rows missing, is refused just
    // like a zlib error.
    if (uncompress(raw.data(), &raw_length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK ||
        raw_length != raw_size)
        return cannot_read_data;
    stream = {};
    if (!unfilter(raw.data(), stride, size_t(h), bpp)) return "damaged PNG (unknown filter)";

    // >>pixels, colour times alpha
    SurroundPicture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(size_t(w) * size_t(h));
    uint32_t* p = picture.pixels.data();
    for (size_t y = 0; y < size_t(h); ++y) {
        // The + 1 skips the row's filter byte.
        const uint8_t* s = raw.data() + y * (stride + 1) + 1;
        for (size_t x = 0; x < size_t(w); ++x, s += bpp) {
            switch (type) {
                case 0: *p++ = premultiplied(s[0], s[0], s[0], 255); break;
                case 4: *p++ = premultiplied(s[0], s[0], s[0], s[1]); break;
                case 2: *p++ = premultiplied(s[0], s[1], s[2], 255); break;
                case 6: *p++ = premultiplied(s[0], s[1], s[2], s[3]); break;
                default: {
                    const size_t i = s[0];
                    // Each palette entry is three bytes, so index i needs bytes 3i to 3i+2; a
                    // short palette stops decoding with a message.
                    if (3 * i + 2 >= palette.size()) return "damaged PNG (palette index out of range)";
                    // Entries past the end of tRNS are opaque.
                    const uint32_t a = i < transparency.size() ? transparency[i] : 255;
                    *p++ = premultiplied(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], a);
                }
            }
        }
    }
    out = std::move(picture);
    return "";
}

std::string load_png_file(const std::string& path, SurroundPicture& out, bool& opened) {
    out = SurroundPicture{};
    std::string bytes, why;
    // opened is false only for a missing file; any other read failure still counts as opened, so
    // the caller logs its reason.
    const files::ReadStatus status = files::read_whole_file(path, max_file_bytes, bytes, &why);
    opened = status != files::ReadStatus::missing;
    if (status == files::ReadStatus::missing) return "the file cannot be opened";
    if (status == files::ReadStatus::too_large) return too_big;
    if (status != files::ReadStatus::read) return why;
    return read_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

void load_surround_picture(const std::string& program_folder, SurroundPicture& out) {
    // The name is appended directly, so program_folder must already end with a path separator.
    const std::string path = program_folder + "surround.png";
    bool opened = false;
    const std::string error = load_png_file(path, out, opened);
    // Three outcomes go to the log: no file, a file refused with its reason, or the picture used
    // with its size; after either failure out is empty.
    if (!opened)
        log::write_line("Surround: no surround.png next to the program, using the generated cabinet");
    else if (!error.empty())
        log::write_line("Surround: could not use " + path + ": " + error + "; using the generated cabinet");
    else
        log::write_line("Surround: using your picture " + path + " (" + std::to_string(out.width) + " x " +
                        std::to_string(out.height) + ")");
}

}  // namespace vorblix::surround

// The PNG reader of "surround.png" against files that libpng wrote: every
// colour type with every filter read pixel for pixel, and the refusals with
// their messages, from files libpng wrote or that were cut and patched.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "log/log.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "video/surround.h"

namespace vorblix {
namespace {

using test::PngRecipe;

// Bytes that vary enough for every filter to matter.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    // Fills the bytes from a deterministic generator, so each seed always gives the same picture
    // and a failing case can be reproduced.
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        // A linear congruential step. It wraps modulo 2^32 because seed is uint32_t.
        seed = seed * 1103515245u + 12345u;
        // Keeps bits 16 to 23 of the state, because the low bits of such a generator repeat with
        // short periods.
        b = uint8_t(seed >> 16);
    }
    return v;
}

// Builds a recipe whose rows hold width × height × channels bytes. A palette recipe also gets a
// 16-entry palette of 48 bytes and a 10-entry transparency table.
PngRecipe recipe_of(int colour_type, int width, int height, uint32_t seed) {
    PngRecipe s;
    s.colour_type = colour_type;
    s.width = width;
    s.height = height;
    // The product is formed in size_t, so a large picture's byte count does not overflow int.
    s.rows = noise(size_t(width) * size_t(height) * size_t(test::png_channels(colour_type)), seed);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        s.palette = noise(16 * 3, seed + 1);
        s.transparency = noise(10, seed + 2);  // entries 10-15 stay opaque
        // Masking to the low four bits keeps every index below 16, inside the 16-entry palette.
        for (uint8_t& i : s.rows) i &= 15;
    }
    return s;
}

// What the reader should make of the recipe's rows: colour times alpha, opaque.
std::vector<uint32_t> expected_pixels(const PngRecipe& s) {
    // Walks the rows one pixel (n bytes) at a time. Grey defaults apply until a colour type
    // overrides them.
    const int n = test::png_channels(s.colour_type);
    std::vector<uint32_t> out;
    for (size_t at = 0; at < s.rows.size(); at += size_t(n)) {
        const uint8_t* p = &s.rows[at];
        uint32_t r = p[0], g = p[0], b = p[0], a = 255;
        if (s.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) a = p[1];
        if (s.colour_type == PNG_COLOR_TYPE_RGB || s.colour_type == PNG_COLOR_TYPE_RGB_ALPHA) g = p[1], b = p[2];
        if (s.colour_type == PNG_COLOR_TYPE_RGB_ALPHA) a = p[3];
        if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
            r = s.palette[3 * p[0]], g = s.palette[3 * p[0] + 1], b = s.palette[3 * p[0] + 2];
            // Indices without a transparency entry count as fully opaque. Indices 10 to 15 take
            // this path.
            a = p[0] < s.transparency.size() ? s.transparency[p[0]] : 255;
        }
        // Multiplies each channel by alpha and truncates the result. For example, (255, 255, 255,
        // 128) gives 255 × 128 / 255 = 128, so 0xFF808080. The top byte is always 0xFF, whatever
        // alpha was.
        out.push_back(0xFF000000u | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255));
    }
    return out;
}

// The filter bytes of the file's rows, from its picture data.
std::set<int> filters_used(const std::vector<uint8_t>& png, const PngRecipe& s) {
    std::vector<uint8_t> packed;
    // Chunks start after the 8-byte signature. Each one takes 12 bytes plus its data (length,
    // type, data, CRC). The walk stops once fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + test::png_be32(&png[at]))
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            packed.insert(packed.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + test::png_be32(&png[at])));
    // Each decoded row is one filter byte followed by width × channels bytes. With 8 bits per
    // channel, 67 RGB pixels make 1 + 201 = 202 bytes.
    const size_t stride = size_t(s.width) * size_t(test::png_channels(s.colour_type)) + 1;
    std::vector<uint8_t> raw(stride * size_t(s.height));
    uLongf n = raw.size();
    std::set<int> used;
    // n holds the buffer's capacity going in and the decoded length coming out. If decompression
    // fails, an empty set comes back, and the caller's comparison then fails.
    if (uncompress(raw.data(), &n, packed.data(), packed.size()) != Z_OK) return used;
    // The first byte of each decoded row is that row's filter type.
    for (size_t y = 0; y < size_t(s.height); ++y) used.insert(raw[y * stride]);
    return used;
}

// Returns the reader's message, which is empty on success.
std::string read(const std::vector<uint8_t>& png, SurroundPicture& out) {
    return surround::read_png(png.data(), png.size(), out);
}

TEST(SurroundPng, EveryColourTypeWithEveryFilterReadsPixelForPixel) {
    const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA,
                         PNG_COLOR_TYPE_RGB_ALPHA};
    for (int type : types) {
        for (int filter = 0; filter <= 4; ++filter) {
            // Not square, so that width and height cannot be mixed up.
            PngRecipe s = recipe_of(type, 67, 65, uint32_t(type * 10 + filter));
            s.filter = filter;
            const std::vector<uint8_t> png = test::make_png(s);
            ASSERT_FALSE(png.empty());
            // Confirms that the written file uses only the requested filter, so a broken filter in
            // the reader cannot hide behind a different one.
            ASSERT_EQ(filters_used(png, s), std::set<int>{filter}) << "type " << type;
            SurroundPicture out;
            ASSERT_EQ(read(png, out), "") << "type " << type << " filter " << filter;
            EXPECT_EQ(out.width, 67);
            EXPECT_EQ(out.height, 65);
            EXPECT_TRUE(out.pixels == expected_pixels(s)) << "type " << type << " filter " << filter;
        }
    }
    // libpng's own mix of filters, over several picture chunks.
    PngRecipe s = recipe_of(PNG_COLOR_TYPE_RGB_ALPHA, 300, 900, 7);
    SurroundPicture out;
    ASSERT_EQ(read(test::make_png(s), out), "");
    EXPECT_TRUE(out.pixels == expected_pixels(s));
}

TEST(SurroundPng, ColourTimesAlpha) {
    const struct {
        int type;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    } cases[] = {
        {PNG_COLOR_TYPE_RGB_ALPHA, {255, 255, 255, 128}, 0xFF808080},
        {PNG_COLOR_TYPE_RGB_ALPHA, {200, 100, 50, 0}, 0xFF000000},  // transparent is black
        {PNG_COLOR_TYPE_GRAY_ALPHA, {255, 51}, 0xFF333333},
        {PNG_COLOR_TYPE_RGB, {1, 2, 3}, 0xFF010203},
        {PNG_COLOR_TYPE_GRAY, {0x7F}, 0xFF7F7F7F},
    };
    for (const auto& c : cases) {
        PngRecipe s;
        s.colour_type = c.type;
        // Repeats one pixel 4096 times, so the picture is uniform and any pixel read back must
        // carry the expected value.
        for (int i = 0; i < 64 * 64; ++i) s.rows.insert(s.rows.end(), c.pixel.begin(), c.pixel.end());
        SurroundPicture out;
        ASSERT_EQ(read(test::make_png(s), out), "");
        // Samples one interior pixel. Since every pixel is the same, any index would do.
        EXPECT_EQ(out.pixels[64 * 40 + 17], c.expected) << "type " << c.type;
    }
}

// A 64 x 64 RGB file with its header fields patched (the reader checks no CRC).
std::vector<uint8_t> patched_header(int width, int height, int depth, int type, int compression, int filter,
                                    int interlace) {
    // Starts from a valid 64 × 64 RGB file. The +8 skips the chunk's length and type fields to
    // reach the IHDR data.
    std::vector<uint8_t> png = test::make_png(recipe_of(PNG_COLOR_TYPE_RGB, 64, 64, 3));
    uint8_t* d = &png[test::find_chunk(png, "IHDR") + 8];
    test::png_put_be32(d, uint32_t(width));
    test::png_put_be32(d + 4, uint32_t(height));
    // IHDR data layout: width (4 bytes), height (4 bytes), then one byte each for bit depth,
    // colour type, compression, filter method and interlace.
    d[8] = uint8_t(depth), d[9] = uint8_t(type), d[10] = uint8_t(compression), d[11] = uint8_t(filter);
    d[12] = uint8_t(interlace);
    return png;
}

// A file made by hand around raw picture rows (filter bytes included).
std::vector<uint8_t> hand_made(int width, int height, int type, const std::vector<uint8_t>& raw,
                               const std::vector<uint8_t>& palette = {}) {
    // Writes the signature, an IHDR with depth 8 and zeroed method bytes, an optional PLTE, one
    // zlib IDAT, then IEND.
    std::vector<uint8_t> png = test::png_signature();
    std::vector<uint8_t> header(13, 0);
    test::png_put_be32(header.data(), uint32_t(width));
    test::png_put_be32(header.data() + 4, uint32_t(height));
    header[8] = 8, header[9] = uint8_t(type);
    auto add = [&png](const std::vector<uint8_t>& c) { png.insert(png.end(), c.begin(), c.end()); };
    add(test::chunk("IHDR", header));
    if (!palette.empty()) add(test::chunk("PLTE", palette));
    // When raw is empty, no IDAT is written at all.
    if (!raw.empty()) {
        // compressBound gives the worst-case output size. n is then trimmed to the bytes compress2
        // actually wrote.
        std::vector<uint8_t> packed(compressBound(raw.size()));
        uLongf n = packed.size();
        compress2(packed.data(), &n, raw.data(), raw.size(), 6);
        packed.resize(n);
        add(test::chunk("IDAT", packed));
    }
    add(test::chunk("IEND", {}));
    return png;
}

TEST(SurroundPng, RefusalsInTheirOrder) {
    std::vector<uint8_t> good = test::make_png(recipe_of(PNG_COLOR_TYPE_RGB, 64, 64, 5));
    // Cutting 40 bytes removes IEND (12 bytes) and the tail of IDAT, so a chunk's stated length
    // runs past the end.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 40);
    std::vector<uint8_t> huge_length = good;
    // Overwrites IDAT's length field with a value near 2^32.
    test::png_put_be32(&huge_length[test::find_chunk(huge_length, "IDAT")], 0xFFFFFFF0u);
    std::vector<uint8_t> short_header = good;
    // Byte 3 is the low byte of IHDR's big-endian length field. Changing it from 13 to 12 makes
    // the header one byte short.
    short_header[test::find_chunk(short_header, "IHDR") + 3] = 12;
    std::vector<uint8_t> no_header = good;
    test::drop_chunks(no_header, "IHDR");
    std::vector<uint8_t> no_data = good;
    test::drop_chunks(no_data, "IDAT");
    std::vector<uint8_t> one_row_more = test::make_png(recipe_of(PNG_COLOR_TYPE_RGB, 64, 65, 5));
    // Offset +8 +7 is the low byte of the height field. Setting it to 64 makes the stream decode
    // to one row more than the header declares.
    one_row_more[test::find_chunk(one_row_more, "IHDR") + 8 + 7] = 64;  // the height
    std::vector<uint8_t> bad_signature = good;
    // Byte 1 of the signature should be 'P'. Changing it to 'p' breaks the signature.
    bad_signature[1] = 'p';

    PngRecipe sixteen = recipe_of(PNG_COLOR_TYPE_RGB, 64, 64, 6);
    sixteen.bit_depth = 16;
    // At 16 bits each RGB pixel takes 6 bytes, so the rows are regenerated at 64 × 64 × 6.
    sixteen.rows = noise(64 * 64 * 6, 6);
    PngRecipe interlaced = recipe_of(PNG_COLOR_TYPE_RGB, 64, 64, 8);
    interlaced.interlaced = true;
    PngRecipe paletted = recipe_of(PNG_COLOR_TYPE_PALETTE, 64, 64, 9);
    std::vector<uint8_t> no_palette = test::make_png(paletted);
    test::drop_chunks(no_palette, "PLTE");
    // Index 5 with four palette entries (12 bytes).
    PngRecipe past_palette = recipe_of(PNG_COLOR_TYPE_PALETTE, 64, 64, 10);
    // Keeps 12 palette bytes, which is four entries. Indices are then masked to 0 to 3, except one
    // set to 5 at row 50, column 3.
    past_palette.palette.resize(12);
    past_palette.transparency.clear();
    for (uint8_t& i : past_palette.rows) i &= 3;
    past_palette.rows[64 * 50 + 3] = 5;

    // Raw rows with filter byte 5 in the last row; and one row short.
    std::vector<uint8_t> raw(64 * (64 + 1), 0);
    // All 64 rows are 65 bytes (filter byte plus 64 grey bytes). Only the last row's filter byte
    // is set to 5.
    raw[63 * 65] = 5;
    // Six bytes make two palette entries. In the case that uses it, every byte is 2, including the
    // filter bytes (Up). Decoded indices therefore grow 2, 4, 6 and so on, up to 128 over 64 rows,
    // so every index is past the two entries.
    const std::vector<uint8_t> grey_palette = {1, 2, 3, 4, 5, 6};

    const struct {
        const char* name;
        std::vector<uint8_t> png;
        std::string message;
    } cases[] = {
        {"over 16 MiB", std::vector<uint8_t>(size_t(16777217)), "the file is bigger than 16 MB"},
        {"32 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 32), "not a PNG file"},
        {"no signature", bad_signature, "not a PNG file"},
        {"truncated", truncated, "damaged PNG (a block runs past the end of the file)"},
        {"a length near 4 GiB", huge_length, "damaged PNG (a block runs past the end of the file)"},
        {"header of 12 bytes", short_header, "damaged PNG header"},
        {"compression 1", patched_header(64, 64, 8, 2, 1, 0, 0), "unsupported PNG compression"},
        {"filter method 1", patched_header(64, 64, 8, 2, 0, 1, 0), "unsupported PNG compression"},
        {"no header", no_header, "damaged PNG (no header)"},
        {"63 x 500", patched_header(63, 500, 8, 2, 0, 0, 0), "the picture is too small (at least 64 x 64)"},
        {"negative width", patched_header(-64, 64, 8, 2, 0, 0, 0), "the picture is too small (at least 64 x 64)"},
        {"6000 x 6000", patched_header(6000, 6000, 8, 2, 0, 0, 0),
         "the picture is too large (at most 8192 x 8192 and 33 million pixels)"},
        {"8193 x 64", test::make_png(recipe_of(PNG_COLOR_TYPE_GRAY, 8193, 64, 11)),
         "the picture is too large (at most 8192 x 8192 and 33 million pixels)"},
        {"interlaced", test::make_png(interlaced), "interlaced PNG is not supported (save it without interlacing)"},
        {"16 bits", test::make_png(sixteen), "only 8 bits per colour are supported"},
        {"palette type without a palette", no_palette, "damaged PNG (no palette)"},
        {"colour type 5", patched_header(64, 64, 8, 5, 0, 0, 0), "unsupported PNG colour type"},
        {"no picture data", no_data, "damaged PNG (no picture data)"},
        {"the picture data cut short", patched_header(64, 65, 8, 2, 0, 0, 0),
         "damaged PNG (the picture data cannot be read)"},
        {"more picture data than the picture", one_row_more,
         "damaged PNG (the picture data cannot be read)"},
        {"a tiny stream for the largest picture", patched_header(5744, 5744, 8, 6, 0, 0, 0),
         "damaged PNG (the picture data cannot be read)"},
        {"filter byte 5", hand_made(64, 64, 0, raw), "damaged PNG (unknown filter)"},
        {"index 5 of a 12-byte palette", test::make_png(past_palette), "damaged PNG (palette index out of range)"},
        {"palette index past a 6-byte palette", hand_made(64, 64, 3, std::vector<uint8_t>(64 * 65, 2), grey_palette),
         "damaged PNG (palette index out of range)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.png.empty()) << c.name;
        SurroundPicture out;
        // Every field is set to something other than empty, so a refusal that forgets to clear one
        // fails the checks below.
        out.width = out.height = 1;  // emptied by every refusal
        out.pixels = {1};
        EXPECT_EQ(read(c.png, out), c.message) << c.name;
        EXPECT_EQ(out.width, 0) << c.name;
        EXPECT_EQ(out.height, 0) << c.name;
        EXPECT_TRUE(out.pixels.empty()) << c.name;
    }
    SurroundPicture out;
    // A null buffer of length 0 is refused like any other short input.
    EXPECT_EQ(surround::read_png(nullptr, 0, out), "not a PNG file");
}

TEST(SurroundPng, ChunksAroundThePicture) {
    PngRecipe s = recipe_of(PNG_COLOR_TYPE_PALETTE, 64, 64, 12);
    std::vector<uint8_t> png = test::make_png(s);
    // A later palette replaces the first; unknown chunks are skipped; what
    // follows IEND is never read.
    std::vector<uint8_t> second = s.palette;
    // Inverts every palette byte so that pixels from the second palette differ from those of the
    // first.
    for (uint8_t& v : second) v = uint8_t(255 - v);
    const size_t idat = test::find_chunk(png, "IDAT");
    std::vector<uint8_t> extra = test::chunk("PLTE", second);
    const std::vector<uint8_t> unknown = test::chunk("teXt", {'a', 0, 'b'});
    extra.insert(extra.end(), unknown.begin(), unknown.end());
    // Both chunks go just before the picture data, so the second PLTE comes after the first.
    png.insert(png.begin() + long(idat), extra.begin(), extra.end());
    // An IHDR with 3 bytes would be refused as a damaged header if it were ever read.
    const std::vector<uint8_t> after_end = test::chunk("IHDR", {1, 2, 3});
    png.insert(png.end(), after_end.begin(), after_end.end());
    png.insert(png.end(), {0, 0, 0, 0, 0});  // fewer than 12 bytes: ignored too
    SurroundPicture out;
    ASSERT_EQ(read(png, out), "");
    // The expected pixels use the second palette. The transparency table is unchanged.
    s.palette = second;
    EXPECT_TRUE(out.pixels == expected_pixels(s));

    // Without IEND, reading stops where fewer than 12 bytes follow a chunk.
    std::vector<uint8_t> no_end = test::make_png(s);
    // IEND is 12 bytes, so keeping 11 of them leaves a remainder too short to be a chunk.
    no_end.resize(test::find_chunk(no_end, "IEND") + 11);
    ASSERT_EQ(read(no_end, out), "");
    EXPECT_EQ(out.width, 64);
}

TEST(SurroundPng, StartUpLoadingAndItsLogLines) {
    test::TempDir dir;
    const std::string folder = dir.path.string() + "/";
    const std::string path = folder + "surround.png";
    // Clears the log, loads from the folder, and returns only the lines that this load wrote.
    auto logged = [&folder](SurroundPicture& out) {
        log::text.clear();
        surround::load_surround_picture(folder, out);
        return log::text;
    };
    SurroundPicture out;
    EXPECT_EQ(logged(out), "Surround: no surround.png next to the program, using the generated cabinet\n");

    const std::vector<uint8_t> good = test::make_png(recipe_of(PNG_COLOR_TYPE_RGB, 100, 70, 13));
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // loading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), long(good.size()));
    EXPECT_EQ(logged(out), "Surround: using your picture " + path + " (100 x 70)\n");
    EXPECT_EQ(out.width, 100);
    // 100 × 70 = 7000 pixels.
    EXPECT_EQ(out.pixels.size(), 7000u);

    // A file far past the limit is read only a little past it.
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(good.data()), long(good.size()));
        // 40 << 20 is 40 MiB. Writing one byte there makes the file 40 MiB plus one.
        f.seekp(40 << 20);
        f.put(0);
    }
    EXPECT_EQ(logged(out), "Surround: could not use " + path +
                               ": the file is bigger than 16 MB; using the generated cabinet\n");
    // The refusal also empties the picture left over from the previous successful load.
    EXPECT_EQ(out.width, 0);

#ifndef _WIN32  // there a folder does not open at all: the line of a missing file
    std::filesystem::remove(path);
    // Replaces the file with a folder of the same name.
    std::filesystem::create_directory(path);
    EXPECT_EQ(logged(out), "Surround: could not use " + path + ": it is not a file; using the generated cabinet\n");
#endif
}

}  // namespace
}  // namespace vorblix

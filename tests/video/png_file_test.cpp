/*
 * Tests video::write_png_file by writing pictures into a temporary directory, then both inspecting
 * the raw bytes (signature, IHDR fields, chunk order) and decoding them with the test PNG reader
 * to compare pixels. A synthetic machine frame with text tiles and sprites checks a real picture
 * round trip and a few known glyph cells. Generated buffers of several sizes check dimensions and
 * the split of large data over IDAT chunks. Bad arguments, a missing folder and a full device
 * check that failures return false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "video/png_file.h"
#include "video_fixture.h"

namespace vorblix {
namespace {

// Each char is cast to uint8_t first, so bytes of 0x80 and above do not sign-extend into the upper
// bits.
uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// The chunk types of a PNG file in order.
std::vector<std::string> chunk_types(const std::string& file) {
    std::vector<std::string> types;
    // Starts after the 8-byte signature; a chunk is a 4-byte length, a 4-byte type, its data and a
    // 4-byte CRC, so the next chunk begins 12 + length further on. For example, IHDR with length
    // 13 moves from 8 to 33. The loop stops when fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= file.size(); at += 12 + be32(file, at)) types.push_back(file.substr(at + 4, 4));
    return types;
}

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view digits = "0123456789";

// A synthetic frame: letters and digits in the rows above, in and below the
// play field, and eight sprites showing big digits.
struct SyntheticFrame {
    RomSet roms = test::picture_rom_set();
    Machine m = test::machine_with_program({});
    SyntheticFrame() {
        for (char c : alphabet) test::put_tile(roms, c, test::font_glyph(c, 3));
        for (char c : digits) test::put_tile(roms, c, test::font_glyph(c, 2));
        for (int n = 0; n < 8; ++n) test::put_sprite(roms, n + 1, test::big_glyph(char('1' + n), 3));
        // Must follow put_tile and put_sprite, so that video::graphics holds the glyphs placed in
        // roms.
        EXPECT_TRUE(video::decode_graphics(roms, video::graphics));
        for (uint8_t& v : m.board.video) v = ' ';
        test::put_text(m.board, 1, -2, "SCORE 0123456789", 1);
        test::put_text(m.board, 1, -1, alphabet, 2);
        test::put_text(m.board, 2, 4, "VORBLIX PICTURE TEST", 3);
        test::put_text(m.board, 4, 8, "224 X 288", 4);
        test::put_text(m.board, 0, 31, "UPRIGHT TEXT READS WELL", 5);
        test::put_text(m.board, 1, 33, "THE QUICK BROWN FOX 9876", 6);
        for (int n = 0; n < 8; ++n) {
            // Sprite n uses graphic n + 1 (shifted left by two), which holds the big digit n + 1,
            // and colour byte 7 + n; sprite 0's colour set 7 is the ink checked below.
            m.board.sprite_attr[2 * n] = uint8_t((n + 1) << 2);
            m.board.sprite_attr[2 * n + 1] = uint8_t(7 + n);
            m.board.sprite_xy[2 * n] = uint8_t(225 - 24 * n);  // left to right: 1 to 8
            m.board.sprite_xy[2 * n + 1] = 120;
        }
        // Fills video::machine_picture, the buffer the test writes and compares against.
        video::draw_machine_picture(roms, m, false, true);
    }
};

TEST(WritePngFile, SyntheticFrameReadsBackPixelForPixel) {
    SyntheticFrame f;
    test::TempDir dir;
    const std::string path = dir.file("frame.png");
    ASSERT_TRUE(video::write_png_file(path, video::machine_picture.pixels, picture_width, picture_height));

    const std::string file = test::read_file(path);
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR data follows the signature and the chunk's length and type (8 + 4 + 4 = 16): width at
    // 16, height at 20, bit depth at 24, colour type at 25.
    EXPECT_EQ(be32(file, 16), 224u);
    EXPECT_EQ(be32(file, 20), 288u);
    EXPECT_EQ(file[24], 8);  // bits per channel
    EXPECT_EQ(file[25], 2);  // RGB
    EXPECT_EQ(chunk_types(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    const test::ReadPicture read = test::read_png(path);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.width, picture_width);
    ASSERT_EQ(read.height, picture_height);
    ASSERT_EQ(read.pixels, std::vector<uint32_t>(std::begin(video::machine_picture.pixels),
                                                 std::end(video::machine_picture.pixels)));

    // Known places: the ends of the alphabet row, the first digit of the top
    // row, the first letter of the bottom row and the big digit of sprite 0.
    const auto expect_cell = [&](int x0, int y0, const test::TilePixels& glyph, int colour_set) {
        // Each pixel is expected to be the colour at colour_set * 4 plus the glyph's value at that
        // spot.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(read.pixels[(y0 + y) * picture_width + x0 + x],
                          video::lookup_colour(video::graphics, colour_set * 4 + glyph[y * 8 + x]))
                    << "cell at " << x0 << "," << y0 << " pixel " << x << "," << y;
    };
    // Text rows -2 and -1 land at picture y 0 and 8, and row 33 at y 280. Text column c lands at x
    // = 8c, so 'Z' at column 26 is at 208, and '0', the seventh character after column 1, is at
    // 56.
    expect_cell(8, 8, test::font_glyph('A', 3), 2);
    expect_cell(8 * 26, 8, test::font_glyph('Z', 3), 2);
    expect_cell(8 * 7, 0, test::font_glyph('0', 2), 1);
    expect_cell(8 * 1, 280, test::font_glyph('T', 3), 6);
    const test::SpritePixels one = test::big_glyph('1', 3);
    const uint32_t ink = video::lookup_colour(video::graphics, 7 * 4 + 3);
    // Works out to left 13 (223 - 195 - 15) and top 152 (272 - 120).
    const int left = 223 - (225 - 31 + 1) - 15, top = 272 - 120;  // sprite 0, shifted one pixel
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (one[y * 16 + x]) {
                ASSERT_EQ(read.pixels[(top + y) * picture_width + left + x], ink);
            }
}

TEST(WritePngFile, SizesAndLargeDataReadBack) {
    const struct {
        int width, height;
        bool noise;
        size_t min_idat;
    } cases[] = {
        {1, 1, false, 1},
        {3, 2, true, 1},
        {700, 600, true, 2},  // incompressible: more than one IDAT chunk
    };
    test::TempDir dir;
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<uint32_t> pixels(size_t(c.width) * c.height);
        // Plain pixels set the top byte and vary the low bytes by i * 77; noise comes from a fixed
        // seed, so runs repeat.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.noise ? rng() : 0xFF000000u | uint32_t(i * 77);
        const std::string path = dir.file("p.png");
        ASSERT_TRUE(video::write_png_file(path, pixels.data(), c.width, c.height));
        const test::ReadPicture read = test::read_png(path);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        // The file is RGB (colour type 2), so only the low 24 bits come back.
        for (uint32_t& p : pixels) p &= 0xFFFFFF;  // the top byte is not written
        EXPECT_EQ(read.pixels, pixels);
        const auto types = chunk_types(test::read_file(path));
        // Random 700 x 600 data barely compresses and must spread over at least two IDAT chunks.
        EXPECT_GE(size_t(std::count(types.begin(), types.end(), "IDAT")), c.min_idat);
    }
}

TEST(WritePngFile, FailuresReturnFalse) {
    test::TempDir dir;
    const uint32_t pixels[4] = {};
    EXPECT_FALSE(video::write_png_file(dir.file("missing/folder/p.png"), pixels, 2, 2));
    // A failed write must not create the missing folders.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_FALSE(video::write_png_file(dir.file("p.png"), pixels, 0, 2));
    EXPECT_FALSE(video::write_png_file(dir.file("p.png"), pixels, 2, -1));
    EXPECT_FALSE(video::write_png_file(dir.file("p.png"), nullptr, 2, 2));
    // None of the rejected calls left a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.png")));
    // A full disk shows only when the buffered bytes reach it at the close.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(video::write_png_file("/dev/full", pixels, 2, 2));
    }
}

}  // namespace
}  // namespace vorblix

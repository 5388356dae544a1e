/*
 * Decodes the synthetic ROM set's tiles, sprites, colour PROM, lookup PROM and wave PROM the way
 * the board draws and plays them, and checks them against known shapes and values. The last test
 * checks test::force_crc32. Each pixel takes two bits from two planes that lie four bits apart.
 * tile_rows turns a tile into one digit string per row, so a whole glyph can be compared at once.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

// The board's bit order: bit p of a graphic is bit 7 - p % 8 of byte p / 8.
int bit(const uint8_t* graphic, int p) { return (graphic[p / 8] >> (7 - p % 8)) & 1; }

// Screen pixel (row y, column x) of tile code in the tile ROM, decoded the
// way the board draws it: ROM row r is screen column 7 - r.
int tile_pixel(const std::vector<uint8_t>& rom, int code, int y, int x) {
    // Rows 0-3 come from the tile's second eight bytes and rows 4-7 from its first; the pixel's
    // low bit lies four bits after its high bit.
    constexpr int offsets[8] = {64, 65, 66, 67, 0, 1, 2, 3};
    // Example: row 0, column 0 gives a = 8 * 7 + 64 = 120, which is byte 15, bit 7; the low bit is
    // bit 124.
    const int a = 8 * (7 - x) + offsets[y];
    return bit(&rom[16 * code], a) * 2 + bit(&rom[16 * code], a + 4);
}

// The same for a sprite: sprite column k is screen column 15 - k.
int sprite_pixel(const std::vector<uint8_t>& rom, int code, int y, int x) {
    constexpr int offsets[16] = {64, 65, 66, 67, 128, 129, 130, 131, 192, 193, 194, 195, 0, 1, 2, 3};
    const int k = 15 - x;
    // Columns k from 8 up sit a further 192 bits on; screen column 0, row 0 gives k = 15 and a =
    // 120 + 192 + 64 = 376, which is byte 47.
    const int a = 8 * k + (k >= 8 ? 192 : 0) + offsets[y];
    return bit(&rom[64 * code], a) * 2 + bit(&rom[64 * code], a + 4);
}

std::vector<std::string> tile_rows(const std::vector<uint8_t>& rom, int code) {
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x) row += static_cast<char>('0' + tile_pixel(rom, code, y, x));
        rows.push_back(row);
    }
    return rows;
}

TEST(SyntheticGraphics, TilesShowAsDrawn) {
    const RomSet roms = test::synthetic_rom_set();
    const auto& tiles = roms.regions[romset::tiles];
    // Character tiles are indexed by their ASCII code; 3 marks the glyph and 0 the background.
    EXPECT_EQ(tile_rows(tiles, 'F'),
              (std::vector<std::string>{"03333300", "03000000", "03000000", "03333000", "03000000", "03000000",
                                        "03000000", "00000000"}));
    EXPECT_EQ(tile_rows(tiles, '7'),
              (std::vector<std::string>{"03333300", "00000300", "00003000", "00030000",
                                        "00300000", "00300000", "00300000", "00000000"}));
    EXPECT_EQ(tile_rows(tiles, test::synthetic::tile_stripes)[5], "01230123");
    EXPECT_EQ(tile_rows(tiles, test::synthetic::tile_dot)[3], "00022000");
    EXPECT_EQ(tile_rows(tiles, test::synthetic::tile_wall)[0], "11111111");
    EXPECT_EQ(tile_rows(tiles, test::synthetic::tile_space), std::vector<std::string>(8, "00000000"));
    for (int c : {'0', '9', 'A', 'Z'}) EXPECT_NE(tile_rows(tiles, c)[0], "00000000") << char(c);

    // The corner shape shows which way round a sprite is stored.
    const auto& sprites = roms.regions[romset::sprites];
    // Its four corners hold four different values, so a mirrored or transposed decode fails at
    // least one of these checks.
    const int corner = test::synthetic::sprite_corner;
    EXPECT_EQ(sprite_pixel(sprites, corner, 0, 0), 3);
    EXPECT_EQ(sprite_pixel(sprites, corner, 3, 3), 3);
    EXPECT_EQ(sprite_pixel(sprites, corner, 0, 15), 1);
    EXPECT_EQ(sprite_pixel(sprites, corner, 15, 0), 2);
    EXPECT_EQ(sprite_pixel(sprites, corner, 15, 15), 0);
    EXPECT_EQ(sprite_pixel(sprites, test::synthetic::sprite_ball, 8, 8), 1);
    EXPECT_EQ(sprite_pixel(sprites, test::synthetic::sprite_ball, 0, 0), 0);
    EXPECT_EQ(sprite_pixel(sprites, test::synthetic::sprite_ring, 1, 7), 3);
    EXPECT_EQ(sprite_pixel(sprites, test::synthetic::sprite_ring, 7, 7), 0);
}

TEST(SyntheticGraphics, ColoursAndWaveforms) {
    const RomSet roms = test::synthetic_rom_set();
    auto rgb = [&](int entry) {
        const uint8_t v = roms.regions[romset::colour_prom][entry];
        // Red bits 0-2 and green bits 3-5 weigh 33, 71 and 151, and blue bits 6-7 weigh 81 and
        // 174; each channel's weights sum to 255, so 0x07 is pure red.
        auto b = [v](int n) { return (v >> n) & 1; };
        return std::array<int, 3>{33 * b(0) + 71 * b(1) + 151 * b(2), 33 * b(3) + 71 * b(4) + 151 * b(5),
                                  81 * b(6) + 174 * b(7)};
    };
    using C = std::array<int, 3>;
    EXPECT_EQ(rgb(test::synthetic::palette_black), (C{0, 0, 0}));
    EXPECT_EQ(rgb(test::synthetic::palette_red), (C{255, 0, 0}));
    EXPECT_EQ(rgb(test::synthetic::palette_blue), (C{0, 0, 255}));
    EXPECT_EQ(rgb(test::synthetic::palette_yellow), (C{255, 255, 0}));
    EXPECT_EQ(rgb(test::synthetic::palette_white), (C{255, 255, 255}));

    // Each colour set takes four bytes, one palette index for each 2-bit pixel value.
    const auto& lookup = roms.regions[romset::lookup_prom];
    EXPECT_EQ(lookup[4 * test::synthetic::colour_maze + 1], test::synthetic::palette_blue);
    EXPECT_EQ(lookup[4 * test::synthetic::colour_text + 3], test::synthetic::palette_yellow);
    EXPECT_EQ(lookup[4 * test::synthetic::colour_sprite + 0] & 15, 0);  // transparent
    for (int set = 0; set < 63; ++set) {
        EXPECT_EQ(lookup[4 * set], 0) << set;
        for (int v = 0; v < 4; ++v) EXPECT_LT(lookup[4 * set + v], 16) << set;
    }

    // Waveform 0 is a sine: from the middle up to 15, down to 0 and back.
    const auto& wave = roms.regions[romset::sound_prom];
    // Each waveform is 32 steps long: step 8 is the peak and step 24 the trough.
    EXPECT_EQ(wave[0], 8);
    EXPECT_EQ(wave[8], 15);
    EXPECT_EQ(wave[24], 0);
    for (int i = 0; i < 7 * 32; ++i) EXPECT_LT(wave[i], 16) << i;
}

TEST(SyntheticRoms, ForcedCrc32) {
    const struct {
        size_t size, offset;
        uint32_t target;
    } cases[] = {{4, 0, 0x00000000}, {32, 28, 0x2fc650bd}, {256, 0, 0xffffffff}, {4096, 2000, 0x12345678}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> before = bytes;
        test::force_crc32(bytes, c.offset, c.target);
        EXPECT_EQ(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())), c.target) << c.size;
        for (size_t i = 0; i < c.size; ++i) {
            // Only the four bytes from offset may change.
            if (i < c.offset || i >= c.offset + 4) {
                EXPECT_EQ(bytes[i], before[i]) << i;
            }
        }
    }
}

}  // namespace
}  // namespace vorblix

/*
 * Tests that video::decode_graphics turns a RomSet's tile, sprite and two PROM regions into the
 * GraphicsTable's pixel arrays and palette, and that video::lookup_colour maps a colour through
 * the lookup PROM. Each test builds its ROMs with the video fixture and decodes into a
 * heap-allocated table. It then checks single pixels, whole encoded graphics, palette weights, or
 * an all-zero table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "video/graphics.h"
#include "video_fixture.h"

namespace vorblix {
namespace {

// Scans the raw bytes, padding included; the wrong-size test fills them with 0xAA first, so true
// means the decoder cleared the whole object.
bool all_zero(const GraphicsTable& g) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&g);
    for (size_t i = 0; i < sizeof g; ++i)
        if (bytes[i]) return false;
    return true;
}

// One ROM byte set alone lights exactly one decoded pixel: pins the bit
// order, the two plane offsets and the row groups without the encoder.
TEST(DecodeGraphics, SingleRomBitsLandOnTheirPixels) {
    // Each case sets one region byte and names the only pixel it may light, as an index into that
    // graphic's flat pixel array, with its two-bit value.
    const struct {
        int region, offset;
        uint8_t byte;
        int graphic, pixel;  // pixel r*8 + b of a tile, k*16 + l of a sprite
        uint8_t value;
    } cases[] = {
        {romset::tiles, 8, 0x80, 0, 0 * 8 + 0, 2},    // upper nibble: high plane
        {romset::tiles, 8, 0x08, 0, 0 * 8 + 0, 1},    // lower nibble: low plane
        {romset::tiles, 8, 0x11, 0, 0 * 8 + 3, 3},    // fourth pixel at the nibbles' low bits
        {romset::tiles, 0, 0x88, 0, 0 * 8 + 4, 3},    // pixels 4-7 in the first eight bytes
        {romset::tiles, 7, 0x01, 0, 7 * 8 + 7, 1},    //
        {romset::tiles, 15, 0x40, 0, 7 * 8 + 1, 2},   //
        {romset::tiles, 16, 0x80, 1, 0 * 8 + 4, 2},   // 16 bytes a tile
        {romset::sprites, 8, 0x80, 0, 0 * 16 + 0, 2},  // pixels 0-3 at +8
        {romset::sprites, 16, 0x80, 0, 0 * 16 + 4, 2},  // 4-7 at +16
        {romset::sprites, 24, 0x08, 0, 0 * 16 + 8, 1},  // 8-11 at +24
        {romset::sprites, 0, 0x88, 0, 0 * 16 + 12, 3},  // 12-15 at +0
        {romset::sprites, 7, 0x01, 0, 7 * 16 + 15, 1},
        {romset::sprites, 32, 0x80, 0, 8 * 16 + 12, 2},  // rows 8-15 from byte 32
        {romset::sprites, 40, 0x80, 0, 8 * 16 + 0, 2},
        {romset::sprites, 63, 0x01, 0, 15 * 16 + 11, 1},
        {romset::sprites, 64, 0x80, 1, 0 * 16 + 12, 2},  // 64 bytes a sprite
    };
    // A fresh RomSet per case, so only the one byte is set. Traced: tile byte 8 = 0x11 sets a
    // high-plane and a low-plane bit of row 0, giving pixel 3 the value 2 + 1 = 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << c.region << " offset " << c.offset);
        RomSet roms = test::rom_set_with_program({});
        roms.regions[c.region][c.offset] = c.byte;
        auto g = std::make_unique<GraphicsTable>();
        ASSERT_TRUE(video::decode_graphics(roms, *g));
        const bool tile = c.region == romset::tiles;
        const uint8_t* all = tile ? &g->tiles[0][0] : &g->sprites[0][0];
        const size_t count = tile ? sizeof g->tiles : sizeof g->sprites;
        // 64 pixels a tile (8 x 8) and 256 a sprite (16 x 16).
        const size_t at = c.graphic * (tile ? 64 : 256) + c.pixel;
        // Every other pixel must stay 0, which catches a bit landing in the wrong graphic as well
        // as the wrong pixel.
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(all[i], i == at ? c.value : 0) << "pixel " << i;
    }
}

TEST(DecodeGraphics, EncodedTilesAndSpritesDecodePixelForPixel) {
    std::mt19937 rng(7);
    RomSet roms = test::rom_set_with_program({});
    std::vector<test::TilePixels> tiles(256);
    std::vector<test::SpritePixels> sprites(64);
    for (int t = 0; t < 256; ++t) {
        for (auto& v : tiles[t]) v = rng() & 3;
        const auto bytes = test::encode_tile(tiles[t]);
        // Tile t fills 16 bytes from 16 * t and sprite s fills 64 bytes from 64 * s, the strides
        // the single-bit cases pin.
        std::copy(bytes.begin(), bytes.end(), roms.regions[romset::tiles].begin() + 16 * t);
    }
    for (int s = 0; s < 64; ++s) {
        for (auto& v : sprites[s]) v = rng() & 3;
        const auto bytes = test::encode_sprite(sprites[s]);
        std::copy(bytes.begin(), bytes.end(), roms.regions[romset::sprites].begin() + 64 * s);
    }
    auto g = std::make_unique<GraphicsTable>();
    ASSERT_TRUE(video::decode_graphics(roms, *g));
    // memcmp assumes one byte per pixel, in the same order as TilePixels and SpritePixels.
    for (int t = 0; t < 256; ++t)
        ASSERT_EQ(0, std::memcmp(g->tiles[t], tiles[t].data(), 64)) << "tile " << t;
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ(0, std::memcmp(g->sprites[s], sprites[s].data(), 256)) << "sprite " << s;
}

// The weights add per channel: red bits give 33, 71 and 151, together 255; blue's two give 81 and
// 174. Traced: 0x95 = 0x80 | 0x10 | 0x04 | 0x01 gives red 184, green 71, blue 174.
TEST(DecodeGraphics, PaletteWeightsAndLookup) {
    const struct {
        uint8_t prom;
        uint8_t r, g, b;
    } cases[] = {
        {0x00, 0, 0, 0},    {0xFF, 255, 255, 255}, {0x01, 33, 0, 0},  {0x02, 71, 0, 0},
        {0x04, 151, 0, 0},  {0x08, 0, 33, 0},      {0x10, 0, 71, 0},  {0x20, 0, 151, 0},
        {0x40, 0, 0, 81},   {0x80, 0, 0, 174},     {0x07, 255, 0, 0}, {0x38, 0, 255, 0},
        {0xC0, 0, 0, 255},  {0x95, 184, 71, 174},
    };
    RomSet roms = test::rom_set_with_program({});
    for (size_t i = 0; i < std::size(cases); ++i) roms.regions[romset::colour_prom][i] = cases[i].prom;
    roms.regions[romset::colour_prom][16] = 0xFF;  // beyond the lookup PROM's reach
    auto& lookup = roms.regions[romset::lookup_prom];
    lookup[0] = 0x02;
    lookup[1] = 0xF2;  // upper bits ignored
    lookup[2] = 0x0D;
    lookup[255] = 0x10;  // entry 16 is out of reach: 0x10 & 15 is entry 0
    auto g = std::make_unique<GraphicsTable>();
    ASSERT_TRUE(video::decode_graphics(roms, *g));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "PROM byte " << int(cases[i].prom));
        EXPECT_EQ(g->palette[i][0], cases[i].r);
        EXPECT_EQ(g->palette[i][1], cases[i].g);
        EXPECT_EQ(g->palette[i][2], cases[i].b);
    }
    // Traced: colour 0 reads lookup byte 0x02, so palette entry 2 (PROM 0x01), red 33 = 0x21;
    // colour 1 masks 0xF2 to 2 as well; colour 2 reads 0x0D, entry 13, so 0xB847AE.
    EXPECT_EQ(video::lookup_colour(*g, 0), 0x210000u);
    EXPECT_EQ(video::lookup_colour(*g, 1), 0x210000u);
    EXPECT_EQ(video::lookup_colour(*g, 2), 0xB847AEu);
    EXPECT_EQ(video::lookup_colour(*g, 255), 0x000000u);
    EXPECT_EQ(video::lookup_colour(*g, 3), 0x000000u);  // lookup byte 0: palette entry 0
}

TEST(DecodeGraphics, WrongRegionSizesLeaveTheTableZero) {
    const struct {
        int region;
        size_t size;
    } cases[] = {
        {romset::tiles, 4095},      {romset::tiles, 4097},      {romset::tiles, 0},
        {romset::sprites, 4095},    {romset::sprites, 8192},    {romset::colour_prom, 31},
        {romset::colour_prom, 33},  {romset::lookup_prom, 255}, {romset::lookup_prom, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << c.region << " size " << c.size);
        // Nonzero tile bytes and 0x77 padding mean any decoding that went ahead would leave
        // nonzero pixels.
        RomSet roms = test::picture_rom_set();
        for (auto& b : roms.regions[romset::tiles]) b = 0x5A;
        roms.regions[c.region].resize(c.size, 0x77);
        auto g = std::make_unique<GraphicsTable>();
        std::memset(static_cast<void*>(g.get()), 0xAA, sizeof *g);
        EXPECT_FALSE(video::decode_graphics(roms, *g));
        EXPECT_TRUE(all_zero(*g));
    }
}

}  // namespace
}  // namespace vorblix

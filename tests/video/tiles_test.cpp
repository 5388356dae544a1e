#include <gtest/gtest.h>

#include "video_fixture.h"

namespace vorblix {
namespace {

using test::pixel_at;

// The cells whose RAM offset says where the board shows them, with an
// upright 'F' (no symmetry) in each.
TEST(DrawTiles, CellsLandWhereTheBoardShowsThemUpright) {
    const struct {
        int offset;
        int x0, y0;
    } cases[] = {
        {0x3C2, 216, 0},   // row -2, rightmost column
        {0x3DD, 0, 0},     // row -2, leftmost column
        {0x3E2, 216, 8},   // row -1
        {0x040, 216, 16},  // play field row 0, column 2
        {0x05F, 216, 264}, // play field row 31
        {0x3BD, 0, 248},   // column 29, row 29
        {0x002, 216, 272}, // row 32
        {0x022, 216, 280}, // row 33
        {0x03D, 0, 280},   // row 33, leftmost column
    };
    RomSet roms = test::picture_rom_set();
    const test::TilePixels glyph = test::font_glyph('F', 3);
    test::put_tile(roms, 0x46, glyph);
    roms.regions[romset::lookup_prom][5 * 4] = 9;  // the cell's value 0 is not black
    auto g = std::make_unique<GraphicsTable>();
    ASSERT_TRUE(video::decode_graphics(roms, *g));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.offset);
        uint8_t video[1024] = {}, colour[1024] = {};
        video[c.offset] = 0x46;
        colour[c.offset] = 0x25;  // colour set 5
        auto pic = test::new_picture();
        video::draw_tiles(*g, video, colour, *pic);
        const uint32_t ink = video::lookup_colour(*g, 5 * 4 + 3);
        const uint32_t background = video::lookup_colour(*g, 0);
        for (int y = 0; y < picture_height; ++y) {
            for (int x = 0; x < picture_width; ++x) {
                const bool inside = x >= c.x0 && x < c.x0 + 8 && y >= c.y0 && y < c.y0 + 8;
                const uint32_t want =
                    inside && glyph[(y - c.y0) * 8 + (x - c.x0)] ? ink
                    : inside                                     ? video::lookup_colour(*g, 5 * 4)
                                                                 : background;
                ASSERT_EQ(pixel_at(*pic, x, y), want) << "x " << x << " y " << y;
            }
        }
    }
}

// The quarter turn taken straight from the decoded table: graphic row r is
// picture column x0 + 7 - r, graphic pixel b is picture row y0 + b.
TEST(DrawTiles, GraphicRowsBecomeColumnsFromTheRight) {
    auto g = std::make_unique<GraphicsTable>();
    g->lookup[1][0] = 0xFF;
    g->lookup[2][1] = 0xFF;
    g->tiles[9][0 * 8 + 1] = 1;  // r 0, b 1
    g->tiles[9][6 * 8 + 7] = 2;  // r 6, b 7
    uint8_t video[1024] = {}, colour[1024] = {};
    video[0x040] = 9;  // x0 216, y0 16
    auto pic = test::new_picture();
    video::draw_tiles(*g, video, colour, *pic);
    EXPECT_EQ(pixel_at(*pic, 223, 17), 0xFF0000u);
    EXPECT_EQ(pixel_at(*pic, 217, 23), 0x00FF00u);
    EXPECT_EQ(pixel_at(*pic, 216, 16), 0u);
}

// The tile layer is opaque and covers the whole picture; only the low five
// colour bits pick the colour set.
TEST(DrawTiles, EveryPixelIsWrittenAndValueZeroIsDrawn) {
    RomSet roms = test::picture_rom_set();
    roms.regions[romset::lookup_prom][7 * 4] = 9;
    auto g = std::make_unique<GraphicsTable>();
    ASSERT_TRUE(video::decode_graphics(roms, *g));
    uint8_t video[1024] = {}, colour[1024];
    for (uint8_t& c : colour) c = 0xE7;  // colour set 7
    auto pic = test::new_picture(0xDEADBEEF);
    video::draw_tiles(*g, video, colour, *pic);
    const uint32_t want = video::lookup_colour(*g, 7 * 4);
    ASSERT_NE(want, 0u);
    for (uint32_t px : pic->pixels) ASSERT_EQ(px, want);
}

}  // namespace
}  // namespace vorblix

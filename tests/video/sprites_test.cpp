#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "video_fixture.h"

namespace vorblix {
namespace {

using test::pixel_at;
using test::SpritePixels;

constexpr uint32_t background = 0x123456;

// A picture of what a sprite shows: upright pixels whose value is opaque go
// to (left + x, top + y) within the rows first..last and the picture.
void paint(MachinePicture& p, const SpritePixels& upright, int left, int top, const uint32_t colour[4],
           const bool opaque[4], int first, int last) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int px = left + x, py = top + y;
            const uint8_t v = upright[y * 16 + x];
            if (!opaque[v] || px < 0 || px >= picture_width || py < first || py > last) continue;
            p.pixels[py * picture_width + px] = colour[v];
        }
    }
}

SpritePixels mirrored(const SpritePixels& s, bool left_right, bool up_down) {
    SpritePixels m{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) m[y * 16 + x] = s[(up_down ? 15 - y : y) * 16 + (left_right ? 15 - x : x)];
    return m;
}

void expect_same(const MachinePicture& got, const MachinePicture& want) {
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x)
            ASSERT_EQ(pixel_at(got, x, y), pixel_at(want, x, y)) << "x " << x << " y " << y;
}

struct SpriteScene {
    RomSet roms = test::picture_rom_set();
    std::unique_ptr<GraphicsTable> g = std::make_unique<GraphicsTable>();
    SpritePixels glyph = test::big_glyph('F', 2);
    SpriteScene() {
        test::put_sprite(roms, 5, glyph);
        test::put_sprite(roms, 6, test::big_glyph('R', 1));
        EXPECT_TRUE(video::decode_graphics(roms, *g));
    }
    std::span<const uint8_t, 256> prom() const {
        return std::span<const uint8_t, 256>(roms.regions[romset::lookup_prom].data(), 256);
    }
    void colours_of(int set, uint32_t out[4]) const {
        for (int v = 0; v < 4; ++v) out[v] = video::lookup_colour(*g, set * 4 + v);
    }
};

// One sprite at a time: place, the board's shift of sprites 0-2, flips, the
// row window with its second pass, and the picture's edges.
TEST(DrawSprites, PlaceFlipsAndRowWindow) {
    const struct {
        int n;
        uint8_t flips, x, y;
        bool board;
        int left, top;
    } cases[] = {
        {3, 0, 100, 100, false, 139, 172},
        {0, 0, 100, 100, false, 139, 172},
        {0, 0, 100, 100, true, 138, 172},  // sprites 0-2 one pixel further left
        {2, 0, 100, 100, true, 138, 172},
        {3, 0, 100, 100, true, 139, 172},
        {3, 1, 100, 100, true, 139, 172},  // flipped up-down
        {3, 2, 100, 100, true, 139, 172},  // flipped left-right
        {7, 3, 100, 100, false, 139, 172},
        {3, 0, 100, 8, true, 139, 264},    // cut at row 271, lower half again at rows 16-23
        {3, 0, 100, 8, false, 139, 264},   // whole, no second pass
        {5, 0, 100, 0, true, 139, 272},    // only the second pass shows it, at rows 16-31
        {5, 0, 100, 255, true, 139, 17},
        {4, 0, 20, 100, false, 219, 172},  // past the right edge
        {4, 0, 250, 100, false, -11, 172}, // past the left edge
    };
    SpriteScene s;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite " << c.n << " flips " << int(c.flips) << " at "
                                        << int(c.x) << "," << int(c.y) << (c.board ? " board" : ""));
        uint8_t attr[16] = {}, xy[16] = {};
        for (int n = 0; n < 8; ++n) attr[2 * n] = 63 << 2;  // sprite 63 is empty
        attr[2 * c.n] = uint8_t(5 << 2 | c.flips);
        attr[2 * c.n + 1] = 0x43;  // colour set 3
        xy[2 * c.n] = c.x;
        xy[2 * c.n + 1] = c.y;
        auto got = test::new_picture(background);
        video::draw_sprites(*s.g, s.prom(), attr, xy, *got, c.board);

        auto want = test::new_picture(background);
        uint32_t colour[4];
        s.colours_of(3, colour);
        const bool opaque[4] = {false, true, true, true};
        const SpritePixels look = mirrored(s.glyph, c.flips & 2, c.flips & 1);
        const int first = c.board ? 16 : 0, last = c.board ? 271 : 287;
        paint(*want, look, c.left, c.top, colour, opaque, first, last);
        if (c.board) paint(*want, look, c.left, c.top - 256, colour, opaque, first, last);
        expect_same(*got, *want);
    }
}

// The quarter turn straight from the decoded table: sprite row k is picture
// column 223 - (x + k), pixel l is row top + l.
TEST(DrawSprites, GraphicRowsBecomeColumnsFromTheRight) {
    auto g = std::make_unique<GraphicsTable>();
    g->lookup[1][0] = 0xFF;
    g->lookup[2][1] = 0xFF;
    g->sprites[1][0 * 16 + 0] = 1;
    g->sprites[1][15 * 16 + 3] = 2;
    uint8_t prom[256] = {};
    prom[1] = prom[2] = 1;
    uint8_t attr[16] = {1 << 2, 0}, xy[16] = {131, 200};  // x 100, top 72
    auto pic = test::new_picture();
    video::draw_sprites(*g, prom, attr, xy, *pic, false);
    EXPECT_EQ(pixel_at(*pic, 123, 72), 0xFF0000u);
    EXPECT_EQ(pixel_at(*pic, 108, 75), 0x00FF00u);
}

// With the board's rule a pixel is transparent where the lookup PROM byte's
// low four bits are 0, whatever its value; without it value 0 alone is.
TEST(DrawSprites, TransparencyFromTheLookupPromOrValueZero) {
    auto g = std::make_unique<GraphicsTable>();
    SpritePixels all_values{};
    for (int i = 0; i < 256; ++i) all_values[i] = uint8_t((i + i / 16) & 3);
    std::memcpy(g->sprites[2], test::sprite_from_upright(all_values).data(), 256);
    const uint32_t colour[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
    for (int v = 0; v < 4; ++v) {
        g->lookup[6 * 4 + v][0] = uint8_t(colour[v] >> 16);
        g->lookup[6 * 4 + v][1] = uint8_t(colour[v] >> 8);
        g->lookup[6 * 4 + v][2] = uint8_t(colour[v]);
    }
    uint8_t prom[256] = {};
    const uint8_t prom_set[4] = {0x03, 0x10, 0x05, 0x00};
    std::memcpy(prom + 6 * 4, prom_set, 4);
    uint8_t attr[16] = {}, xy[16] = {};
    for (int n = 0; n < 8; ++n) attr[2 * n] = 63 << 2;
    attr[12] = 2 << 2;
    attr[13] = 0x26;  // colour set 6
    xy[12] = 100;
    xy[13] = 100;
    const struct {
        bool board;
        bool opaque[4];
        int left;
    } cases[] = {
        {true, {true, false, true, false}, 139},
        {false, {false, true, true, true}, 139},  // value 3 drawn although its colour is black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board ? "board sprites" : "no board sprites");
        auto got = test::new_picture(background);
        video::draw_sprites(*g, prom, attr, xy, *got, c.board);
        auto want = test::new_picture(background);
        paint(*want, all_values, c.left, 172, colour, c.opaque, 0, 287);
        expect_same(*got, *want);
    }
}

TEST(DrawSprites, SpriteZeroEndsOnTop) {
    SpriteScene s;
    uint8_t attr[16] = {}, xy[16] = {};
    for (int n = 0; n < 8; ++n) {
        attr[2 * n] = 5 << 2;
        attr[2 * n + 1] = uint8_t(n + 1);
        xy[2 * n] = 100;
        xy[2 * n + 1] = 100;
    }
    auto pic = test::new_picture(background);
    video::draw_sprites(*s.g, s.prom(), attr, xy, *pic, false);
    uint32_t colour[4];
    s.colours_of(1, colour);
    // The F's top bar starts at upright (2, 0): picture (139 + 2, 172).
    EXPECT_EQ(pixel_at(*pic, 141, 172), colour[2]);
}

// >>sprites between two ticks

struct MovedScene : SpriteScene {
    uint8_t attr[16] = {};
    uint8_t prev_xy[16] = {}, cur_xy[16] = {};
    MovedScene() {
        for (int n = 0; n < 8; ++n) {
            attr[2 * n] = uint8_t((n & 1 ? 6 : 5) << 2 | (n % 4 == 3 ? 2 : 0));
            attr[2 * n + 1] = uint8_t(n + 2);
            prev_xy[2 * n] = uint8_t(40 + 20 * n);
            prev_xy[2 * n + 1] = uint8_t(30 + 25 * n);
        }
        prev_xy[15] = 10;  // sprite 7 near the bottom: the second pass shows
    }
    std::unique_ptr<MachinePicture> patterned() const {
        auto p = test::new_picture();
        for (int i = 0; i < picture_width * picture_height; ++i) p->pixels[i] = (uint32_t(i) * 2654435761u) & 0xFFFFFF;
        return p;
    }
};

// Whole-pixel places give exactly the pictures of draw_sprites; small moves
// glide, jumps and tiny fractions do not.
TEST(DrawSpritesMoved, MatchesDrawSpritesAtWholePlaces) {
    enum At { previous, current };
    const struct {
        int dx, dy;
        float blend;
        bool board;
        At at;
    } cases[] = {
        {3, -5, 0.0f, false, previous},  {3, -5, 1.0f, false, current},
        {3, -5, 0.0f, true, previous},   {3, -5, 1.0f, true, current},
        {8, -8, 0.0f, true, previous},   {-8, 8, 1.0f, true, current},   // 8 pixels still glide
        {9, 0, 0.0f, true, current},     {0, -9, 0.5f, false, current},  // 9 pixels jump
        {-9, 0, 0.3f, true, current},
        {3, -5, 2.0f, true, current},    {3, -5, -1.0f, true, previous}, // blend clamped
        {3, -5, std::nanf(""), true, previous},
        {8, 0, 0.0001f, true, previous}, {8, 0, 0.9999f, true, current}, // fractions snap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.dx << "," << c.dy << " blend " << c.blend
                                        << (c.board ? " board" : ""));
        MovedScene s;
        for (int n = 0; n < 8; ++n) {
            s.cur_xy[2 * n] = uint8_t(s.prev_xy[2 * n] + c.dx);
            s.cur_xy[2 * n + 1] = uint8_t(s.prev_xy[2 * n + 1] + c.dy);
        }
        auto got = s.patterned();
        video::draw_sprites_moved(*s.g, s.prom(), s.attr, s.prev_xy, s.attr, s.cur_xy, c.blend, *got, c.board);
        auto want = s.patterned();
        video::draw_sprites(*s.g, s.prom(), s.attr, c.at == previous ? s.prev_xy : s.cur_xy, *want, c.board);
        expect_same(*got, *want);
    }
}

TEST(DrawSpritesMoved, ChangedAttributeOrColourIsDrawnAtItsCurrentPlace) {
    for (int changed_byte : {0, 1}) {
        SCOPED_TRACE(changed_byte ? "colour changed" : "attribute changed");
        MovedScene s;
        uint8_t prev_attr[16];
        std::memcpy(prev_attr, s.attr, 16);
        for (int n = 0; n < 8; ++n) {
            prev_attr[2 * n + changed_byte] ^= changed_byte ? 0x01 : 0x04;
            s.cur_xy[2 * n] = uint8_t(s.prev_xy[2 * n] + 2);
            s.cur_xy[2 * n + 1] = s.prev_xy[2 * n + 1];
        }
        auto got = s.patterned();
        video::draw_sprites_moved(*s.g, s.prom(), prev_attr, s.prev_xy, s.attr, s.cur_xy, 0.0f, *got, true);
        auto want = s.patterned();
        video::draw_sprites(*s.g, s.prom(), s.attr, s.cur_xy, *want, true);
        expect_same(*got, *want);
    }
}

// One opaque sprite pixel half way through a one-pixel move covers two
// picture pixels with weight 0.5 each (four with 0.25 on a diagonal move),
// laid over the old colour.
TEST(DrawSpritesMoved, HalfWayShareOfAOnePixelMove) {
    auto g = std::make_unique<GraphicsTable>();
    g->sprites[1][0] = 1;  // k 0, l 0: column 223 - x, row top
    g->lookup[1][0] = 200;
    g->lookup[1][1] = 100;
    g->lookup[1][2] = 51;
    uint8_t prom[256] = {};
    prom[1] = 1;
    uint8_t attr[16] = {}, prev[16] = {}, cur[16] = {};
    for (int n = 1; n < 8; ++n) attr[2 * n] = 63 << 2;
    attr[0] = 1 << 2;
    prev[0] = 131;  // x 100 (no board shift): column 123
    prev[1] = 200;  // top 72
    const struct {
        int dx, dy;
        uint32_t old;
        struct {
            int x, y;
            uint32_t colour;
        } pixels[4];
        int count;
    } cases[] = {
        {1, 0, 0x000000, {{123, 72, 0x64321A}, {122, 72, 0x64321A}}, 2},
        {0, 1, 0x000000, {{123, 72, 0x64321A}, {123, 71, 0x64321A}}, 2},  // Y up is the picture's up
        {1, 0, 0x6400FF, {{123, 72, 0x963299}, {122, 72, 0x963299}}, 2},
        {1, 1, 0x000000, {{123, 72, 0x32190D}, {122, 72, 0x32190D}, {123, 71, 0x32190D}, {122, 71, 0x32190D}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.dx << "," << c.dy << " over " << std::hex << c.old);
        cur[0] = uint8_t(prev[0] + c.dx);
        cur[1] = uint8_t(prev[1] + c.dy);
        auto got = test::new_picture(c.old);
        video::draw_sprites_moved(*g, prom, attr, prev, attr, cur, 0.5f, *got, false);
        auto want = test::new_picture(c.old);
        for (int i = 0; i < c.count; ++i)
            want->pixels[c.pixels[i].y * picture_width + c.pixels[i].x] = c.pixels[i].colour;
        expect_same(*got, *want);
    }
}

}  // namespace
}  // namespace vorblix

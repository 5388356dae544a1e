/*
 * Tests how the machine picture is composed from the board. draw_machine_picture is tried with its
 * tiles-only and board flags. compose_picture decides between a whole picture and sprites blended
 * over the tile cache. sprite_blend gives the share of the tick period. ComposeScene sets up one
 * letter tile and one letter sprite that moves between the two history frames, and fills the
 * global pictures with a sentinel so an untouched picture shows. Expected pictures are drawn onto
 * fresh pictures with the same video routines and compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "video_fixture.h"

namespace vorblix {
namespace {

constexpr uint32_t sentinel = 0xABCDEF;

// A machine showing one letter tile and one letter sprite, with the
// graphics decoded into video::graphics.
struct ComposeScene {
    RomSet roms = test::picture_rom_set();
    Machine m = test::machine_with_program({});
    SpriteHistory history;
    ComposeScene() {
        test::put_tile(roms, 0x41, test::font_glyph('A', 3));
        test::put_tile(roms, 0x42, test::font_glyph('B', 3));
        test::put_sprite(roms, 9, test::big_glyph('S', 2));
        // decode_graphics fills the shared video::graphics that every draw and compose call below
        // reads.
        EXPECT_TRUE(video::decode_graphics(roms, video::graphics));
        // Video cell 0x1A0 holds tile 0x41 with colour set 4.
        m.board.video[0x1A0] = 0x41;
        m.board.colour[0x1A0] = 4;
        // The sprite code is stored shifted left by two bits, so 9 << 2 selects sprite 9.
        m.board.sprite_attr[0] = 9 << 2;
        m.board.sprite_attr[1] = 5;
        m.board.sprite_xy[0] = 120;
        m.board.sprite_xy[1] = 140;
        // Both history frames start equal to the registers; only the current first coordinate then
        // moves by 4, so a blend lands between two distinct positions.
        std::memcpy(history.previous_attr, m.board.sprite_attr, 16);
        std::memcpy(history.current_attr, m.board.sprite_attr, 16);
        std::memcpy(history.previous_xy, m.board.sprite_xy, 16);
        std::memcpy(history.current_xy, m.board.sprite_xy, 16);
        history.current_xy[0] += 4;
        std::fill(std::begin(video::machine_picture.pixels), std::end(video::machine_picture.pixels), sentinel);
        std::fill(std::begin(video::tile_picture.pixels), std::end(video::tile_picture.pixels), sentinel);
    }
    std::span<const uint8_t, 256> prom() const {
        // The span is fixed at 256 bytes, so the lookup region must hold at least that many.
        return std::span<const uint8_t, 256>(roms.regions[romset::lookup_prom].data(), 256);
    }
    // The picture expected: tiles, then sprites at blend (none when blend < 0).
    std::unique_ptr<MachinePicture> expected(float blend) const {
        auto p = test::new_picture();
        video::draw_tiles(video::graphics, m.board.video, m.board.colour, *p);
        if (blend >= 0)
            video::draw_sprites_moved(video::graphics, prom(), history.previous_attr, history.previous_xy,
                                      history.current_attr, history.current_xy, blend, *p, true);
        return p;
    }
    // The whole picture: tiles, then the sprites of the board's registers.
    std::unique_ptr<MachinePicture> whole() const {
        auto p = test::new_picture();
        video::draw_tiles(video::graphics, m.board.video, m.board.colour, *p);
        video::draw_sprites(video::graphics, prom(), m.board.sprite_attr, m.board.sprite_xy, *p, true);
        return p;
    }
};

bool same(const MachinePicture& a, const MachinePicture& b) {
    // Compares the whole pixel array, so a single differing pixel fails the match.
    return std::memcmp(a.pixels, b.pixels, sizeof a.pixels) == 0;
}

TEST(DrawMachinePicture, TilesThenSpritesOrTilesOnly) {
    ComposeScene s;
    for (bool tiles_only : {false, true}) {
        for (bool board : {true, false}) {
            SCOPED_TRACE(testing::Message() << (tiles_only ? "tiles only" : "sprites") << (board ? " board" : ""));
            // Each pass overwrites the global machine_picture; the expected picture gets sprites
            // only when tiles_only is false, with the same board flag.
            video::draw_machine_picture(s.roms, s.m, tiles_only, board);
            auto want = test::new_picture();
            video::draw_tiles(video::graphics, s.m.board.video, s.m.board.colour, *want);
            if (!tiles_only)
                video::draw_sprites(video::graphics, s.prom(), s.m.board.sprite_attr, s.m.board.sprite_xy, *want,
                                    board);
            EXPECT_TRUE(same(video::machine_picture, *want));
        }
    }
    // The options record of the run is read for the same two flags.
    struct {
        uint8_t tiles_only = 1;
        uint8_t board_sprites = 1;
    } options;
    // Both fields set: the result must be tiles alone.
    video::draw_machine_picture(s.roms, s.m, options);
    EXPECT_TRUE(same(video::machine_picture, *s.expected(-1)));
}

// A ROM set that was never accepted has no lookup PROM to draw sprites with.
TEST(DrawMachinePicture, ShortLookupPromLeavesSpritesOut) {
    ComposeScene s;
    // With fewer than 256 bytes the sprites must be left out rather than drawn from a short table.
    s.roms.regions[romset::lookup_prom].resize(100);
    video::draw_machine_picture(s.roms, s.m, false, true);
    EXPECT_TRUE(same(video::machine_picture, *s.expected(-1)));
}

TEST(ComposePicture, WholePictureOnlyAfterATickARedrawOrWithTheMenu) {
    const struct {
        bool new_tick, redraw, menu_open;
        bool composed;
    } cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {false, true, false, true},
        {false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tick " << c.new_tick << " redraw " << c.redraw << " menu " << c.menu_open);
        ComposeScene s;
        DrawFlags flags{c.new_tick, false, c.redraw};
        ComposePass pass;
        pass.menu_open = c.menu_open;
        EXPECT_EQ(video::compose_picture(s.roms, s.m, s.history, flags, pass), c.composed);
        // A whole picture must match tiles plus register sprites, clear the tick and redraw
        // requests, and leave the tile cache marked stale.
        if (c.composed) {
            EXPECT_TRUE(same(video::machine_picture, *s.whole()));
            EXPECT_FALSE(flags.new_tick);
            EXPECT_FALSE(flags.redraw);
            EXPECT_TRUE(flags.tile_cache_stale);
        } else {
            // Nothing composed: the sentinel fill is still in the picture.
            EXPECT_EQ(video::machine_picture.pixels[0], sentinel);
            EXPECT_FALSE(flags.tile_cache_stale);
        }
    }
}

// Between ticks the tile layer comes from the cache, redrawn only when it is
// stale, and the sprites glide over a copy of it.
TEST(ComposePicture, MovedSpritesOverTheTileCache) {
    ComposeScene s;
    DrawFlags flags;  // start values: tick and stale cache
    flags.redraw = true;
    ComposePass pass;
    // With moved_sprites, the sprites are drawn at blend 0.5 between the two history frames over a
    // copy of the tile cache.
    pass.moved_sprites = true;
    pass.blend = 0.5f;
    EXPECT_TRUE(video::compose_picture(s.roms, s.m, s.history, flags, pass));
    EXPECT_FALSE(flags.new_tick);
    EXPECT_FALSE(flags.redraw);
    // The cache was redrawn on this pass, so it is no longer stale.
    EXPECT_FALSE(flags.tile_cache_stale);
    EXPECT_TRUE(same(video::machine_picture, *s.expected(0.5f)));

    // Video RAM changes, but the cache is fresh: the old tiles stay.
    auto old = s.expected(0.25f);
    s.m.board.video[0x1A0] = 0x42;
    pass.blend = 0.25f;
    EXPECT_TRUE(video::compose_picture(s.roms, s.m, s.history, flags, pass));
    EXPECT_TRUE(same(video::machine_picture, *old));

    // Marking the cache stale makes the next pass redraw it from video RAM, so tile 0x42 now
    // shows.
    flags.tile_cache_stale = true;
    EXPECT_TRUE(video::compose_picture(s.roms, s.m, s.history, flags, pass));
    EXPECT_TRUE(same(video::machine_picture, *s.expected(0.25f)));
    EXPECT_FALSE(same(video::machine_picture, *old));

    pass.tiles_only = true;
    EXPECT_TRUE(video::compose_picture(s.roms, s.m, s.history, flags, pass));
    EXPECT_TRUE(same(video::machine_picture, *s.expected(-1)));
    // tile_picture holds the tile layer alone, with no sprites drawn over it.
    EXPECT_TRUE(same(video::tile_picture, *s.expected(-1)));
}

TEST(ComposePicture, TilesOnlyWholePicture) {
    ComposeScene s;
    DrawFlags flags;
    ComposePass pass;
    pass.tiles_only = true;
    // DrawFlags starts with a tick pending, so this pass draws a whole picture of tiles alone.
    EXPECT_TRUE(video::compose_picture(s.roms, s.m, s.history, flags, pass));
    EXPECT_TRUE(same(video::machine_picture, *s.expected(-1)));
}

TEST(SpriteBlend, ShareOfTheTickPeriodClamped) {
    // blend is 1 - (deadline - now) / period, clamped to 0..1: 1050, 1000, 100 gives 0.5; a
    // deadline a period or more ahead gives 0, a passed one gives 1, and a zero period gives 0,
    // including 0/0.
    const struct {
        double deadline, now, period;
        float blend;
    } cases[] = {
        {1100, 1000, 100, 0.0f},  {1000, 1000, 100, 1.0f}, {1050, 1000, 100, 0.5f},
        {1300, 1000, 100, 0.0f},  {900, 1000, 100, 1.0f},  {1000, 1000, 0, 0.0f},  // 0/0
        {1100, 1000, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(video::sprite_blend(c.deadline, c.now, c.period), c.blend)
            << c.deadline << " " << c.now << " " << c.period;
}

}  // namespace
}  // namespace vorblix

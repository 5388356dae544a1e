// The headless runs on the synthetic ROM set, in-process: the picture dump
// (what it shows, read back from the PNG) and the autoplay self test with
// their exact lines and exit codes.
#include "app/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "log/log.h"
#include "machine/decoded_program.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/graphics_encoder.h"
#include "support/png_reader.h"
#include "support/synthetic_roms.h"
#include "support/temp_dir.h"
#include "video/graphics.h"
#include "video/picture.h"

namespace vorblix {
namespace {

struct Headless {
    RomSet roms;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    Options options;

    explicit Headless(test::SyntheticVariant variant) : roms(test::synthetic_rom_set(variant)) {
        std::string error;
        EXPECT_TRUE(native::install_rom_program(roms, error)) << error;
        EXPECT_TRUE(native::build_routine_table(error)) << error;
        EXPECT_TRUE(video::decode_graphics(roms, video::graphics));
        machine::reset(*m, roms);
        m->routines = native::routine_table();
        log::text.clear();
        log::report_path.clear();
    }
    int run() {
        testing::internal::CaptureStdout();
        const int code = app::run_headless(options, roms, *m);
        testing::internal::GetCapturedStdout();
        return code;
    }
};

TEST(Headless, NeitherAskedGoesOnToTheInteractiveRun) {
    Headless h(test::SyntheticVariant::starts);
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.m->frame_count, 0u);
}

TEST(Headless, AutoplayPassesOnTheGameThatStartsAndFailsOnTheOneThatDoesNot) {
    const struct {
        test::SyntheticVariant variant;
        int code;
        const char* verdict;
    } cases[] = {
        {test::SyntheticVariant::starts, 0,
         "PASS autoplay: the game started and Gulpo ate dots under joystick control."},
        {test::SyntheticVariant::never_starts, 1, "FAIL autoplay: the game did not start or Gulpo never moved."},
    };
    for (const auto& c : cases) {
        Headless h(c.variant);
        h.options.autoplay_seconds = 2;
        EXPECT_EQ(h.run(), c.code);
        EXPECT_EQ(h.m->frame_count, 121u + 424u);
        EXPECT_NE(log::text.find("Autoplay: 545 frames run (2.0 s of play after start). Game started at frame "),
                  std::string::npos)
            << log::text;
        EXPECT_TRUE(log::text.ends_with(std::string(c.verdict) + "\n")) << log::text;
        if (c.code == 1) {
            EXPECT_NE(log::text.find("Game started at frame -1."), std::string::npos) << log::text;
        }
    }
}

TEST(Headless, DumpWritesThePictureAndRunsAreRepeatable) {
    test::TempDir dir;
    std::string first_text;
    std::string first_png;
    for (int run = 0; run < 2; ++run) {
        Headless h(test::SyntheticVariant::starts);
        h.options.dump_frames = 600;
        h.options.dump_path = dir.file("frame" + std::to_string(run) + ".png");
        h.options.autoplay_seconds = 5;  // the dump wins
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(log::text, "Saved frame 600 to " + h.options.dump_path + "\n");
        const std::string png = test::read_file(h.options.dump_path);
        EXPECT_GT(png.size(), 100u);
        if (run == 0) first_png = png;
        else EXPECT_EQ(png, first_png) << "the machine is deterministic";
    }

    Headless h(test::SyntheticVariant::starts);
    h.options.dump_frames = 1;
    h.options.dump_path = dir.file("missing/frame.png");
    EXPECT_EQ(h.run(), 1);
    EXPECT_EQ(log::text, "Could not write " + h.options.dump_path + " (cannot write " + h.options.dump_path +
                             ".tmp: No such file or directory)\n");
}

// The synthetic palette entries' colours, from their colour PROM bytes by the
// board's weights (red 33/71/151 on bits 0-2, green the same on bits 3-5,
// blue 81/174 on bits 6-7).
constexpr uint32_t black = 0x000000;
constexpr uint32_t blue = 0x0000FF;    // 0xC0: walls
constexpr uint32_t pale = 0xDEDEAE;    // 0xB6: dots
constexpr uint32_t yellow = 0xFFFF00;  // 0x3F: text ink, the ball

// The picture that a dump after frames writes, read back (no pixels when it
// is missing or not 224 x 288).
test::ReadPicture dumped_picture(int frames) {
    test::TempDir dir;
    Headless h(test::SyntheticVariant::starts);
    h.options.dump_frames = frames;
    h.options.dump_path = dir.file("frame.png");
    EXPECT_EQ(h.run(), 0);
    test::ReadPicture picture = test::read_png(h.options.dump_path);
    EXPECT_TRUE(picture.ok);
    EXPECT_EQ(picture.width, 224);
    EXPECT_EQ(picture.height, 288);
    if (picture.width != 224 || picture.height != 288) picture.pixels.clear();
    return picture;
}

TEST(Headless, DumpShowsTheDemoScreen) {
    const test::ReadPicture first = dumped_picture(1);
    ASSERT_EQ(first.pixels.size(), 224u * 288u);
    EXPECT_TRUE(std::all_of(first.pixels.begin(), first.pixels.end(), [](uint32_t p) { return p == black; }))
        << "after one frame the demo is still clearing video and colour RAM";

    const test::ReadPicture shown = dumped_picture(600);
    ASSERT_EQ(shown.pixels.size(), 224u * 288u);

    // The three lines of text, upright and left to right: every pixel of each
    // cell is the glyph's ink in yellow on black. The title's cells are video
    // RAM 0x3DD down to 0x3CD (top row), READY's 0x252 down to 0x1D2 (tile
    // column 18 to 14 of play-field row 18), the bottom line's 0x03D down to
    // 0x028 (bottom row).
    const struct {
        const char* text;
        int x, y;  // of the first cell's top-left pixel
    } lines[] = {
        {"SYNTHETIC ROM SET", 0, 0},
        {"READY", 88, 160},
        {"INSERT COIN 0123456789", 0, 280},
    };
    for (const auto& line : lines) {
        for (int n = 0; line.text[n]; ++n) {
            const test::TilePixels glyph = test::font_glyph(line.text[n]);
            int wrong = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    wrong += shown.at(line.x + 8 * n + x, line.y + y) != (glyph[y * 8 + x] ? yellow : black);
            EXPECT_EQ(wrong, 0) << "'" << line.text[n] << "' of " << line.text;
        }
    }

    // Maze cells and sprite 0 (the ball at X 0x78, Y 0x80: picture columns
    // 118-133, rows 144-159).
    const struct {
        const char* what;
        int x, y;
        uint32_t colour;
    } points[] = {
        {"top wall (tile column 17, row 0)", 100, 20, blue},
        {"left wall (tile column 29)", 3, 100, blue},
        {"inner wall (tile column 4, row 4)", 204, 52, blue},
        {"dot (tile column 3, row 1)", 211, 27, pale},
        {"black beside that dot", 208, 24, black},
        {"the ball over a dot", 123, 147, yellow},
        {"a dot seen through the ball's transparent corner", 132, 156, pale},
    };
    for (const auto& p : points)
        EXPECT_EQ(shown.at(p.x, p.y), p.colour) << p.what << std::hex << " got " << shown.at(p.x, p.y);
}

}  // namespace
}  // namespace vorblix

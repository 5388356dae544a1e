// The headless runs on the synthetic ROM set, in-process: the picture dump
// and the autoplay self test with their exact lines and exit codes.
#include "app/headless.h"

#include <gtest/gtest.h>

#include <memory>

#include "log/log.h"
#include "machine/decoded_program.h"
#include "machine/routine_table.h"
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
    EXPECT_EQ(log::text, "Could not write " + h.options.dump_path + "\n");
}

}  // namespace
}  // namespace vorblix

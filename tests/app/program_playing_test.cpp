// The built program on the playing synthetic set (the reconstructions of the
// translated routines with the test program's own maze game around them):
// a minute of autoplay passes, and the picture at the end shows the maze,
// the score and the actors. And the small program that writes the synthetic
// sets as zips, with its exit codes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>

#include "program_fixture.h"
#include "romset/loader.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;

// The picture's pixels of one colour inside a rectangle of it.
int count(const test::ReadPicture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.pixels[static_cast<size_t>(y) * p.width + x] == colour;
    return n;
}

int lit(const test::ReadPicture& p, int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0) - count(p, 0x000000, x0, y0, x1, y1);
}

TEST(ProgramPlaying, AMinuteOfAutoplayPassesAndTheEndPictureShowsTheGame) {
    test::ProgramSandbox box;
    fs::create_directories(box.dir.file("set"));
    const std::string zip = test::write_synthetic_rom_zip(box.dir.file("set"), test::SyntheticVariant::playing);
    const std::string png = box.dir.file("end.png");
    ASSERT_EQ(box.run({"--rom", zip, "--autoplay", "60", "--dump-end", png}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Autoplay: ...", "End state: main state ...",
                                                 "PASS autoplay: the game started and Gulpo ate dots under "
                                                 "joystick control."}))
        << box.out();

    const test::ReadPicture p = test::read_png(png);
    ASSERT_TRUE(p.ok && p.width == 224 && p.height == 288);
    // The maze: its walls (colour set 0x1F: green) fill much of rows 16-271.
    EXPECT_GT(count(p, 0x00FF00, 0, 16, 224, 272), 20000);
    // The label on the top row, the score's digits on the row below it (how
    // many pixels they light depends on the score reached).
    EXPECT_GT(lit(p, 0, 0, 224, 8), 20);
    EXPECT_GT(lit(p, 0, 8, 224, 16), 30);
    // The actors: yellow discs (sprite colour set 3) over the maze.
    EXPECT_GT(count(p, 0xFFFF00, 0, 16, 224, 272), 150);
}

#ifndef _WIN32  // the writer is run through the shell
TEST(ProgramPlaying, TheSetWriterWritesEachVariantAndRefusesWhatItCannot) {
    test::TempDir dir;
    const std::string tool = WRITE_SYNTHETIC_ROMSET_EXE;
    const struct {
        std::string args;
        int code;
    } cases[] = {
        {"'" + dir.file("a.zip") + "' playing", 0},
        {"'" + dir.file("b.zip") + "'", 0},
        {"'" + dir.file("c.zip") + "' never_starts", 0},
        {"'" + dir.file("d.zip") + "' sometimes", 2},
        {"'" + dir.file("missing/e.zip") + "' playing", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        const int status = std::system((tool + " " + c.args + " > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
    }
    // The zip written is the playing set, which the loader accepts.
    RomSet written;
    std::string error;
    ASSERT_TRUE(romset::load_rom_zip(dir.file("a.zip"), written, error)) << error;
    EXPECT_EQ(written.regions[romset::program],
              test::synthetic_rom_set(test::SyntheticVariant::playing).regions[romset::program]);
    EXPECT_FALSE(fs::exists(dir.file("d.zip")));
}
#endif

}  // namespace
}  // namespace vorblix

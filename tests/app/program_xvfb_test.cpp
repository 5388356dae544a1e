// The program in a real X window under Xvfb: started with a tick limit, its
// window photographed from the X server while it runs, and the screenshot
// checked at known pixels of the synthetic maze. Skipped where xvfb-run or
// ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "program_fixture.h"

namespace vorblix {
namespace {

constexpr int screen_w = 1280, screen_h = 1024;
// Scale 3 fits the screen (1024 - 79 is above 3 x 288), and the window is
// centred on it.
constexpr int scale = 3;
constexpr int window_x = (screen_w - 224 * scale) / 2, window_y = (screen_h - 288 * scale) / 2;

TEST(ProgramXvfb, TheWindowShowsTheMaze) {
    if (!test::program_on_path("xvfb-run") || ::access(test::import_program, X_OK) != 0)
        GTEST_SKIP() << "xvfb-run or " << test::import_program << " is not installed";
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string log = box.dir.file("program.log");
    const std::string shot = box.dir.file("screen.png");
    // The screenshot waits for the first drawn picture, then two seconds
    // more so that the X server surely shows it even on a busy machine (half
    // a second was seen to catch a black window); the run lasts about ten
    // seconds.
    const std::string script = box.dir.file("run.sh");
    test::write_file(script, "'" + std::string(test::program_path()) + "' --no-dialog --ticks 600 > '" + log +
                                 "' 2>&1 &\npid=$!\n" + test::wait_for_first_picture(log) +
                                 "sleep 2\n" + test::import_program + " -window root '" + shot + "'\n"
                                 "wait $pid\n");
    const std::string command = test::xvfb_command(box, script, screen_w, screen_h);
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    EXPECT_TRUE(test::lines_in_order(test::read_file(log),
                                     {"Renderer: ...", "Layout: window 672x864, picture 0,0 672x864", "Ran ..."}));

    const test::ReadPicture screen = test::read_png(shot);
    ASSERT_TRUE(screen.ok);
    ASSERT_EQ(screen.width, screen_w);
    ASSERT_EQ(screen.height, screen_h);
    test::expect_synthetic_maze(screen, window_x, window_y, scale);
    EXPECT_EQ(screen.at(window_x - 2, window_y - 2), 0u) << "the screen outside the window";
}

}  // namespace
}  // namespace vorblix

// The program in a real X window under Xvfb: started with a tick limit, its
// window photographed from the X server while it runs, and the screenshot
// checked at known pixels of the synthetic maze; the first-run dialog,
// a desktop program of its own there, ended by a stop signal. Skipped where
// xvfb-run or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_fixture.h"

namespace vorblix {
namespace {

constexpr int screen_w = 1280, screen_h = 1024;
// Scale 3 fits the screen (1024 - 79 is above 3 x 288), and the window is
// centred on it.
constexpr int scale = 3;
constexpr int window_x = (screen_w - 224 * scale) / 2, window_y = (screen_h - 288 * scale) / 2;

// Runs the shell script in the sandbox's folder on an X server of its own,
// with the sandbox's home and settings folders; the exit status.
int run_under_xvfb(const test::ProgramSandbox& box, const std::string& script) {
    return std::system(test::xvfb_command(box, script, screen_w, screen_h).c_str());
}

// A script that starts the program with args, its log in log, waits for its
// first picture, gives its window ($wid) the focus, runs keys (xdotool
// lines) and waits for the program to end.
std::string keys_script(const std::string& args, const std::string& log, const std::string& keys) {
    return "'" + std::string(test::program_path()) + "' --no-dialog " + args + " > '" + log + "' 2>&1 &\npid=$!\n" +
           test::wait_for_first_picture(log) +
           "sleep 1\n"
           "wid=$(xdotool search --name Vorblix | head -1)\n"
           "xdotool windowfocus --sync $wid\n" +
           keys + "wait $pid\n";
}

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
    ASSERT_EQ(run_under_xvfb(box, script), 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    const std::string out = test::read_file(log);
    EXPECT_TRUE(test::lines_in_order(out, {"Renderer: ...", "Layout: window 672x864, picture 0,0 672x864", "Ran ..."}));
    // Where the X server offers OpenGL it is Mesa's software driver: the
    // window is then drawn by SDL's software renderer, and the picture below
    // is that renderer's.
    EXPECT_EQ(out.find(", a software one: the CRT look is drawn on the CPU"), std::string::npos) << out;
    if (out.find("is a software one, so SDL's software renderer draws the window") != std::string::npos) {
        EXPECT_TRUE(test::lines_in_order(out, {"Renderer: OpenGL driver ...", "Renderer: software (vsync on), ..."}));
    }

    const test::ReadPicture screen = test::read_png(shot);
    ASSERT_TRUE(screen.ok);
    ASSERT_EQ(screen.width, screen_w);
    ASSERT_EQ(screen.height, screen_h);
    test::expect_synthetic_maze(screen, window_x, window_y, scale);
    EXPECT_EQ(screen.at(window_x - 2, window_y - 2), 0u) << "the screen outside the window";
}

// The playing set in the window, on the test pad: once its title shows (2
// seconds after the start), a coin, START 1 and the joystick held right, so
// that the hero eats the dots of its row and stops at the wall (the ghosts
// can only take lives, never add points, and the game may be over before
// the end of the run). The screenshot, taken once the score has long
// settled, shows the score that the game's RAM holds at the end of the run.
TEST(ProgramXvfb, TheWindowShowsThePlayingSetsScoreAsTheGameHoldsIt) {
    if (!test::program_on_path("xvfb-run") || ::access(test::import_program, X_OK) != 0)
        GTEST_SKIP() << "xvfb-run or " << test::import_program << " is not installed";
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string log = box.dir.file("program.log");
    const std::string shot = box.dir.file("screen.png");
    const std::string script = box.dir.file("run.sh");
    test::write_file(script, "'" + std::string(test::program_path()) +
                                 "' --no-dialog --no-audio --virtual-pad --pad-virtual "
                                 "2500:b4=1,2800:b4=0,3000:b6=1,3000:b14=1,3300:b6=0 --ticks 1500 > '" + log +
                                 "' 2>&1 &\npid=$!\n" + test::wait_for_first_picture(log) + "sleep 18\n" +
                                 test::import_program + " -window root '" + shot + "'\nwait $pid\n");
    ASSERT_EQ(run_under_xvfb(box, script), 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    const std::string out = test::read_file(log);
    const size_t at = out.find("Machine at exit: ");
    ASSERT_NE(at, std::string::npos) << out;
    int state = 0, lives = 0, dots = 0, credits = 0;
    unsigned long score = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at,
                          "Machine at exit: main state %d, lives %d, dots eaten %d, score %lu, credits %d.", &state,
                          &lives, &dots, &score, &credits),
              5)
        << out;
    EXPECT_GT(score, 0u) << "dots eaten";

    const test::ReadPicture screen = test::read_png(shot);
    ASSERT_TRUE(screen.ok);
    EXPECT_EQ(test::shown_score(screen, window_x, window_y, scale), test::score_as_drawn(score)) << out;
}

// Opening the menu widens the window for the side panel (1,056 pixels at
// scale 3); centred on a 1,280-pixel screen it would run 80 pixels off the
// right edge, so it moves left until it ends at the edge. F4 then closes the
// menu although there is no quick-save to load, so the game goes on and the
// run reaches its tick limit.
TEST(ProgramXvfb, TheMenuWidensTheWindowWithinTheScreen) {
    if (!test::program_on_path("xvfb-run") || !test::program_on_path("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string log = box.dir.file("program.log");
    const std::string geometry = box.dir.file("geometry.txt");
    const std::string script = box.dir.file("run.sh");
    test::write_file(script, keys_script("--ticks 300", log,
                                         "xdotool key --window $wid Escape\nsleep 1\n"
                                         "xdotool getwindowgeometry $wid > '" + geometry + "'\n"
                                         "xdotool key --window $wid F4\n"));
    ASSERT_EQ(run_under_xvfb(box, script), 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    EXPECT_TRUE(test::lines_in_order(test::read_file(log), {"Menu: mouse pointer shown", "Menu: mouse pointer hidden",
                                                            "Machine at exit: ..."}))
        << test::read_file(log);
    const std::string where = test::read_file(geometry);
    EXPECT_NE(where.find("Position: " + std::to_string(screen_w - 352 * scale) + ","), std::string::npos) << where;
    EXPECT_NE(where.find("Geometry: " + std::to_string(352 * scale) + "x" + std::to_string(288 * scale)),
              std::string::npos)
        << where;
}

// The settings folder kept up to date by a real run: F5 (scanlines) writes
// "settings.cfg" and F12 (the standard keys) "controls.cfg" into the folder
// of --config, and the next run reads both back.
TEST(ProgramXvfb, KeysWriteTheSettingsFilesAndTheNextRunReadsThem) {
    if (!test::program_on_path("xvfb-run") || !test::program_on_path("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string config = box.dir.file("my settings/controls.cfg");
    const std::string log = box.dir.file("program.log");
    const std::string script = box.dir.file("run.sh");
    test::write_file(script, keys_script("--ticks 360 --config '" + config + "'", log,
                                         "xdotool key --window $wid F5\nsleep 0.5\n"
                                         "xdotool key --window $wid F12\n"));
    ASSERT_EQ(run_under_xvfb(box, script), 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    const std::string folder = box.dir.file("my settings");
    EXPECT_TRUE(test::lines_in_order(
        test::read_file(log),
        {"Settings: no settings file yet (" + folder + "/settings.cfg), using the standard settings",
         "Controls: no settings file yet (" + config + "), using the standard controls",
         "Display: whole-number scaling, scanlines off, window frame on", "Display: scanlines on",
         "Controls: back to the standard controls", "Controls: saved to " + config}));
    EXPECT_NE(test::read_file(folder + "/settings.cfg").find("\nscanlines on\n"), std::string::npos);
    EXPECT_NE(test::read_file(config).find("\nup = Up, W\n"), std::string::npos);

    ASSERT_EQ(box.run({"--ticks", "1", "--config", config}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Settings: loaded " + folder + "/settings.cfg",
                                                 "Controls: loaded " + config,
                                                 "Display: whole-number scaling, scanlines on, window frame on"}));
    EXPECT_FALSE(std::filesystem::exists(box.settings_folder())) << "the usual settings folder is not touched";
}

// A stop signal while the first-run dialog is open (no gulpo.zip anywhere)
// ends the dialog and the run at once, with the signal's exit code. A
// stand-in zenity on PATH is the message box and the file chooser: it
// stays open until it is ended, and notes which dialog it was and that it
// was ended; told to answer, the message box gives "Choose file", so that
// the file chooser is the dialog that stays open.
TEST(ProgramXvfb, AStopSignalEndsTheFirstRunDialogAtOnce) {
    if (!test::program_on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    test::ProgramSandbox box;
    const std::string bin = box.dir.file("bin"), open = box.dir.file("open.txt"), closed = box.dir.file("closed.txt");
    const std::string answer = box.dir.file("answer.txt");
    std::filesystem::create_directories(bin);
    const std::string zenity = bin + "/zenity";
    test::write_file(zenity, "#!/bin/sh\n"
                             "if [ \"$1\" = --question ] && [ -f '" + answer + "' ]; then\n"
                             "    cat '" + answer + "'\n    exit 0\nfi\n"
                             "sleep 60 &\nchild=$!\n"
                             "trap 'kill $child; echo \"$1\" > \"" + closed + "\"; exit 1' TERM\n"
                             "echo \"$1\" > '" + open + "'\nwait $child\n");
    ASSERT_EQ(::chmod(zenity.c_str(), 0755), 0);
    const struct {
        const char* signal;
        int code;
        bool choose;  // the message box answers, the file chooser stays open
    } cases[] = {{"HUP", 129, false}, {"TERM", 143, false}, {"INT", 130, false}, {"TERM", 143, true}};
    for (const auto& c : cases) {
        const std::string dialog = c.choose ? "--file-selection" : "--question";
        SCOPED_TRACE(std::string(c.signal) + " in " + dialog);
        for (const std::string& file : {open, closed, answer}) std::filesystem::remove(file);
        if (c.choose) test::write_file(answer, "Choose file\n");
        const std::string log = box.dir.file("program.log"), ms = box.dir.file("ms.txt");
        // As from a terminal: SIGINT at its default, which a background job
        // would ignore.
        const std::string script = box.dir.file("run.sh");
        test::write_file(script, "PATH='" + bin + "':$PATH env --default-signal=INT '" + test::program_path() +
                                     "' > '" + log + "' 2>&1 &\npid=$!\n"
                                     "for i in $(seq 600); do [ -f '" + open + "' ] && break; sleep 0.1; done\n"
                                     "start=$(date +%s%N)\nkill -" + c.signal + " $pid\nwait $pid\ncode=$?\n"
                                     "echo $(( ($(date +%s%N) - start) / 1000000 )) > '" + ms + "'\n"
                                     "for i in $(seq 50); do [ -f '" + closed + "' ] && break; sleep 0.1; done\n"
                                     "exit $code\n");
        const int status = run_under_xvfb(box, script);
        const std::string out = test::read_file(log);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << out << test::read_file(box.dir.file("xvfb.log"));
        EXPECT_EQ(test::read_file(open), dialog + "\n") << "the dialog that was open";
        EXPECT_LT(std::stol("0" + test::read_file(ms)), 3000) << "milliseconds from the signal to the end";
        EXPECT_EQ(test::read_file(closed), dialog + "\n") << "the dialog was ended with the run";
        EXPECT_EQ(test::lines_of(out).back(), "ROM: the dialog was closed, as the run was asked to stop") << out;
    }
}

}  // namespace
}  // namespace vorblix

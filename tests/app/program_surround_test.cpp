// The start-up's loading of "surround.png" from the program's own folder: a
// copy of the built program in a folder of its own, run with and without a
// picture beside it. And the generated cabinet in the program's window under
// Xvfb, once the window is made larger than the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "program_fixture.h"
#include "support/png_writer.h"
#include "video/surround.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;

// Copies the encoded PNG bytes into a string so that the text-file helper can write them as the
// picture file.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    test::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Runs a copy of the program from its own folder, with the ROM zip beside it, so the
// "surround.png" next to it is the one the start-up looks for; the folder is made canonical before
// any path is built, so the picture path in the expected lines is the resolved one.
TEST(ProgramSurround, PictureLoadedFromTheProgramsFolder) {
    test::ProgramSandbox box;
    const std::string folder = fs::canonical(box.folder()).string();
    test::write_synthetic_rom_zip(folder);
    fs::copy_file(test::program_path(), folder + "/vorblix");
    const std::string picture = folder + "/surround.png";
    const std::string no_file = "Surround: no surround.png next to the program, using the generated cabinet";

    test::PngRecipe good;
    good.width = 100;
    good.height = 80;
    // Three bytes for each of the 100 x 80 pixels, all 0x40: 24,000 bytes of rows.
    good.rows.assign(100 * 80 * 3, 0x40);
    test::PngRecipe deep = good;
    deep.bit_depth = 16;
    // At 16 bits the same pixels take 6 bytes each, so the rows grow to 48,000 bytes; the file is
    // valid, but the program must refuse it with the 8-bit message.
    deep.rows.resize(100 * 80 * 6);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // none when empty
        std::string args;
        std::vector<std::string> lines;
        bool loads;  // a "Surround: " line of the loading is expected
    };
    // An empty file vector means no picture is written. Ambient and Purist mode expect no loading
    // line at all, so their loads flag is false.
    const Case cases[] = {
        {"no picture", {}, "--surround cabinet", {no_file, "Surround: cabinet"}, true},
        {"a picture", test::make_png(good), "--surround cabinet",
         {"Surround: using your picture " + picture + " (100 x 80)", "Surround: cabinet"}, true},
        {"a 16-bit picture", test::make_png(deep), "--surround cabinet",
         {"Surround: could not use " + picture + ": only 8 bits per colour are supported; using the generated cabinet",
          "Surround: cabinet"},
         true},
        {"ambient", test::make_png(good), "--surround ambient", {"Surround: ambient"}, false},
        {"Purist mode", test::make_png(good), "--surround cabinet --purist", {"Surround: black (Purist)"}, false},
    };
    const std::string out = box.out_path();
    for (const Case& c : cases) {
        // Removing first stops a picture from an earlier case from being found in the "no picture"
        // case.
        fs::remove(picture);
        if (!c.file.empty()) write_bytes(picture, c.file);
        // APPDATA is unset and HOME and XDG_CONFIG_HOME point into the sandbox, so no real
        // settings folder is read or made; the dummy SDL drivers need no display or sound device,
        // and both output streams go to the file that box.out() reads.
        const std::string command = "cd '" + folder + "' && env -u APPDATA HOME='" + box.dir.file("home") +
                                    "' XDG_CONFIG_HOME='" + box.dir.file("config") +
                                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./vorblix --no-dialog --ticks 5 " +
                                    c.args + " > '" + out + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.what << "\n" << box.out();
        const std::string log = box.out();
        EXPECT_TRUE(test::lines_in_order(log, c.lines)) << c.what;
        // Counts the three kinds of loading line, so a case that loads reports exactly one and the
        // others report none.
        int loading = 0;
        for (const std::string& line : test::lines_of(log))
            loading += line.starts_with("Surround: no ") || line.starts_with("Surround: using ") ||
                       line.starts_with("Surround: could not ");
        EXPECT_EQ(loading, c.loads ? 1 : 0) << c.what << "\n" << log;
    }

    // A pipe would stop the start-up and a folder is no picture: neither is
    // opened, and the reason is said.
    for (const bool pipe : {true, false}) {
        // remove_all is needed because the previous round may have left a folder here.
        fs::remove_all(picture);
        if (pipe) ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
        else fs::create_directory(picture);
        // timeout 60 bounds the run: a FIFO opened with no writer would block, and the command
        // would then fail instead of hanging the test.
        const std::string command = "cd '" + folder + "' && env -u APPDATA HOME='" + box.dir.file("home") +
                                    "' XDG_CONFIG_HOME='" + box.dir.file("config") +
                                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 ./vorblix --no-dialog "
                                    "--ticks 5 --surround cabinet > '" + out + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << box.out();
        EXPECT_TRUE(test::lines_in_order(
            box.out(), {"Surround: could not use " + picture + ": it is not a file; using the generated cabinet"}))
            << box.out();
    }
    // Leaves no FIFO or folder behind in the sandbox.
    fs::remove_all(picture);
}

TEST(ProgramSurround, CabinetAroundTheWindowsPictureUnderXvfb) {
    if (!test::program_on_path("xvfb-run") || !test::program_on_path("xdotool") ||
        ::access(test::import_program, X_OK) != 0)
        GTEST_SKIP() << "xvfb-run, xdotool or " << test::import_program << " is not installed";
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string log = box.dir.file("program.log");
    const std::string shot = box.dir.file("shot.png");
    // The window opens at scale 3 (672 x 864) and is made as large as the
    // screen once the first picture is drawn; the shot is the renderer's.
    const std::string script = box.dir.file("run.sh");
    // The program runs in the background. Once its first picture is drawn, xdotool resizes its
    // window to the whole 1280 x 1024 screen, and the script waits for the program to end so the
    // shot is complete.
    test::write_file(script, "'" + std::string(test::program_path()) +
                                 "' --no-dialog --surround cabinet --ticks 400 --shot '" + shot + "' > '" + log +
                                 "' 2>&1 &\npid=$!\n" + test::wait_for_first_picture(log) +
                                 "xdotool search --name Vorblix windowsize %@ 1280 1024\n"
                                 "wait $pid\n");
    const std::string command = test::xvfb_command(box, script, 1280, 1024);
    ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file(log) << test::read_file(box.dir.file("xvfb.log"));
    // The 672 x 864 picture sits at (1280 - 672) / 2 = 304 and (1024 - 864) / 2 = 80, in the
    // middle of the window.
    ASSERT_TRUE(test::lines_in_order(test::read_file(log),
                                     {"Surround: no surround.png next to the program, using the generated cabinet",
                                      "Surround: cabinet", "Layout: window 1280x1024, picture 304,80 672x864",
                                      "Shot: wrote " + shot + " (1280x1024)"}));

    const test::ReadPicture screen = test::read_png(shot);
    ASSERT_TRUE(screen.ok);
    ASSERT_EQ(screen.width, 1280);
    ASSERT_EQ(screen.height, 1024);
    // The reference cabinet is drawn by the library itself for the same window size and picture
    // rectangle.
    std::vector<uint32_t> cabinet(size_t(1280) * 1024);
    surround::draw_cabinet(cabinet.data(), 1280, 1024, {304, 80, 672, 864});
    int differ = 0, outside = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1280; ++x) {
            // Only the surround is compared: 1,310,720 - 580,608 = 730,112 pixels outside the
            // picture.
            if (x >= 304 && x < 304 + 672 && y >= 80 && y < 80 + 864) continue;
            ++outside;
            // Only the low 24 bits of the reference pixel are compared with the screenshot's
            // colour.
            differ += screen.at(x, y) != (cabinet[size_t(y) * 1280 + x] & 0xFFFFFF);
        }
    EXPECT_EQ(differ, 0) << "of " << outside << " pixels around the picture";
    // Inside the rectangle the maze must still show at scale 3 from (304, 80).
    test::expect_synthetic_maze(screen, 304, 80, 3);
}

}  // namespace
}  // namespace vorblix

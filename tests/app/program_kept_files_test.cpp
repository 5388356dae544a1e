// The built program and the files of the settings folder that it keeps: a
// file that is there but cannot be read is said and left as it is, with the
// run's changes kept in memory; what a user's editor adds (a byte-order
// mark) is read and what a file holds is never put on the terminal raw;
// --config must name a file; test runs and replays find the ROM zip that
// rom_path.txt remembers, and the no-zip text names what was searched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/file_read.h"
#include "program_fixture.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;
using test::lines_in_order;

TEST(ProgramKeptFiles, AFileThatCannotBeReadIsLeftAsItIs) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    const std::string kept = " it is left as it is and changes are kept for this run only";
    struct Kind {
        const char* what;
        void (*make)(const std::string& path);
        const char* why;
    };
    const Kind kinds[] = {
        {"too large", [](const std::string& p) { test::write_file(p, std::string(files::small_text_cap + 1, '#')); },
         "it is larger than 1 MB"},
        {"a link that leads round in a circle", [](const std::string& p) { fs::create_symlink(p, p); },
         "Too many levels of symbolic links"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is not a file"},
    };
    // Each file with the area word of its lines, and what would replace it
    // in this run: a menu change of the settings, a cleared level.
    const struct {
        const char* name;
        const char* area;
        const char* standard;  // the start-up's end of the line, when it goes on with standard values
    } names[] = {
        {"settings.cfg", "Settings", ", using the standard settings"},
        {"controls.cfg", "Controls", ", using the standard controls"},
        {"records.cfg", "Records", ""},
        {"achievements.cfg", "Achievements", ""},
    };
    for (const Kind& kind : kinds) {
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(n.name) + ": " + kind.what);
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string path = folder + "/" + n.name;
            kind.make(path);
            const auto type = fs::symlink_status(path).type();
            const std::string before = fs::is_regular_file(fs::symlink_status(path)) ? test::read_file(path) : "";
            ASSERT_EQ(box.run({"--fast", "--no-audio", "--ticks", "450", "--cmd-at", "50:scanlines", "--test-clear",
                               "3,5000,2000"}),
                      0)
                << box.out();
            std::vector<std::string> lines = {std::string(n.area) + ": could not read " + path + " (" + kind.why +
                                              ");" + kept + n.standard};
            if (std::string(n.name) == "settings.cfg")
                lines.push_back("Settings: not saved: " + path + " could not be read when the run began");
            EXPECT_TRUE(lines_in_order(box.out(), lines)) << box.out();
            EXPECT_EQ(fs::symlink_status(path).type(), type);
            if (!before.empty()) {
                EXPECT_EQ(test::read_file(path), before);
            }
        }
    }
}

TEST(ProgramKeptFiles, ByteOrderMarksAreReadAndControlBytesEscaped) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    fs::create_directories(folder);
    // A title-setting and a screen-clearing sequence in the files.
    test::write_file(folder + "/settings.cfg", "\xEF\xBB\xBF" "scanlines on\nvolume \x1B]0;owned\x07\n");
    test::write_file(folder + "/controls.cfg", "\xEF\xBB\xBF" "up = W\n\x1B[2Jfire = \x1B[2J\nleft = \x1B[H\n");
    ASSERT_EQ(box.run({"--ticks", "1"}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Settings: loaded " + folder + "/settings.cfg",
                                           "Settings: some lines were ignored:", "  ignored: volume \\x1B]0;owned\\x07",
                                           "Controls: loaded " + folder + "/controls.cfg",
                                           "Controls: some lines of the settings file were ignored:",
                                           "line 2: unknown setting '\\x1B[2jfire'", "line 3: unknown key '\\x1B[H'",
                                           "Display: whole-number scaling, scanlines on, window frame on"}))
        << box.out();
    EXPECT_EQ(box.out().find('\x1B'), std::string::npos) << "no control byte reaches the terminal";
    EXPECT_EQ(box.out().find("line 1:"), std::string::npos) << "the first line read as the file's own";
}

TEST(ProgramKeptFiles, ConfigMustNameAFile) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string pipe = box.dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {box.folder(), pipe, std::string("/dev/null")}) {
        EXPECT_EQ(box.run({"--config", path, "--ticks", "1"}), 2) << path;
        EXPECT_EQ(test::lines_of(box.out()).back(),
                  "--config needs the path of the controls file; " + path + " cannot be one (it is not a file)");
        EXPECT_EQ(box.out().find("ROM: using"), std::string::npos) << path;
    }
}

TEST(ProgramKeptFiles, TestRunsAndReplaysFindTheRememberedZip) {
    test::ProgramSandbox box;
    fs::create_directories(box.dir.file("elsewhere"));
    const std::string rom = test::write_synthetic_rom_zip(box.dir.file("elsewhere"));
    const std::string folder = box.settings_folder();
    fs::create_directories(folder);
    const std::string replay = box.dir.file("game.rep");
    test::write_file(replay, "GULPO-REPLAY 1\ndip C9\nframes 5\n0 FF FF\n");
    test::write_file(folder + "/rom_path.txt", rom + "\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--scripted", "--ticks", "1"}, {"--replay", replay}, {"--ticks", "1"}}) {
        EXPECT_EQ(box.run(args), 0) << args[0] << "\n" << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {"ROM: using " + rom})) << args[0];
    }

    // Moved away: the text names where it was, every place searched and
    // --rom, and asks for no click, as no dialog was shown.
    const std::string moved = box.dir.file("moved.zip");
    fs::rename(rom, moved);
    EXPECT_EQ(box.run({"--ticks", "1"}), 2);
    const std::string out = box.out();
    EXPECT_NE(out.find("The gulpo.zip chosen in an earlier run is no longer at " + rom), std::string::npos) << out;
    EXPECT_NE(out.find("--rom"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  " + rom + " (remembered in " + folder + "/rom_path.txt)"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  gulpo.zip\n  roms/gulpo.zip\n"), std::string::npos) << out;
    EXPECT_NE(out.find("No dialog was shown"), std::string::npos) << out;
    EXPECT_EQ(out.find("Choose file"), std::string::npos) << out;

    // A zip that is there but cannot be opened says why.
    fs::create_symlink(box.dir.file("loop.zip"), box.dir.file("loop.zip"));
    EXPECT_EQ(box.run({"--rom", box.dir.file("loop.zip"), "--ticks", "1"}), 2);
    EXPECT_TRUE(lines_in_order(box.out(), {"ROM: This file cannot be used:", box.dir.file("loop.zip"), "",
                                           "The file could not be opened (Too many levels of symbolic links)."}))
        << box.out();
}

}  // namespace
}  // namespace vorblix

// The built Windows program with what only Windows has: names that open a
// device wherever they stand (NUL, CON, COM1.cfg, NUL:), given to --config,
// --rom and the outputs, \\?\ paths to ordinary files, and a second drive
// letter for the settings folder, through which an output names one of its
// files.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_fixture.h"
#include "log/paths.h"
#include "support/other_drive.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;
using test::lines_in_order;

// A colon ends the name as a dot does: "NUL:" and "COM1:" are devices too.
std::vector<std::string> device_names(const test::ProgramSandbox& box, const char* extension) {
    return {"NUL",
            "CON",
            std::string("COM1") + extension,
            std::string("aux") + extension,
            box.dir.file(std::string("lpt2") + extension),
            box.dir.file("nul"),
            "NUL:",
            "COM1:",
            box.dir.file(std::string("con:") + extension)};
}

// The names in the folder that begin with stem, in any case.
std::vector<std::string> names_beginning(const fs::path& folder, const std::string& stem) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = files::utf8_path(entry.path().filename());
        if (name.size() >= stem.size() && CompareStringOrdinal(files::wide(name.substr(0, stem.size())).c_str(), -1,
                                                               files::wide(stem).c_str(), -1, TRUE) == CSTR_EQUAL)
            names.push_back(name);
    }
    return names;
}

// The folder of a device is no settings folder: the run ends before the ROM
// zip is looked for, and no menu change writes settings.cfg anywhere.
TEST(ProgramWindows, ConfigNamingADeviceIsRefused) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    for (const std::string& path : device_names(box, ".cfg")) {
        SCOPED_TRACE(path);
        EXPECT_EQ(box.run({"--config", path, "--ticks", "60", "--cmd-at", "10:scanlines"}), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {"--config needs the path of the controls file; " + path +
                                               " cannot be one (it is not a file)"}));
        EXPECT_EQ(box.out().find("ROM: using"), std::string::npos) << box.out();
        EXPECT_FALSE(fs::exists(box.dir.path / "settings.cfg"));
    }
}

// As on Linux for /dev/null: the zip is there but is not a file, which is
// said as such and not as a file moved or deleted.
TEST(ProgramWindows, RomNamingADeviceIsNotAFile) {
    test::ProgramSandbox box;
    for (const std::string& path : device_names(box, ".zip")) {
        SCOPED_TRACE(path);
        EXPECT_EQ(box.run({"--rom", path, "--ticks", "1"}), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {"ROM: This file cannot be used:", path,
                                               "The file could not be opened (it is not a file).",
                                               "Details: Cannot open the ROM zip \"" + path +
                                                   "\" (it is not a file). Put your own gulpo.zip there."}));
        EXPECT_EQ(box.out().find("moved or deleted"), std::string::npos) << box.out();
    }
}

// An output named like a device, a colon after the name: nothing is
// written, under that name nor under a temporary one, and the line says why.
TEST(ProgramWindows, AnOutputNamingADeviceWritesNothing) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const struct {
        const char* option;
        std::string path;
        int code;
        const char* said;
    } cases[] = {
        {"--report", "COM1:", 0, "Could not write the report "},
        {"--stats", "LPT1:", 0, "Cannot write "},
        {"--hashlog", "NUL:", 2, "Cannot write "},
        {"--shot", box.dir.file("aux:x"), 0, "Shot: could not write "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(box.run({"--ticks", "5", c.option, c.path}), c.code) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.said + c.path + " (" + c.path + " is not a file)"}));
        for (const char* stem : {"COM1", "LPT1", "NUL", "aux"})
            EXPECT_EQ(names_beginning(box.dir.path, stem), std::vector<std::string>{}) << stem;
    }
}

// A \\?\ path to the ROM zip and to a new output: both ordinary files.
TEST(ProgramWindows, ALongPathNamesAnOrdinaryFile) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string rom = "\\\\?\\" + box.dir.file("gulpo.zip"), report = "\\\\?\\" + box.dir.file("new.txt");
    EXPECT_EQ(box.run({"--rom", rom, "--ticks", "5", "--report", report}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"ROM: using " + rom, "Machine hash after ..."}));
    EXPECT_TRUE(lines_in_order(test::read_file(box.dir.file("new.txt")), {"ROM: using " + rom}));
    EXPECT_FALSE(fs::exists(files::fs_path(box.dir.file("new.txt.tmp"))));
}

// %APPDATA% on C: and the same folder through Z:: an output there that names
// a file of the settings folder ends the run before anything is written, and
// the file keeps what it held. A file of its own there is written.
TEST(ProgramWindows, AnOutputThroughAnotherDriveLetterLeavesTheSettingsFolderAlone) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string appdata = box.dir.file("AppData\\Roaming"), folder = appdata + "\\GulpoPort";
    fs::create_directories(files::fs_path(folder));
    const std::string z = test::through_drive_z(folder);
    if (z.empty()) GTEST_SKIP() << "no second drive letter for " << folder;
    const struct {
        const char* option;
        const char* file;
        std::string name;  // as the line names the file
        std::string content;
    } cases[] = {
        {"--report", "settings.cfg", "settings.cfg in the settings folder", "scanlines on\n"},
        {"--stats", "highscore.txt", "highscore.txt in the settings folder", "high_score = 1234\n"},
        {"--events", "controls.cfg", "the controls file", "up = W\n"},
        {"--hashlog", "records.cfg", "records.cfg in the settings folder", "# records\n"},
        {"--shot", "achievements.cfg", "achievements.cfg in the settings folder", "# achievements\n"},
        {"--dump-end", "quicksave.sav", "quicksave.sav in the settings folder", "state"},
    };
    for (const auto& c : cases) test::write_file(folder + "\\" + c.file, c.content);
    const std::vector<std::string> env = {"APPDATA=" + appdata};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string through_z = z + "\\" + c.file;
        EXPECT_EQ(box.run({"--ticks", "5", c.option, through_z}, env), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {std::string(c.option) + " and " + c.name + " name the same file (" +
                                               through_z + "); nothing was written"}));
        for (const auto& kept : cases) EXPECT_EQ(test::read_file(folder + "\\" + kept.file), kept.content) << kept.file;
    }
    const std::string stats = z + "\\stats.txt";
    EXPECT_EQ(box.run({"--ticks", "5", "--stats", stats}, env), 0) << box.out();
    EXPECT_TRUE(fs::is_regular_file(files::fs_path(folder + "\\stats.txt")));
}


// The freezes the run's pacing noted, in ms, and the longest time between
// two pictures.
long longest_freeze_ms(const std::string& out) {
    long longest = 0;
    const std::string key = "Note: the program was frozen for ", gap = ", longest ";
    for (const std::string& line : test::lines_of(out)) {
        if (line.starts_with(key)) longest = std::max(longest, std::strtol(line.c_str() + key.size(), nullptr, 10));
        if (line.starts_with("Pacing: time between presents") && line.find(gap) != std::string::npos)
            longest = std::max(longest, std::strtol(line.c_str() + line.find(gap) + gap.size(), nullptr, 10));
    }
    return longest;
}

// achievements.cfg held open by another program without delete sharing (an
// editor, a backup tool, a virus scanner), so that Windows refuses to
// replace it: the steered game's unlocks fail to save, which is said once,
// and play never waits for the second that each refused rename is tried.
TEST(ProgramWindows, AnAchievementsFileHeldOpenHoldsNoPlay) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(7200));
    const std::string folder = box.dir.file("kept"), kept = folder + "\\achievements.cfg";
    fs::create_directories(files::fs_path(folder));
    test::write_file(kept, "unlocked round_17 5\n");
    const HANDLE held = CreateFileW(files::fs_path(kept).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const int code = box.run({"--config", folder + "\\controls.cfg", "--replay", replay, "--fast", "--test-clear",
                              "7,700,500"});
    CloseHandle(held);
    const std::string out = box.out();
    ASSERT_EQ(code, 0) << out;
    size_t failures = 0;
    for (size_t at = out.find("Achievements: could not save"); at != std::string::npos;
         at = out.find("Achievements: could not save", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << out;
    EXPECT_TRUE(lines_in_order(out, {"Achievement unlocked: POWER UP at machine frame 1088",
                                     "Achievements: could not save " + kept + " (cannot replace " + kept + ": ...",
                                     "Achievements: the new unlocks were not saved to " + kept + " (..."}));
    EXPECT_LT(longest_freeze_ms(out), 500) << out;
    EXPECT_EQ(test::read_file(kept), "unlocked round_17 5\n");
    EXPECT_NE(test::read_file(folder + "\\records.cfg").find("\nlevel 7 score 700 frames 500\n"), std::string::npos);
}

}  // namespace
}  // namespace vorblix
#endif

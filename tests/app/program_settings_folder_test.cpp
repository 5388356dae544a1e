// The built program and where its settings folder lies: a bare --config
// name (a portable shortcut's form) keeps every file of the folder beside
// it in the current folder, and no output may be one of those files, the
// folder itself or a folder on its path, made yet or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;
using test::lines_in_order;

// A replay that unlocks achievements, with a personal best of --test-clear,
// keeps both files in the current folder, as "--config ./my.cfg" would; the
// next run reads them back from there and saves its settings there too.
TEST(ProgramSettingsFolder, ABareConfigNameKeepsEveryFileInTheCurrentFolder) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(7200));
    ASSERT_EQ(box.run({"--config", "my.cfg", "--replay", replay, "--fast", "--ticks", "1200", "--test-clear",
                       "7,700,500"}),
              0)
        << box.out();
    const std::string first = box.out();
    const std::vector<std::string> keys = test::unlocked_keys(first);
    ASSERT_FALSE(keys.empty()) << first;
    const std::string achievements = test::read_file(box.dir.file("achievements.cfg"));
    for (const std::string& key : keys)
        EXPECT_NE(achievements.find("\nunlocked " + key + " "), std::string::npos) << key << "\n" << achievements;
    EXPECT_NE(test::read_file(box.dir.file("records.cfg")).find("\nlevel 7 score 700 frames 500\n"), std::string::npos)
        << first;
    EXPECT_NE(test::read_file(box.dir.file("highscore.txt")).find("high_score = "), std::string::npos) << first;
    EXPECT_EQ(first.find("not kept"), std::string::npos) << first;

    ASSERT_EQ(box.run({"--config", "my.cfg", "--ticks", "60", "--cmd-at", "10:scanlines"}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Achievements: loaded ./achievements.cfg (" + std::to_string(keys.size()) +
                                               " unlocked)",
                                           "Display: scanlines on"}))
        << box.out();
    EXPECT_NE(test::read_file(box.dir.file("settings.cfg")).find("\nscanlines on\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(box.settings_folder())) << "the usual settings folder is not touched";
}

// With a bare --config name an output over a file kept beside it ends the
// run before anything is written, as it would in any other settings folder.
TEST(ProgramSettingsFolder, ABareConfigNamesFilesAreNoOutputs) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const struct {
        const char* option;
        const char* file;
        const char* content;
    } cases[] = {
        {"--report", "settings.cfg", "scanlines on\n"},
        {"--stats", "highscore.txt", "high_score = 1234\n"},
        {"--events", "achievements.cfg", "# achievements\n"},
        {"--hashlog", "records.cfg", "# records\n"},
        {"--shot", "quicksave.sav", "state"},
        {"--dump-end", "slot3.sav", "state 3"},
    };
    for (const auto& c : cases) test::write_file(box.dir.file(c.file), c.content);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(box.run({"--config", "my.cfg", "--ticks", "5", c.option, c.file}), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {std::string(c.option) + " and " + c.file +
                                               " in the settings folder name the same file (" + c.file +
                                               "); nothing was written"}));
        for (const auto& kept : cases) EXPECT_EQ(test::read_file(box.dir.file(kept.file)), kept.content) << kept.file;
    }
}

// On a first start the settings folder is not made yet: an output named
// like it, or like a folder on its path, would take its place as a file and
// every later save would fail. Such an output is refused, made yet or not.
TEST(ProgramSettingsFolder, AnOutputInPlaceOfTheSettingsFolderIsRefused) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder(), xdg = box.dir.file("config");
    const std::string deep = box.dir.file("deep"), deep_folder = box.dir.file("deep/er/est");
    const std::string deep_config = deep_folder + "/controls.cfg";
    const std::string refused = "): a file there would keep the settings from being saved; nothing was written";
    struct Case {
        const char* option;
        std::string path;
        std::vector<std::string> config;  // the --config option, when given
        std::string line;
    };
    const Case cases[] = {
        {"--report", folder, {}, "--report names the settings folder (" + folder + refused},
        {"--report", xdg, {},
         "--report names a folder on the path of the settings folder " + folder + " (" + xdg + refused},
        {"--stats", box.dir.file("config/./gulpo-port"), {},
         "--stats names the settings folder (" + box.dir.file("config/./gulpo-port") + refused},
        {"--events", deep_folder, {"--config", deep_config},
         "--events names the settings folder (" + deep_folder + refused},
        {"--hashlog", deep, {"--config", deep_config},
         "--hashlog names a folder on the path of the settings folder " + deep_folder + " (" + deep + refused},
        {"--write-rules-file", folder, {}, "--write-rules-file names the settings folder (" + folder + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        std::vector<std::string> args = c.config;
        args.insert(args.end(), {"--ticks", "5", c.option, c.path});
        EXPECT_EQ(box.run(args), 2) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.line})) << box.out();
        EXPECT_FALSE(fs::exists(files::fs_path(c.path))) << "nothing was made there";
        EXPECT_FALSE(fs::exists(files::fs_path(xdg)));
        EXPECT_FALSE(fs::exists(files::fs_path(deep)));
    }
    // The folder that a bare --config name gives is the current one, which is there.
    EXPECT_EQ(box.run({"--config", "my.cfg", "--ticks", "5", "--report", "."}), 2) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"--report names the settings folder (." + refused})) << box.out();
    // A file of its own beside the settings folder is written.
    fs::create_directories(files::fs_path(xdg));
    EXPECT_EQ(box.run({"--ticks", "5", "--report", box.dir.file("config/gulpo-port.txt")}), 0) << box.out();
    EXPECT_TRUE(fs::is_regular_file(files::fs_path(box.dir.file("config/gulpo-port.txt"))));
}

}  // namespace
}  // namespace vorblix

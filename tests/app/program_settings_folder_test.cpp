// The built program and where its settings folder lies: a bare --config
// name (a portable shortcut's form) keeps every file of the folder beside
// it in the current folder, and no output may be one of those files.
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

}  // namespace
}  // namespace vorblix

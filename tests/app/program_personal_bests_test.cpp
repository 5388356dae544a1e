// The built program keeps "records.cfg" in the settings folder: --test-clear
// entries stand in for cleared levels, the file read at start-up is merged
// with them, scripted runs and replays keep them too, Purist mode reads them
// and adds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

const std::string header =
    "# Gulpo port personal bests (one line per level: best score at the end of the level, fastest time in machine "
    "frames, 60.606 per second)\n";

TEST(ProgramPersonalBests, KeptInTheSettingsFolderByEveryRunButAPuristOne) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    const std::string records = folder + "/records.cfg";
    std::filesystem::create_directories(folder);
    test::write_file(records, "level 2 score 800 frames 900\nlevel 3 score 6000 frames 2500\nlevel 22 score 1 frames 1\n");

    // Entries at ticks 400, 520 and 640: level 3 gets fewer frames (not the
    // lower score), level 25 counts as 21, the last does not parse.
    ASSERT_EQ(box.run({"--fast", "--no-audio", "--ticks", "700", "--test-clear", "3,5000,2000;25,900,70;x"}), 0)
        << box.out();
    const std::string kept = header +
                             "level 2 score 800 frames 900\n"
                             "level 3 score 6000 frames 2000\n"
                             "level 21 score 900 frames 70\n";
    EXPECT_EQ(test::read_file(records), kept);

    // A scripted run keeps its results too; a Purist one keeps none.
    ASSERT_EQ(box.run({"--purist", "--fast", "--no-audio", "--ticks", "450", "--test-clear", "1,99999,1"}), 0)
        << box.out();
    EXPECT_EQ(test::read_file(records), kept) << "--purist";
    ASSERT_EQ(box.run({"--scripted", "--fast", "--no-audio", "--ticks", "450", "--test-clear", "1,99999,1"}), 0)
        << box.out();
    EXPECT_EQ(test::read_file(records), header +
                                            "level 1 score 99999 frames 1\n"
                                            "level 2 score 800 frames 900\n"
                                            "level 3 score 6000 frames 2000\n"
                                            "level 21 score 900 frames 70\n")
        << "--scripted";
}

// A replay of a game that clears the first maze keeps that level's best and
// the game's achievements; the next run reads both back, so the same game
// again improves nothing and rewrites neither file.
TEST(ProgramPersonalBests, AReplayThatClearsARoundKeepsItsRecordsForTheNextRun) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(7200));
    const std::string records = box.settings_folder() + "/records.cfg";
    const std::string achievements = box.settings_folder() + "/achievements.cfg";

    ASSERT_EQ(box.run({"--replay", replay, "--fast"}), 0) << box.out();
    const std::string first = box.out();
    EXPECT_TRUE(test::lines_in_order(first, {"Achievement unlocked: POWER UP at machine frame ..."})) << first;
    const std::string written = test::read_file(records);
    EXPECT_TRUE(written.starts_with(header + "level 1 score ")) << written;
    const std::string unlocked = test::read_file(achievements);
    EXPECT_NE(unlocked.find("\nunlocked first_pellet "), std::string::npos) << unlocked;

    // A line of our own shows that the next run does not rewrite the file.
    test::write_file(records, written + "# read back\n");
    ASSERT_EQ(box.run({"--replay", replay, "--fast"}), 0) << box.out();
    EXPECT_EQ(test::read_file(records), written + "# read back\n");
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Achievements: loaded " + achievements + " (..."})) << box.out();
    EXPECT_EQ(box.out().find("Achievement unlocked"), std::string::npos) << box.out();
    EXPECT_EQ(test::read_file(achievements), unlocked);

    // In Purist mode both files are read and the same game, better this
    // time than the best kept, unlocks and keeps nothing.
    const std::string little = "unlocked round_2 1700000001\n";
    test::write_file(achievements, little);
    test::write_file(records, header + "level 1 score 10 frames 99999\n");
    ASSERT_EQ(box.run({"--purist", "--replay", replay, "--fast"}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Achievements: loaded " + achievements + " (1 unlocked)"})) << box.out();
    EXPECT_EQ(box.out().find("Achievement unlocked"), std::string::npos) << box.out();
    EXPECT_EQ(test::read_file(achievements), little);
    EXPECT_EQ(test::read_file(records), header + "level 1 score 10 frames 99999\n");
}

}  // namespace
}  // namespace vorblix

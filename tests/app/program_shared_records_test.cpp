// Two copies of the built program on one settings folder at the same time:
// each save merges what the other saved meanwhile, so no record, personal
// best or achievement of either is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

// The number after what in the first line that starts with start (-1: none).
long number_in(const std::string& text, const std::string& start, const std::string& what) {
    for (const std::string& line : test::lines_of(text)) {
        const size_t at = line.find(what);
        if (line.starts_with(start) && at != std::string::npos)
            return std::strtol(line.c_str() + at + what.size(), nullptr, 10);
    }
    return -1;
}

// The steered game played by both: one copy in real time that stops early
// (a personal best from --test-clear at tick 400, the first achievements,
// the game still running at its end), started first so that it has read
// the files before the other saves anything; the other the whole game as
// fast as it goes (its own achievements, the first maze cleared, a high
// score). Whichever saves last, each save keeps what the other saved.
TEST(ProgramSharedRecords, TwoCopiesOnOneSettingsFolderLoseNothing) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, test::steered_game_replay(7200));
    const std::string slow_out = box.dir.file("slow.txt"), fast_out = box.dir.file("fast.txt");
    const std::vector<std::string> env = box.environment();

    int slow_code = -1;
    std::thread slow([&] {
        slow_code = test::run_program({"--replay", replay, "--ticks", "1150", "--test-clear", "7,700,500", "--no-dialog"},
                                      slow_out, box.dir.file("slow_err.txt"), box.folder(), env);
    });
    // The slow copy has read the settings folder once its first picture is drawn.
    EXPECT_EQ(std::system(test::wait_for_first_picture(slow_out).c_str()), 0);
    const int fast_code = test::run_program({"--replay", replay, "--fast", "--no-dialog"}, fast_out,
                                            box.dir.file("fast_err.txt"), box.folder(), env);
    slow.join();
    const std::string slow_log = test::read_file(slow_out), fast_log = test::read_file(fast_out);
    ASSERT_EQ(slow_code, 0) << slow_log;
    ASSERT_EQ(fast_code, 0) << fast_log;
    EXPECT_EQ(slow_log.find("could not save"), std::string::npos) << slow_log;
    EXPECT_EQ(fast_log.find("could not save"), std::string::npos) << fast_log;

    // Every achievement that either unlocked is in the file; the two runs
    // unlocked different ones.
    const std::string kept = test::read_file(box.settings_folder() + "/achievements.cfg");
    const std::vector<std::string> slow_keys = test::unlocked_keys(slow_log), fast_keys = test::unlocked_keys(fast_log);
    ASSERT_FALSE(slow_keys.empty()) << slow_log;
    EXPECT_GT(fast_keys.size(), slow_keys.size()) << fast_log;
    for (const std::vector<std::string>* keys : {&slow_keys, &fast_keys})
        for (const std::string& key : *keys) EXPECT_NE(kept.find("\nunlocked " + key + " "), std::string::npos) << key << "\n" << kept;

    // Both personal bests: the slow copy's test entry and the fast one's maze.
    const std::string records = test::read_file(box.settings_folder() + "/records.cfg");
    EXPECT_NE(records.find("\nlevel 1 score "), std::string::npos) << records;
    EXPECT_NE(records.find("\nlevel 7 score 700 frames 500\n"), std::string::npos) << records;

    // The higher of the two games' scores, although the slow copy, which
    // knew no saved score, ended last.
    const long slow_score = number_in(slow_log, "Machine at exit: ", ", score ");
    const long fast_score = number_in(fast_log, "Machine at exit: ", ", score ");
    ASSERT_GT(slow_score, 0) << slow_log;
    ASSERT_GT(fast_score, slow_score) << fast_log;
    EXPECT_EQ(number_in(test::read_file(box.settings_folder() + "/highscore.txt"), "high_score", "= "), fast_score);
}

}  // namespace
}  // namespace vorblix

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "log/log.h"
#include "log/shared_file.h"
#include "play/personal_bests.h"
#include "play/tick.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

TEST(PersonalBests, FoldingLevelResults) {
    struct Step {
        int32_t level, score;
        uint32_t frames;
        bool changed;
        size_t entry;  // the entry to look at afterwards
        int32_t best;
        uint32_t fewest;
    };
    const Step steps[] = {
        {1, 2400, 4000, true, 0, 2400, 4000},   // an empty entry takes the result whole
        {1, 2000, 3500, true, 0, 2400, 3500},   // fewer frames, lower score: only the frames
        {1, 3000, 5000, true, 0, 3000, 3500},   // higher score, more frames: only the score
        {1, 3000, 3500, false, 0, 3000, 3500},  // equal is no improvement
        {25, 900, 70, true, 20, 900, 70},       // above 21 counts as 21
        {0, 50, 60, true, 0, 3000, 60},         // below 1 counts as 1
        {3, 0, 100, false, 2, 0, 0},            // no points: a level cleared without counting
        {3, -5, 100, false, 2, 0, 0},
        {3, 100, 0, false, 2, 0, 0},            // no frames
    };
    PersonalBests bests;
    for (const Step& s : steps) {
        EXPECT_EQ(records::fold_level_result(bests, s.level, s.score, s.frames), s.changed)
            << s.level << " " << s.score << " " << s.frames;
        EXPECT_EQ(bests.levels[s.entry].best_score, s.best) << s.level << " " << s.score;
        EXPECT_EQ(bests.levels[s.entry].fewest_frames, s.fewest) << s.level << " " << s.score;
    }
}

TEST(PersonalBests, FileWrittenAndReadBack) {
    test::TempDir dir;
    const std::string path = dir.file("settings/records.cfg");  // the folder is made
    PersonalBests bests;
    records::fold_level_result(bests, 1, 2400, 3500);
    records::fold_level_result(bests, 21, 120000, 9000);
    std::string error;
    ASSERT_TRUE(records::save_personal_bests_merged(bests, path, error)) << error;
    EXPECT_EQ(test::read_file(path),
              "# Gulpo port personal bests (one line per level: best score at the end of the level, fastest time "
              "in machine frames, 60.606 per second)\n"
              "level 1 score 2400 frames 3500\n"
              "level 21 score 120000 frames 9000\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    PersonalBests read;
    records::read_personal_bests(read, path);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(read.levels[i].best_score, bests.levels[i].best_score) << i;
        EXPECT_EQ(read.levels[i].fewest_frames, bests.levels[i].fewest_frames) << i;
    }

    // Lines that do not count, and a later line for a level replacing an
    // earlier one.
    test::write_file(path,
                     "level 2 score 100 frames 50\r\n"
                     "level 22 score 100 frames 50\n"
                     "level 0 score 100 frames 50\n"
                     "level 4 score -1 frames 50\n"
                     "level 5 score 100\n"
                     "# level 6 score 100 frames 50\n"
                     "level 2 score 300 frames 40\n"
                     "level 7 score 0 frames 10\n");
    PersonalBests other;
    records::read_personal_bests(other, path);
    EXPECT_EQ(other.levels[1].best_score, 300);
    EXPECT_EQ(other.levels[1].fewest_frames, 40u);
    EXPECT_EQ(other.levels[6].fewest_frames, 10u) << "a score of 0 is read";
    for (size_t i : {0u, 3u, 4u, 5u, 20u}) EXPECT_EQ(other.levels[i].best_score, 0) << i;

    PersonalBests untouched;
    records::read_personal_bests(untouched, dir.file("missing.cfg"));
    EXPECT_EQ(untouched.levels[0].fewest_frames, 0u);

}

// The tick's step: this tick's level results folded in, the file rewritten
// only when a best improved, a failed write said once.
TEST(PersonalBests, TickStepRewritesTheFileOnImprovement) {
    test::TempDir dir;
    auto game = std::make_unique<play::Session>();
    PersonalBests& bests = game->personal_bests;
    std::vector<LevelResult>& taken = game->taken_results;
    taken = {{1, 1, 2400, 4000}, {1, 25, 900, 70}};
    std::string& path = game->records_path;
    path = dir.file("records.cfg");
    TickContext c;
    c.game = game.get();

    play::tick_personal_bests(c);
    EXPECT_EQ(test::read_file(path), records::personal_bests_text(bests));
    EXPECT_EQ(bests.levels[20].best_score, 900);

    std::filesystem::remove(path);
    taken = {{1, 1, 2000, 4500}};  // worse in both
    play::tick_personal_bests(c);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing improved, nothing written";

    log::text.clear();
    testing::internal::CaptureStdout();
    std::filesystem::create_directories(path);  // a folder where the file goes
    taken = {{1, 2, 100, 10}, {1, 3, 100, 10}};
    play::tick_personal_bests(c);
    std::filesystem::remove(path);
    taken = {{1, 4, 100, 10}};
    play::tick_personal_bests(c);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log::text, "Records: could not save " + path + " (cannot read " + path +
                             " to add to it (it is not a file)); the personal bests are kept to be saved later\n"
                             "Records: saved the kept personal bests to " + path + "\n")
        << "the failure once, with its reason";
    EXPECT_EQ(test::read_file(path), records::personal_bests_text(bests)) << "the next improvement wrote it all";
    EXPECT_EQ(bests.save_failed, 0);

    // Without a path nothing is written, but the table still learns.
    path.clear();
    taken = {{2, 5, 700, 99}};
    play::tick_personal_bests(c);
    EXPECT_EQ(bests.levels[4].best_score, 700);
}

// A best whose file another copy keeps locked stays unsaved: the next level
// result saves it even when it improves nothing, and at exit, with the lock
// still held, it is given up with its reason.
TEST(PersonalBests, ABestWhoseFileIsLockedIsSavedWithTheNextLevelResult) {
    test::TempDir dir;
    const std::string path = dir.file("records.cfg");
    files::FileLock other;
    ASSERT_TRUE(files::lock_file(other, path));
    PersonalBests bests;
    log::text.clear();
    testing::internal::CaptureStdout();
    records::keep_level_result(bests, path, 1, 2400, 4000);
    records::save_personal_bests_at_exit(bests, path, 0);
    EXPECT_EQ(bests.save_failed, 1);
    files::unlock_file(other);
    records::keep_level_result(bests, path, 1, 100, 9000);  // no better
    testing::internal::GetCapturedStdout();
    const std::string held = " (cannot lock " + path + ".lock: another program keeps it locked)";
    EXPECT_EQ(log::text,
              "Records: could not save " + path + held + "; the personal bests are kept to be saved later\n" +
                  "Records: the new personal bests were not saved to " + path + held + "\n" +
                  "Records: saved the kept personal bests to " + path + "\n");
    EXPECT_EQ(test::read_file(path), records::personal_bests_text(bests));
    EXPECT_EQ(bests.levels[0].best_score, 2400);
    EXPECT_EQ(bests.save_failed, 0);
}

// A save merges the file as it is now, which another copy of the program
// may have changed since this one read it: per level the higher score and
// the fewer frames of both, levels only the file has kept.
TEST(PersonalBests, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
    test::TempDir dir;
    const std::string path = dir.file("records.cfg");
    PersonalBests bests;
    records::fold_level_result(bests, 1, 2400, 4000);
    records::fold_level_result(bests, 2, 900, 3000);
    test::write_file(path,
                     "level 1 score 5000 frames 4500\n"  // a higher score, more frames
                     "level 2 score 800 frames 2000\n"   // a lower score, fewer frames
                     "level 7 score 0 frames 10\n"       // only the frames, as a user may write it
                     "level 9 score 300 frames 900\n");  // a level only the other copy played
    records::keep_level_result(bests, path, 3, 100, 100);
    EXPECT_EQ(test::read_file(path),
              "# Gulpo port personal bests (one line per level: best score at the end of the level, fastest time "
              "in machine frames, 60.606 per second)\n"
              "level 1 score 5000 frames 4000\n"
              "level 2 score 900 frames 2000\n"
              "level 3 score 100 frames 100\n"
              "level 7 score 0 frames 10\n"
              "level 9 score 300 frames 900\n");
    EXPECT_EQ(bests.levels[8].best_score, 300) << "the table learns them too";

    // A file there that cannot be read is never replaced.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    std::string error;
    EXPECT_FALSE(records::save_personal_bests_merged(bests, path, error));
    EXPECT_EQ(error, "cannot read " + path + " to add to it (it is not a file)");
}

}  // namespace
}  // namespace vorblix

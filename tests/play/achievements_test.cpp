// Achievements unlocked from scripted event sequences (chains, fruit,
// rounds, streaks), the gates that keep a game from counting, the progress
// the menu shows, "achievements.cfg" and the toast.
#include "play/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "log/log.h"
#include "support/canvas_text.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

GameEvent ev(int32_t kind, int32_t value = 0, int32_t player = 1) { return GameEvent{0, player, kind, value}; }

// Feeds the events one tick each and returns the ids unlocked, in order.
struct Game {
    std::vector<int32_t> feed(const std::vector<GameEvent>& events, bool counting = true) {
        std::vector<int32_t> ids;
        for (const GameEvent& e : events) {
            log.events.push_back(e);
            achievements::process_events(a, log, counting, 1700000000);
            ids.insert(ids.end(), a.unlocked_this_tick.begin(), a.unlocked_this_tick.end());
        }
        return ids;
    }
    std::vector<GameEvent> chain() {
        return {ev(event_energizer), ev(event_ghost_eaten, 1), ev(event_ghost_eaten, 2), ev(event_ghost_eaten, 3),
                ev(event_ghost_eaten, 4)};
    }
    Achievements a;
    GameEventLog log;
};

using Ids = std::vector<int32_t>;

TEST(Achievements, ChainsAndFruitUnlockInOrder) {
    Game g;
    EXPECT_EQ(g.feed({ev(event_game_start, 3)}), Ids{});
    EXPECT_TRUE(g.a.run_counts);
    EXPECT_EQ(g.feed(g.chain()), (Ids{0, 11}));  // POWER UP, then GHOST BUSTER on the fourth ghost
    EXPECT_EQ(g.feed(g.chain()), Ids{12});
    EXPECT_EQ(g.feed(g.chain()), Ids{13});
    EXPECT_EQ(g.feed(g.chain()), Ids{14});
    EXPECT_EQ(g.feed({ev(event_fruit_eaten, 0)}), (Ids{1, 2}));  // FRUIT SALAD, CHERRY PICKER
    EXPECT_EQ(g.feed({ev(event_fruit_eaten, 1)}), (Ids{3, 15}));  // two fruits and four chains: GHOST FEAST
    EXPECT_EQ(g.feed(g.chain()), Ids{}) << "nothing unlocks twice";
    EXPECT_EQ(g.feed({ev(event_fruit_eaten, 2), ev(event_fruit_eaten, 3)}), (Ids{4, 5}));
    EXPECT_EQ(g.feed({ev(event_fruit_eaten, 3)}), Ids{}) << "a kind eaten again is no fifth kind";
    EXPECT_EQ(g.feed({ev(event_fruit_eaten, 7)}), (Ids{9, 10}));  // KEY MASTER, FRUIT BASKET
    EXPECT_TRUE(g.a.dirty);
    EXPECT_EQ(g.a.unlock_time[10], 1700000000);
    EXPECT_EQ(achievements::unlocked_count(g.a), 13);

    // A new round starts the round's counts again.
    g.feed({ev(event_level, 2)});
    EXPECT_EQ(g.a.chains_this_round, 0);
    EXPECT_EQ(g.a.fruits_this_round, 0);
}

TEST(Achievements, RoundsAndTheCleanStreak) {
    Game g;
    g.feed({ev(event_game_start, 3)});
    EXPECT_EQ(g.feed({ev(event_round_cleared), ev(event_level, 2)}), Ids{});
    EXPECT_EQ(g.a.streak, 1);
    EXPECT_EQ(g.feed({ev(event_round_cleared), ev(event_level, 3)}), Ids{16});  // WARMING UP
    EXPECT_EQ(g.feed({ev(event_round_cleared)}), Ids{21}) << "three clean rounds: PEACEFUL RUN";

    // A ghost eaten or a death breaks the streak at the next clear.
    Game h;
    h.feed({ev(event_game_start, 3), ev(event_round_cleared), ev(event_level, 2), ev(event_ghost_eaten, 1)});
    h.feed({ev(event_round_cleared)});
    EXPECT_EQ(h.a.streak, 0);
    h.feed({ev(event_level, 3), ev(event_round_cleared), ev(event_level, 4), ev(event_death)});
    h.feed({ev(event_round_cleared), ev(event_level, 5)});
    EXPECT_EQ(h.a.streak, 0);
    EXPECT_EQ(h.feed({ev(event_round_cleared)}), Ids{17});  // HIGH FIVE
    EXPECT_FALSE(h.a.unlocked[21]);
}

TEST(Achievements, OnlyAFairOnePlayerGameCounts) {
    {
        Game g;  // five lives
        EXPECT_EQ(g.feed({ev(event_game_start, 5), ev(event_energizer)}), Ids{});
    }
    {
        Game g;  // player 2's events in a two-player game
        EXPECT_EQ(g.feed({ev(event_game_start, 3), ev(event_player, 2, 2), ev(event_energizer, 0, 2)}), Ids{});
        EXPECT_EQ(g.feed({ev(event_energizer)}), Ids{0}) << "player 1's still count";
    }
    {
        Game g;  // a rules file loaded for a moment: the game never counts again
        g.feed({ev(event_game_start, 3)});
        g.feed({ev(event_dot)}, false);
        EXPECT_EQ(g.feed({ev(event_energizer)}), Ids{});
        EXPECT_EQ(g.feed({ev(event_game_start, 3), ev(event_energizer)}), Ids{0}) << "the next game counts";
    }
    {
        Game g;  // a log that starts again is read from its first event
        g.feed({ev(event_game_start, 3), ev(event_dot)});
        g.log.events.clear();
        EXPECT_EQ(g.feed({ev(event_energizer)}), Ids{0});
        EXPECT_EQ(g.a.events_processed, 1u);
    }
}

TEST(Achievements, ProgressOfTheRunningGame) {
    Game g;
    for (int id = 0; id < achievement_total; ++id) EXPECT_EQ(achievements::progress(g.a, id), 0);
    EXPECT_EQ(achievements::goal(0), 0);
    EXPECT_EQ(achievements::goal(10), 5);
    EXPECT_EQ(achievements::goal(13), 3);
    EXPECT_EQ(achievements::goal(15), 6);
    EXPECT_EQ(achievements::goal(20), 17);
    EXPECT_EQ(achievements::goal(21), 3);

    g.feed({ev(event_game_start, 3)});
    g.feed(g.chain());
    g.feed({ev(event_fruit_eaten, 0), ev(event_fruit_eaten, 0), ev(event_fruit_eaten, 1)});
    EXPECT_EQ(achievements::progress(g.a, 10), 2);
    EXPECT_EQ(achievements::progress(g.a, 12), 1);
    EXPECT_EQ(achievements::progress(g.a, 15), 1 + 2);
    g.feed({ev(event_level, 4)});
    EXPECT_EQ(achievements::progress(g.a, 16), 2) << "no more than the goal";
    EXPECT_EQ(achievements::progress(g.a, 17), 3);

    // A state load of a game that counts starts from the loaded round.
    achievements::after_load(g.a, 7, true);
    EXPECT_EQ(achievements::progress(g.a, 18), 6);
    EXPECT_EQ(achievements::progress(g.a, 10), 0);
    achievements::after_load(g.a, 7, false);
    EXPECT_EQ(achievements::progress(g.a, 18), 0);
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(AchievementsFile, ReadKeepsUnknownKeysAndWritesThemBack) {
    test::TempDir dir;
    const std::string path = dir.file("achievements.cfg");
    Achievements a;
    uint8_t set_aside = 9;
    EXPECT_EQ(achievements::read_file(a, path, &set_aside), 0) << "no file";
    EXPECT_EQ(set_aside, 0);
    std::filesystem::create_directory(dir.file("folder.cfg"));
    std::string why;
    EXPECT_EQ(achievements::read_file(a, dir.file("folder.cfg"), &set_aside, &why), -1)
        << "only a regular file is read, and a folder is not taken for a missing file";
    EXPECT_EQ(why, "it is not a file");

    write(path, "# a comment\r\n\r\nunlocked chain_1 1700000001\r\nunlocked future_thing 42\n"
                "unlocked round_2\nunlocked chain_1 1700000002\njunk\n");
    EXPECT_EQ(achievements::read_file(a, path, &set_aside), 1);
    EXPECT_EQ(set_aside, 0);
    EXPECT_TRUE(a.unlocked[11]);
    EXPECT_EQ(a.unlock_time[11], 1700000002) << "the last line of a key wins";
    EXPECT_TRUE(a.unlocked[16]);
    EXPECT_EQ(a.unlock_time[16], 0) << "a line without a time";
    EXPECT_EQ(a.kept_lines, std::vector<std::string>{"future_thing 42"});

    a.unlocked[0] = 1;
    a.unlock_time[0] = 5;
    a.dirty = 1;
    achievements::save_if_dirty(a, path);
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(read(path),
              "# Gulpo port achievements (unlocked KEY UNIX-TIME); delete a line to lock it again\n"
              "unlocked first_pellet 5\nunlocked chain_1 1700000002\nunlocked round_2 0\n"
              "unlocked future_thing 42\n");
    Achievements again;
    achievements::read_file(again, path, nullptr);
    EXPECT_EQ(achievements::file_text(again), achievements::file_text(a));
}

TEST(AchievementsFile, AFileWithNoReadableLineIsSetAside) {
    test::TempDir dir;
    const std::string path = dir.file("achievements.cfg");
    write(path, "# only a comment\n\n");
    Achievements a;
    uint8_t set_aside = 0;
    EXPECT_EQ(achievements::read_file(a, path, &set_aside), 1);
    EXPECT_EQ(set_aside, 0) << "comments and blank lines are no damage";

    write(path, "# header\nlocked first_pellet 12\n\x01\x02\n");
    a.unlocked[3] = 1;
    EXPECT_EQ(achievements::read_file(a, path, &set_aside), 1);
    EXPECT_EQ(set_aside, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(read(path + ".bad"), "# header\nlocked first_pellet 12\n\x01\x02\n");
    EXPECT_TRUE(a.unlocked[3]) << "the record is left as it was";
    EXPECT_EQ(achievements::unlocked_count(a), 1);

    // A second damaged file never replaces the one set aside before.
    write(path, "second damaged file\n");
    std::string name;
    EXPECT_EQ(achievements::read_file(a, path, &set_aside, nullptr, &name), 1);
    EXPECT_EQ(name, path + ".bad2");
    EXPECT_EQ(read(path + ".bad"), "# header\nlocked first_pellet 12\n\x01\x02\n");
    EXPECT_EQ(read(path + ".bad2"), "second damaged file\n");
}

// A save merges the file as it is now, which another copy of the program
// may have changed since this one read it: every unlock of both (the
// earlier time when both have it) and every kept line. A file that has
// become damaged meanwhile is set aside as at start-up.
TEST(AchievementsFile, ASaveKeepsWhatAnotherCopyUnlockedMeanwhile) {
    test::TempDir dir;
    const std::string path = dir.file("achievements.cfg");
    Achievements a;
    a.unlocked[0] = 1;
    a.unlock_time[0] = 100;
    a.unlocked[16] = 1;
    a.unlock_time[16] = 300;
    a.kept_lines = {"future_a 1"};
    a.dirty = 1;
    write(path, "unlocked first_fruit 200\nunlocked first_pellet 50\nunlocked future_b 2\nunlocked future_a 9\n");
    achievements::save_if_dirty(a, path);
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(read(path),
              "# Gulpo port achievements (unlocked KEY UNIX-TIME); delete a line to lock it again\n"
              "unlocked first_pellet 50\nunlocked first_fruit 200\nunlocked round_2 300\n"
              "unlocked future_a 1\nunlocked future_b 2\n");
    EXPECT_EQ(achievements::unlocked_count(a), 3) << "the record learns them too";

    write(path, "damaged\n");
    a.dirty = 1;
    log::text.clear();
    testing::internal::CaptureStdout();
    achievements::save_if_dirty(a, path);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log::text, "Achievements: the file " + path + " was damaged; it was set aside as achievements.cfg.bad\n");
    EXPECT_EQ(read(path + ".bad"), "damaged\n");
    EXPECT_EQ(read(path).find("unlocked round_2 300\n") != std::string::npos, true);
}

TEST(AchievementsFile, AWriteFailureIsLoggedOnceAndTriedAgain) {
    test::TempDir dir;
    write(dir.file("not_a_folder"), "x");
    const std::string bad = dir.file("not_a_folder") + "/achievements.cfg";
    Achievements a;
    a.dirty = 1;
    log::text.clear();
    testing::internal::CaptureStdout();
    achievements::save_if_dirty(a, bad);
    achievements::save_if_dirty(a, bad);
    testing::internal::GetCapturedStdout();
    // Once, with its reason (the system's words for a folder that is a file).
    EXPECT_TRUE(log::text.starts_with("Achievements: could not save " + bad + " (cannot lock " + bad + ".lock: "))
        << log::text;
    EXPECT_TRUE(log::text.ends_with("); the unlocks are kept to be saved later\n")) << log::text;
    EXPECT_EQ(std::count(log::text.begin(), log::text.end(), '\n'), 1) << log::text;
    EXPECT_TRUE(a.dirty);
    const std::string good = dir.file("achievements.cfg");
    log::text.clear();
    testing::internal::CaptureStdout();
    achievements::save_if_dirty(a, good);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log::text, "Achievements: saved the kept unlocks to " + good + "\n");
    EXPECT_FALSE(a.dirty);
    EXPECT_TRUE(std::filesystem::exists(good));
    a.dirty = 1;
    achievements::save_if_dirty(a, "");
    EXPECT_TRUE(a.dirty) << "an empty path keeps nothing";
}

// Kept lines never grow the file past what its reader takes: a save leaves
// out the oldest of them, says how many, and every unlock reads back.
TEST(AchievementsFile, KeptLinesLeaveOutTheOldestToStayWithinTheCap) {
    test::TempDir dir;
    const std::string path = dir.file("achievements.cfg");
    // 34 bytes a line, the last one longer so that the file is 10 bytes
    // under the cap.
    Achievements original;
    const size_t room = achievements::max_file_bytes - 10 - achievements::file_text(original).size();
    char key[32];
    for (size_t i = 0; i < room / 34; ++i) {
        std::snprintf(key, sizeof key, "future_%06zu", i);
        original.kept_lines.push_back(std::string(key) + " 1700000000");
    }
    original.kept_lines.back().insert(0, room % 34, 'x');
    write(path, achievements::file_text(original));
    ASSERT_EQ(read(path).size(), achievements::max_file_bytes - 10);

    Achievements a;
    ASSERT_EQ(achievements::read_file(a, path, nullptr), 1);
    log::text.clear();
    testing::internal::CaptureStdout();
    // Each known line is 33 or 28 bytes: 23 over the cap after the first
    // save, 45 over after the second.
    const std::pair<int, int64_t> unlocks[] = {{0, 1700000001}, {11, 1700000002}, {16, 1700000003}};
    for (const auto& [id, time] : unlocks) {
        a.unlocked[size_t(id)] = 1;
        a.unlock_time[size_t(id)] = time;
        a.dirty = 1;
        if (id != 11) achievements::save_if_dirty(a, path);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(log::text,
              "Achievements: " + path + " would have grown past 1 MB: left out the oldest 1 line of achievements "
              "this version does not know\n"
              "Achievements: " + path + " would have grown past 1 MB: left out the oldest 2 lines of achievements "
              "this version does not know\n");
    EXPECT_LE(read(path).size(), achievements::max_file_bytes);

    Achievements again;
    ASSERT_EQ(achievements::read_file(again, path, nullptr), 1);
    for (const auto& [id, time] : unlocks) {
        EXPECT_TRUE(again.unlocked[size_t(id)]) << id;
        EXPECT_EQ(again.unlock_time[size_t(id)], time) << id;
    }
    EXPECT_EQ(achievements::unlocked_count(again), 3);
    EXPECT_EQ(again.kept_lines, std::vector<std::string>(original.kept_lines.begin() + 3, original.kept_lines.end()))
        << "the newest kept lines stay, in their order";
}

TEST(AchievementToast, TitleCentredUnderTheHeading) {
    constexpr uint32_t box = 0x000028;
    auto c = std::make_unique<Canvas>();
    achievements::draw_toast(test::synthetic_font(), *c, 14);
    EXPECT_EQ(test::canvas_at(*c, 8, 26), 0x00C000u);
    EXPECT_EQ(test::canvas_at(*c, 215, 55), 0x00C000u);
    test::expect_text(*c, 32, 31, "ACHIEVEMENT UNLOCKED", 0x00FF00, box);
    test::expect_text(*c, 112 - 4 * 14, 43, "CHAIN REACTION", 0xFFFFFF, box);
    c = std::make_unique<Canvas>();
    achievements::draw_toast(test::synthetic_font(), *c, 99);
    test::expect_text(*c, 112 - 4 * 8, 43, "POWER UP", 0xFFFFFF, box);
}

}  // namespace
}  // namespace vorblix

// The tick's statistics and achievement steps over a machine whose game RAM
// the test plays: a counted game from its start to its GAMEOVER line and
// summary page, an unlock with its toast and log line, a cleared round taken
// out for the personal bests, an assisted game, and an unlock whose file is
// locked by another copy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "log/log.h"
#include "log/shared_file.h"
#include "machine/ram_map.h"
#include "play/tick.h"
#include "play/tick_hooks.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

struct TickRecords : ::testing::Test {
    void SetUp() override {
        log::text.clear();
        machine.board.dip = 0xC9;
        c.game = &game;
        c.board.tick_count = &tick_count;
        c.run.run_summary = &run_summary;
        c.outputs.redraw = &redraw;
        c.records.now_ms = [] { return uint32_t{1000}; };
        c.records.toasts = &toasts;
        testing::internal::CaptureStdout();
        set(ram::main_state, 1);  // the attract screen through the detector's warm-up
        for (int i = 0; i < 320; ++i) tick();
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    void set(uint16_t address, uint8_t value) { machine::write_byte(machine.board, address, value); }
    // Player 1's score as the game keeps it: three BCD bytes, low pair first.
    void score(int value) {
        for (int i = 0; i < 3; ++i, value /= 100)
            set(uint16_t(ram::score_1 + i), uint8_t((value % 100 / 10) << 4 | value % 10));
    }
    void tick() {
        ++tick_count;
        play::tick_statistics(c);
        play::tick_achievements(c);
    }
    void start_game() {
        set(ram::main_state, 3);
        set(ram::sub_state, 3);
        set(ram::lives, 3);
        tick();
    }
    // The run's one event is the game's start at tick t: player 1 is in
    // game, and the game counts for the achievements.
    void expect_started_at(uint32_t t) {
        ASSERT_EQ(run_stats.log.events.size(), 1u);
        EXPECT_EQ(run_stats.log.events[0].kind, event_game_start);
        EXPECT_EQ(run_stats.log.events[0].tick, t);
        EXPECT_TRUE(run_stats.players[0].in_game);
        EXPECT_TRUE(achievements.run_counts);
    }

    play::Session game;
    Machine& machine = game.machine;
    HighScoreKeeper& keeper = game.keeper;
    RunStats& run_stats = game.run_stats;
    GameSummary& summary = game.summary;
    std::string& stats_text = game.stats_text;
    uint32_t& shown_at = game.summary_shown_at;
    uint32_t& shown_until = game.summary_until;
    std::vector<LevelResult>& taken = game.taken_results;
    Achievements& achievements = game.achievements;
    uint64_t tick_count = 0;
    uint8_t run_summary = 1;
    uint8_t redraw = 0;
    std::vector<int32_t> toasts;
    TickContext c;
};

TEST_F(TickRecords, ACountedGameFromStartToSummary) {
    start_game();
    expect_started_at(321);

    set(ram::dots_eaten, 1);  // an energizer
    score(50);
    tick();
    EXPECT_EQ(toasts, std::vector<int32_t>{0});
    EXPECT_NE(log::text.find("Achievement unlocked: POWER UP at machine frame 322\n"), std::string::npos);
    EXPECT_EQ(run_stats.players[0].score, 50);

    for (int i = 0; i < 10; ++i) tick();
    set(ram::dots_eaten, 243);
    tick();
    set(ram::dots_eaten, 244);  // the last dot
    score(60);
    tick();
    ASSERT_EQ(taken.size(), 1u) << "the cleared round is taken out this tick";
    EXPECT_EQ(taken[0].player, 1);
    EXPECT_EQ(taken[0].level, 1);
    EXPECT_EQ(taken[0].score, 60);
    EXPECT_EQ(taken[0].frames, 14u);
    EXPECT_TRUE(run_stats.level_results.empty());
    tick();
    EXPECT_TRUE(taken.empty()) << "each tick takes only its own";

    set(ram::sub_state, 7);
    tick();
    EXPECT_FALSE(run_stats.players[0].in_game);
    EXPECT_EQ(summary.player, 1);
    EXPECT_EQ(summary.stats.score, 60);
    EXPECT_EQ(shown_at, 1000u);
    EXPECT_EQ(shown_until, 8000u);
    EXPECT_EQ(redraw, 1);
    EXPECT_NE(log::text.find("Stats: game over, summary page shown (counted)\n"), std::string::npos);
    EXPECT_EQ(stats_text, "GAMEOVER P1 frame 336 score=60 ram_score=60 level=1 dots=1 energizers=1 ghosts=0 "
                          "chain=0 fruit=0 deaths=0 extra=0 frames=15 seconds=0 counted=1\n");

    // A --test-clear entry joins this tick's results.
    play::tick_test_clear_result(c, TestClearEntry{3, 5000, 2000});
    EXPECT_EQ(taken.back().level, 3);
    EXPECT_EQ(taken.back().player, 1);
}

// A game started in the run's first seconds: its start is taken at the first
// tick after the warm-up, so it still unlocks, ends with its GAMEOVER line
// and shows its summary page.
TEST_F(TickRecords, AGameStartedDuringTheWarmUpCountsFromItsEnd) {
    stats::reset_run_stats(run_stats, true);  // a new run
    tick_count = 0;
    for (int i = 0; i < 129; ++i) tick();
    start_game();  // tick 130
    set(ram::dots_eaten, 1);
    score(10);
    while (tick_count < 320) tick();
    EXPECT_TRUE(run_stats.log.events.empty());
    EXPECT_FALSE(run_stats.players[0].in_game);

    tick();
    expect_started_at(321);

    set(ram::dots_eaten, 2);  // an energizer
    score(60);
    tick();
    EXPECT_EQ(toasts, std::vector<int32_t>{0});
    set(ram::sub_state, 7);
    tick();
    EXPECT_EQ(summary.player, 1);
    EXPECT_EQ(shown_until, 8000u);
    EXPECT_EQ(stats_text, "GAMEOVER P1 frame 323 score=60 ram_score=60 level=1 dots=0 energizers=1 ghosts=0 "
                          "chain=0 fruit=0 deaths=0 extra=0 frames=2 seconds=0 counted=1\n");
}

TEST_F(TickRecords, AnAssistedGameStopsCountingAndIsSaidSo) {
    run_summary = 0;
    start_game();
    set(ram::dots_eaten, 1);
    score(10);
    tick();
    keeper.flags = assist_rewind;
    set(ram::dots_eaten, 2);
    score(60);
    tick();
    EXPECT_EQ(run_stats.players[0].counted, 0);
    EXPECT_EQ(run_stats.players[0].dots, 1) << "its counts stop at the assist";
    EXPECT_TRUE(toasts.empty()) << "the energizer came after the rewind";
    EXPECT_FALSE(achievements.run_counts);

    keeper.flags = 0;  // a new game would clear them; this one stays uncounted
    set(ram::sub_state, 7);
    tick();
    EXPECT_EQ(summary.stats.counted, 0);
    EXPECT_EQ(shown_until, 0u) << "the RUN SUMMARY setting is off";
    EXPECT_NE(stats_text.find("counted=0"), std::string::npos);
}

TEST_F(TickRecords, AStateLoadStillCountsForAchievementsButNotANonStandardGame) {
    keeper.flags = assist_state_loaded;
    start_game();
    set(ram::dots_eaten, 1);
    score(50);
    tick();
    EXPECT_EQ(toasts, std::vector<int32_t>{0});

    machine.board.dip = 0xCD;  // five lives
    set(ram::sub_state, 7);
    tick();
    set(ram::main_state, 1);
    tick();
    start_game();
    score(50 + 1600);  // a chain of four would unlock GHOST BUSTER
    tick();
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(achievements.run_counts);
}

// An unlock whose file another copy keeps locked: the unlock stays kept and
// its save is tried again without making ticks wait at every one, until
// the lock is let go (then within a second of play).
TEST_F(TickRecords, AnUnlockWhoseFileIsLockedIsSavedOnceTheLockIsLetGo) {
    test::TempDir dir;
    const std::string path = game.achievements_path = dir.file("achievements.cfg");
    files::FileLock other;
    ASSERT_TRUE(files::lock_file(other, path));
    start_game();
    set(ram::dots_eaten, 1);  // an energizer: POWER UP
    score(50);
    tick();
    EXPECT_NE(log::text.find("Achievements: could not save " + path + " (cannot lock " + path +
                             ".lock: another program keeps it locked); the unlocks are kept to be saved later\n"),
              std::string::npos)
        << log::text;
    // Two seconds of play with the lock held: a wait for the lock at every
    // tick would take 2.4 s more.
    const auto held_from = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) tick();
    EXPECT_LT(std::chrono::steady_clock::now() - held_from, std::chrono::milliseconds(1500));
    EXPECT_FALSE(std::filesystem::exists(path));

    files::unlock_file(other);
    for (int i = 0; i < 60; ++i) tick();
    EXPECT_NE(test::read_file(path).find("\nunlocked first_pellet "), std::string::npos);
    EXPECT_TRUE(log::text.ends_with("Achievements: saved the kept unlocks to " + path + "\n")) << log::text;
}

}  // namespace
}  // namespace vorblix

// The shell's side of the events, statistics and achievements, on a run
// without a window: the summary page closed by a late press only, what a
// standing game, a state load and a game restart make the records forget,
// the achievement path, and what the menu's view shows of the achievements.
#include "app/records.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/main_loop.h"
#include "app/menu_commands.h"
#include "app/menu_model.h"
#include "log/log.h"
#include "machine/ram_map.h"
#include "support/canvas_text.h"
#include "support/key_events.h"
#include "support/temp_dir.h"
#include "video/pages.h"

namespace vorblix {
namespace {

using test::key;

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        log::text.clear();
        run->title_text = [] { return std::string("Vorblix"); };
    }
    // start_records gives the menu the achievement table; the menu's own
    // tests expect none.
    void TearDown() override { menu::set_achievement_table(nullptr); }
    std::unique_ptr<app::Run> run = std::make_unique<app::Run>();
};

TEST_F(Records, ThePressThatClosesTheSummaryPageComesLate) {
    app::Run& r = *run;
    r.game.summary_shown_at = 1000;
    r.game.summary_until = 8000;
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    app::handle_event(r, click, 1700);
    EXPECT_EQ(r.game.summary_until, 8000u) << "700 ms or less: the press was meant for the game";
    app::handle_event(r, key(SDLK_ESCAPE), 1701);
    EXPECT_EQ(r.game.summary_until, 0u);
    EXPECT_EQ(r.flags.redraw, 1);
    EXPECT_NE(log::text.find("Stats: summary page closed (a key was pressed)\n"), std::string::npos);
    EXPECT_TRUE(r.menu.open) << "the Escape that closed it also opens the menu";
}

TEST_F(Records, StandingStillLoadsAndRestartsForgetTheRunningGame) {
    app::Run& r = *run;
    r.game.events.has_previous = r.game.run_stats.log.has_previous = 1;
    r.game.events.calls = r.game.run_stats.log.calls = 500;
    app::forget_event_snapshots(r);
    EXPECT_EQ(r.game.events.has_previous, 0);
    EXPECT_EQ(r.game.run_stats.log.has_previous, 0);
    EXPECT_EQ(r.game.run_stats.log.calls, 500) << "no new warm-up";

    // A load of a round-5 game that counts.
    machine::write_byte(r.game.machine.board, ram::level, 4);
    r.game.events.has_previous = r.game.run_stats.log.has_previous = 1;
    r.game.achievements.streak = 2;
    app::records_after_load(r, true);
    EXPECT_EQ(r.game.events.has_previous, 0);
    EXPECT_EQ(r.game.run_stats.log.has_previous, 0);
    EXPECT_EQ(r.game.achievements.level, 5);
    EXPECT_EQ(r.game.achievements.streak, 0);
    EXPECT_TRUE(r.game.achievements.run_counts);
    app::records_after_rewind(r);
    EXPECT_FALSE(r.game.achievements.run_counts);

    // A restart.
    r.game.achievements.run_counts = 1;
    r.game.achievements.unlocked[4] = 1;
    r.game.events.events.push_back(GameEvent{});
    r.game.run_stats.players[0].dots = 9;
    r.game.stats_text = "GAMEOVER ...\n";
    r.toasts.ids = {1, 2};
    r.toasts.showing = 3;
    r.game.summary_until = 9000;
    app::reset_game_records(r);
    EXPECT_EQ(r.game.events.calls, 0);
    EXPECT_EQ(r.game.events.events.size(), 1u);
    EXPECT_EQ(r.game.run_stats.log.calls, 0);
    EXPECT_EQ(r.game.run_stats.players[0].dots, 0);
    EXPECT_EQ(r.game.stats_text, "GAMEOVER ...\n");
    EXPECT_FALSE(r.game.achievements.run_counts);
    EXPECT_TRUE(r.game.achievements.unlocked[4]);
    EXPECT_TRUE(r.toasts.ids.empty());
    EXPECT_EQ(r.toasts.showing, -1);
    EXPECT_EQ(r.game.summary_until, 0u);
}

TEST_F(Records, TheToastAndTheSummaryPageAreDrawnInTheirTurn) {
    app::Run& r = *run;
    video::graphics = test::synthetic_font();
    app::install_record_pages(r);
    r.game.summary.stats.score = 990;
    r.game.summary_until = 9000;
    r.toasts.ids = {11};
    overlay::PageView view;
    view.game_in_play = true;
    view.now_ms = 100;
    auto c = std::make_unique<Canvas>();
    overlay::draw_pages(video::graphics, *c, view, r.pages, r.page_clock, r.toasts, r.game.summary_until);
    test::expect_text(*c, 112 - 4 * 12, 43, "GHOST BUSTER", 0xFFFFFF, 0x000028);
    test::expect_text(*c, 112 - 4 * 12, 88, "GAME SUMMARY", 0xFFFFFF, 0x000028);
    test::expect_text(*c, 188 - 8 * 3, 110, "990", 0xFFFFFF, 0x000028);
    EXPECT_EQ(r.toasts.showing, 11);
}

TEST_F(Records, PathAndTheMenusView) {
    EXPECT_EQ(test::slashes(app::achievements_path("/home/u/.config/gulpo-port")),
              "/home/u/.config/gulpo-port/achievements.cfg");
    EXPECT_EQ(test::slashes(app::records_path("/home/u/.config/gulpo-port")),
              "/home/u/.config/gulpo-port/records.cfg");
    EXPECT_EQ(app::achievements_path(""), "");

    app::Run& r = *run;
    r.game.achievements.unlocked[0] = r.game.achievements.unlocked[21] = 1;
    r.game.achievements.run_counts = 1;
    r.game.achievements.level = 3;
    r.game.achievements.chains_this_round = 1;
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.achievement_bits, (uint64_t{1} << 21) | 1u);
    EXPECT_EQ(r.ui.progress[16], 2);
    EXPECT_EQ(r.ui.goal[16], 2);
    EXPECT_EQ(r.ui.progress[12], 1);
    EXPECT_EQ(r.ui.goal[14], 4);
}

// Purist mode reads the achievements file like every run with a settings
// folder, so that its ACHIEVEMENTS page lists the ones unlocked before.
TEST_F(Records, PuristModeReadsTheUnlockedAchievements) {
    test::TempDir dir;
    test::write_file(dir.file("achievements.cfg"),
                     "unlocked first_pellet 1700000000\nunlocked round_2 1700000001\nunlocked peaceful 1700000002\n");
    app::Run& r = *run;
    r.flags.purist = 1;
    r.paths.folder = files::utf8_path(dir.path);
    app::start_records(r);
    EXPECT_NE(log::text.find("Achievements: loaded " + r.game.achievements_path + " (3 unlocked)\n"), std::string::npos)
        << log::text;
    menu::refresh_ui_view(r);
    EXPECT_EQ(r.ui.achievement_bits, (uint64_t{1} << 0) | (uint64_t{1} << 16) | (uint64_t{1} << 21));
}

// Without a settings folder neither file is kept, and the start of the run
// says so rather than losing the unlocks and bests without a word.
TEST_F(Records, WithoutASettingsFolderTheStartSaysNothingIsKept) {
    app::Run& r = *run;
    r.paths.folder = "";
    app::start_records(r);
    app::start_personal_bests(r);
    EXPECT_EQ(r.game.achievements_path, "");
    EXPECT_EQ(r.game.records_path, "");
    EXPECT_EQ(log::text,
              "Achievements: not kept, as there is no settings folder; the unlocks of this run are lost when it ends\n"
              "Records: not kept, as there is no settings folder; the personal bests of this run are lost when it "
              "ends\n");
}

}  // namespace
}  // namespace vorblix

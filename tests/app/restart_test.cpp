// The game restart over a run without a window: its log line with the DIP
// byte, what it resets and what it leaves alone, the high score saved before
// the file is read again, and the two menu commands that restart.
#include "app/restart.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/menu_commands.h"
#include "app/menu_model.h"
#include "app/title.h"
#include "log/log.h"
#include "logic/rules.h"
#include "machine/ram_map.h"
#include "play/rewind.h"
#include "support/synthetic_roms.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

class GameRestart : public ::testing::Test {
protected:
    void SetUp() override {
        app::Run& r = *run;
        r.game.roms = test::synthetic_rom_set();
        machine::reset(r.game.machine, r.game.roms);
        r.game.keeper.path = dir.file("highscore.txt");
        r.title_text = [&r] { return app::title_text(r.game.keeper); };
        r.paths.settings = dir.file("settings.cfg");
        log::text.clear();
    }
    // A game in progress: played, assisted, paused and rewinding, with a
    // toast, a summary page and rewind snapshots.
    void play_a_while() {
        app::Run& r = *run;
        machine::write_byte(r.game.machine.board, ram::main_state, 3);
        r.game.machine.pc = 0x1234;
        r.game.machine.frame_count = 500;
        r.game.machine.board.sound[3] = 7;
        r.game.chip.regs[5] = 9;
        r.game.keeper.flags = assist_state_loaded;
        r.flags.paused = r.flags.rewinding = 1;
        r.toasts.ids = {3, 4};
        r.toasts.showing = 3;
        r.toasts.shown_ms = 900;
        r.game.summary_until = 5000;
        r.game.events.has_previous = 1;
        r.game.events.calls = 400;
        r.game.run_stats.log.calls = 400;
        r.game.achievements.run_counts = 1;
        r.game.autoplay.frame = 600;
        const uint8_t blob[4] = {1, 2, 3, 4};
        states::rewind_push(r.game.rewind, blob);
        r.pacing.tick_count = 777;
        r.game.one_button.step = 2;
        r.game.one_button.coins = 1;
        r.vibration.queue.ticks = 900;
        r.vibration.queue.has_previous = 1;
        r.vibration.queue.effects.push_back({rumble_death, 5, 1});
        r.light_bar.ticks = 900;
        r.light_bar.has_previous = 1;
        r.light_bar.flash_kind = flash_death;
    }

    test::TempDir dir;
    std::unique_ptr<app::Run> run = std::make_unique<app::Run>();
};

TEST_F(GameRestart, LogsTheDipByteAndResetsTheGame) {
    struct Case {
        int32_t lives;  // the menu's LIVES index
        const char* line;
    };
    const Case cases[] = {
        {2, "Game: restarted (from the menu), DIP switches now C9\n"},
        {3, "Game: restarted (from the menu), DIP switches now CD\n"},  // 5 lives
    };
    for (const Case& c : cases) {
        SetUp();
        app::Run& r = *run;
        play_a_while();
        r.game.chosen_dip.lives = c.lives;
        log::text.clear();
        app::restart_game(r, "from the menu");
        EXPECT_EQ(log::text, c.line);

        EXPECT_EQ(machine::read_byte(r.game.machine.board, ram::main_state), 0);
        EXPECT_EQ(r.game.machine.pc, 0);
        EXPECT_EQ(r.game.machine.frame_count, 0u);
        EXPECT_EQ(r.game.machine.board.rom[0], r.game.roms.regions[romset::program][0]);
        EXPECT_EQ(r.game.machine.board.sound[3], 0);
        EXPECT_EQ(r.game.chip.regs[5], 0);
        EXPECT_EQ(r.game.chip.wave_prom[1], r.game.roms.regions[romset::sound_prom][1]);
        EXPECT_EQ(r.game.keeper.flags, 0u);
        EXPECT_EQ(r.game.rewind.count, 0u);
        EXPECT_EQ(r.flags.paused + r.flags.rewinding, 0);
        EXPECT_EQ(r.flags.redraw, 1);
        EXPECT_TRUE(r.toasts.ids.empty());
        EXPECT_EQ(r.toasts.showing, -1);
        EXPECT_EQ(r.toasts.shown_ms, 0u);
        EXPECT_EQ(r.game.summary_until, 0u);
        // The event detectors warm up again; the new game counts for the
        // achievements once its start qualifies it.
        EXPECT_EQ(r.game.events.has_previous, 0);
        EXPECT_EQ(r.game.events.calls, 0);
        EXPECT_EQ(r.game.run_stats.log.calls, 0);
        EXPECT_EQ(r.game.achievements.run_counts, 0);
        EXPECT_EQ(r.game.autoplay.frame, 0u);
        EXPECT_EQ(r.game.one_button.step + r.game.one_button.coins, 0);
        EXPECT_EQ(r.vibration.queue.ticks, 0) << "the warm-up starts again";
        EXPECT_EQ(r.vibration.queue.has_previous, 0);
        EXPECT_TRUE(r.vibration.queue.effects.empty());
        EXPECT_EQ(r.light_bar.ticks, 0);
        EXPECT_EQ(r.light_bar.has_previous + r.light_bar.flash_kind, 0);
        EXPECT_EQ(machine::pack_dip(r.game.dip_in_force), machine::pack_dip(r.game.chosen_dip));
        EXPECT_EQ(machine::pack_dip(r.game.ports.dip), machine::pack_dip(r.game.chosen_dip));
        EXPECT_EQ(r.game.machine.board.dip, machine::pack_dip(r.game.chosen_dip));
        // The run goes on: its tick count is not the game's.
        EXPECT_EQ(r.pacing.tick_count, 777u);
        EXPECT_EQ(r.game.keeper.path, dir.file("highscore.txt"));
    }
}

TEST_F(GameRestart, SavesANewRecordBeforeReadingTheFileAgain) {
    app::Run& r = *run;
    r.game.keeper.best = 4560;  // an unassisted game running that beat the (empty) record
    r.game.keeper.previous_state = 3;
    app::restart_game(r, "from the menu");
    EXPECT_EQ(log::text, "High score: new record 4560 saved to " + dir.file("highscore.txt") +
                             "\nGame: restarted (from the menu), DIP switches now C9\n");
    EXPECT_EQ(r.game.keeper.stored, 4560u);
    EXPECT_EQ(r.game.keeper.best, 0u);

    // Without the keeper (a scripted run, Purist mode) nothing is saved.
    r.game.keeper.best = 9990;
    r.flags.keeper_in_use = 0;
    log::text.clear();
    app::restart_game(r, "from the menu");
    EXPECT_EQ(log::text, "Game: restarted (from the menu), DIP switches now C9\n");
    EXPECT_EQ(r.game.keeper.stored, 4560u);
}

TEST_F(GameRestart, MenuCommandsRestartAndCloseTheMenu) {
    app::Run& r = *run;
    play_a_while();
    r.flags.paused = 0;
    menu::open(r);
    EXPECT_EQ(r.title, "Vorblix - MENU");
    menu::run_command(r, cmd_restart, 1);
    EXPECT_EQ(r.menu.open, 0);
    EXPECT_EQ(r.title, "Vorblix") << "the assist of the old game is gone";
    EXPECT_NE(log::text.find("Game: restarted (from the menu), DIP switches now C9\n"), std::string::npos);

    // GAME OPTIONS > RESET TO DEFAULTS asks first, then puts the game options
    // and the rules back, saves and restarts.
    r.game.chosen_dip.lives = 3;
    r.game.chosen_dip.coinage = 2;
    r.game.readable_rules = 1;
    menu::open(r);
    log::text.clear();
    menu::run_command(r, cmd_game_options_reset, 1);
    EXPECT_EQ(r.menu.message, "ENTER AGAIN. RESTARTS");
    EXPECT_EQ(r.game.chosen_dip.lives, 3);
    EXPECT_EQ(r.menu.open, 1);
    menu::run_command(r, cmd_game_options_reset, 1);
    EXPECT_EQ(log::text.substr(log::text.find("\nSettings: ") + 1),
              "Settings: the game settings are back to their standard values (lives, bonus life, difficulty, ghost "
              "names, rules); display, sound, keys, buttons, high score, records, achievements and save slots were "
              "not changed\n"
              "Game: restarted (game settings reset), DIP switches now CA\n");
    EXPECT_EQ(r.game.chosen_dip.lives, 2);
    EXPECT_EQ(r.game.chosen_dip.coinage, 2) << "the coinage is kept";
    EXPECT_EQ(r.game.readable_rules, 0);
    EXPECT_EQ(r.menu.open, 0);
    EXPECT_NE(test::read_file(dir.file("settings.cfg")).find("\nlives 3\nbonus 10000\n"), std::string::npos);
}

}  // namespace
}  // namespace vorblix

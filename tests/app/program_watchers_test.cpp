// The built program on the playing synthetic set with the features that
// watch the game: a steered game played back from a replay gives its events,
// statistics, summary page, achievement toast, high score, vibration
// effects and light-bar colours; live runs on the test pad keep the
// achievements file and show the INVINCIBLE cheat at work; the game options
// changed at the attract screen reach the game; the readable rules give the
// original game, or another one with a modded rules file; a scripted game
// plays back from its replay to the same machine hash.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "logic/level.h"
#include "logic/rules_file.h"
#include "play/replay.h"
#include "program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

using test::lines_in_order;

// The steered game (found by running it): the first energizer at frame
// 1088, the maze cleared at 6604, the game over at 7111.
constexpr uint32_t steered_frames = 7200;

const std::string& steered_replay() {
    static const std::string text = test::steered_game_replay(steered_frames);
    return text;
}

// A sandbox with the playing set as its "gulpo.zip".
struct PlayingBox : test::ProgramSandbox {
    PlayingBox() { test::write_synthetic_rom_zip(folder(), test::SyntheticVariant::playing); }
};

// The lines of text that start with prefix and end with suffix.
int count_lines(const std::string& text, const std::string& prefix, const std::string& suffix = "") {
    int n = 0;
    for (const std::string& line : test::lines_of(text)) n += line.starts_with(prefix) && line.ends_with(suffix);
    return n;
}

// The number after prefix in the first line that starts with it (-1: none).
long number_after(const std::string& text, const std::string& prefix) {
    for (const std::string& line : test::lines_of(text))
        if (line.starts_with(prefix)) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The value of "key=" in the first line of text that starts with prefix.
long field(const std::string& text, const std::string& prefix, const std::string& key) {
    for (const std::string& line : test::lines_of(text)) {
        if (!line.starts_with(prefix)) continue;
        const size_t at = line.find(" " + key + "=");
        if (at != std::string::npos) return std::strtol(line.c_str() + at + key.size() + 2, nullptr, 10);
    }
    return -1;
}

// The tick of the first event line of text that ends with what (-1: none).
long event_tick(const std::string& text, const std::string& what) {
    for (const std::string& line : test::lines_of(text))
        if (line.ends_with(what)) return std::strtol(line.c_str(), nullptr, 10);
    return -1;
}

// Pixels of the colour inside a rectangle of the picture.
int pixels_of(const test::ReadPicture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1 && y < p.height; ++y)
        for (int x = x0; x < x1 && x < p.width; ++x) n += p.at(x, y) == colour;
    return n;
}

constexpr uint32_t page_box = 0x000028;  // the fill of the summary page and of the toast

// A replay run of the steered game: the --events file with every kind of
// event, the statistics line of the finished game, the summary page on the
// screen, the new high score kept, the vibration effects and light-bar
// colours that the game's moments give the test pad. A second run of the
// same replay reads the high score back and shows the first achievement's
// toast.
TEST(ProgramWatchers, ASteeredGameShowsItsEventsStatisticsSummaryHighScoreAndPadEffects) {
    PlayingBox box;
    const std::string replay = box.dir.file("steered.replay");
    test::write_file(replay, steered_replay());
    const std::string events = box.dir.file("events.txt"), stats = box.dir.file("stats.txt");
    const std::string summary = box.dir.file("summary.png"), toast = box.dir.file("toast.png");
    const std::string highscore = box.settings_folder() + "/highscore.txt";
    ASSERT_EQ(box.run({"--replay", replay, "--fast", "--scale", "1", "--events", events, "--stats", stats,
                       "--virtual-pad", "--virtual-type", "ps5", "--ticks", "7150", "--shot", summary}),
              0)
        << box.out();
    const std::string out = box.out();

    EXPECT_TRUE(lines_in_order(test::read_file(events),
                               {"421 P1 GAME START 3", "1088 P1 ENERGIZER", "1154 P1 GHOST EATEN place 1",
                                "1198 P1 GHOST EATEN place 2", "1980 P1 DEATH", "2070 P1 LIVES 2",
                                "2097 P1 FRUIT APPEARED CHERRY", "2117 P1 FRUIT EATEN CHERRY", "4134 P1 ENERGIZER",
                                "6604 P1 ROUND CLEARED", "6604 P1 EXTRA LIFE 2", "6604 P1 LIVES 2", "6605 P1 LEVEL 2",
                                "6834 P1 DEATH", "7111 P1 GAME OVER", "7111 P1 LIVES 0"}));
    EXPECT_EQ(count_lines(test::read_file(events), "", " P1 DOT"), 251);
    EXPECT_TRUE(lines_in_order(out, {"Events summary: GAME START 1, GAME OVER 1, DEATH 4, DOT 251, ENERGIZER 4, "
                                     "GHOST EATEN 5, FRUIT APPEARED 2, FRUIT EATEN 2, ROUND CLEARED 1, EXTRA LIFE 1, "
                                     "LEVEL 1, PLAYER 0, LIVES 5"}));
    const std::string stats_text = test::read_file(stats);
    EXPECT_TRUE(lines_in_order(stats_text, {"GAMEOVER P1 frame 7111 score=4320 ram_score=4320 level=2 dots=251 "
                                            "energizers=4 ghosts=5 chain=2 fruit=2 deaths=4 extra=1 frames=6690 "
                                            "seconds=110 counted=1"}))
        << stats_text;

    // The records of the run and what the pad received, in their order.
    EXPECT_TRUE(lines_in_order(
        out, {"High score: no saved score yet (" + highscore + ")", "Vibration: COIN at machine frame 402",
              "Light bar: 255,204,0 (safe) at machine frame 421", "Light bar: 95,0,0 (near a ghost) at machine frame ...",
              "Vibration: GHOST NEAR at machine frame ...", "Vibration: ENERGIZER at machine frame 1088",
              "Light bar: 140,190,255 (ghosts frightened) at machine frame 1088",
              "Achievement unlocked: POWER UP at machine frame 1088", "Vibration: GHOST EATEN at machine frame 1154",
              "Vibration: FRIGHT END at machine frame 1808", "Light bar: 255,204,0 (safe) at machine frame 1808",
              "Vibration: DEATH at machine frame 1980", "Light bar flash: death at machine frame 1980",
              "Vibration: FRUIT at machine frame 2117", "Achievement unlocked: CHERRY PICKER at machine frame 2117",
              "Vibration: EXTRA LIFE at machine frame 6604", "Light bar flash: extra life at machine frame 6604",
              "Vibration: LEVEL DONE at machine frame 6605", "Vibration: DEATH at machine frame 6834",
              "Light bar: 0,0,0 (dark (no game)) at machine frame 7111", "Stats: game over, summary page shown (counted)",
              "Shot: wrote " + summary + " (224x288)",
              "Machine at exit: main state 1, lives 0, dots eaten 12, score 4320, credits 1.", "Vibration summary: ..."}));
    // The save reports once it is done, in the shot's tick or a later one.
    EXPECT_TRUE(lines_in_order(out, {"Stats: game over, summary page shown (counted)",
                                     "High score: new record 4320 saved to " + highscore, "Machine at exit: ..."}));
    EXPECT_NE(out.find("; effects: COIN 1, DOT 252, ENERGIZER 4, GHOST EATEN 5, FRUIT 2, EXTRA LIFE 1, DEATH 4, "
                       "LEVEL DONE 1, FRIGHT END 3, GHOST NEAR 89\n"),
              std::string::npos);
    EXPECT_GT(number_after(out, "Test pad received: "), 500) << "motor commands";
    EXPECT_GT(number_after(out, "Test pad light bar received: "), 50) << "colour commands";
    EXPECT_EQ(test::read_file(highscore), "# Gulpo port: the saved high score (written when a game ends, only the "
                                          "score reached before any load or rewind in that game counts).\n"
                                          "high_score = 4320\n");

    // The summary page over the picture: its box at (24, 78), 176 x 132,
    // outlined in yellow.
    const test::ReadPicture page = test::read_png(summary);
    ASSERT_TRUE(page.ok && page.width == 224 && page.height == 288);
    EXPECT_GT(pixels_of(page, page_box, 24, 78, 200, 210), 176 * 132 / 2);
    EXPECT_EQ(page.at(24, 100), 0xFFFF00u);
    EXPECT_EQ(page.at(199, 100), 0xFFFF00u);

    // The replay kept its achievements; without them the next run unlocks
    // POWER UP again.
    const std::string kept = test::read_file(box.settings_folder() + "/achievements.cfg");
    EXPECT_NE(kept.find("\nunlocked first_pellet "), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nunlocked fruit_cherry "), std::string::npos) << kept;
    std::filesystem::remove(box.settings_folder() + "/achievements.cfg");

    // The next run reads the high score back; shortly after the energizer
    // the toast of POWER UP is on the screen (box at (8, 26), 208 x 30,
    // outlined in green).
    ASSERT_EQ(box.run({"--replay", replay, "--fast", "--scale", "1", "--ticks", "1140", "--shot", toast}), 0)
        << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"High score: loaded 4320", "Achievement unlocked: POWER UP at machine "
                                                                       "frame 1088",
                                           "Shot: wrote " + toast + " (224x288)"}));
    const test::ReadPicture shown = test::read_png(toast);
    ASSERT_TRUE(shown.ok && shown.width == 224 && shown.height == 288);
    EXPECT_GT(pixels_of(shown, page_box, 8, 26, 216, 56), 208 * 30 / 2);
    EXPECT_EQ(shown.at(8, 40), 0x00C000u);
    EXPECT_GT(pixels_of(shown, 0x00FF00, 32, 31, 192, 39), 50) << "ACHIEVEMENT UNLOCKED in green";
}

// A game started in the run's first seconds (the coin at frame 100, START 1
// at 130, no joystick, lost in the end): it counts from the first tick after
// the event detectors' warm-up, with its events, its statistics line and its
// summary page.
TEST(ProgramWatchers, AGameStartedDuringTheWarmUpCountsFromItsEnd) {
    PlayingBox box;
    const std::string replay = box.dir.file("early.replay");
    test::write_file(replay, test::replay_text(1800, [](uint32_t frame, InputPorts& ports) {
        machine::set_input(ports, machine::input_coin, frame >= 100 && frame < 105);
        machine::set_input(ports, machine::input_start1, frame >= 130 && frame < 134);
    }));
    const std::string events = box.dir.file("events.txt"), stats = box.dir.file("stats.txt");
    ASSERT_EQ(box.run({"--replay", replay, "--fast", "--no-audio", "--events", events, "--stats", stats}), 0)
        << box.out();
    const std::string played = test::read_file(events);
    EXPECT_TRUE(lines_in_order(played, {"321 P1 GAME START 3", "324 P1 DOT", "1774 P1 GAME OVER"})) << played;
    EXPECT_EQ(count_lines(played, "", " GAME START 3"), 1) << played;
    const std::string stats_text = test::read_file(stats);
    EXPECT_TRUE(lines_in_order(stats_text, {"GAMEOVER P1 frame 1774 score=120 ram_score=120 level=1 dots=1 "
                                            "energizers=0 ghosts=0 chain=0 fruit=0 deaths=3 extra=0 frames=1453 "
                                            "seconds=24 counted=1"}))
        << stats_text;
    EXPECT_TRUE(lines_in_order(box.out(), {"Stats: game over, summary page shown (counted)"})) << box.out();
}

// A live game on the test pad (real time, inputs by the clock): a coin and
// START 1 after the event detectors' warm-up (320 ticks), then the joystick
// held right (the hero runs up to the ghosts' row) and then down along it
// (to an energizer), or up (into the ghosts).
std::vector<std::string> live_game(const std::string& then, const std::string& ticks, const std::string& events,
                                   const std::string& stats) {
    const std::string pad = "5500:b4=1,5800:b4=0,6000:b6=1,6000:b14=1,6300:b6=0,9630:b14=0,9630:" + then + "=1";
    return {"--virtual-pad", "--pad-virtual", pad, "--no-audio", "--ticks", ticks, "--events", events, "--stats", stats};
}

// The energizer unlocks POWER UP, kept in achievements.cfg and read back by
// the next run.
TEST(ProgramWatchers, ALiveGameKeepsTheAchievementsFile) {
    PlayingBox box;
    const std::string cfg = box.settings_folder() + "/achievements.cfg";
    const std::string events = box.dir.file("events.txt"), stats = box.dir.file("stats.txt");
    ASSERT_EQ(box.run(live_game("b12", "800", events, stats)), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Achievement unlocked: POWER UP at machine frame ..."})) << box.out();
    const std::string played = test::read_file(events);
    EXPECT_GT(event_tick(played, " P1 ENERGIZER"), event_tick(played, " P1 GAME START 3")) << played;
    EXPECT_GT(event_tick(played, " P1 GAME START 3"), 320) << played;
    EXPECT_EQ(field(test::read_file(stats), "ACTIVE P1", "counted"), 1);
    const std::string kept = test::read_file(cfg);
    EXPECT_TRUE(kept.find("\nunlocked first_pellet ") != std::string::npos) << kept;

    ASSERT_EQ(box.run({"--ticks", "30", "--no-audio"}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Achievements: loaded " + cfg + " (1 unlocked)"})) << box.out();
    EXPECT_EQ(test::read_file(cfg), kept);
}

// Into the ghosts: a life is lost; with INVINCIBLE switched on in the menu
// first (MENU on the right stick, seven rows down to CHEATS, A, A on
// INVINCIBLE, MENU again), the same inputs lose none, and the game is
// assisted (not counted).
TEST(ProgramWatchers, InvincibleKeepsTheHeroAliveInALiveGame) {
    PlayingBox box;
    const std::string events = box.dir.file("events.txt"), stats = box.dir.file("stats.txt");
    const std::vector<std::string> game = live_game("b11", "900", events, stats);
    ASSERT_EQ(box.run(game), 0) << box.out();
    const std::string plain = test::read_file(events);
    EXPECT_GT(event_tick(plain, " P1 GAME START 3"), 320) << plain;
    EXPECT_GT(event_tick(plain, " P1 DEATH"), event_tick(plain, " P1 GAME START 3")) << plain;

    std::vector<std::string> cheat = game;
    cheat.insert(cheat.end(), {"--pad-buttons", "500:rightstick,500:dpdown,500:dpdown,500:dpdown,500:dpdown,"
                                                "500:dpdown,500:dpdown,500:dpdown,500:a,500:a,500:rightstick"});
    ASSERT_EQ(box.run(cheat), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Cheats: invincible on ..."})) << box.out();
    const std::string cheated = test::read_file(events);
    EXPECT_GT(event_tick(cheated, " P1 GAME START 3"), 320) << cheated;
    EXPECT_EQ(count_lines(cheated, "", " DEATH"), 0) << cheated;
    EXPECT_EQ(cheated.find(" LIVES "), std::string::npos) << cheated;
    EXPECT_EQ(field(test::read_file(stats), "ACTIVE P1", "counted"), 0) << "an assisted game";
}

// LIVES, BONUS LIFE and DIFFICULTY stepped at the attract screen go into the
// running game through its DIP set-up: the game started next has 5 lives.
// Changed during the game they wait; RESTART GAME boots the game with them.
TEST(ProgramWatchers, GameOptionsChangedAtTheAttractScreenReachTheNextGame) {
    PlayingBox box;
    const std::string events = box.dir.file("events.txt");
    ASSERT_EQ(box.run({"--scripted", "--fast", "--no-audio", "--ticks", "2520", "--events", events, "--cmd-at",
                       "200:lives,230:bonus,260:difficulty,2000:lives,2300:restart"}),
              0)
        << box.out();
    const std::string out = box.out();
    EXPECT_TRUE(lines_in_order(
        out, {"Test: menu command at tick ...", "Game options: lives 5 ...",
              "Game options: DIP settings put into the running game at the attract screen, DIP switches now CD (no "
              "restart)",
              "Test: menu command at tick ...", "Game options: bonus life ...",
              "Game options: DIP settings put into the running game at the attract screen, DIP switches now DD (no "
              "restart)",
              "Test: menu command at tick ...", "Game options: difficulty HARD ...",
              "Game options: DIP settings put into the running game at the attract screen, DIP switches now 9D (no "
              "restart)",
              "Test: menu command at tick ...", "Game options: lives 1 ...", "Test: menu command at tick ...",
              "Game: restarted (from the menu), DIP switches now 91", "Machine at exit: main state 1, ..."}))
        << out;
    EXPECT_EQ(count_lines(out, "Game options: DIP settings put into the running game"), 3) << "not while playing";
    const std::string game = test::read_file(events);
    EXPECT_TRUE(lines_in_order(game, {"421 P1 GAME START 5"})) << game;
}

// The frightened time of level 1 (0x4DBD) that the rule steps give with
// the values of the rules file.
uint16_t level_one_frightened_time(const std::string& path) {
    RulesRecord rules;
    std::string warnings, error;
    EXPECT_TRUE(logic::read_rules_file(path, rules, &warnings, &error)) << error;
    std::array<uint8_t, logic::ram_size> ram{};
    logic::level_setup(ram.data(), 0);
    if (rules.modded) logic::apply_rules(ram.data(), 0, rules);
    return logic::ram_word(ram.data(), 0x4DBD);
}

// Scripted games on the playing set: the readable rules with their standard
// values give the original game's hash log frame by frame, and the replay of
// the scripted inputs gives it again. A modded rules file changes the steered
// game as its values say: the energizer's fright lasts the frightened time
// that the rule steps give level 1 with the file's percentage, a dot is worth
// 20 points, the extra life comes at 1,000 points, and a faster hero gets
// further; the game is MODDED.
TEST(ProgramWatchers, ReadableRulesGiveTheOriginalGameAndAModdedFileChangesIt) {
    PlayingBox box;
    const std::string original = box.dir.file("original.txt"), readable = box.dir.file("readable.txt");
    const std::string replayed = box.dir.file("replayed.txt"), stats = box.dir.file("stats.txt");
    const std::string events = box.dir.file("events.txt");
    const std::vector<std::string> scripted = {"--scripted", "--fast", "--no-audio", "--ticks", "3600"};
    std::vector<std::string> run = scripted;
    run.insert(run.end(), {"--hashlog", original});
    ASSERT_EQ(box.run(run), 0) << box.out();
    const std::string plain = box.out();
    run = scripted;
    run.insert(run.end(), {"--rules", "readable", "--hashlog", readable});
    ASSERT_EQ(box.run(run), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Game rules: READABLE (...", "Machine hash after 3600 ticks: ..."}));
    const std::string log = test::read_file(original);
    ASSERT_EQ(test::lines_of(log).size(), 3600u);
    EXPECT_TRUE(test::read_file(readable) == log) << "the readable rules part from the original";

    // The same inputs from a replay file.
    const std::string replay_path = box.dir.file("scripted.replay");
    AutoplayState autoplay;
    test::write_file(replay_path, test::replay_text(3600, [&](uint32_t, InputPorts& ports) {
        replay::autoplay_step(autoplay, ports);
    }));
    ASSERT_EQ(box.run({"--replay", replay_path, "--fast", "--hashlog", replayed}), 0) << box.out();
    EXPECT_TRUE(test::read_file(replayed) == log) << "the replay parts from the scripted run";
    const auto exit_hash = [](const std::string& text) {
        for (const std::string& line : test::lines_of(text))
            if (line.starts_with("Machine hash after 3600 ticks: ")) return line;
        return std::string("no exit hash");
    };
    EXPECT_EQ(exit_hash(box.out()), exit_hash(plain));

    // The steered game with the readable rules, from a rules file of
    // standard values and from a modded one. Both play alike up to the first
    // energizer (points and lives do not move anyone), and alike on until
    // the standard fright ends, so its length shows in both.
    const std::string steered = box.dir.file("steered.replay");
    test::write_file(steered, steered_replay());
    const std::string standard = box.dir.file("standard.cfg"), modded = box.dir.file("modded.cfg");
    test::write_file(standard, "frightened_time_percent 100\n");
    test::write_file(modded, "frightened_time_percent 120\ndot_points 20\nextra_life_score 1000\n");
    const auto steered_run = [&](const std::string& rules, const std::string& ticks) {
        EXPECT_EQ(box.run({"--replay", steered, "--fast", "--rules", "readable", "--rules-file", rules,
                           "--virtual-pad", "--events", events, "--stats", stats, "--ticks", ticks}),
                  0)
            << box.out();
        return box.out();
    };

    // Before the first energizer only dots are eaten: 10 points each, and
    // 20 with the modded file.
    const std::string early = "Machine at exit: main state 3, lives 3, dots eaten ";
    const long dots = number_after(steered_run(standard, "1080"), early);
    EXPECT_GT(dots, 20);
    EXPECT_TRUE(lines_in_order(box.out(), {early + std::to_string(dots) + ", score " + std::to_string(10 * dots) + ", ..."}));
    EXPECT_TRUE(lines_in_order(steered_run(modded, "1080"),
                               {early + std::to_string(dots) + ", score " + std::to_string(20 * dots) + ", ..."}));

    const std::string as_standard = steered_run(standard, "7200");
    EXPECT_TRUE(lines_in_order(as_standard, {"Rules file: loaded " + standard + " (all values standard)",
                                             "Game rules: READABLE (...", "Stats: game over, summary page shown (counted)"}))
        << as_standard;
    const std::string out = steered_run(modded, "7200");
    EXPECT_TRUE(lines_in_order(out, {"Rules file: loaded " + modded + " (values differ from the standard: MODDED)",
                                     "Game rules: READABLE with a rules file (MODDED)",
                                     "Achievements: a game setting is not at its standard value, ...",
                                     "High score: this game played with modified rules, so its ..."}))
        << out;
    EXPECT_EQ(count_lines(out, "High score: this game "), 1) << "said once, with the reason that holds";
    EXPECT_EQ(out.find("Achievement unlocked"), std::string::npos);
    const std::string modded_stats = test::read_file(stats);
    EXPECT_EQ(field(modded_stats, modded_stats.starts_with("GAMEOVER") ? "GAMEOVER" : "ACTIVE", "counted"), 0)
        << modded_stats;
    const auto fright = [](const std::string& text) {
        return number_after(text, "Vibration: FRIGHT END at machine frame ") -
               number_after(text, "Vibration: ENERGIZER at machine frame ");
    };
    EXPECT_EQ(fright(as_standard), level_one_frightened_time(standard));
    EXPECT_EQ(fright(out), level_one_frightened_time(modded));
    EXPECT_EQ(level_one_frightened_time(modded), 864);

    // A faster hero covers more tiles in the same frames: the joystick held
    // up its first corridor (one dot a tile) from the game's start.
    const std::string runner = box.dir.file("runner.replay"), faster = box.dir.file("faster.cfg");
    AutoplayState start;
    test::write_file(runner, test::replay_text(600, [&](uint32_t frame, InputPorts& ports) {
        replay::autoplay_step(start, ports);
        if (frame >= 420) {
            for (int d = machine::input_up; d <= machine::input_down; ++d) machine::set_input(ports, d, false);
            machine::set_input(ports, machine::input_right, true);
        }
    }));
    test::write_file(faster, "gulpo_speed_percent 150\n");
    const auto dots_at_510 = [&](const std::string& rules) {
        EXPECT_EQ(box.run({"--replay", runner, "--fast", "--rules", "readable", "--rules-file", rules, "--ticks", "510"}), 0)
            << box.out();
        return number_after(box.out(), early);
    };
    const long slow_dots = dots_at_510(standard), fast_dots = dots_at_510(faster);
    EXPECT_GT(slow_dots, 2);
    EXPECT_GT(fast_dots, slow_dots);

    // The extra life in the tick where the points of the events reach 1,000.
    long score = 0, life_at = -1, life_tick = -1;
    for (const std::string& line : test::lines_of(test::read_file(events))) {
        const long tick = std::strtol(line.c_str(), nullptr, 10);
        if (line.ends_with(" DOT")) score += 20;
        if (line.ends_with(" ENERGIZER")) score += 50;
        if (line.ends_with(" FRUIT EATEN CHERRY")) score += 100;
        for (long place = 1, points = 200; place <= 4; ++place, points *= 2)
            if (line.ends_with(" GHOST EATEN place " + std::to_string(place))) score += points;
        if (life_at < 0 && score >= 1000) life_at = tick;
        if (life_tick < 0 && line.find(" EXTRA LIFE ") != std::string::npos) life_tick = tick;
    }
    EXPECT_EQ(life_tick, life_at);
    EXPECT_LT(life_tick, number_after(as_standard, "Vibration: EXTRA LIFE at machine frame ")) << "the life comes sooner";
}

}  // namespace
}  // namespace vorblix

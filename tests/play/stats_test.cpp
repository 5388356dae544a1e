// Game events read from pairs of RAM snapshots, the statistics they fold
// into (one and two players), the texts of the --events and --stats files
// and the GAME SUMMARY page.
#include "play/stats.h"

#include <gtest/gtest.h>

#include <functional>

#include "machine/ram_map.h"
#include "support/canvas_text.h"

namespace vorblix {
namespace {

// A round in play: player 1, 3 lives, 10 dots eaten, 1,000 points.
EventSnapshot in_play() {
    EventSnapshot s;
    s.main_state = 3;
    s.sub_state = 3;
    s.dots = 10;
    s.lives = 3;
    s.score_sum = 1000;
    return s;
}

// The detector past its warm-up and its first call after it, having seen q.
GameEventLog warm_log(const EventSnapshot& q) {
    GameEventLog log;
    log.calls = stats::warm_up_calls + 1;
    log.previous = q;
    log.has_previous = 1;
    return log;
}

// Joins the texts of the log's events from index first on, with ", " between them, so a case can
// compare one string; an empty log gives "". For example, events "7 P1 DOT" and "7 P1 ROUND
// CLEARED" give "7 P1 DOT, 7 P1 ROUND CLEARED".
std::string texts(const GameEventLog& log, size_t first = 0) {
    std::string all, line;
    for (size_t i = first; i < log.events.size(); ++i) {
        stats::event_text(line, log.events[i]);
        all += (all.empty() ? "" : ", ") + line;
    }
    return all;
}

// Each case starts both snapshots from in_play, changes the earlier one (q) and the later one (s),
// then detects at call 7 from a log that has already seen q. The 7 in every expected text is that
// call number.
TEST(GameEvents, SnapshotPairsGiveTheirEventsInOrder) {
    using Change = std::function<void(EventSnapshot& q, EventSnapshot& s)>;
    const struct {
        const char* what;
        Change change;
        const char* events;
    } cases[] = {
        {"nothing moves", [](EventSnapshot&, EventSnapshot&) {}, ""},
        {"a game starts, nothing else counts that tick",
         [](EventSnapshot& q, EventSnapshot& s) {
             // Main state moves from 1 to 3, so the game starts with the 3 lives of s; the dot and
             // the 10 points of the same tick give no DOT.
             q.main_state = 1;
             s.dots = 11;
             s.score_sum = 1010;
         },
         "7 P1 GAME START 3"},
        {"player 2's turn, nothing else that tick",
         [](EventSnapshot&, EventSnapshot& s) {
             // Player index 1 prints as P2 with value 2; the lost life of the same tick gives no
             // LIVES event.
             s.player = 1;
             s.lives = 2;
         },
         "7 P2 PLAYER 2"},
        {"a dot", [](EventSnapshot&, EventSnapshot& s) { ++s.dots, s.score_sum += 10; }, "7 P1 DOT"},
        {"an energizer: the dot count rises and exactly 50 points",
         [](EventSnapshot&, EventSnapshot& s) { ++s.dots, s.score_sum += 50; }, "7 P1 ENERGIZER"},
        {"a dot and a ghost in one tick: a dot, no ghost",
         [](EventSnapshot&, EventSnapshot& s) { ++s.dots, s.score_sum += 210; }, "7 P1 DOT"},
        {"a dot outside round play is none",
         [](EventSnapshot& q, EventSnapshot& s) {
             // Sub state 2 in both snapshots is not round play, so the rise in dots is read as no
             // event.
             q.sub_state = s.sub_state = 2;
             ++s.dots;
         },
         ""},
        {"the fourth ghost of a chain", [](EventSnapshot&, EventSnapshot& s) { s.score_sum += 1600; },
         "7 P1 GHOST EATEN place 4"},
        {"a fruit appears",
         [](EventSnapshot&, EventSnapshot& s) {
             s.fruit = 0x1234;
             s.fruit_code = 8;
         },
         "7 P1 FRUIT APPEARED ORANGE"},
        {"an unknown fruit code appears as the first fruit",
         [](EventSnapshot&, EventSnapshot& s) {
             // A fruit code of 20 is not one the detector names, and it is told as the first
             // fruit.
             s.fruit = 1;
             s.fruit_code = 20;
         },
         "7 P1 FRUIT APPEARED CHERRY"},
        {"a fruit eaten for its points",
         [](EventSnapshot& q, EventSnapshot& s) {
             // The fruit is in q and gone in s. The 5000-point rise with no new dot is read as
             // eaten, and the name comes from q's code.
             q.fruit = 1, q.fruit_code = 13;
             s.score_sum += 5000;
         },
         "7 P1 FRUIT EATEN KEY"},
        {"a fruit eaten in the same tick as a dot is not told",
         [](EventSnapshot& q, EventSnapshot& s) {
             // When a dot shares the tick, the 110-point rise is told only as a DOT, and the
             // fruit's leaving is not told.
             q.fruit = 1, q.fruit_code = 6;
             ++s.dots, s.score_sum += 110;
         },
         "7 P1 DOT"},
        {"a fruit that goes away uneaten",
         [](EventSnapshot& q, EventSnapshot&) { q.fruit = 1, q.fruit_code = 6; }, ""},
        {"game over", [](EventSnapshot&, EventSnapshot& s) { s.sub_state = 7; }, "7 P1 GAME OVER"},
        {"a death", [](EventSnapshot&, EventSnapshot& s) { s.dying = 1; }, "7 P1 DEATH"},
        {"the last dot clears the round",
         [](EventSnapshot& q, EventSnapshot& s) {
             // Going from 243 to 244 dots gives the DOT first, then ROUND CLEARED, in that order.
             q.dots = 243;
             s.dots = 244, s.score_sum += 10;
         },
         "7 P1 DOT, 7 P1 ROUND CLEARED"},
        {"the next level", [](EventSnapshot&, EventSnapshot& s) { s.level = 1; }, "7 P1 LEVEL 2"},
        {"an extra life, then the lives",
         [](EventSnapshot&, EventSnapshot& s) { ++s.lives, ++s.dots, s.score_sum += 10; },
         "7 P1 DOT, 7 P1 EXTRA LIFE 4, 7 P1 LIVES 4"},
        {"a life lost", [](EventSnapshot&, EventSnapshot& s) { s.lives = 2; }, "7 P1 LIVES 2"},
        {"a life gained from none is no extra life",
         [](EventSnapshot& q, EventSnapshot& s) {
             // A rise in lives from 0 is only a LIVES event. The 200 points with no dot read as
             // the first ghost of a chain, as 1600 read as the fourth.
             q.lives = 0;
             s.lives = 1, s.score_sum += 200;
         },
         "7 P1 GHOST EATEN place 1, 7 P1 LIVES 1"},
        {"nothing outside the game",
         [](EventSnapshot&, EventSnapshot& s) {
             // Once main state is 1 in s, even a death gives nothing.
             s.main_state = 1;
             s.dying = 1;
         },
         ""},
    };
    for (const auto& c : cases) {
        EventSnapshot q = in_play(), s = in_play();
        c.change(q, s);
        GameEventLog log = warm_log(q);
        stats::detect_events(log, s, 7);
        EXPECT_EQ(texts(log), c.events) << c.what;
        int32_t counted = 0;
        // Each event must add exactly one to its kind's count, so the per-kind counts sum to the
        // number of events.
        for (int32_t n : log.counts) counted += n;
        EXPECT_EQ(size_t(counted), log.events.size()) << c.what;
        // After detection, previous holds s, so the next call compares against this tick.
        EXPECT_EQ(log.previous.score_sum, s.score_sum) << c.what << ": the snapshot is kept";
    }
}

// The first 320 calls give nothing, whatever the RAM does; a game in play at
// the first call after them starts there, whenever it began.
TEST(GameEvents, AGameInPlayWhenTheWarmUpEndsStartsThere) {
    const struct {
        const char* what;
        uint32_t game_from, game_until;  // the calls that see main state 3
        const char* at_321;
    } cases[] = {
        {"a game started during the warm-up", 130, 2000, "321 P1 GAME START 2"},
        {"a game started on the warm-up's last call", 320, 2000, "321 P1 GAME START 2"},
        {"a game started right after the warm-up", 321, 2000, "321 P1 GAME START 2"},
        {"a game that ended during the warm-up", 130, 300, ""},
        {"no game", 2000, 2000, ""},
    };
    for (const auto& c : cases) {
        GameEventLog log;
        EventSnapshot s = in_play();
        auto call = [&](uint32_t t) {
            // Calls from game_from up to, but not including, game_until see main state 3; every
            // other call sees 1.
            s.main_state = t >= c.game_from && t < c.game_until ? 3 : 1;
            stats::detect_events(log, s, t);
        };
        for (uint32_t t = 1; t <= 320; ++t) {
            // The dots and score keep rising during the warm-up, yet no event may come of them.
            if (t % 50 == 0) ++s.dots, s.score_sum += 10;  // the game's own RAM changes
            call(t);
        }
        EXPECT_TRUE(log.events.empty()) << c.what << ": " << texts(log);
        // The start takes the lives of its tick; nothing else counts then.
        s.lives = 2;
        ++s.dots, s.score_sum += 10;
        call(321);
        EXPECT_EQ(texts(log), c.at_321) << c.what;
        ++s.dots, s.score_sum += 10;
        call(322);
        // When a start is expected, call 322 adds only a DOT after it; when none is, the log stays
        // empty.
        EXPECT_EQ(texts(log), *c.at_321 ? std::string(c.at_321) + ", 322 P1 DOT" : "") << c.what;
    }
}

TEST(GameEvents, NothingRightAfterTheSnapshotIsForgotten) {
    // A state load or a rewind: the jump is not read as events.
    EventSnapshot game = in_play();
    GameEventLog log = warm_log(game);
    // Dropping has_previous acts like a state load: the next call only stores its snapshot.
    log.has_previous = 0;
    game.lives = 1;
    // Lives 3 to 1 would be a LIVES event, but with no previous snapshot nothing is told.
    stats::detect_events(log, game, 322);
    EXPECT_TRUE(log.events.empty());
    game.lives = 0;
    // The snapshot stored at call 322 is now the base, so 1 to 0 lives gives one LIVES event.
    stats::detect_events(log, game, 323);
    EXPECT_EQ(texts(log), "323 P1 LIVES 0");
}

// Builds an event at call 0, so in the text lines only the player, kind and value matter.
GameEvent event(int32_t player, int32_t kind, int32_t value = 0) { return GameEvent{0, player, kind, value}; }

TEST(RunStatistics, OnePlayersGameFoldsIntoItsBlock) {
    RunStats r;
    // add_event returns true only for a game over that finishes a block in game; a start returns
    // false.
    EXPECT_FALSE(stats::add_event(r, event(1, event_game_start, 3)));
    EXPECT_TRUE(r.players[0].in_game);
    // Three ghost events give ghosts=3, and best_chain keeps the highest value, 4. A fruit that
    // only appears, or a LIVES event, adds to no count.
    for (const GameEvent& e : {event(1, event_dot), event(1, event_energizer), event(1, event_ghost_eaten, 2),
                               event(1, event_ghost_eaten, 4), event(1, event_ghost_eaten, 1),
                               event(1, event_fruit_eaten, 0), event(1, event_death),
                               event(1, event_extra_life, 4), event(1, event_fruit_appeared, 1),
                               event(1, event_lives, 4)})
        EXPECT_FALSE(stats::add_event(r, e));
    PlayerStats& p = r.players[0];
    EXPECT_EQ(p.dots, 1);
    EXPECT_EQ(p.energizers, 1);
    EXPECT_EQ(p.ghosts, 3);
    EXPECT_EQ(p.best_chain, 4);
    EXPECT_EQ(p.fruit, 1);
    EXPECT_EQ(p.deaths, 1);
    EXPECT_EQ(p.extra_lives, 1);

    // A cleared round waits for its score and frames; the next level starts
    // its frame count where the game stands.
    p.frames_played = 900;
    stats::add_event(r, event(1, event_round_cleared));
    ASSERT_EQ(r.pending.size(), 1u);
    EXPECT_EQ(r.pending[0].player, 1);
    EXPECT_EQ(r.pending[0].level, 1);
    stats::add_event(r, event(1, event_level, 2));
    stats::add_event(r, event(1, event_level, 1));  // never lower
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.frames_at_level_start, 900u);

    // An assisted game counts nothing more, but still ends with a summary.
    p.counted = 0;
    stats::add_event(r, event(1, event_dot));
    EXPECT_EQ(p.dots, 1);
    EXPECT_TRUE(stats::add_event(r, event(1, event_game_over)));
    EXPECT_FALSE(p.in_game);
    EXPECT_EQ(r.last_summary.player, 1);
    EXPECT_EQ(r.last_summary.two_player, 0);
    EXPECT_EQ(r.last_summary.stats.dots, 1);
    EXPECT_EQ(r.last_summary.stats.counted, 0);
    // A game over of a block that is not in game finishes nothing.
    EXPECT_FALSE(stats::add_event(r, event(1, event_game_over)));
}

TEST(RunStatistics, PlayerTwoEntersOnItsFirstTurnOnly) {
    RunStats r;
    stats::add_event(r, event(1, event_game_start, 3));
    // The first PLAYER event for player 2 makes the run two-player, sets current to index 1 and
    // puts block 1 in game; later events go to the current block.
    stats::add_event(r, event(2, event_player, 2));
    EXPECT_EQ(r.two_player, 1);
    EXPECT_EQ(r.current, 1);
    EXPECT_TRUE(r.players[1].in_game);
    stats::add_event(r, event(2, event_dot));
    EXPECT_EQ(r.players[1].dots, 1);
    EXPECT_EQ(r.players[0].dots, 0);
    stats::add_event(r, event(1, event_player, 1));
    EXPECT_EQ(r.current, 0);
    stats::add_event(r, event(1, event_dot));
    EXPECT_EQ(r.players[0].dots, 1);

    r.players[1].frames_played = 500;
    // Block 1 is in game, so its game over returns true and gives a two-player summary for P2.
    EXPECT_TRUE(stats::add_event(r, event(2, event_game_over)));
    EXPECT_EQ(r.last_summary.player, 2);
    EXPECT_EQ(r.last_summary.two_player, 1);
    // A later turn of player 2 does not bring the finished game back.
    stats::add_event(r, event(2, event_player, 2));
    EXPECT_FALSE(r.players[1].in_game);
    EXPECT_FALSE(stats::add_event(r, event(2, event_game_over)));

    // A new game: one player again, both blocks fresh.
    stats::add_event(r, event(1, event_game_start, 3));
    EXPECT_EQ(r.two_player, 0);
    EXPECT_EQ(r.players[1].frames_played, 0u);
    EXPECT_EQ(r.players[0].dots, 0);
}

TEST(RunStatistics, ResetKeepsTheEventsAndTheLastSummary) {
    RunStats r;
    r.log.events.push_back(event(1, event_dot));
    r.log.counts[event_dot] = 1;
    r.log.calls = 999;
    r.log.has_previous = 1;
    r.players[0].dots = 5;
    r.pending.push_back(LevelResult{1, 1, 0, 0});
    r.two_player = 1;
    r.last_summary.player = 2;

    // Without the new-run flag only has_previous is cleared; calls and the player counts stay.
    stats::reset_run_stats(r, false);
    EXPECT_EQ(r.log.has_previous, 0);
    EXPECT_EQ(r.log.calls, 999);
    EXPECT_EQ(r.players[0].dots, 5);

    // With the flag, calls, pending and both blocks reset, with level 1 and counted 1. The events,
    // their counts, two_player and last_summary are kept.
    stats::reset_run_stats(r, true);
    EXPECT_EQ(r.log.calls, 0);
    EXPECT_EQ(r.players[0].dots, 0);
    EXPECT_EQ(r.players[0].level, 1);
    EXPECT_EQ(r.players[0].counted, 1);
    EXPECT_TRUE(r.pending.empty());
    EXPECT_EQ(r.log.events.size(), 1u);
    EXPECT_EQ(r.log.counts[event_dot], 1);
    EXPECT_EQ(r.two_player, 1);
    EXPECT_EQ(r.last_summary.player, 2);
}

// An event's value is not the RAM fruit code: value 8 prints "?" here, while RAM code 8 was
// detected as ORANGE. Kind 13 is past the thirteen named kinds and also prints "?".
TEST(StatisticsText, EventLinesPlayTimeAndPlayerLines) {
    const struct {
        GameEvent e;
        const char* text;
    } lines[] = {
        {{12, 1, event_game_start, 3}, "12 P1 GAME START 3"},   {{5, 2, event_game_over, 0}, "5 P2 GAME OVER"},
        {{1, 1, event_ghost_eaten, 3}, "1 P1 GHOST EATEN place 3"},
        {{1, 1, event_fruit_eaten, 5}, "1 P1 FRUIT EATEN SKYVANE"},
        {{1, 1, event_fruit_appeared, 8}, "1 P1 FRUIT APPEARED ?"}, {{1, 1, event_player, 2}, "1 P1 PLAYER 2"},
        {{1, 1, 13, 4}, "1 P1 ?"},
    };
    std::string text;
    for (const auto& l : lines) {
        stats::event_text(text, l.e);
        EXPECT_EQ(text, l.text);
    }

    // 125 seconds of play are 7,576 frames (rounded to the nearest second).
    EXPECT_EQ(stats::seconds_played(7576), 125);
    EXPECT_EQ(stats::play_time_text(125), "2M 05S");
    EXPECT_EQ(stats::play_time_text(59), "0M 59S");
    EXPECT_EQ(stats::play_time_text(600), "10M 00S");

    PlayerStats p;
    p.score = 4560;
    p.level = 2;
    p.dots = 200;
    p.ghosts = 3;
    p.best_chain = 2;
    p.frames_played = 7576;
    text.clear();
    // The arguments are the tag, the player number, the block, the score read from RAM and the
    // machine frame. seconds=125 comes from frames=7576, and fields left unset print their
    // defaults, counted=1 among them.
    stats::append_player_line(text, "GAMEOVER", 1, p, 4570, 9000);
    EXPECT_EQ(text, "GAMEOVER P1 frame 9000 score=4560 ram_score=4570 level=2 dots=200 energizers=0 ghosts=3 "
                    "chain=2 fruit=0 deaths=0 extra=0 frames=7576 seconds=125 counted=1\n");
}

TEST(StatisticsText, FilesHoldTheLinesAndActivePlayers) {
    GameEventLog log;
    log.events = {{400, 1, event_game_start, 3}, {420, 1, event_dot, 0}};
    log.counts[event_game_start] = 1;
    log.counts[event_dot] = 1;
    // One line per event, each ending in a newline. The summary line names every kind in a fixed
    // order, zeros included.
    EXPECT_EQ(stats::events_file_text(log), "400 P1 GAME START 3\n420 P1 DOT\n");
    EXPECT_EQ(stats::events_summary_line(log),
              "Events summary: GAME START 1, GAME OVER 0, DEATH 0, DOT 1, ENERGIZER 0, GHOST EATEN 0, "
              "FRUIT APPEARED 0, FRUIT EATEN 0, ROUND CLEARED 0, EXTRA LIFE 0, LEVEL 0, PLAYER 0, LIVES 0");

    RunStats r;
    Board board{};
    // The byte 0x50 is read as BCD, so ram_score=50, while the block's own score stays 0.
    machine::write_byte(board, ram::score_2, 0x50);  // player 2: 50 points
    r.players[1].in_game = 1;
    // The text is the earlier lines followed by one ACTIVE line for each block in game; only P2 is
    // in game here.
    const std::string text = stats::stats_file_text(r, "GAMEOVER earlier\n", board, 1234);
    EXPECT_EQ(text, "GAMEOVER earlier\nACTIVE P2 frame 1234 score=0 ram_score=50 level=1 dots=0 energizers=0 "
                    "ghosts=0 chain=0 fruit=0 deaths=0 extra=0 frames=0 seconds=0 counted=1\n");
}

TEST(SummaryPage, CountedAndAssistedGames) {
    constexpr uint32_t box = 0x000028, white = 0xFFFFFF, cyan = 0x00FFFF, yellow = 0xFFFF00, orange = 0xFF8000;
    auto c = std::make_unique<Canvas>();
    GameSummary s;
    s.player = 2;
    s.two_player = 1;
    s.stats.score = 12340;
    s.stats.level = 3;
    s.stats.frames_played = 7576;
    stats::draw_summary_page(test::synthetic_font(), *c, s);
    // A yellow frame covers (24,78) to (199,209); the pixel at (23,78) just outside it stays 0.
    EXPECT_EQ(test::canvas_at(*c, 24, 78), yellow);
    EXPECT_EQ(test::canvas_at(*c, 199, 209), yellow);
    EXPECT_EQ(test::canvas_at(*c, 23, 78), 0u);
    // The title is centred on x=112 at 8 pixels a character: 16 characters start 64 pixels to the
    // left. Values end at x=188, so "12340" starts 40 pixels before it.
    test::expect_text(*c, 112 - 4 * 16, 88, "PLAYER 2 SUMMARY", white, box);
    test::expect_text(*c, 36, 110, "SCORE", cyan, box);
    test::expect_text(*c, 188 - 8 * 5, 110, "12340", white, box);
    test::expect_text(*c, 188 - 8, 126, "3", white, box);
    test::expect_text(*c, 36, 174, "TIME", cyan, box);
    test::expect_text(*c, 188 - 8 * 6, 174, "2M 05S", white, box);
    test::expect_text(*c, 60, 190, "PRESS ANY KEY", yellow, box);

    // A fresh canvas keeps the first page's pixels from passing for the second's.
    c = std::make_unique<Canvas>();
    s.two_player = 0;
    s.stats.counted = 0;
    stats::draw_summary_page(test::synthetic_font(), *c, s);
    test::expect_text(*c, 112 - 4 * 12, 88, "GAME SUMMARY", white, box);
    test::expect_text(*c, 60, 120, "ASSISTED GAME", orange, box);
    test::expect_text(*c, 68, 136, "NOT COUNTED", orange, box);
    // An uncounted game shows the orange notice in place of the score rows, so (40,112) keeps the
    // box colour.
    EXPECT_EQ(test::canvas_at(*c, 40, 112), box) << "no score rows";
}

}  // namespace
}  // namespace vorblix

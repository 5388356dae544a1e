/*
 * Turns RAM snapshots taken after each frame into game events, then folds those events into
 * per-player statistics and renders them as event lines, stats files and a summary page.
 * read_snapshot reads the values; detect_events compares each snapshot with the log's previous one
 * and appends and counts events by kind. add_event consumes GameEvent values, updates RunStats and
 * returns true when a player's game ends, at which point last_summary holds that game. The log's
 * previous snapshot and call count are shared state; reset_run_stats drops the first and, when
 * full, also restarts the warm-up.
 */
#include "play/stats.h"

#include <algorithm>
#include <cstdio>

#include "machine/ram_map.h"
#include "play/highscore.h"

namespace vorblix::stats {
namespace {

constexpr int32_t playing = 3;      // main state of a game in play
constexpr int32_t round_play = 3;   // sub-state while a round is played
constexpr int32_t game_over = 7;    // sub-state of a game that ended
constexpr int32_t all_dots = 244;   // dots of a round
constexpr int32_t energizer_points = 50;
constexpr int32_t first_fruit_code = 6;
constexpr int32_t last_fruit_code = 13;

// Fruit codes 6..13 become indices 0..7 by subtracting first_fruit_code; for example, code 9 gives
// index 3, which is "APPLE" worth 700.
bool is_fruit_code(int32_t code) { return code >= first_fruit_code && code <= last_fruit_code; }

// The place in the ghost chain that a score gain of exactly these points
// means, or 0.
int32_t chain_place(int32_t gain) {
    // The chain place is read from the score gain alone. A tick whose summed score rises by
    // exactly 400 counts as the second ghost, while a gain that mixes a ghost with anything else
    // (such as 210) matches nothing.
    switch (gain) {
        case 200: return 1;
        case 400: return 2;
        case 800: return 3;
        case 1600: return 4;
        default: return 0;
    }
}

void add(GameEventLog& log, uint32_t tick, const EventSnapshot& s, int32_t kind, int32_t value) {
    // The snapshot's 0/1 player is stored 1-based, and counts is indexed by kind, so kind must be
    // in 0..12.
    log.events.push_back(GameEvent{tick, s.player + 1, kind, value});
    ++log.counts[size_t(kind)];
}

// The events of a tick in play that is neither a game start nor a change of
// player, in their fixed order.
void detect_in_play(GameEventLog& log, const EventSnapshot& q, const EventSnapshot& s, uint32_t t) {
    // The gain is taken over both players' summed scores, so it is right whichever player scores.
    // A falling score gives a negative gain, which passes none of the point checks.
    const int32_t gain = s.score_sum - q.score_sum;
    if (s.sub_state == game_over && q.sub_state != game_over) add(log, t, s, event_game_over, 0);
    if (s.dying != 0 && q.dying == 0) add(log, t, s, event_death, 0);
    // A dot needs exactly one more dot than the last tick, during round play. A gain of exactly 50
    // makes it an energizer, so two dots in one tick record nothing.
    if (s.dots == q.dots + 1 && s.sub_state == round_play)
        add(log, t, s, gain == energizer_points ? event_energizer : event_dot, 0);
    if (const int32_t place = chain_place(gain)) add(log, t, s, event_ghost_eaten, place);
    if (q.fruit == 0 && s.fruit != 0) {
        // A fruit code out of range still records an appearance, with index 0.
        add(log, t, s, event_fruit_appeared, is_fruit_code(s.fruit_code) ? s.fruit_code - first_fruit_code : 0);
    } else if (q.fruit != 0 && s.fruit == 0 && gain > 0 && is_fruit_code(q.fruit_code)) {
        const int32_t index = q.fruit_code - first_fruit_code;
        if (gain == fruit_points()[size_t(index)]) add(log, t, s, event_fruit_eaten, index);
    }
    // Recorded only on the tick the count first reaches 244.
    if (s.dots == all_dots && q.dots != all_dots) add(log, t, s, event_round_cleared, 0);
    // The value is RAM level + 1, so RAM level 2 is logged as 3.
    if (s.level != q.level) add(log, t, s, event_level, s.level + 1);
    if (s.lives != q.lives) {
        // An extra life needs exactly one more life, a positive gain and at least one life before,
        // so the lives a new game sets do not count. The lives event follows for any change.
        if (s.lives == q.lives + 1 && gain > 0 && q.lives > 0) add(log, t, s, event_extra_life, s.lives);
        add(log, t, s, event_lives, s.lives);
    }
}

}  // namespace

const std::array<const char*, event_kind_count>& event_names() {
    static const std::array<const char*, event_kind_count> names = {
        "GAME START", "GAME OVER",     "DEATH",      "DOT",   "ENERGIZER", "GHOST EATEN", "FRUIT APPEARED",
        "FRUIT EATEN", "ROUND CLEARED", "EXTRA LIFE", "LEVEL", "PLAYER",    "LIVES"};
    return names;
}

const std::array<const char*, 8>& fruit_names() {
    static const std::array<const char*, 8> names = {"CHERRY", "STRAWBERRY", "ORANGE", "APPLE",
                                                     "MELON",  "SKYVANE",    "BELL",   "KEY"};
    return names;
}

const std::array<int32_t, 8>& fruit_points() {
    static const std::array<int32_t, 8> points = {100, 300, 500, 700, 1000, 2000, 3000, 5000};
    return points;
}

EventSnapshot read_snapshot(const Board& b) {
    auto ram = [&b](uint16_t address) { return int32_t(machine::read_byte(b, address)); };
    EventSnapshot s;
    s.main_state = ram(ram::main_state);
    s.sub_state = ram(ram::sub_state);
    s.player = ram(ram::current_player);
    s.dots = ram(ram::dots_eaten);
    s.level = ram(ram::level);
    s.lives = ram(ram::lives);
    s.dying = ram(ram::hero_dying);
    // Two bytes, low byte first, form one word; only zero versus non-zero matters to the detector.
    s.fruit = ram(ram::bonus_shown) | ram(ram::bonus_shown + 1) << 8;
    s.fruit_code = ram(ram::bonus_code);
    s.score_sum = int32_t(play::read_bcd_score(b, ram::score_1) + play::read_bcd_score(b, ram::score_2));
    return s;
}

void detect_events(GameEventLog& log, const EventSnapshot& s, uint32_t tick) {
    // Saturating: a run longer than a year of ticks stays past the warm-up.
    if (log.calls < INT32_MAX) ++log.calls;
    const EventSnapshot& q = log.previous;
    // The order of cases matters. A game start outranks a player change, which outranks the
    // in-play checks, so a tick that switches players reports nothing else.
    if (log.has_previous && log.calls > warm_up_calls && s.main_state == playing) {
        // The warm-up keeps the start-up's own RAM changes out of the
        // events, not a game: one in play when it ends starts here.
        if (q.main_state != playing || log.calls == warm_up_calls + 1)
            add(log, tick, s, event_game_start, s.lives);
        else if (s.player != q.player)
            add(log, tick, s, event_player, s.player + 1);
        else
            detect_in_play(log, q, s, tick);
    }
    // The previous snapshot is replaced on every call, during warm-up and outside play too, so
    // each comparison is against the tick just before.
    log.previous = s;
    log.has_previous = 1;
}

bool add_event(RunStats& r, const GameEvent& e) {
    if (e.kind == event_game_start) {
        // Both players start from default records, with only player 1 in game; player 2 joins on
        // the first switch to it.
        r.players = {};
        r.current = 0;
        r.players[0].in_game = 1;
        r.two_player = 0;
        return false;
    }
    if (e.kind == event_player) {
        if (e.player == 2) {
            r.two_player = 1;
            r.current = 1;
            PlayerStats& second = r.players[1];
            // A game over of player 2 is final: a later switch back to the
            // second player does not start it again.
            if (!second.in_game && second.frames_played == 0) second.in_game = 1;
        } else {
            r.current = 0;
        }
        return false;
    }
    // The event's own player picks the current record. Events for a player who is not in game
    // change nothing else.
    r.current = e.player == 2 ? 1 : 0;
    PlayerStats& p = r.players[size_t(r.current)];
    if (!p.in_game) return false;
    if (e.kind == event_game_over) {
        // The summary copies the record before in_game is cleared, so the page shows the finished
        // game.
        r.last_summary = GameSummary{p, r.current + 1, r.two_player};
        p.in_game = 0;
        return true;
    }
    // An uncounted game stays in game and can still end, but accumulates no statistics.
    if (!p.counted) return false;
    switch (e.kind) {
        case event_death: ++p.deaths; break;
        case event_dot: ++p.dots; break;
        case event_energizer: ++p.energizers; break;
        case event_ghost_eaten:
            ++p.ghosts;
            p.best_chain = std::max(p.best_chain, e.value);
            break;
        case event_fruit_eaten: ++p.fruit; break;
        // Only the player and level are set here; score and frames stay 0.
        case event_round_cleared: r.pending.push_back(LevelResult{r.current + 1, p.level, 0, 0}); break;
        case event_extra_life: ++p.extra_lives; break;
        case event_level:
            // The level never goes down. frames_at_level_start marks frames_played at the change.
            p.level = std::max(p.level, e.value);
            p.frames_at_level_start = p.frames_played;
            break;
        default: break;
    }
    return false;
}

void reset_run_stats(RunStats& r, bool full) {
    // Forgetting the previous snapshot means the next call only records a baseline and raises no
    // events.
    r.log.has_previous = 0;
    if (!full) return;
    r.players = {};
    r.current = 0;
    r.log.calls = 0;
    r.pending.clear();
    r.level_results.clear();
}

void event_text(std::string& out, const GameEvent& e) {
    const bool known = e.kind >= 0 && e.kind < event_kind_count;
    // For example, tick 1234, player 1, ghost eaten with value 3 gives "1234 P1 GHOST EATEN place
    // 3". An unknown kind prints "?".
    out = std::to_string(e.tick) + " P" + std::to_string(e.player) + " " +
          (known ? event_names()[size_t(e.kind)] : "?");
    switch (e.kind) {
        case event_game_start:
        case event_extra_life:
        case event_level:
        case event_player:
        // Appended piece by piece: GCC 12 warns (its bug 105329) on
        // " " + std::to_string(...) at -O3.
        case event_lives:
            out += ' ';
            out += std::to_string(e.value);
            break;
        case event_ghost_eaten:
            out += " place ";
            out += std::to_string(e.value);
            break;
        case event_fruit_appeared:
        case event_fruit_eaten:
            out += " ";
            // A fruit index outside 0..7 prints "?".
            out += e.value >= 0 && e.value < 8 ? fruit_names()[size_t(e.value)] : "?";
            break;
        default: break;
    }
}

std::string events_summary_line(const GameEventLog& log) {
    std::string line = "Events summary: ";
    for (int k = 0; k < event_kind_count; ++k) {
        if (k > 0) line += ", ";
        line += std::string(event_names()[size_t(k)]) + " " + std::to_string(log.counts[size_t(k)]);
    }
    return line;
}

// frame_seconds is exactly 0.0165, so 3,600 frames give 59.4, which rounds half up to 59.
int32_t seconds_played(uint32_t frames) { return int32_t(double(frames) * frame_seconds + 0.5); }

std::string play_time_text(int32_t seconds) {
    // For example, 600 gives "10M 00S" and 59 gives "0M 59S".
    const int32_t s = seconds % 60;
    return std::to_string(seconds / 60) + "M " + (s < 10 ? "0" : "") + std::to_string(s) + "S";
}

void append_player_line(std::string& out, const char* label, int32_t player, const PlayerStats& p,
                        long ram_score, uint32_t tick) {
    char line[400];
    // snprintf cuts a line longer than the 400-byte buffer rather than overrunning it.
    std::snprintf(line, sizeof line,
                  "%s P%d frame %u score=%d ram_score=%ld level=%d dots=%d energizers=%d ghosts=%d chain=%d "
                  "fruit=%d deaths=%d extra=%d frames=%u seconds=%d counted=%d\n",
                  label, player, tick, p.score, ram_score, p.level, p.dots, p.energizers, p.ghosts, p.best_chain,
                  p.fruit, p.deaths, p.extra_lives, p.frames_played, seconds_played(p.frames_played),
                  int(p.counted));
    out += line;
}

std::string events_file_text(const GameEventLog& log) {
    std::string text, line;
    for (const GameEvent& e : log.events) {
        event_text(line, e);
        text += line + "\n";
    }
    return text;
}

std::string stats_file_text(const RunStats& r, const std::string& gameover_lines, const Board& board,
                            uint64_t tick) {
    std::string text = gameover_lines;
    const uint16_t score_at[2] = {ram::score_1, ram::score_2};
    // ACTIVE lines are written only for players still in game, with the score read from that
    // player's BCD RAM score rather than from the statistics.
    for (int i = 0; i < 2; ++i)
        if (r.players[size_t(i)].in_game)
            append_player_line(text, "ACTIVE", i + 1, r.players[size_t(i)],
                               long(play::read_bcd_score(board, score_at[i])), uint32_t(tick));
    return text;
}

void draw_summary_page(const GraphicsTable& font, Canvas& c, const GameSummary& s) {
    constexpr uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, cyan = 0x00FFFF, orange = 0xFF8000;
    overlay::fill_rect(c, 24, 78, 176, 132, 0x000028);
    overlay::draw_rect(c, 24, 78, 176, 132, yellow);
    const std::string title = s.two_player ? "PLAYER " + std::to_string(s.player) + " SUMMARY" : "GAME SUMMARY";
    // Titles are centred on x = 112 at 8 pixels per character; "GAME SUMMARY" has 12 characters,
    // so it starts at 64.
    overlay::draw_text(font, c, 112 - 4 * int(title.size()), 88, title.c_str(), white);
    if (s.stats.counted) {
        const PlayerStats& p = s.stats;
        const std::string rows[5][2] = {{"SCORE", std::to_string(p.score)},
                                        {"LEVEL", std::to_string(p.level)},
                                        {"GHOSTS", std::to_string(p.ghosts)},
                                        {"FRUIT", std::to_string(p.fruit)},
                                        {"TIME", play_time_text(seconds_played(p.frames_played))}};
        for (int i = 0; i < 5; ++i) {
            const int y = 110 + 16 * i;
            overlay::draw_text(font, c, 36, y, rows[i][0].c_str(), cyan);
            // Values are right-aligned to x = 188; "1234" starts at 156.
            overlay::draw_text(font, c, 188 - 8 * int(rows[i][1].size()), y, rows[i][1].c_str(), white);
        }
    } else {
        // An uncounted game shows no numbers at all.
        overlay::draw_text(font, c, 60, 120, "ASSISTED GAME", orange);
        overlay::draw_text(font, c, 68, 136, "NOT COUNTED", orange);
    }
    overlay::draw_text(font, c, 60, 190, "PRESS ANY KEY", yellow);
}

}  // namespace vorblix::stats

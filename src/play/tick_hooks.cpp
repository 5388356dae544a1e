#include "play/tick_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "machine/dip_live.h"
#include "machine/executor.h"
#include "log/files.h"
#include "log/log.h"
#include "log/saver.h"
#include "logic/rules.h"
#include "machine/ram_map.h"
#include "play/cheat.h"
#include "play/hash.h"
#include "play/replay.h"
#include "play/pad_snapshots.h"
#include "play/states.h"
#include "play/tick.h"

namespace vorblix::play {

// Each body is filled by the module that owns the step; until then the tick
// runs without it.

void tick_rewind_snapshot(TickContext& c) {
    states::write_state(c.game->machine, c.game->chip, c.game->snapshot, 0);
    states::rewind_push(c.game->rewind, c.game->snapshot);
}

void tick_invincibility(TickContext& c, bool on) {
    set_cheat_form(c.game->machine.board, on);
    // The flag follows the setting even on a ROM in neither form: the
    // executor's block does the work, the ROM copy only mirrors it.
    native::invincible_patch_on = on ? 1 : 0;
    if (on && machine::read_byte(c.game->machine.board, ram::main_state) == 3) c.game->keeper.flags |= assist_cheat_help;
}

bool tick_apply_dip_live(Machine& m, uint8_t dip) { return machine::apply_dip_live(m, dip); }

void tick_autoplay_inputs(TickContext& c) { replay::autoplay_step(c.game->autoplay, c.game->ports); }

ReplayInputs tick_replay_inputs(const TickContext& c, uint32_t frame) {
    ReplayInputs r;
    replay::inputs_at(c.game->replay, c.game->replay_cursor, frame, r.in0, r.in1);
    r.dip = c.game->replay.dip;
    return r;
}

void tick_one_button_start(TickContext& c, bool start_held, int credits, int game_state, bool* coin,
                           bool* start) {
    controls::one_button_start_step(c.game->one_button, start_held, credits, game_state, coin, start);
}

void tick_sprite_history(TickContext& c) {
    SpriteHistory& h = c.game->sprites;
    const Board& b = c.game->machine.board;
    std::memcpy(h.previous_attr, h.current_attr, sizeof h.previous_attr);
    std::memcpy(h.previous_xy, h.current_xy, sizeof h.previous_xy);
    std::memcpy(h.current_attr, b.sprite_attr, sizeof h.current_attr);
    std::memcpy(h.current_xy, b.sprite_xy, sizeof h.current_xy);
}

void tick_vibration(TickContext& c) {
    // With the vibration off or no motors, no snapshot is read.
    if (!c.outputs.vibration || !pads::vibration_on(*c.outputs.vibration)) return;
    pads::vibration_tick(*c.outputs.vibration, read_rumble_snapshot(c.game->machine.board), *c.board.tick_count);
}

void tick_event_log(TickContext& c) {
    stats::detect_events(c.game->events, stats::read_snapshot(c.game->machine.board), uint32_t(*c.board.tick_count));
}

void tick_high_score(TickContext& c) {
    records::high_score_tick(c.game->keeper, c.game->machine);
    if (logic::loaded_rules().modded) c.game->keeper.flags |= assist_modded;
    if (!c.game->keeper.message.empty()) {
        log::write_line(c.game->keeper.message);
        c.game->keeper.message.clear();
    }
}

// >>statistics

namespace {

constexpr uint32_t summary_page_ms = 7000;

// The finished game's summary for the page, its GAMEOVER line, and the page
// itself when the RUN SUMMARY setting is on.
void finish_game(TickContext& c, const int32_t (&ram_scores)[2]) {
    const GameSummary& s = c.game->run_stats.last_summary;
    c.game->summary = s;
    stats::append_player_line(c.game->stats_text, "GAMEOVER", s.player, s.stats, ram_scores[s.player == 1 ? 0 : 1],
                              uint32_t(*c.board.tick_count));
    if (!*c.run.run_summary) return;
    c.game->summary_shown_at = c.records.now_ms ? c.records.now_ms() : 0;
    c.game->summary_until = c.game->summary_shown_at + summary_page_ms;
    *c.outputs.redraw = 1;
    log::write_line(std::string("Stats: game over, summary page shown (") +
                    (s.stats.counted ? "counted" : "assisted game, not counted") + ")");
}

}  // namespace

void tick_statistics(TickContext& c) {
    RunStats& r = c.game->run_stats;
    const Board& board = c.game->machine.board;
    const int32_t ram_scores[2] = {int32_t(read_bcd_score(board, ram::score_1)),
                                   int32_t(read_bcd_score(board, ram::score_2))};
    const EventSnapshot s = stats::read_snapshot(board);
    // An assist takes the game out of the records for good.
    if (c.game->keeper.flags != 0)
        for (PlayerStats& p : r.players)
            if (p.in_game) p.counted = 0;

    const size_t first = r.log.events.size();
    stats::detect_events(r.log, s, uint32_t(*c.board.tick_count));
    bool finished = false;
    for (size_t i = first; i < r.log.events.size(); ++i) {
        const GameEvent e = r.log.events[i];
        if (stats::add_event(r, e)) finished = true;
    }

    PlayerStats& p = r.players[size_t(r.current)];
    if (p.in_game && p.counted) {
        p.score = std::max(p.score, ram_scores[r.current]);
        if (s.main_state == 3 && s.sub_state != 7) ++p.frames_played;
    }
    for (LevelResult result : r.pending) {
        const PlayerStats& b = r.players[result.player == 2 ? 1 : 0];
        result.score = b.score;
        result.frames = b.frames_played - b.frames_at_level_start;
        r.level_results.push_back(result);
    }
    r.pending.clear();
    if (finished) finish_game(c, ram_scores);

    // Taken out for the personal bests; both lists keep their storage.
    c.game->taken_results.clear();
    c.game->taken_results.insert(c.game->taken_results.end(), r.level_results.begin(), r.level_results.end());
    r.level_results.clear();
}

void tick_test_clear_result(TickContext& c, const TestClearEntry& entry) {
    c.game->taken_results.push_back(LevelResult{1, entry.level, entry.score, entry.frames});
}

// >>achievements

namespace {

constexpr uint64_t achievement_retry_ticks = 60;

}  // namespace

void tick_achievements(TickContext& c) {
    // A state load is the one assist that still lets a game count.
    const uint32_t assists = c.game->keeper.flags;
    const bool counting = (assists == 0 || assists == assist_state_loaded) &&
                          settings_are_standard(c.game->machine, c.game->readable_rules);
    Achievements& a = c.game->achievements;
    achievements::process_events(a, c.game->run_stats.log, counting, int64_t(std::time(nullptr)));
    for (const int32_t id : a.unlocked_this_tick) {
        c.records.toasts->push_back(id);
        log::write_line(std::string("Achievement unlocked: ") + achievements::title_of(id) + " at machine frame " +
                        std::to_string(*c.board.tick_count));
    }
    // A save that failed (another copy holding the lock, say) is tried
    // again with the next unlock, else once a second without waiting for
    // the lock; never while one is under way (an unlock meanwhile is saved
    // once it is done).
    const uint64_t tick = *c.board.tick_count;
    const bool unlocked = !a.unlocked_this_tick.empty();
    if (!a.dirty || files::save_outstanding(c.game->achievements_path) || (!unlocked && tick < a.retry_tick)) return;
    a.retry_tick = tick + achievement_retry_ticks;
    achievements::save_if_dirty(a, c.game->achievements_path, unlocked ? files::play_wait_ms : 0);
}

void tick_personal_bests(TickContext& c) {
    for (const LevelResult& result : c.game->taken_results)
        records::keep_level_result(c.game->personal_bests, c.game->records_path, result.level, result.score, result.frames);
}

void tick_hash_log(TickContext& c) {
    char sha1[41];
    picture_state_sha1(sha1, c.game->machine.board);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%llu %s\n", static_cast<unsigned long long>(*c.board.tick_count), sha1);
    if (files::write_to_stream(c.outputs.hash_log, std::string_view(line, static_cast<size_t>(n)))) return;
    // A log with a gap would compare wrong against every other run: the
    // lines stop here, and the shutdown keeps the old file and says why.
    const int error = errno;
    log::write_line("Hash log: could not write the line of machine tick " + std::to_string(*c.board.tick_count) + " (" +
                    std::strerror(error) + "), so no further lines are written");
    c.outputs.hash_log = nullptr;
}

}  // namespace vorblix::play

#pragma once
// Game events and statistics. The game knows nothing of events: they are
// read from a few RAM values compared tick by tick. The event stream feeds
// the per-game statistics (RunStats), the achievements, the personal bests
// (through the level results), the --events file and the GAME SUMMARY page.
// Plain C++ without SDL.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "video/canvas.h"

namespace vorblix {

enum GameEventKind : int32_t {
    event_game_start = 0,  // value: lives
    event_game_over = 1,
    event_death = 2,
    event_dot = 3,
    event_energizer = 4,
    event_ghost_eaten = 5,     // value: place in the chain, 1..4
    event_fruit_appeared = 6,  // value: fruit index 0..7
    event_fruit_eaten = 7,     // value: fruit index 0..7
    event_round_cleared = 8,
    event_extra_life = 9,  // value: lives after the gain
    event_level = 10,      // value: new level index + 1
    event_player = 11,     // value: the new player, 1 or 2
    event_lives = 12,      // value: lives now
};
constexpr int event_kind_count = 13;

struct GameEvent {
    uint32_t tick = 0;   // the tick counter's low 32 bits
    int32_t player = 0;  // 1 or 2
    int32_t kind = 0;    // GameEventKind
    int32_t value = 0;
};
static_assert(sizeof(GameEvent) == 16);

// The RAM values the detector compares, read after the frame.
struct EventSnapshot {
    int32_t main_state = 0;    // 0x4E00
    int32_t sub_state = 0;     // 0x4E04
    int32_t player = 0;        // 0x4E09, 0 or 1
    int32_t dots = 0;          // 0x4E0E
    int32_t level = 0;         // 0x4E13
    int32_t lives = 0;         // 0x4E14
    int32_t dying = 0;         // 0x4DA5
    int32_t fruit = 0;         // 0x4DD2 | 0x4DD3 << 8
    int32_t fruit_code = 0;    // 0x4DD4
    int32_t score_sum = 0;     // player 1's plus player 2's score
};

struct GameEventLog {
    std::vector<GameEvent> events;  // only grows
    std::array<int32_t, event_kind_count> counts{};
    EventSnapshot previous;
    uint8_t has_previous = 0;
    int32_t calls = 0;
};

// One player's game. A default record is the one a new game starts with.
struct PlayerStats {
    uint8_t in_game = 0;
    uint8_t counted = 1;  // no assist was used in this game
    int32_t score = 0;
    int32_t level = 1;
    int32_t dots = 0;
    int32_t energizers = 0;
    int32_t ghosts = 0;
    int32_t best_chain = 0;
    int32_t fruit = 0;
    int32_t deaths = 0;
    int32_t extra_lives = 0;
    uint32_t frames_played = 0;
    uint32_t frames_at_level_start = 0;
};

// A round cleared: what the personal bests keep.
struct LevelResult {
    int32_t player = 0;  // 1 or 2
    int32_t level = 0;
    int32_t score = 0;    // at the end of the level
    uint32_t frames = 0;  // spent in the level
};

// What the summary page shows of a finished game.
struct GameSummary {
    PlayerStats stats;
    int32_t player = 0;  // 1 or 2
    uint8_t two_player = 0;
};

struct RunStats {
    GameEventLog log;
    std::vector<LevelResult> pending;        // rounds cleared this tick: player and level only
    std::vector<LevelResult> level_results;  // finished results, taken by the tick
    std::array<PlayerStats, 2> players{};
    int32_t current = 0;  // 0 or 1
    uint8_t two_player = 0;
    GameSummary last_summary;
};

namespace stats {

// The detector sees nothing during its first calls after a reset; a game in
// play at the first call after them starts there.
inline constexpr int32_t warm_up_calls = 320;
// Ticks of play per second of play time: cycles per frame over the clock.
inline constexpr double frame_seconds = 50688.0 / 3072000.0;

const std::array<const char*, event_kind_count>& event_names();
const std::array<const char*, 8>& fruit_names();
const std::array<int32_t, 8>& fruit_points();

// The snapshot of the board after a frame.
EventSnapshot read_snapshot(const Board& board);
// Appends the events of this tick (tick: the counter's low 32 bits).
void detect_events(GameEventLog& log, const EventSnapshot& s, uint32_t tick);
// Folds one event into the statistics; true only when it finished the game
// of a player who was in game.
bool add_event(RunStats& r, const GameEvent& e);
// Without full only the log forgets its previous snapshot. With full both
// players' statistics start anew, the detector warms up again and the level
// results are emptied; the two-player flag, the last summary and the log's
// events and counts stay.
void reset_run_stats(RunStats& r, bool full);

// The event as one line of text.
void event_text(std::string& out, const GameEvent& e);
// "Events summary: " and each kind's name and count.
std::string events_summary_line(const GameEventLog& log);
// Whole seconds of play in frames, rounded.
int32_t seconds_played(uint32_t frames);
// Seconds as the summary page shows them: "2M 05S".
std::string play_time_text(int32_t seconds);
// Appends one statistics line ("GAMEOVER" or "ACTIVE" label).
void append_player_line(std::string& out, const char* label, int32_t player, const PlayerStats& p,
                        long ram_score, uint32_t tick);

// The --events file: one line per event.
std::string events_file_text(const GameEventLog& log);
// The --stats file: the GAMEOVER lines so far, then an ACTIVE line for each
// player still in game (with that player's RAM score at tick).
std::string stats_file_text(const RunStats& r, const std::string& gameover_lines, const Board& board,
                            uint64_t tick);

// The GAME SUMMARY page on the canvas.
void draw_summary_page(const GraphicsTable& font, Canvas& c, const GameSummary& s);

}  // namespace stats
}  // namespace vorblix

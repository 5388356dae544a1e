#pragma once
// Twenty-two achievements for things done in a fair one-player game (three
// lives, standard settings, no assist but a state load), unlocked from the
// statistics' game events, shown as a toast and kept in "achievements.cfg"
// in the settings folder with the time of unlocking. Plain C++ without SDL.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "log/shared_file.h"
#include "play/stats.h"
#include "video/canvas.h"

namespace vorblix {

constexpr int achievement_total = 22;

struct AchievementDef {
    const char* key;  // the word of the file
    const char* title;
    const char* description;
};

struct Achievements {
    // The running game.
    int32_t level = 1;             // the round being played
    int32_t streak = 0;            // rounds cleared in a row without eating a ghost or dying
    uint8_t ghost_eaten_this_round = 0;
    uint8_t died_this_round = 0;
    int32_t chains_this_round = 0;  // chains of four ghosts
    int32_t fruits_this_round = 0;
    uint8_t run_counts = 0;         // this game can unlock achievements
    uint32_t fruit_kinds = 0;       // bit i: fruit index i eaten in this game

    // What is unlocked, and the file.
    std::array<uint8_t, achievement_total> unlocked{};
    std::array<int64_t, achievement_total> unlock_time{};  // unix seconds
    std::vector<std::string> kept_lines;  // unknown keys of the file: key, a blank and the time
    uint8_t dirty = 0;                    // the file must be written
    uint8_t save_failed = 0;              // the last write failed and was logged
    uint64_t retry_tick = 0;              // while dirty after a failure: the tick of the next try

    std::vector<int32_t> unlocked_this_tick;
    std::vector<int32_t> unlocked_by_event;
    uint64_t events_processed = 0;  // events of the statistics' log handled
};

namespace achievements {

const std::array<AchievementDef, achievement_total>& table();
// The level that each of the round achievements (ids 16-20) needs.
const std::array<int32_t, 5>& round_levels();
// The title of an id; ids outside 0..21 use id 0's.
const char* title_of(int32_t id);

// Reads the file into the record. 0 when there is no file (nothing
// changes); 1 when it was read; -1 when it is there but could not be read
// (not a file, too large, no permission: *why says it), so that it must not
// be replaced. A file whose lines all fail to read is set aside as path +
// ".bad" (".bad2", ".bad3" ... when an earlier one is there), *set_aside
// (when given) is set, *set_aside_as holds the name and the result is 1;
// when it cannot be moved the result is -1. Nothing is unlocked from such a
// file either way.
int read_file(Achievements& a, const std::string& path, uint8_t* set_aside, std::string* why = nullptr,
              std::string* set_aside_as = nullptr);
// The lines of the file's text over the record; false (the record as it
// was) when there were lines but none of them could be read.
bool read_text(Achievements& a, const std::string& text);
// The largest file read: every key, with room for many kept lines.
inline constexpr size_t max_file_bytes = size_t{1} << 20;
// The file's whole text.
std::string file_text(const Achievements& a);
// Another copy's unlocks into a: every achievement unlocked in either (the
// earlier time when both), and the kept lines of keys a does not hold yet.
void merge_unlocked(Achievements& a, const Achievements& there);
// When the record is dirty and the path is not empty, away from the game
// loop once the saver runs (its outcome taken in when it is done): under the
// file's lock
// (waiting up to wait_ms for it), merges what the file holds now into the
// record (another copy of the program may have unlocked more since this one
// read it) and writes the result through a temporary file. A file in which
// no line reads is set aside as at start-up (logged). A failure keeps it
// dirty (tried again next time) and logs "Achievements: could not save " +
// path with the reason once until a write succeeds, which then says so.
void save_if_dirty(Achievements& a, const std::string& path, int wait_ms = files::play_wait_ms);
// At exit: a dirty record saved once more, waiting up to wait_ms for the
// lock; when that fails too, the log says the new unlocks are not saved and
// why.
void save_at_exit(Achievements& a, const std::string& path, int wait_ms);

// The rule of one achievement for one event, on the record after the
// event's update; false for ids outside 0..21.
bool condition_met(const Achievements& a, int32_t id, const GameEvent& e);
// Handles every event of the log not yet processed (from the first again
// when the log is shorter than the count): the game's counters, then the
// achievements that this event unlocks at time now. counting is false while
// an assist other than a state load is set or a game setting is not standard.
// The ids unlocked are in unlocked_this_tick.
void process_events(Achievements& a, const GameEventLog& log, bool counting, int64_t now);
// How far the running game is towards an achievement, and the goal (0 = no
// bar), as the ACHIEVEMENTS page shows them; 0 while the game does not count.
int32_t progress(const Achievements& a, int32_t id);
int32_t goal(int32_t id);
// Bit i set when achievement i is unlocked.
uint64_t unlocked_bits(const Achievements& a);
int32_t unlocked_count(const Achievements& a);

// After a state load: the round and the counters of the game start from the
// loaded machine, which counts when counts is set.
void after_load(Achievements& a, int32_t level, bool counts);

// The unlock toast on the canvas.
void draw_toast(const GraphicsTable& font, Canvas& c, int32_t id);

}  // namespace achievements
}  // namespace vorblix

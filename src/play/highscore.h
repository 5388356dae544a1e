#pragma once
// The saved high score: "highscore.txt" in the settings folder, written into
// the machine once it reaches its attract screen, followed through each game
// and saved at a game's end. Only a game without assists (state load, rewind,
// cheat, modified rules) counts.
#include <array>
#include <cstdint>
#include <string>

#include "log/shared_file.h"
#include "machine/machine.h"

namespace vorblix {

// Why the running game does not count, as bits of HighScoreKeeper::flags.
enum AssistFlags : uint32_t {
    assist_state_loaded = 1u << 0,
    assist_rewind = 1u << 1,
    assist_start_level = 1u << 2,
    assist_trainer = 1u << 3,
    assist_slow_motion = 1u << 4,
    assist_frame_step = 1u << 5,
    assist_cheat_help = 1u << 6,
    assist_test_setup = 1u << 7,
    assist_modded = 1u << 8,
};

// One assist flag as the window title and the menu show it.
struct AssistFlagInfo {
    uint32_t bit;
    const char* label;
    const char* description;
};

struct HighScoreKeeper {
    std::string path;             // "highscore.txt" in the settings folder; empty = not kept
    std::string message;          // pending, taken and logged by the tick
    uint32_t stored = 0;          // the saved high score (0 = none)
    uint32_t best = 0;            // the running game's best while it counts
    uint32_t carried = 0;         // the high score a loaded state brought in (never saved)
    uint8_t poked = 0;            // stored has been written into the machine
    uint8_t attract_seen = 0;     // 100 frames run and main state 0 seen
    uint32_t flags = 0;           // AssistFlags of the running game
    uint32_t previous_state = 0;  // RAM 0x4E00 at the last tick
    std::string read_problem;     // why a file at path could not be read; empty when it was or is missing
    uint32_t pending = 0;         // a record not in the file yet (0 = none): its save is under way, or
                                  // failed and is tried again at the next game's start and at exit
};

namespace play {

// The six-digit number in the BCD bytes at address (units and tens),
// address + 1 and address + 2 (the highest pair).
uint32_t read_bcd_score(const Board& board, uint16_t address);
// Writes value (at most 999,999) as BCD into 0x4E88-0x4E8A and as digit tiles
// into the high-score cells on screen, leading zeros blank but the last two.
void poke_high_score(Board& board, uint32_t value);

}  // namespace play

namespace records {

// The nine assist flags in bit order.
const std::array<AssistFlagInfo, 9>& assist_flag_table();

// Keeps path, clears everything else, and reads the stored score from path.
void init_high_score_keeper(HighScoreKeeper& keeper, const std::string& path);
// A game restart: the keeper starts again on its path as init does, but a
// pending record stays pending, and stays the score shown when the file
// holds less.
void restart_high_score_keeper(HighScoreKeeper& keeper);
// The value of the first "high_score" line; false when the file cannot be
// read or that line is not a number 0..999,999, with *why (when given) the
// reason, left empty when there is no file at all.
bool read_high_score_file(const std::string& path, uint32_t& value, std::string* why = nullptr);
// The start-up line about the high-score file of a keeper just set up.
std::string high_score_start_line(const HighScoreKeeper& keeper);
// Writes the file through a temporary file; false with the writer's error,
// or when value is above 999,999 (the reader would refuse it).
bool write_high_score_file(const std::string& path, uint32_t value, std::string& error);
// Saves value as the new record unless the file holds as much already (set
// there by another copy of the program since this one read it): then the
// file is left as it is and on_disk is its score. Read and replace happen
// under the file's lock, waiting up to wait_ms for it. False with the reason.
bool save_high_score_merged(const std::string& path, uint32_t value, uint32_t& on_disk, std::string& error,
                            int wait_ms = files::play_wait_ms);
// Once per tick: shows the stored score at the first attract screen and
// follows the games (start clears the flags and tries a pending record
// again, end saves).
void high_score_tick(HighScoreKeeper& keeper, Machine& m);
// Judges the running game as ended: saves a new record or explains why not
// (the refusal names the assists that hold). Only the game's own best
// before any assist counts, never the machine's high-score bytes, and only a
// score of valid BCD bytes. Nothing when no game is running (the one that
// ended was judged then). A new record is the stored score from then on and
// stays pending until its save (away from the game loop once the saver
// runs) has written it; the save's message comes when it is done. Returns 0
// when a message was produced or a record's save begun, else the stored
// score.
uint32_t save_high_score_at_game_end(HighScoreKeeper& keeper, const Machine& m);
// At exit: a pending record once more (unless a save of it is still under
// way), waiting up to wait_ms for the lock; its line, logged once the save
// is done, says it was saved, or that it is not and why.
void save_pending_high_score(HighScoreKeeper& keeper, int wait_ms);

}  // namespace records
}  // namespace vorblix

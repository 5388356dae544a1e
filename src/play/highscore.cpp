#include "play/highscore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "log/file_read.h"
#include "log/files.h"
#include "log/file_start.h"
#include "log/paths.h"
#include "log/log.h"
#include "log/saver.h"
#include "log/shared_file.h"
#include "machine/ram_map.h"

namespace vorblix {
namespace {

constexpr uint32_t playing = 3, attract = 1;
// The file holds two short lines; anything much larger is not ours.
constexpr size_t max_file_bytes = 64 * 1024;
constexpr long max_score = 999999;

// A player's score as the game keeps it, three BCD bytes; bytes that are
// not BCD (a damaged or made-up save state) hold no score at all, so they can
// never become a record.
uint32_t score_of(const Board& board, uint16_t address) {
    for (int k = 0; k < 3; ++k) {
        const uint8_t b = machine::read_byte(board, static_cast<uint16_t>(address + k));
        if ((b >> 4) > 9 || (b & 15) > 9) return 0;
    }
    return play::read_bcd_score(board, address);
}

uint32_t better_score(const Machine& m) {
    return std::max(score_of(m.board, ram::score_1), score_of(m.board, ram::score_2));
}

// Only what the reader takes back is ever written.
bool is_score(uint32_t value, std::string& error) {
    if (value <= max_score) return true;
    error = std::to_string(value) + " is not a score (0 to 999999)";
    return false;
}

std::string high_score_text(uint32_t value) {
    return "# Gulpo port: the saved high score (written when a game ends, only the score reached "
           "before any load or rewind in that game counts).\n"
           "high_score = " +
           std::to_string(value) + "\n";
}

// The value of the first "high_score" line of the file's text.
bool read_high_score_text(const std::string& file_text, uint32_t& value, std::string& why) {
    std::istringstream lines(files::without_byte_order_mark(file_text));
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        const size_t eq = line.find('=');
        if (eq == std::string::npos || files::trim(line.substr(0, eq)) != "high_score") continue;
        // The first high_score line decides, whatever follows.
        const std::string text = line.substr(eq + 1);
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || n < 0 || n > max_score) {
            why = "its high_score value is not a score";
            return false;
        }
        value = static_cast<uint32_t>(n);
        why.clear();
        return true;
    }
    why = "it has no high_score line";
    return false;
}

// Why a game with these assist flags does not count, as the refusal says it:
// a load or a rewind as "used save/load or rewind", every other assist by
// its own description.
std::string assist_reason(uint32_t flags) {
    std::string reason;
    const auto add = [&](const std::string& part) { reason += (reason.empty() ? "" : " and ") + part; };
    if (flags & (assist_state_loaded | assist_rewind)) add("used save/load or rewind");
    for (const AssistFlagInfo& info : records::assist_flag_table())
        if ((flags & info.bit) && !(info.bit & (assist_state_loaded | assist_rewind))) add(info.description);
    return reason;
}

// What came after the assist, in the message of a record kept from before it.
std::string after_assist(uint32_t flags) {
    if ((flags & ~uint32_t{assist_state_loaded | assist_rewind}) == 0) return "a load or rewind";
    return "the game " + assist_reason(flags);
}

std::string new_record_line(const HighScoreKeeper& keeper, uint32_t value) {
    return "High score: new record " + std::to_string(value) + " saved to " + keeper.path;
}

// A message for the tick to log; one still waiting there is logged first,
// so that two saves that report in one pass both reach the log.
void say(HighScoreKeeper& keeper, std::string text) {
    if (!keeper.message.empty()) log::write_line(keeper.message);
    keeper.message = std::move(text);
}

// What a save of a pending record came to: 1 it wrote it, 0 the file holds
// as much already (another copy saved it), either way no longer pending and
// the stored score the higher of the two; -1 with the reason while it stays
// pending.
using SaveOutcome = std::function<void(HighScoreKeeper& keeper, uint32_t value, int result, const std::string& error)>;

// Saves the pending record away from the game loop, waiting up to wait_ms
// for the lock, and hands the outcome to said on the main thread. A save
// that the run's end leaves unfinished is said as not saved.
void save_pending(HighScoreKeeper& keeper, int wait_ms, SaveOutcome said) {
    struct Outcome {
        bool saved = false;
        uint32_t on_disk = 0;
        std::string error;
    };
    const auto out = std::make_shared<Outcome>();
    const uint32_t value = keeper.pending;
    const std::string path = keeper.path;
    files::queue_save(
        path, files::SaveKind::record,
        [out, path, value, wait_ms] {
            out->saved = records::save_high_score_merged(path, value, out->on_disk, out->error, wait_ms);
        },
        [&keeper, out, value, said] {
            int result = -1;
            if (out->saved) {
                // A later game's higher record stays pending for its own save.
                if (keeper.pending <= value) keeper.pending = 0;
                keeper.stored = std::max({keeper.stored, value, out->on_disk});
                result = out->on_disk >= value ? 0 : 1;
            }
            said(keeper, value, result, out->error);
        },
        [path, value](const files::SaveLoss& loss) {
            log::write_line("High score: the new record " + std::to_string(value) + " " + files::not_saved_words(loss) +
                            " to " + path + " (" + loss.reason + ")");
        });
}

}  // namespace

namespace play {

uint32_t read_bcd_score(const Board& board, uint16_t address) {
    uint32_t value = 0;
    for (int k = 2; k >= 0; --k) {
        const uint8_t b = machine::read_byte(board, static_cast<uint16_t>(address + k));
        value = value * 100 + (b >> 4) * 10 + (b & 15);
    }
    return value;
}

void poke_high_score(Board& board, uint32_t value) {
    value = std::min<uint32_t>(value, 999999);
    uint32_t rest = value;
    for (int k = 0; k < 3; ++k) {
        const uint32_t pair = rest % 100;
        rest /= 100;
        machine::write_byte(board, static_cast<uint16_t>(ram::high_score + k),
                            static_cast<uint8_t>((pair / 10) << 4 | pair % 10));
    }
    // Cells from the most significant digit: 0x43F2 down to 0x43ED.
    constexpr uint32_t powers[6] = {100000, 10000, 1000, 100, 10, 1};
    bool leading = true;
    for (int k = 0; k < 6; ++k) {
        const uint32_t digit = value / powers[k] % 10;
        if (digit != 0 || k >= 4) leading = false;
        board.video[0x3F2 - k] = leading ? 0x40 : static_cast<uint8_t>(digit);
    }
}

}  // namespace play

namespace records {

const std::array<AssistFlagInfo, 9>& assist_flag_table() {
    static const std::array<AssistFlagInfo, 9> table = {{
        {assist_state_loaded, "STATE LOADED", "loaded a save state"},
        {assist_rewind, "REWIND", "rewound the game"},
        {assist_start_level, "START LEVEL", "started at a later level"},
        {assist_trainer, "TRAINER", "used the trainer"},
        {assist_slow_motion, "SLOW MOTION", "used slow motion"},
        {assist_frame_step, "FRAME STEP", "stepped frame by frame"},
        {assist_cheat_help, "CHEAT HELP", "used a cheat-like help"},
        {assist_test_setup, "TEST SETUP", "used a test set-up"},
        {assist_modded, "MODDED", "played with modified rules"},
    }};
    return table;
}

void init_high_score_keeper(HighScoreKeeper& keeper, const std::string& path) {
    keeper = HighScoreKeeper{};
    keeper.path = path;
    uint32_t value = 0;
    if (!path.empty() && read_high_score_file(path, value, &keeper.read_problem)) keeper.stored = value;
}

void restart_high_score_keeper(HighScoreKeeper& keeper) {
    const std::string path = keeper.path;  // the keeper is cleared before it reads the path
    const uint32_t pending = keeper.pending;
    init_high_score_keeper(keeper, path);
    keeper.pending = pending;
    keeper.stored = std::max(keeper.stored, pending);
}

std::string high_score_start_line(const HighScoreKeeper& keeper) {
    if (keeper.stored != 0) return "High score: " + std::to_string(keeper.stored) + " in " + keeper.path;
    // A file that is there but unreadable is not called "no score": it is
    // left as it is, and only a new record replaces it.
    if (!keeper.read_problem.empty())
        return "High score: could not read " + keeper.path + " (" + keeper.read_problem +
               "); it is left as it is until a new record is saved";
    return "High score: no saved score yet (" + keeper.path + ")";
}

bool read_high_score_file(const std::string& path, uint32_t& value, std::string* why) {
    std::string problem;
    const auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    std::string text;
    const files::ReadStatus status = files::read_whole_file(path, max_file_bytes, text, &problem);
    if (status == files::ReadStatus::too_large) return fail("it is too large to be the high-score file");
    if (status != files::ReadStatus::read) return fail(problem);
    if (!read_high_score_text(text, value, problem)) return fail(problem);
    if (why) why->clear();
    return true;
}

bool write_high_score_file(const std::string& path, uint32_t value, std::string& error) {
    return is_score(value, error) && files::write_atomically(path, high_score_text(value), &error);
}

bool save_high_score_merged(const std::string& path, uint32_t value, uint32_t& on_disk, std::string& error,
                            int wait_ms) {
    on_disk = 0;
    if (!is_score(value, error)) return false;
    // A file that does not read holds no score: the record replaces it.
    return files::merge_into_file(
        path, max_file_bytes,
        [&](const std::string& now, std::string& merged, std::string&) {
            std::string why;
            uint32_t there = 0;
            if (read_high_score_text(now, there, why) && there >= value) {
                on_disk = there;
                return files::Merge::keep;
            }
            merged = high_score_text(value);
            return files::Merge::write;
        },
        &error, files::Unreadable::replace, wait_ms);
}

void high_score_tick(HighScoreKeeper& keeper, Machine& m) {
    const uint32_t s = machine::read_byte(m.board, ram::main_state);
    if (!keeper.poked) {
        // The saved score goes in once the game reaches its attract screen
        // after the start-up test, which would otherwise clear it again.
        if (s == 0 && m.frame_count >= 100) keeper.attract_seen = 1;
        if (keeper.attract_seen && s == attract) {
            keeper.poked = 1;
            if (keeper.stored != 0) {
                play::poke_high_score(m.board, keeper.stored);
                keeper.message = "High score: loaded " + std::to_string(keeper.stored);
            }
        }
    }
    const uint32_t p = keeper.previous_state;
    if (p == playing && s != playing) {
        save_high_score_at_game_end(keeper, m);
    } else if (p == playing && s == playing) {
        if (keeper.flags == 0) keeper.best = std::max(keeper.best, better_score(m));
    } else if (s == playing) {
        keeper.flags = 0;
        keeper.best = better_score(m);
        // A record whose save failed (said then) is tried again, unless a
        // save of it is still under way.
        if (keeper.pending != 0 && !files::save_outstanding(keeper.path))
            save_pending(keeper, files::play_wait_ms,
                         [](HighScoreKeeper& k, uint32_t value, int result, const std::string&) {
                             if (result > 0) say(k, new_record_line(k, value));
                         });
    }
    keeper.previous_state = s;
}

uint32_t save_high_score_at_game_end(HighScoreKeeper& keeper, const Machine& m) {
    // A game is judged once: the tick judged it when it ended, so a later
    // call (at exit, at a restart) has nothing to add.
    if (keeper.previous_state != playing) return keeper.stored;
    // Only what was reached in this run counts, never a high score that a
    // loaded state brought with it: the state file is not a game played here.
    const uint32_t counted = keeper.best;
    const uint32_t g = better_score(m);
    if (keeper.stored < counted) {
        // Pending until it is in the file; the save says how it went once
        // it is done. Without a settings folder it never will be.
        keeper.pending = counted;
        keeper.stored = counted;
        const uint32_t flags = keeper.flags;
        const std::string not_counted =
            flags != 0 && counted < g ? " (the " + std::to_string(g) + " reached after " + after_assist(flags) +
                                            " does not count)"
                                      : "";
        save_pending(keeper, files::play_wait_ms,
                     [not_counted, flags, g](HighScoreKeeper& k, uint32_t value, int result, const std::string& error) {
                         if (k.path.empty()) k.pending = 0;
                         if (result > 0) {
                             say(k, new_record_line(k, value) + not_counted);
                         } else if (result < 0) {
                             say(k, "High score: could not save the new record " + std::to_string(value) + " (" +
                                        error + ")" + (k.pending ? "; it is kept to be saved later" : "") +
                                        not_counted);
                         } else if (flags != 0 && k.stored < g) {
                             // Another copy saved as much meanwhile, still less
                             // than what this game reached after its assist.
                             say(k, "High score: this game " + assist_reason(flags) + ", so its " +
                                        std::to_string(g) + " is not saved");
                         }
                     });
        return 0;
    }
    if (keeper.flags != 0 && keeper.stored < g) {
        keeper.message = "High score: this game " + assist_reason(keeper.flags) + ", so its " + std::to_string(g) +
                         " is not saved";
        return 0;
    }
    return keeper.stored;
}

void save_pending_high_score(HighScoreKeeper& keeper, int wait_ms) {
    // A save still under way says itself how it ends.
    if (keeper.pending == 0 || files::save_outstanding(keeper.path)) return;
    // The last try: what it came to is logged at once, in its place among
    // the other files' last lines.
    save_pending(keeper, wait_ms, [](HighScoreKeeper& k, uint32_t value, int result, const std::string& error) {
        if (result > 0)
            say(k, new_record_line(k, value));
        else if (result < 0)
            say(k, "High score: the new record " + std::to_string(value) + " was not saved to " + k.path + " (" +
                       error + ")");
        if (!k.message.empty()) log::write_line(k.message);
        k.message.clear();
    });
}

}  // namespace records
}  // namespace vorblix

#include "play/highscore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "log/file_read.h"
#include "log/files.h"
#include "log/file_start.h"
#include "log/paths.h"
#include "machine/ram_map.h"

namespace vorblix {
namespace {

constexpr uint32_t playing = 3, attract = 1;
// The file holds two short lines; anything much larger is not ours.
constexpr size_t max_file_bytes = 64 * 1024;

uint32_t better_score(const Machine& m) {
    return std::max(play::read_bcd_score(m.board, ram::score_1), play::read_bcd_score(m.board, ram::score_2));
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
    std::istringstream lines(files::without_byte_order_mark(text));
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        const size_t eq = line.find('=');
        if (eq == std::string::npos || files::trim(line.substr(0, eq)) != "high_score") continue;
        // The first high_score line decides, whatever follows.
        const std::string text = line.substr(eq + 1);
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || n < 0 || n > 999999) return fail("its high_score value is not a score");
        value = static_cast<uint32_t>(n);
        if (why) why->clear();
        return true;
    }
    return fail("it has no high_score line");
}

bool write_high_score_file(const std::string& path, uint32_t value, std::string& error) {
    const std::string text =
        "# Gulpo port: the saved high score (written when a game ends, only the score reached "
        "before any load or rewind in that game counts).\n"
        "high_score = " +
        std::to_string(value) + "\n";
    return files::write_atomically(path, text, &error);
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
    }
    keeper.previous_state = s;
}

uint32_t save_high_score_at_game_end(HighScoreKeeper& keeper, const Machine& m) {
    const uint32_t counted = std::max(keeper.best, keeper.carried);
    const uint32_t g = better_score(m);
    if (keeper.stored < counted) {
        keeper.stored = counted;
        std::string error;
        if (write_high_score_file(keeper.path, counted, error))
            keeper.message =
                "High score: new record " + std::to_string(counted) + " saved to " + keeper.path;
        else
            keeper.message = "High score: could not save (" + error + ")";
        if (keeper.flags != 0 && counted < g)
            keeper.message +=
                " (the " + std::to_string(g) + " reached after a load or rewind does not count)";
        return 0;
    }
    if (keeper.flags != 0 && keeper.stored < g) {
        keeper.message = "High score: this game used save/load or rewind, so its " +
                         std::to_string(g) + " is not saved";
        return 0;
    }
    return keeper.stored;
}

}  // namespace records
}  // namespace vorblix

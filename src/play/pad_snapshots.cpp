/*
 * Copies the game RAM bytes that vibration and the light bar use into their two snapshot types
 * after a frame. Each field is one byte read from a fixed RAM address. The hero and ghost
 * positions are filled by one shared template, and the score is both players' BCD scores added
 * together.
 */
#include "play/pad_snapshots.h"

#include "machine/ram_map.h"
#include "play/highscore.h"

namespace vorblix::play {
namespace {

// Widens the unsigned RAM byte to int32_t, so every field holds 0..255.
int32_t at(const Board& b, uint16_t address) { return machine::read_byte(b, address); }

// Hero and ghosts, the same in both snapshots.
template <typename Snapshot>
void read_positions(const Board& b, Snapshot& s) {
    s.hero_x = at(b, ram::hero_position);
    s.hero_y = at(b, ram::hero_position + 1);
    for (uint16_t k = 0; k < 4; ++k) {
        // Each ghost takes an x,y byte pair, so ghost k sits 2*k bytes past the first pair. Its
        // frightened byte is a separate array, one byte per ghost.
        s.ghost_x[k] = at(b, uint16_t(ram::ghost_position + 2 * k));
        s.ghost_y[k] = at(b, uint16_t(ram::ghost_position + 2 * k + 1));
        s.ghost_frightened[k] = at(b, uint16_t(ram::ghost_frightened + k));
    }
}

}  // namespace

int32_t score_sum(const Board& board) {
    // Each six-digit score is at most 999,999, so the sum (at most 1,999,998) fits int32_t; for
    // example, 1,230 and 40 give 1,270.
    return int32_t(read_bcd_score(board, ram::score_1) + read_bcd_score(board, ram::score_2));
}

RumbleSnapshot read_rumble_snapshot(const Board& b) {
    RumbleSnapshot s;
    s.game_state = at(b, ram::main_state);
    s.sub_state = at(b, ram::sub_state);
    s.level = at(b, ram::level);
    s.lives = at(b, ram::lives);
    s.credits = at(b, ram::credits);
    s.dying = at(b, ram::hero_dying);
    s.frightened = at(b, ram::energized);
    s.score = score_sum(b);
    read_positions(b, s);
    return s;
}

LightBarSnapshot read_light_bar_snapshot(const Board& b) {
    LightBarSnapshot s;
    s.game_state = at(b, ram::main_state);
    s.sub_state = at(b, ram::sub_state);
    s.dying = at(b, ram::hero_dying);
    s.frightened = at(b, ram::energized);
    read_positions(b, s);
    s.lives = at(b, ram::lives);
    s.dots_eaten = at(b, ram::dots_eaten);
    s.player = at(b, ram::current_player);
    s.score = score_sum(b);
    return s;
}

}  // namespace vorblix::play

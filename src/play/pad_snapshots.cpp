#include "play/pad_snapshots.h"

#include "play/highscore.h"

namespace vorblix::play {
namespace {

constexpr uint16_t ram_ghosts = 0x4D00;  // x then y for ghosts 0-3
constexpr uint16_t ram_hero_x = 0x4D08;
constexpr uint16_t ram_hero_y = 0x4D09;
constexpr uint16_t ram_dying = 0x4DA5;
constexpr uint16_t ram_frightened = 0x4DA6;
constexpr uint16_t ram_ghost_frightened = 0x4DA7;  // one flag per ghost
constexpr uint16_t ram_main_state = 0x4E00;
constexpr uint16_t ram_sub_state = 0x4E04;
constexpr uint16_t ram_player = 0x4E09;
constexpr uint16_t ram_dots = 0x4E0E;
constexpr uint16_t ram_level = 0x4E13;
constexpr uint16_t ram_lives = 0x4E14;
constexpr uint16_t ram_credits = 0x4E6E;
constexpr uint16_t ram_score_p1 = 0x4E80;
constexpr uint16_t ram_score_p2 = 0x4E84;

int32_t at(const Board& b, uint16_t address) { return machine::read_byte(b, address); }

// Hero and ghosts, the same in both snapshots.
template <typename Snapshot>
void read_positions(const Board& b, Snapshot& s) {
    s.hero_x = at(b, ram_hero_x);
    s.hero_y = at(b, ram_hero_y);
    for (uint16_t k = 0; k < 4; ++k) {
        s.ghost_x[k] = at(b, uint16_t(ram_ghosts + 2 * k));
        s.ghost_y[k] = at(b, uint16_t(ram_ghosts + 2 * k + 1));
        s.ghost_frightened[k] = at(b, uint16_t(ram_ghost_frightened + k));
    }
}

}  // namespace

int32_t score_sum(const Board& board) {
    return int32_t(read_bcd_score(board, ram_score_p1) + read_bcd_score(board, ram_score_p2));
}

RumbleSnapshot read_rumble_snapshot(const Board& b) {
    RumbleSnapshot s;
    s.game_state = at(b, ram_main_state);
    s.sub_state = at(b, ram_sub_state);
    s.level = at(b, ram_level);
    s.lives = at(b, ram_lives);
    s.credits = at(b, ram_credits);
    s.dying = at(b, ram_dying);
    s.frightened = at(b, ram_frightened);
    s.score = score_sum(b);
    read_positions(b, s);
    return s;
}

LightBarSnapshot read_light_bar_snapshot(const Board& b) {
    LightBarSnapshot s;
    s.game_state = at(b, ram_main_state);
    s.sub_state = at(b, ram_sub_state);
    s.dying = at(b, ram_dying);
    s.frightened = at(b, ram_frightened);
    read_positions(b, s);
    s.lives = at(b, ram_lives);
    s.dots_eaten = at(b, ram_dots);
    s.player = at(b, ram_player);
    s.score = score_sum(b);
    return s;
}

}  // namespace vorblix::play

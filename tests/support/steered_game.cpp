/*
 * Drives the synthetic maze game from inside the test process. It reads the board's RAM for the
 * hero, ghost and bonus positions and the maze tiles, picks goal tiles and runs a breadth-first
 * search to choose one joystick direction. replay_text turns per-frame input ports into replay
 * text. steered_game_replay ties these together: each frame the autoplay sets its inputs, steer
 * overrides the joystick after autoplay frame 430, and the same ports then run a local machine for
 * one frame, so the next choice sees the board that the program will see.
 */
#include "support/steered_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "logic/rules.h"
#include "machine/decoded_program.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "play/replay.h"
#include "support/synthetic_roms.h"

namespace vorblix::test {
namespace {

// The search works on a 28 x 32 grid of 896 tiles; any tile index at or beyond tiles lies outside
// the maze.
constexpr int rows = 28, columns = 32, tiles = rows * columns;
constexpr uint16_t maze = 0x4040, vectors = 0x32FF;
constexpr uint16_t ghost_positions = ram::ghost_position, hero_x = ram::hero_position, hero_y = ram::hero_position + 1;
constexpr uint16_t ghost_out = ram::ghost_state, ghost_frightened = ram::ghost_frightened, item_position = ram::bonus_shown;
constexpr uint16_t level_index = ram::level;
// Maze byte values for a dot, an energizer and the lowest wall; every byte from 0xC0 up blocks the
// search.
constexpr uint8_t dot = 0x10, energizer = 0x14, first_wall = 0xC0;

// tile_of takes row (y / 8 + 30) & 31, so y = 16 gives row 0, and x = 40, y = 24 gives tile 1 * 32
// + 5 = 37; a y below 16 gives row 30 or 31, past the 28 rows.
uint8_t ram(const Board& board, uint16_t address) { return machine::read_byte(board, address); }

// The maze tile of a position (x, y): rows by y, columns by x.
int tile_of(uint8_t x, uint8_t y) { return ((y / 8 + 30) & 31) * columns + x / 8; }

// Each ghost has two bytes, x then y, so ghost g's position starts 2 * g bytes in.
int ghost_tile(const Board& board, int g) {
    const auto at = static_cast<uint16_t>(ghost_positions + 2 * g);
    return tile_of(ram(board, at), ram(board, static_cast<uint16_t>(at + 1)));
}

// The out and frightened flags are one byte per ghost, and any nonzero byte counts as set.
bool ghost_is_out(const Board& board, int g) { return ram(board, static_cast<uint16_t>(ghost_out + g)) != 0; }
bool ghost_is_blue(const Board& board, int g) { return ram(board, static_cast<uint16_t>(ghost_frightened + g)) != 0; }

// The goal tiles; false when there are none.
bool goal_tiles(const Board& board, SteerGoal goal, bool (&out)[tiles]) {
    bool any = false;
    const auto add = [&](int t) {
        // Tiles off the grid, such as those from a y below 16, are dropped, so any stays false if
        // every goal falls off the grid.
        if (t >= 0 && t < tiles) any = out[t] = true;
    };
    // Killing ghosts are those that are out and not frightened; with none of them there is no goal
    // and steer presses nothing.
    if (goal == SteerGoal::ghosts_that_kill) {
        for (int g = 0; g < 4; ++g)
            if (ghost_is_out(board, g) && !ghost_is_blue(board, g)) add(ghost_tile(board, g));
        return any;
    }
    if (goal == SteerGoal::everything) {
        const uint8_t x = ram(board, item_position), y = ram(board, item_position + 1);
        // A bonus item at (0, 0) counts as not shown and the dots are used instead; when it is
        // shown, its tile alone is the goal, and if that tile is off the grid there is no goal.
        if (x || y) {
            add(tile_of(x, y));
            return any;
        }
    }
    // Dots and energizers are found by scanning all 896 maze bytes.
    for (int t = 0; t < tiles; ++t) {
        const uint8_t tile = ram(board, static_cast<uint16_t>(maze + t));
        if (tile == dot || tile == energizer) add(t);
    }
    return any;
}

}  // namespace

void steer(const Board& board, InputPorts& ports, SteerGoal goal) {
    constexpr int input_of_direction[4] = {machine::input_right, machine::input_down, machine::input_left,
                                           machine::input_up};
    // A hero tile past the grid means nothing is pressed.
    const int from = tile_of(ram(board, hero_x), ram(board, hero_y));
    if (from >= tiles) return;
    bool wanted[tiles] = {};
    if (!goal_tiles(board, goal, wanted)) return;
    bool near_ghost[tiles] = {};
    // When the ghosts are the goal, their surroundings are not avoided, since the path must end on
    // them.
    if (goal != SteerGoal::ghosts_that_kill)
        for (int g = 0; g < 4; ++g) {
            if (!ghost_is_out(board, g) || ghost_is_blue(board, g)) continue;
            const int at = ghost_tile(board, g);
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    // The 3 x 3 block round each killing ghost, clipped at the grid's edges, is
                    // marked.
                    const int r = at / columns + dr, c = at % columns + dc;
                    if (r >= 0 && r < rows && c >= 0 && c < columns) near_ghost[r * columns + c] = true;
                }
        }
    // The first pass treats the marked tiles as walls; only when it reaches no goal is the search
    // repeated without them.
    for (const bool avoid : {true, false}) {
        // first holds, for each reached tile, the direction index of the step out of the hero's
        // tile: -2 means unreached, -1 the hero's own tile.
        int first[tiles];
        std::fill(std::begin(first), std::end(first), -2);
        int queue[tiles], head = 0, tail = 0;
        first[from] = -1;
        queue[tail++] = from;
        while (head < tail) {
            const int t = queue[head++];
            // The first goal taken from the queue is a nearest one, because breadth-first order
            // reaches tiles by step count; the hero's own tile is never taken as the goal.
            if (t != from && wanted[t]) {
                machine::set_input(ports, input_of_direction[first[t]], true);
                return;
            }
            for (int d = 0; d < 4; ++d) {
                // Direction d's vector is two signed bytes, column step then row step, in the
                // order right, down, left, up of input_of_direction.
                const int dc = static_cast<int8_t>(ram(board, static_cast<uint16_t>(vectors + 2 * d)));
                const int dr = static_cast<int8_t>(ram(board, static_cast<uint16_t>(vectors + 1 + 2 * d)));
                const int r = t / columns + dr, c = t % columns + dc;
                // Steps off the grid are skipped; its edges do not wrap.
                if (r < 0 || r >= rows || c < 0 || c >= columns) continue;
                const int n = r * columns + c;
                // A tile is marked when it is queued, so it enters the queue at most once and
                // queue never needs more than tiles entries.
                if (first[n] != -2 || ram(board, static_cast<uint16_t>(maze + n)) >= first_wall ||
                    (avoid && near_ghost[n]))
                    continue;
                // Neighbours of the start record their own direction; farther tiles inherit the
                // direction of the tile they were reached from.
                first[n] = t == from ? d : first[t];
                queue[tail++] = n;
            }
        }
    }
}

std::string replay_text(uint32_t frames, const std::function<void(uint32_t frame, InputPorts& ports)>& next) {
    std::string text = "GULPO-REPLAY 1\ndip C9\nframes " + std::to_string(frames) +
                       "\n# frame in0 in1 (hex, active low; a value holds until the next line)\n";
    InputPorts ports;
    // last starts at -1, which no pair of bytes gives, so frame 0 always gets a line.
    int last = -1;
    for (uint32_t f = 0; f < frames; ++f) {
        next(f, ports);
        // Both ports are packed into one value so that a change to either writes a line; frames
        // that keep both are left out.
        const int both = ports.in0 << 8 | ports.in1;
        if (both == last) continue;
        last = both;
        char line[40];
        std::snprintf(line, sizeof line, "%u %02X %02X\n", f, ports.in0, ports.in1);
        text += line;
    }
    return text;
}

std::string steered_game_replay(uint32_t frames) {
    const RomSet roms = synthetic_rom_set(SyntheticVariant::playing);
    std::string error;
    // The native program and routine table must be in place before the machine runs; a failure
    // aborts the test run with the message.
    if (!native::install_rom_program(roms, error) || !native::build_routine_table(error)) {
        std::fprintf(stderr, "steered game: %s\n", error.c_str());
        std::abort();
    }
    auto m = std::make_unique<Machine>();
    machine::reset(*m, roms);
    m->routines = native::set_rules_mode(false, false);
    AutoplayState autoplay;
    return replay_text(frames, [&](uint32_t, InputPorts& ports) {
        replay::autoplay_step(autoplay, ports);
        // Up to autoplay frame 430, only the autoplay's inputs are used.
        if (autoplay.frame > 430) {
            // The ports carry over from the frame before, so every direction is released first and
            // steer can then press at most one.
            for (int d = machine::input_up; d <= machine::input_down; ++d) machine::set_input(ports, d, false);
            // While the level byte is 0 the hero eats through the maze; from any later level it
            // steers into the ghosts.
            steer(m->board, ports, ram(m->board, level_index) == 0 ? SteerGoal::everything : SteerGoal::ghosts_that_kill);
        }
        // The machine gets exactly the ports that go into the replay, plus the header's DIP byte
        // 0xC9, so its frames match the program's playback of the file.
        m->board.in0 = ports.in0;
        m->board.in1 = ports.in1;
        m->board.dip = 0xC9;
        machine::run_frame(*m);
    });
}

}  // namespace vorblix::test

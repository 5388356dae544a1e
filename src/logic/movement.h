#pragma once
// Moving the hero and the ghosts one step, and a ghost's choice of its next
// direction at a tile: plain functions over a copy of work RAM and a view of
// the maze, exactly as the game's own movement routines do it.
#include <cstdint>

#include "logic/maze_view.h"

namespace vorblix::logic {

// >>directions and tiles

// Direction d moves by (direction_dx[d], direction_dy[d]), added as bytes:
// 0 is (0, -1), 1 (+1, 0), 2 (0, +1), 3 (-1, 0). The reverse of d is d ^ 2.
inline constexpr uint8_t direction_dx[4] = {0x00, 0x01, 0x00, 0xFF};
inline constexpr uint8_t direction_dy[4] = {0xFF, 0x00, 0x01, 0x00};

// Tile colours: the tunnel, and the tiles where a ghost that is not
// frightened queues no direction choice.
inline constexpr uint8_t colour_tunnel = 27, colour_no_choice = 26;

// A wall is a tile code of 192 or more.
constexpr bool is_wall(uint8_t code) { return (code & 0xC0) == 0xC0; }

// The colour of tile v, or -1 where it has none (v + 64 past colour RAM, or
// a view without colour memory).
int tile_colour(const MazeView& view, uint32_t v);

// A tile pair's y between 33 and 58 is inside the maze; outside it is the
// tunnel stretch.
constexpr bool in_maze_rows(uint8_t y) { return y >= 33 && y <= 58; }

// >>speed patterns

// One step of the 32-bit speed pattern at address (the word at address is
// the high half, the word at address + 2 the low half): rotated left by one
// bit. True when the bit that wrapped round was 1 (the actor moves a pixel).
bool step_pattern(uint8_t* ram, uint16_t address);

// >>steps

// What choose_direction found for one candidate direction.
struct DirectionReport {
    uint8_t reverse = 0;    // skipped as the reverse of the current direction
    uint8_t wall = 0;       // its tile is a wall
    uint8_t best = 0;       // it was the best so far when tested
    uint16_t tile = 0;      // the candidate tile, y << 8 | x
    uint16_t distance = 0;  // its squared distance to the target (mod 65,536)
};

// One step of the hero: pause, speed, joystick (inputs = IN0 | IN1 << 8,
// active low) or demonstration moves, walls, centring, the bonus item, and
// with eat set the dot under it. The view needs colour memory.
void hero_step(uint8_t* ram, const MazeView& view, uint16_t inputs, uint8_t eat);

// One step of ghost 0-3 (another number does nothing): the red ghost's
// speed-ups, the speed pattern, at a tile centre the direction-choice task,
// reversal and the next tile, then the move. The view needs colour memory.
void ghost_step(uint8_t* ram, const MazeView& view, int ghost);

// The open neighbour of position (y << 8 | x) nearest to target, never the
// reverse of direction; ties go to the later direction; with none open the
// current direction. Returns the direction in bits 0-7, its dx in bits 16-23
// and its dy in bits 24-31. reports (four, or null) tell what each direction
// gave.
uint32_t choose_direction(uint8_t* ram, const MazeView& view, uint16_t position, uint16_t target, uint8_t direction,
                          DirectionReport* reports);

}  // namespace vorblix::logic

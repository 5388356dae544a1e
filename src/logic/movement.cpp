/*
 * Moves the hero and the ghosts by one step per call, and picks the nearest open direction for a
 * tile pair. All of it reads and writes fixed places in the work-RAM copy and reads tile codes and
 * colours through the view. A step first rotates the actor's 32-bit speed pattern and goes on only
 * when the bit that wrapped round was 1. Between tile centres an actor keeps its vector. At a
 * centre, ghosts and the demonstration hero take their stored wanted direction, vector and next
 * tile, and push a direction-choice task. The player's hero turns from the joystick instead, with
 * the wall test made one tile ahead of its tile pair.
 */
#include "logic/movement.h"

#include "logic/dots.h"
#include "logic/level.h"
#include "machine/ram_map.h"

namespace vorblix::logic {

namespace {

// An actor's pixel position or vector, x first in RAM.
struct BytePair {
    // Both bytes wrap as uint8_t, so adding a vector byte of 0xFF steps back one: x 0 moved by
    // 0xFF gives 255.
    uint8_t x = 0, y = 0;
};

BytePair pair_at(const uint8_t* ram, uint16_t address) {
    return {ram_at(ram, address), ram_at(ram, static_cast<uint16_t>(address + 1))};
}
void set_pair(uint8_t* ram, uint16_t address, BytePair p) {
    ram_at(ram, address) = p.x;
    ram_at(ram, static_cast<uint16_t>(address + 1)) = p.y;
}

// Only the low two bits of direction count, so 5 gives the vector of direction 1, (+1, 0).
BytePair vector_of(uint8_t direction) { return {direction_dx[direction & 3], direction_dy[direction & 3]}; }

BytePair moved(BytePair p, BytePair v) {
    return {static_cast<uint8_t>(p.x + v.x), static_cast<uint8_t>(p.y + v.y)};
}

// The tile pair of a pixel position.
BytePair tile_pair_of(BytePair p) {
    // Each tile is eight pixels, offset by 32 in x and 30 in y. The bonus spot (0x94, 0x80) gives
    // tile pair (50, 46), whose tile_index is 14 * 32 + 18 = 466.
    return {static_cast<uint8_t>((p.x >> 3) + 32), static_cast<uint8_t>((p.y >> 3) + 30)};
}

// A tile the view has no memory for reads as code 0, which is not a wall.
bool wall_at(const MazeView& view, BytePair tile) { return is_wall(tile_code(view, tile_index(tile.x, tile.y))); }

// Directions 0 and 2 run along y, 1 and 3 along x.
bool along_y(uint8_t direction) { return (direction & 1) == 0; }

// At the tile centre along a direction: the coordinate it runs on & 7 == 4.
bool centred_along(BytePair p, uint8_t direction) { return ((along_y(direction) ? p.y : p.x) & 7) == 4; }

// At a tile centre by the actor's vector: x when it moves in x, else y.
bool at_centre(BytePair p, BytePair vector) { return ((vector.x != 0 ? p.x : p.y) & 7) == 4; }

// One pixel towards the tile centre across a direction.
BytePair centred_across(BytePair p, uint8_t direction) {
    // c refers into the local copy p, so only the returned pair carries the change. With direction
    // 0 and x 0x93 (x & 7 = 3) it gives x 0x94, one pixel per call until x & 7 is 4.
    uint8_t& c = along_y(direction) ? p.x : p.y;
    if ((c & 7) < 4)
        ++c;
    else if ((c & 7) > 4)
        --c;
    return p;
}

// The sixteen 3-byte slots at 0x4C90: the bonus item's points display takes
// the first free one.
void claim_points_slot(uint8_t* ram) {
    // A slot is free when its first byte is 0; with every slot in use the loop ends and nothing is
    // written.
    for (uint16_t a = ram::timed_tasks; a < ram::timed_tasks_end; a = static_cast<uint16_t>(a + 3)) {
        if (ram_at(ram, a) != 0) continue;
        ram_at(ram, a) = 0x54;
        set_ram_word(ram, static_cast<uint16_t>(a + 1), 5);
        return;
    }
}

// >>hero

// The joystick bits in the order tested (left, right, up, down) and the
// direction each one asks for.
constexpr struct {
    uint8_t bit, direction;
} joystick[4] = {{1, 2}, {2, 0}, {0, 3}, {3, 1}};

// The player's moves; false when the hero stops (no move, the step ends).
bool player_moves(uint8_t* ram, const MazeView& view, uint8_t stick, bool tunnel, BytePair& position) {
    // Inputs are active low: a bit at 0 means pressed.
    const auto pressed = [stick](uint8_t bit) { return (stick >> bit & 1) == 0; };
    if (tunnel) {
        // In the tunnel only left and right count, and they turn at once.
        for (int i = 0; i < 2; ++i) {
            // Only the first two table entries are tried and the first pressed one wins, with no
            // wall test; with neither pressed the hero keeps its vector.
            if (!pressed(joystick[i].bit)) continue;
            ram_at(ram, ram::hero_direction) = joystick[i].direction;
            set_pair(ram, ram::hero_vector, vector_of(joystick[i].direction));
            break;
        }
        // The hero moves by the possibly new vector and is nudged one pixel towards the centre
        // line across its direction; this path never stops the hero.
        position = centred_across(moved(position, pair_at(ram, ram::hero_vector)), ram_at(ram, ram::hero_direction));
        return true;
    }

    // The first pressed bit in table order wins, so with two pressed the earlier entry is taken.
    int chosen = -1;
    for (int i = 0; i < 4 && chosen < 0; ++i)
        if (pressed(joystick[i].bit)) chosen = i;
    if (chosen >= 0) {
        ram_at(ram, ram::hero_wanted_direction) = joystick[chosen].direction;
        set_pair(ram, ram::hero_wanted_vector, vector_of(joystick[chosen].direction));
    } else {
        // With nothing pressed the wanted vector becomes the current one, so the test below asks
        // whether the hero can go straight on; the stored wanted direction is left as it was.
        set_pair(ram, ram::hero_wanted_vector, pair_at(ram, ram::hero_vector));
    }
    const BytePair tile = pair_at(ram, ram::hero_tile);
    const BytePair wanted = pair_at(ram, ram::hero_wanted_vector);
    // Walls are tested from the hero's tile pair, one tile along the wanted vector, not from its
    // pixel position.
    if (!wall_at(view, moved(tile, wanted))) {
        set_pair(ram, ram::hero_vector, wanted);
        // The direction follows only a fresh choice, because with nothing pressed the wanted
        // vector already equals the current one.
        if (chosen >= 0) ram_at(ram, ram::hero_direction) = ram_at(ram, ram::hero_wanted_direction);
    } else if (chosen < 0) {
        // Blocked straight ahead with no input, the hero stops only once it stands on the tile
        // centre along its direction, so it first walks up to that centre.
        if (centred_along(position, ram_at(ram, ram::hero_direction))) return false;
        // The stored wanted direction may still hold an earlier, blocked choice.
        set_pair(ram, ram::hero_vector, wanted);
        ram_at(ram, ram::hero_direction) = ram_at(ram, ram::hero_wanted_direction);
    } else if (wall_at(view, moved(tile, pair_at(ram, ram::hero_vector))) &&
               centred_along(position, ram_at(ram, ram::hero_direction))) {
        // A pressed direction that is blocked stays stored as wanted while the hero goes on. The
        // hero stops only when its current way is also walled and it is centred, as when pressing
        // sideways into a wall at a dead end.
        return false;
    }
    position = centred_across(moved(position, pair_at(ram, ram::hero_vector)), ram_at(ram, ram::hero_direction));
    return true;
}

// The demonstration moves: along the current vector, and at a tile centre
// onto the wanted one (task 23 asks the game to choose the next).
void demonstration_moves(uint8_t* ram, BytePair& position) {
    // Centring is tested on the axis the current vector moves in; with vector (0, 0) y is tested.
    if (at_centre(position, pair_at(ram, ram::hero_vector))) {
        uint8_t next_y = ram_at(ram, ram::hero_next_tile + 1);
        // The next tile's row wraps at the tunnel ends, 29 to 61 and 62 to 30, before the wanted
        // step is added. Only rows 33 to 58 push task 23.
        if (next_y == 29)
            next_y = 61;
        else if (next_y == 62)
            next_y = 30;
        else if (in_maze_rows(next_y))
            task_push(ram, 23, 0);
        const BytePair wanted = pair_at(ram, ram::hero_wanted_vector);
        set_pair(ram, ram::hero_vector, wanted);
        ram_at(ram, ram::hero_next_tile) = static_cast<uint8_t>(ram_at(ram, ram::hero_next_tile) + wanted.x);
        ram_at(ram, ram::hero_next_tile + 1) = static_cast<uint8_t>(next_y + wanted.y);
        ram_at(ram, ram::hero_direction) = ram_at(ram, ram::hero_wanted_direction);
    }
    position = moved(position, pair_at(ram, ram::hero_vector));
}

// The hero stands on the bonus item while it is shown: its points, the
// points display, and the item taken away.
void eat_bonus_item(uint8_t* ram) {
    // Task 25 gets the item code and task 28 the code plus 21; item 3, for example, pushes 25 with
    // 3 and 28 with 24.
    const uint8_t item = ram_at(ram, ram::bonus_code);
    task_push(ram, 25, item);
    task_push(ram, 28, static_cast<uint8_t>(item + 21));
    // Both bytes at bonus_shown are cleared, so the test in hero_step fails on later steps and the
    // item is eaten once.
    ram_at(ram, ram::bonus_shown) = 0;
    ram_at(ram, ram::bonus_shown + 1) = 0;
    claim_points_slot(ram);
    ram_at(ram, ram::effect_bits_3) |= 4;
}

}  // namespace

// >>tiles and patterns

int tile_colour(const MazeView& view, uint32_t v) {
    // A tile's colour sits at colour[v + 64], the same offset as its code in video RAM, so tile
    // 466 reads colour[530]. Tiles from 960 up, whose codes lie in colour RAM, give -1.
    if (!view.colour || v + 64 >= 1024) return -1;
    return view.colour[v + 64];
}

bool step_pattern(uint8_t* ram, uint16_t address) {
    const uint32_t v = read_pattern(ram, address);
    // The pattern rotates left by one with the top bit re-entering at bit 0, so it repeats every
    // 32 calls and a pattern with 16 set bits moves on 16 of them. 0x80000001 becomes 0x00000003
    // and returns true.
    const uint32_t wrapped = v >> 31;
    write_pattern(ram, address, v << 1 | wrapped);
    return wrapped != 0;
}

// >>hero

void hero_step(uint8_t* ram, const MazeView& view, uint16_t inputs, uint8_t eat) {
    // Any value other than 255 is a countdown that only decrements and leaves the hero still. A
    // pause of 2 skips this call and the next two (2, 1, 0, then 255).
    uint8_t& pause = ram_at(ram, ram::hero_pause);
    if (pause != 255) {
        --pause;
        return;
    }
    // When a 0 bit wraps, the step ends with nothing else done, not even the copy of the dot
    // count.
    if (!step_pattern(ram, ram_at(ram, ram::energized) != 0 ? ram::hero_energized_pattern : ram::hero_pattern)) return;
    ram_at(ram, ram::hero_dots_seen) = ram_at(ram, ram::dots_eaten);
    // tunnel_skip set here is read and cleared after the move, so a step that starts outside rows
    // 33-58 eats neither the bonus item nor a dot.
    const bool tunnel = !in_maze_rows(ram_at(ram, ram::hero_tile + 1));
    if (tunnel) ram_at(ram, ram::tunnel_skip) = 1;

    BytePair position = pair_at(ram, ram::hero_position);
    // main_state 1 or a sub_state above 15 runs the demonstration moves, which ignore the joystick
    // and walls.
    if (ram_at(ram, ram::main_state) == 1 || ram_at(ram, ram::sub_state) > 15) {
        demonstration_moves(ram, position);
    } else {
        // Player 2 on a cocktail cabinet plays with the second joystick.
        const bool second = (ram_at(ram, ram::current_player) & ram_at(ram, ram::cocktail)) != 0;
        // IN1 is the high byte of inputs.
        const uint8_t stick = static_cast<uint8_t>(second ? inputs >> 8 : inputs);
        // A stop leaves the position and tile pair as they were.
        if (!player_moves(ram, view, stick, tunnel, position)) return;
    }
    set_pair(ram, ram::hero_position, position);
    set_pair(ram, ram::hero_tile, tile_pair_of(position));

    uint8_t& skip = ram_at(ram, ram::tunnel_skip);
    const uint8_t skipped = skip;
    skip = 0;
    if (skipped) return;
    // The item is taken only at the exact pixel (0x94, 0x80), and only while both the shown byte
    // and the item code are nonzero.
    if (ram_at(ram, ram::bonus_shown) != 0 && ram_at(ram, ram::bonus_code) != 0 && position.x == 0x94 &&
        position.y == 0x80)
        eat_bonus_item(ram);
    if (eat) eat_dot(ram, view);
}

// >>ghosts

void ghost_step(uint8_t* ram, const MazeView& view, int ghost) {
    // Numbers outside 0-3 return at once, so the 2 * g and 12 * g offsets below stay within the
    // four ghosts' bytes.
    if (ghost < 0 || ghost > 3) return;
    const uint16_t g = static_cast<uint16_t>(ghost);
    const auto at = [ram](uint32_t address) -> uint8_t& { return ram_at(ram, static_cast<uint16_t>(address)); };

    const uint8_t state = at(ram::ghost_state + g);
    // Ghost 0 moves in any nonzero state and ghosts 1-3 only in state 1; a nonzero ghost_stop
    // halts any of them.
    if ((g == 0 ? state == 0 : state != 1) || at(ram::ghost_stop + g) != 0) return;

    // Speed-ups are tested only while the state byte of ghost 3 is nonzero.
    if (g == 0 && at(ram::ghost_state + 3) != 0) {
        // The red ghost speeds up when few dots are left; the second
        // speed-up never starts before the first.
        const uint8_t left = static_cast<uint8_t>(244 - at(ram::dots_eaten));
        // left wraps as a byte: with 224 dots eaten it is 20, and a first limit of 20 or more
        // starts the first speed-up. Both can start in one call, since the second test sees the
        // flag just set.
        if (at(ram::first_speed_up) == 0 && at(ram::first_speed_up_dots) >= left) at(ram::first_speed_up) = 1;
        if (at(ram::first_speed_up) != 0 && at(ram::second_speed_up) == 0 && at(ram::second_speed_up_dots) >= left)
            at(ram::second_speed_up) = 1;
    }

    const BytePair tile = pair_at(ram, static_cast<uint16_t>(ram::ghost_tile + 2 * g));
    const bool frightened = at(ram::ghost_frightened + g) != 0;
    uint16_t pattern;
    // The tunnel colour of the ghost's own tile overrides both frightened and the speed-ups. Each
    // ghost's patterns lie 12 bytes after the previous ghost's.
    if (tile_colour(view, tile_index(tile.x, tile.y)) == colour_tunnel) {
        at(ram::ghost_in_tunnel + g) = 1;
        pattern = static_cast<uint16_t>(ram::ghost_tunnel_pattern + 12 * g);
    } else {
        at(ram::ghost_in_tunnel + g) = 0;
        // Frightened wins over the speed-ups; ghost 0 takes its normal pattern only when neither
        // speed-up has started.
        if (frightened)
            pattern = static_cast<uint16_t>(ram::ghost_frightened_pattern + 12 * g);
        else if (g != 0)
            pattern = static_cast<uint16_t>(ram::ghost_pattern + 12 * g);
        else
            pattern = at(ram::second_speed_up) != 0  ? ram::second_speed_up_pattern
                      : at(ram::first_speed_up) != 0 ? ram::first_speed_up_pattern
                                                     : ram::ghost_pattern;
    }
    // With a 0 bit wrapped, the tunnel flag above is still updated but nothing moves.
    if (!step_pattern(ram, pattern)) return;

    const uint16_t position_at = static_cast<uint16_t>(ram::ghost_position + 2 * g);
    const uint16_t next_at = static_cast<uint16_t>(ram::ghost_next_tile + 2 * g);
    const uint16_t vector_at = static_cast<uint16_t>(ram::ghost_vector + 2 * g);
    const uint16_t wanted_at = static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * g);
    BytePair position = pair_at(ram, position_at);
    // Choice tasks, reversal and the next tile are handled only at a tile centre along the
    // vector's axis; between centres the ghost keeps its vector.
    if (at_centre(position, pair_at(ram, vector_at))) {
        BytePair next = pair_at(ram, next_at);
        // Same row wrap as the demonstration hero: 29 becomes 61 and 62 becomes 30, and no task is
        // pushed for those rows.
        if (next.y == 29) {
            next.y = 61;
        } else if (next.y == 62) {
            next.y = 30;
        } else if (in_maze_rows(next.y)) {
            // Ask the game to choose the next direction (a frightened one
            // everywhere, another one except on the tiles marked for it).
            if (frightened)
                task_push(ram, static_cast<uint8_t>(12 + g), 0);
            else if (tile_colour(view, tile_index(next.x, next.y)) != colour_no_choice)
                task_push(ram, static_cast<uint8_t>(8 + g), 0);
        }
        // A pending reversal is used up here: the wanted direction and vector become the opposite
        // of the current direction, and the lines below then put them in force.
        if (at(ram::ghost_reversal + g) != 0) {
            at(ram::ghost_reversal + g) = 0;
            const uint8_t reverse = static_cast<uint8_t>(at(ram::ghost_direction + g) ^ 2);
            at(ram::ghost_wanted_direction + g) = reverse;
            set_pair(ram, wanted_at, vector_of(reverse));
            if (at(ram::reversal_mode) == 34) {
                set_pair(ram, vector_at, vector_of(reverse));
                at(ram::ghost_direction + g) = reverse;
            }
        }
        // The vector, direction and next tile all take the wanted values, so whatever is stored as
        // wanted when the ghost reaches a centre takes effect there.
        const BytePair wanted = pair_at(ram, wanted_at);
        set_pair(ram, next_at, moved(next, wanted));
        set_pair(ram, vector_at, wanted);
        at(ram::ghost_direction + g) = at(ram::ghost_wanted_direction + g);
    }
    position = moved(position, pair_at(ram, vector_at));
    set_pair(ram, position_at, position);
    // The tile pair is worked out again from the new pixel position on every step that moves.
    set_pair(ram, static_cast<uint16_t>(ram::ghost_tile + 2 * g), tile_pair_of(position));
}

// >>direction chooser

uint32_t choose_direction(uint8_t* ram, const MazeView& view, uint16_t position, uint16_t target, uint8_t direction,
                          DirectionReport* reports) {
    // Position and target hold x in the low byte and y in the high one, the same layout as a
    // report's tile.
    const BytePair from{static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8)};
    const BytePair to{static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8)};
    const uint8_t reverse = static_cast<uint8_t>(direction ^ 2);
    ram_at(ram, ram::chosen_direction) = direction;
    ram_at(ram, ram::reverse_direction) = reverse;
    set_pair(ram, ram::chooser_from, from);
    set_pair(ram, ram::chooser_target, to);
    // The RAM copy of the best distance is rewritten on each new best. After the call it holds the
    // winning distance, or 0xFFFF when no direction was open.
    set_ram_word(ram, ram::best_distance, 0xFFFF);

    uint8_t chosen = direction;
    uint16_t best = 0xFFFF;
    for (uint8_t i = 0; i < 4; ++i) {
        ram_at(ram, ram::tested_direction) = i;
        DirectionReport report;
        // The reverse is skipped without a wall test, so it is never chosen; with the other three
        // walled, the input direction that chosen starts with is returned.
        if (i == reverse) {
            report.reverse = 1;
        } else {
            const BytePair candidate = moved(from, vector_of(i));
            set_pair(ram, ram::chooser_candidate, candidate);
            report.tile = static_cast<uint16_t>(candidate.y << 8 | candidate.x);
            if (wall_at(view, candidate)) {
                report.wall = 1;
            } else {
                const auto square = [](uint8_t a, uint8_t b) {
                    const uint32_t d = a >= b ? a - b : b - a;
                    return d * d;
                };
                // Each axis gap is taken without wrap and squared, and the sum is cut to 16 bits.
                // From (50, 46) to target (52, 40) in direction 1, direction 0 gives (50, 45) and
                // 4 + 25 = 29, direction 1 gives 1 + 36 = 37, and direction 2 gives 4 + 49 = 53.
                // Direction 3 is the reverse, so 0 wins if open.
                const auto distance = static_cast<uint16_t>(square(to.x, candidate.x) + square(to.y, candidate.y));
                report.distance = distance;
                // <= : a later direction wins a tie.
                if (distance <= best) {
                    // Because best starts at 0xFFFF and the test is <=, even a distance of 0xFFFF
                    // is taken.
                    report.best = 1;
                    best = distance;
                    set_ram_word(ram, ram::best_distance, distance);
                    ram_at(ram, ram::chosen_direction) = i;
                    chosen = i;
                }
            }
        }
        // reports, when given, must hold four entries; each one is written, including the skipped
        // reverse.
        if (reports) reports[i] = report;
    }
    ram_at(ram, ram::tested_direction) = 4;
    const BytePair v = vector_of(chosen);
    // Direction 0 returns 0xFF000000 (dx 0, dy 0xFF), and direction 3 returns 0x00FF0003.
    return static_cast<uint32_t>(chosen) | static_cast<uint32_t>(v.x) << 16 | static_cast<uint32_t>(v.y) << 24;
}

}  // namespace vorblix::logic

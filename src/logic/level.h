#pragma once
// A level's values: the constant level tables, the step that writes them
// into work RAM when a level starts, and the step that rescales and replaces
// them from a modded rules record.
#include <array>
#include <cstdint>

#include "logic/maze_view.h"
#include "logic/rules.h"
#include "machine/ram_map.h"

namespace vorblix::logic {

// >>level tables

// One row of the level table (row = level - 1).
struct LevelRow {
    uint8_t set;         // speed set and phase timer row
    uint8_t frightened;  // frightened-time class d
    uint8_t speed_up;    // red ghost speed-up class c
    uint8_t house;       // house-dot row h
    uint8_t level_byte;  // written to 0x4DB0
    uint8_t idle;        // class k of the value at 0x4D95
};

inline constexpr int level_rows = 21;
extern const std::array<LevelRow, level_rows> level_table;

// The seven speed patterns of each set, in the order of their RAM places:
// hero, hero energized, red second speed-up, red first speed-up, ghost,
// ghost frightened, ghost in the tunnel.
inline constexpr uint16_t pattern_places[7] = {
    ram::hero_pattern,  ram::hero_energized_pattern,   ram::second_speed_up_pattern, ram::first_speed_up_pattern,
    ram::ghost_pattern, ram::ghost_frightened_pattern, ram::ghost_tunnel_pattern};
extern const std::array<std::array<uint32_t, 7>, 7> speed_sets;
// The seven phase end times of each set (0x4D86, 0x4D88, ... 0x4D92).
extern const std::array<std::array<uint16_t, 7>, 7> phase_timer_rows;
// Dots left at which the red ghost's first (0x4DBB) and second (0x4DBC)
// speed-up start, by class c.
extern const std::array<uint8_t, 8> first_speed_up_dots;
extern const std::array<uint8_t, 8> second_speed_up_dots;
// Dots that ghosts 1, 2, 3 wait for in the house (0x4DB8-0x4DBA), by row h.
extern const std::array<std::array<uint8_t, 3>, 4> house_dot_rows;
// The value at 0x4D95 by class k.
extern const std::array<uint16_t, 3> idle_limits;
// Frightened time of class d: 960 - 120 d for d 0-7, 1 above.
constexpr uint16_t frightened_time(uint32_t d) { return d <= 7 ? static_cast<uint16_t>(960 - 120 * d) : 1; }

// A speed pattern in its four RAM bytes at address: the word at address is
// the high half, the word at address + 2 the low half.
uint32_t read_pattern(const uint8_t* ram, uint16_t address);
void write_pattern(uint8_t* ram, uint16_t address, uint32_t v);

// >>steps

// Writes the values of level row (0-20; a larger row is taken as 20) into
// the copy: speed patterns and the ghosts' copies, phase times, 0x4DB0,
// house dots, speed-up limits, frightened time and 0x4D95. Returns the
// value written at 0x4D95.
uint16_t level_setup(uint8_t* ram, int row);

// Rescales and replaces the values that level_setup wrote from a modded
// record, for level min(row, 20) + 1: speeds, phase times, frightened time
// and dot limits (a value left standard changes nothing).
void apply_rules(uint8_t* ram, int row, const RulesRecord& record);

// A speed pattern with the share of set bits scaled by percent: its set
// bits spread evenly over the 32 places.
uint32_t rescale_pattern(uint32_t v, int32_t percent);

}  // namespace vorblix::logic

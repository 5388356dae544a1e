/*
 * Sets a level's speeds and timers in the copy's RAM from fixed tables, then lets a rules record
 * change them. level_setup picks the level's row and writes the seven speed patterns, the seven
 * phase times, the house and speed-up dot counts, the frightened time and the idle limit.
 * apply_rules reads back what level_setup wrote for the same row and rescales it, so it has to
 * come after level_setup.
 */
#include "logic/level.h"
#include "machine/ram_map.h"

#include <algorithm>
#include <bit>

namespace vorblix::logic {

// >>level tables

const std::array<LevelRow, level_rows> level_table = {{
    // set, frightened d, speed-up c, house h, 0x4DB0, 0x4D95 class k
    {3, 2, 0, 1, 1, 0},  // level 1
    {4, 3, 1, 2, 1, 0},  // 2
    {4, 4, 2, 3, 1, 1},  // 3
    {4, 5, 2, 3, 2, 1},  // 4
    {5, 6, 2, 3, 0, 2},  // 5
    {5, 3, 3, 3, 1, 2},  // 6
    {5, 6, 3, 3, 2, 2},  // 7
    {5, 6, 3, 3, 2, 2},  // 8
    {5, 7, 4, 3, 0, 2},  // 9
    {5, 3, 4, 3, 1, 2},  // 10
    {5, 6, 4, 3, 2, 2},  // 11
    {5, 7, 5, 3, 2, 2},  // 12
    {5, 7, 5, 3, 0, 2},  // 13
    {5, 5, 5, 3, 2, 2},  // 14
    {5, 7, 6, 3, 1, 2},  // 15
    {5, 7, 6, 3, 2, 2},  // 16
    {5, 8, 6, 3, 2, 2},  // 17
    {5, 7, 6, 3, 2, 2},  // 18
    {5, 8, 7, 3, 2, 2},  // 19
    {5, 8, 7, 3, 2, 2},  // 20
    {6, 8, 7, 3, 2, 2},  // 21
}};

// Chosen by a row's set. Each word is a 32-bit move pattern, written in the same order as
// pattern_places; rescale_pattern keeps only its count of set bits.
const std::array<std::array<uint32_t, 7>, 7> speed_sets = {{
    // hero, hero energized, red 2nd speed-up, red 1st speed-up, ghost, frightened, tunnel
    {0x2A552A55, 0x55555555, 0x2A552A55, 0x4A5294A5, 0x25252525, 0x22222222, 0x01010101},
    {0x4A5294A5, 0x2AAA5555, 0x2A552A55, 0x4A5294A5, 0x24924925, 0x24489122, 0x01010101},
    {0x2A552A55, 0x55555555, 0x2AAA5555, 0x2A552A55, 0x4A5294A5, 0x24489122, 0x44210844},
    {0x55555555, 0x6AD56AD5, 0x6AAAD555, 0x55555555, 0x2AAA5555, 0x24922492, 0x22222222},
    {0x6AD56AD5, 0x5AD6B5AD, 0x5AD6B5AD, 0x6AD56AD5, 0x6AAAD555, 0x24924925, 0x24489122},
    {0x6D6D6D6D, 0x6D6D6D6D, 0x6DB6DB6D, 0x6D6D6D6D, 0x5AD6B5AD, 0x25252525, 0x24922492},
    {0x6AD56AD5, 0x6AD56AD5, 0x6DB6DB6D, 0x6D6D6D6D, 0x5AD6B5AD, 0x24489122, 0x24922492},
}};

// Also chosen by set. apply_rules leaves zeros and the values 65534 and 65535 as they are.
const std::array<std::array<uint16_t, 7>, 7> phase_timer_rows = {{
    {600, 1800, 2400, 3600, 4200, 6000, 6420},
    {0, 0, 0, 0, 0, 0, 0},
    {600, 2100, 2520, 4020, 4440, 5640, 5940},
    {420, 1620, 2040, 3240, 3540, 4740, 5040},
    {420, 1620, 2040, 3240, 3540, 65534, 65535},
    {300, 1500, 1800, 3000, 3300, 65534, 65535},
    {300, 1500, 1800, 3000, 3300, 65534, 65535},
}};

const std::array<uint8_t, 8> first_speed_up_dots = {20, 30, 40, 50, 60, 80, 100, 120};
const std::array<uint8_t, 8> second_speed_up_dots = {10, 15, 20, 25, 30, 40, 50, 60};

// Chosen by the row's house entry: one count for each of the three house dot bytes.
const std::array<std::array<uint8_t, 3>, 4> house_dot_rows = {{
    {20, 30, 70},
    {0, 30, 60},
    {0, 0, 50},
    {0, 0, 0},
}};

const std::array<uint16_t, 3> idle_limits = {240, 240, 180};

// The high half comes from the word at a and the low half from the word at a + 2; write_pattern
// stores a pattern back the same way.
uint32_t read_pattern(const uint8_t* ram, uint16_t a) {
    return static_cast<uint32_t>(ram_word(ram, a)) << 16 | ram_word(ram, static_cast<uint16_t>(a + 2));
}

void write_pattern(uint8_t* ram, uint16_t a, uint32_t v) {
    set_ram_word(ram, a, static_cast<uint16_t>(v >> 16));
    set_ram_word(ram, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(v));
}

namespace {

// The ghosts' three patterns (normal, frightened, tunnel) copied to ghosts
// 1, 2 and 3 (0x4D62, 0x4D6E, 0x4D7A).
void copy_ghost_patterns(uint8_t* ram) {
    // Ghost blocks lie 12 bytes apart and hold three 4-byte patterns each; ghost 0's block is the
    // source.
    for (uint16_t ghost = 1; ghost <= 3; ++ghost)
        for (uint16_t k = 0; k < 3; ++k)
            write_pattern(ram, static_cast<uint16_t>(ram::ghost_pattern + 12 * ghost + 4 * k),
                          read_pattern(ram, static_cast<uint16_t>(ram::ghost_pattern + 4 * k)));
}

// Row 0 is level 1. A negative row counts as level 1, and a row past the table's end counts as its
// last level.
int level_of(int row) { return std::clamp(row, 0, level_rows - 1) + 1; }

}  // namespace

// >>level setup

uint16_t level_setup(uint8_t* ram, int row) {
    const LevelRow& r = level_table[static_cast<size_t>(level_of(row) - 1)];
    const auto& patterns = speed_sets[r.set];
    for (size_t i = 0; i < 7; ++i) write_pattern(ram, pattern_places[i], patterns[i]);
    copy_ghost_patterns(ram);
    for (uint16_t i = 0; i < 7; ++i)
        set_ram_word(ram, static_cast<uint16_t>(ram::phase_times + 2 * i), phase_timer_rows[r.set][i]);
    ram_at(ram, ram::level_byte) = r.level_byte;
    for (uint16_t g = 0; g < 3; ++g)
        ram_at(ram, static_cast<uint16_t>(ram::house_dots + g)) = house_dot_rows[r.house][g];
    ram_at(ram, ram::first_speed_up_dots) = first_speed_up_dots[r.speed_up];
    ram_at(ram, ram::second_speed_up_dots) = second_speed_up_dots[r.speed_up];
    set_ram_word(ram, ram::frightened_time, frightened_time(r.frightened));
    const uint16_t idle = idle_limits[r.idle];
    set_ram_word(ram, ram::idle_limit, idle);
    return idle;
}

// >>rules record

uint32_t rescale_pattern(uint32_t v, int32_t percent) {
    // Only the number of set bits is kept, and the new count is spread evenly. For example,
    // 0x55555555 has 16 bits; at 50 percent, (800 + 50) / 100 gives 8 bits, set where o * 8 / 32
    // steps up (bits 3, 7, ..., 31), which is 0x88888888.
    const int64_t n = std::popcount(v);
    const int64_t scaled = n * percent;
    // Above 3249 the rounded count would exceed 32, so it is capped at 32. A negative percent
    // gives no bits at all.
    const int64_t m = scaled > 3249 ? 32 : std::max<int64_t>(0, (scaled + 50) / 100);
    uint32_t out = 0;
    for (int64_t o = 0; o < 32; ++o)
        if ((o + 1) * m / 32 > o * m / 32) out |= uint32_t{1} << o;
    return out;
}

void apply_rules(uint8_t* ram, int row, const RulesRecord& rules) {
    const int level = level_of(row);
    auto rescale = [&](uint16_t place, int32_t percent) {
        write_pattern(ram, place, rescale_pattern(read_pattern(ram, place), percent));
    };
    // The percents are looked up by the 1-based level, not by the row. At exactly 100 the table's
    // own pattern stays bit for bit.
    if (const int32_t p = rules.percent[0][level]; p != 100) {
        rescale(ram::hero_pattern, p);
        rescale(ram::hero_energized_pattern, p);
    }
    if (const int32_t p = rules.percent[1][level]; p != 100) {
        for (uint16_t place : {ram::second_speed_up_pattern, ram::first_speed_up_pattern, ram::ghost_pattern,
                               ram::ghost_frightened_pattern, ram::ghost_tunnel_pattern})
            rescale(place, p);
        // Only ghost 0's patterns were rescaled, so the copy gives all four ghosts the same
        // result.
        copy_ghost_patterns(ram);
    }
    if (const int32_t p = rules.percent[2][level]; p != 100) {
        for (uint16_t i = 0; i < 7; ++i) {
            const uint16_t at = static_cast<uint16_t>(ram::phase_times + 2 * i);
            const uint16_t v = ram_word(ram, at);
            if (v == 0 || v >= 0xFFFE) continue;  // "never" and the unused rows stay
            const int64_t f = int64_t{v} * p;
            // A scaled time is kept between 1 and 0xFFFD, so it never turns into a zero or a never
            // value. For example, 600 at 150 percent becomes 900.
            set_ram_word(ram, at, f < 100 ? 1 : f > 6553399 ? 0xFFFD : static_cast<uint16_t>(f / 100));
        }
    }
    if (const int32_t p = rules.percent[3][level]; p != 100) {
        const int64_t f = int64_t{p} * ram_word(ram, ram::frightened_time);
        // Up to 0x63FFFF, the product divided by 100 still fits in 16 bits; anything larger is
        // capped at 0xFFFF.
        set_ram_word(ram, ram::frightened_time, f > 0x63FFFF ? 0xFFFF : f < 0 ? 0 : static_cast<uint16_t>(f / 100));
    }
    static constexpr uint16_t dot_places[5] = {ram::first_speed_up_dots, ram::second_speed_up_dots, ram::house_dots,
                                               ram::house_dots + 1, ram::house_dots + 2};
    // A negative dot count keeps the table's value.
    for (size_t k = 0; k < 5; ++k)
        if (const int32_t d = rules.dots[k][level]; d >= 0) ram_at(ram, dot_places[k]) = static_cast<uint8_t>(d);
}

}  // namespace vorblix::logic

// The level, dot and score rule steps on a work-RAM copy: the level tables
// as written, the rescaling and clamps of a modded record, eating dots and
// energizers, BCD points with the extra life, and the task queue.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "logic/dots.h"
#include "logic/level.h"
#include "machine/ram_map.h"

namespace vorblix {
namespace {

using logic::ram_at;
using logic::ram_word;
using logic::read_pattern;
using logic::set_ram_word;

// Work-RAM copy of 1008 bytes addressed by game address; operator[] subtracts ram::work_first and
// std::array does no bounds check, so callers must pass addresses inside work RAM, while data()
// hands the raw block to the logic functions.
struct Ram {
    std::array<uint8_t, 1008> bytes{};
    uint8_t* data() { return bytes.data(); }
    uint8_t& operator[](uint16_t address) { return bytes[address - ram::work_first]; }
};

// >>level setup

TEST(LevelSetup, LevelOneValues) {
    Ram ram;
    // Row 0 is level 1; the returned value is the idle limit, which is also written to
    // ram::idle_limit, as the last check shows.
    EXPECT_EQ(logic::level_setup(ram.data(), 0), 240);
    const uint8_t* r = ram.data();
    const struct {
        uint16_t place;
        uint32_t pattern;
    } patterns[] = {
        {ram::hero_pattern, 0x55555555},
        {ram::hero_energized_pattern, 0x6AD56AD5},
        {ram::second_speed_up_pattern, 0x6AAAD555},
        {ram::first_speed_up_pattern, 0x55555555},
        {ram::ghost_pattern, 0x2AAA5555},
        {ram::ghost_frightened_pattern, 0x24922492},
        {ram::ghost_tunnel_pattern, 0x22222222},
        // the ghosts' copies
        {ram::ghost_pattern_copies, 0x2AAA5555},
        {ram::ghost_pattern_copies + 4, 0x24922492},
        {ram::ghost_pattern_copies + 8, 0x22222222},
        {ram::ghost_pattern_copies + 12, 0x2AAA5555},
        {ram::ghost_pattern_copies + 24, 0x2AAA5555},
        {ram::ghost_pattern_copies + 32, 0x22222222},
    };
    // The hex address is streamed on failure so a wrong entry can be told apart from the other
    // thirteen.
    for (const auto& p : patterns) EXPECT_EQ(read_pattern(r, p.place), p.pattern) << std::hex << p.place;
    // The RAM layout: high word first, each word low byte first.
    EXPECT_EQ(ram[ram::ghost_pattern], 0xAA);
    // Worked case: 0x2AAA5555 splits into 0x2AAA at offset 0, stored as AA then 2A, and 0x5555 at
    // offset 2, stored as 55 then 55.
    EXPECT_EQ(ram[ram::ghost_pattern + 1], 0x2A);
    EXPECT_EQ(ram[ram::ghost_pattern + 2], 0x55);
    EXPECT_EQ(ram[ram::ghost_pattern + 3], 0x55);
    // Seven 16-bit phase timers at a two-byte stride from ram::phase_times.
    const uint16_t timers[] = {420, 1620, 2040, 3240, 3540, 4740, 5040};
    // The cast is needed because uint16_t plus int promotes to int.
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(ram_word(r, static_cast<uint16_t>(ram::phase_times + 2 * i)), timers[i]);
    const uint8_t limits[] = {0, 30, 60, 20, 10};
    // Five consecutive byte limits starting at ram::house_dots.
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(ram[static_cast<uint16_t>(ram::house_dots + i)], limits[i]);
    EXPECT_EQ(ram_word(r, ram::frightened_time), 720);
    EXPECT_EQ(ram[ram::level_byte], 1);
    EXPECT_EQ(ram_word(r, ram::idle_limit), 240);
}

// Per level: frightened time, the idle limit returned and the house dots.
TEST(LevelSetup, ValuesPerLevel) {
    // level is 1-based as players count; the setup call takes level - 1 as the row.
    const struct {
        int level;
        uint16_t frightened, idle;
        uint8_t level_byte, house[3], speed_up[2];
    } cases[] = {
        {2, 600, 240, 1, {0, 0, 50}, {30, 15}},   {3, 480, 240, 1, {0, 0, 0}, {40, 20}},
        {5, 240, 180, 0, {0, 0, 0}, {40, 20}},    {9, 120, 180, 0, {0, 0, 0}, {60, 30}},
        {14, 360, 180, 2, {0, 0, 0}, {80, 40}},   {17, 1, 180, 2, {0, 0, 0}, {100, 50}},
        {21, 1, 180, 2, {0, 0, 0}, {120, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Ram ram;
        EXPECT_EQ(logic::level_setup(ram.data(), c.level - 1), c.idle);
        EXPECT_EQ(ram_word(ram.data(), ram::frightened_time), c.frightened);
        EXPECT_EQ(ram[ram::level_byte], c.level_byte);
        for (uint16_t g = 0; g < 3; ++g) EXPECT_EQ(ram[static_cast<uint16_t>(ram::house_dots + g)], c.house[g]);
        EXPECT_EQ(ram[ram::first_speed_up_dots], c.speed_up[0]);
        EXPECT_EQ(ram[ram::second_speed_up_dots], c.speed_up[1]);
    }
    // Level 21 uses set 6; the bytes outside the level's values stay.
    Ram ram;
    // Every byte starts as 0x5A so any byte that level_setup does not write can be recognised
    // afterwards.
    ram.bytes.fill(0x5A);
    logic::level_setup(ram.data(), 20);
    // Row 20 (level 21) writes this second speed-up pattern, and the seventh phase word, at offset
    // 12, is 65535.
    EXPECT_EQ(read_pattern(ram.data(), ram::second_speed_up_pattern), 0x6DB6DB6Du);
    EXPECT_EQ(ram_word(ram.data(), ram::phase_times + 12), 65535);
    // These addresses lie outside the values a level writes, so their 0x5A fill must survive the
    // set-up.
    EXPECT_EQ(ram[ram::best_distance + 1], 0x5A);
    EXPECT_EQ(ram[0x4D94], 0x5A);
    EXPECT_EQ(ram[ram::idle_timer], 0x5A);
    EXPECT_EQ(ram[ram::ghost_reversal], 0x5A);
    EXPECT_EQ(ram[ram::tunnel_skip], 0x5A);
}

// >>rules record

TEST(ApplyRules, RescalingAPatternByItsSetBits) {
    // The output keeps the input's set-bit count times percent / 100, spread over the word. In
    // these cases it rounds to the nearest: 0x2A552A55 has 14 bits, giving 7 at 50 % (0x88442210)
    // and 17 at 120 % (16.8). 0xFFFFFFFF at 20 % gives 6 (6.4), 0x01010101 at 20 % gives 1 (0.8),
    // and 200 % of 16 bits caps at all 32.
    const struct {
        uint32_t pattern;
        int32_t percent;
        uint32_t expected;
    } cases[] = {
        {0x2A552A55, 50, 0x88442210},  {0x2A552A55, 120, 0xD555AAAA}, {0x55555555, 200, 0xFFFFFFFF},
        {0x01010101, 20, 0x80000000},  {0x55555555, 100, 0xAAAAAAAA},  // the even spread (a value of 100 is never rescaled)
        {0x00000000, 200, 0x00000000},
        {0xFFFFFFFF, 20, 0x84208420},  {0x22222222, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::rescale_pattern(c.pattern, c.percent), c.expected)
            << std::hex << c.pattern << " by " << std::dec << c.percent;
}

// A record with one value changed for one level, applied after that level's
// set-up: what it moves, and that the other values stay.
TEST(ApplyRules, EachValueAndItsClamps) {
    // Builds one level's set-up, then a default record that the callback edits, then applies it to
    // that same row; the callback receives row + 1 because record columns are indexed by level
    // number.
    auto applied = [](int row, auto change) {
        Ram ram;
        logic::level_setup(ram.data(), row);
        RulesRecord r;
        change(r, row + 1);
        logic::apply_rules(ram.data(), row, r);
        return ram;
    };
    // Hero speed: both hero patterns, nothing of the ghosts.
    Ram a = applied(0, [](RulesRecord& r, int l) { r.percent[0][l] = 50; });
    // Only the hero's two patterns are rescaled from the level-1 table values; the ghost pattern
    // keeps its table value.
    EXPECT_EQ(read_pattern(a.data(), ram::hero_pattern), logic::rescale_pattern(0x55555555, 50));
    EXPECT_EQ(read_pattern(a.data(), ram::hero_energized_pattern), logic::rescale_pattern(0x6AD56AD5, 50));
    EXPECT_EQ(read_pattern(a.data(), ram::ghost_pattern), 0x2AAA5555u);
    // Ghost speed: the five ghost patterns and the ghosts' copies.
    Ram g = applied(0, [](RulesRecord& r, int l) { r.percent[1][l] = 120; });
    EXPECT_EQ(read_pattern(g.data(), ram::hero_pattern), 0x55555555u);
    // The ghost speed value also reaches the red ghost's speed-up patterns and each ghost's
    // copies, shown here by offsets 16 and 32.
    EXPECT_EQ(read_pattern(g.data(), ram::second_speed_up_pattern), logic::rescale_pattern(0x6AAAD555, 120));
    EXPECT_EQ(read_pattern(g.data(), ram::ghost_pattern_copies + 32), logic::rescale_pattern(0x22222222, 120));
    EXPECT_EQ(read_pattern(g.data(), ram::ghost_pattern_copies + 16), logic::rescale_pattern(0x24922492, 120));
    // Phase time 50 on level 3 (set 4): halves, 65534 and 65535 stay.
    Ram p = applied(2, [](RulesRecord& r, int l) { r.percent[2][l] = 50; });
    // Set 4 doubled is 420, 1620, 2040, 3240, 3540; the last two words, 65534 and 65535, are left
    // as written.
    const uint16_t halved[] = {210, 810, 1020, 1620, 1770, 65534, 65535};
    for (uint16_t i = 0; i < 7; ++i)
        EXPECT_EQ(ram_word(p.data(), static_cast<uint16_t>(ram::phase_times + 2 * i)), halved[i]);
    // Frightened time: level 17's 1 at 50 % is 0; percent 0 gives 0; 1000 % of 720.
    EXPECT_EQ(ram_word(applied(16, [](RulesRecord& r, int l) { r.percent[3][l] = 50; }).data(), ram::frightened_time),
              0);
    EXPECT_EQ(ram_word(applied(0, [](RulesRecord& r, int l) { r.percent[3][l] = 0; }).data(), ram::frightened_time), 0);
    EXPECT_EQ(ram_word(applied(0, [](RulesRecord& r, int l) { r.percent[3][l] = 1000; }).data(), ram::frightened_time),
              7200);
    // Dots: 0 is written, -1 keeps the table's value.
    Ram d = applied(0, [](RulesRecord& r, int l) {
        // dots[0] lands on the first speed-up count and dots[3] on house_dots + 1; entries left at
        // -1 keep the table values checked below.
        r.dots[0][l] = 0;
        r.dots[3][l] = 244;
    });
    EXPECT_EQ(d[ram::first_speed_up_dots], 0);
    EXPECT_EQ(d[ram::second_speed_up_dots], 10);
    EXPECT_EQ(d[ram::house_dots + 1], 244);
    EXPECT_EQ(d[ram::house_dots], 0);
    EXPECT_EQ(d[ram::house_dots + 2], 60);
    // A value for another level changes nothing here.
    Ram other = applied(0, [](RulesRecord& r, int) { r.percent[0][5] = 50; });
    Ram plain;
    logic::level_setup(plain.data(), 0);
    EXPECT_EQ(other.bytes, plain.bytes);
}

// A zeroed copy with one timer set directly isolates the scaling and its clamps from the level
// tables.
TEST(ApplyRules, PhaseAndFrightenedClamps) {
    const struct {
        uint16_t timer;
        int32_t percent;
        uint16_t expected;
    } timers[] = {
        {5, 10, 1}, {0, 1000, 0}, {0xFFFE, 10, 0xFFFE}, {0xFFFF, 1000, 0xFFFF}, {0xFFFD, 1000, 0xFFFD},
        {6554, 1000, 0xFFFD}, {6553, 1000, 65530}, {6000, 1000, 60000}, {100, 10, 10},
    };
    for (const auto& c : timers) {
        Ram ram;
        set_ram_word(ram.data(), ram::phase_times, c.timer);
        RulesRecord r;
        r.percent[2][1] = c.percent;
        logic::apply_rules(ram.data(), 0, r);
        EXPECT_EQ(ram_word(ram.data(), ram::phase_times), c.expected) << c.timer << " at " << c.percent;
    }
    const struct {
        uint16_t time;
        int32_t percent;
        uint16_t expected;
    } frightened[] = {{65535, 1000, 0xFFFF}, {6554, 1000, 0xFFFF}, {6553, 1000, 65530}, {6552, 1000, 65520}, {99, 1, 0}};
    for (const auto& c : frightened) {
        Ram ram;
        set_ram_word(ram.data(), ram::frightened_time, c.time);
        RulesRecord r;
        r.percent[3][1] = c.percent;
        logic::apply_rules(ram.data(), 0, r);
        EXPECT_EQ(ram_word(ram.data(), ram::frightened_time), c.expected) << c.time << " at " << c.percent;
    }
    // Rows above 20 read level 21's values.
    Ram ram;
    RulesRecord r;
    r.dots[4][21] = 7;
    // Row 40 reads column 21, so dots[4] at level 21 reaches house_dots + 2.
    logic::apply_rules(ram.data(), 40, r);
    EXPECT_EQ(ram[ram::house_dots + 2], 7);
}

// >>task queue

TEST(TaskQueue, PushAndWrap) {
    const struct {
        uint16_t pointer, task_at, argument_at, next;
        uint8_t wrapped;
    } cases[] = {
        {ram::task_queue, ram::task_queue, ram::timed_tasks_end + 1, ram::task_queue + 2, 0},
        {ram::task_queue + 60, ram::task_queue + 60, ram::task_queue + 61, ram::task_queue + 62, 0},
        {ram::task_queue + 62, ram::task_queue + 62, ram::task_queue + 63, ram::task_queue, 1},
        {0x4DFF, 0x4DFF, ram::ghost_position, ram::ghost_position + 1, 0},  // the argument stays in the page
    };
    for (const auto& c : cases) {
        Ram ram;
        set_ram_word(ram.data(), ram::task_queue_pointer, c.pointer);
        EXPECT_EQ(logic::task_push(ram.data(), 25, 7), c.wrapped);
        EXPECT_EQ(ram[c.task_at], 25);
        EXPECT_EQ(ram[c.argument_at], 7);
        EXPECT_EQ(ram_word(ram.data(), ram::task_queue_pointer), c.next);
        // After a push from any of these starts, both the task byte and the argument byte lie
        // inside the copy.
        EXPECT_TRUE(logic::task_slots_in_copy(ram.data()));
    }
}

// A pointer that a loaded state put outside work RAM: nothing is written
// outside the copy (the sanitizer build would see it), the pointer still moves.
TEST(TaskQueue, PointerOutsideTheCopy) {
    // task_slots_in_copy is false for each of these values, including 0x4FEF, so both slots must
    // fall inside the copy for it to report true.
    for (uint16_t p : {0x0000, 0x4BFF, 0x4FEF, 0x4FF0, 0x50FE, 0xFFFF}) {
        Ram ram;
        set_ram_word(ram.data(), ram::task_queue_pointer, p);
        const Ram before = ram;
        EXPECT_FALSE(logic::task_slots_in_copy(ram.data())) << std::hex << p;
        logic::task_push(ram.data(), 9, 9);
        // Only the two pointer bytes and the byte at p itself may differ: p can lie inside the
        // copy even when its argument slot does not.
        for (uint16_t a = ram::work_first; a < ram::work_end; ++a)
            if (a != ram::task_queue_pointer && a != ram::task_queue_pointer + 1 && a != p) {
                ASSERT_EQ(ram.bytes[a - ram::work_first], before.bytes[a - ram::work_first]) << std::hex << a;
            }
    }
}

// >>dots

struct Maze {
    // Two 1024-byte memories. A tile index v is read from video[v + 64] while that is below 1024,
    // otherwise from colour[v - 960].
    std::array<uint8_t, 1024> video{};
    std::array<uint8_t, 1024> colour{};
};

// The hero on tile pair (tx, ty) with the given tile code under it.
void put_hero(Ram& ram, Maze& maze, uint8_t tx, uint8_t ty, uint8_t code) {
    ram[ram::hero_tile] = tx;
    ram[ram::hero_tile + 1] = ty;
    const uint32_t v = logic::tile_index(tx, ty);
    // Index 959 is the last video byte (1023); index 960 maps to colour[0] and index 1247 to
    // colour[287].
    if (v + 64 < 1024) maze.video[v + 64] = code;
    else maze.colour[v - 960] = code;
}

TEST(EatDot, NothingToEat) {
    for (uint8_t code : {0, 17, 19, 21, 64, 0xC0}) {
        Ram ram;
        // Filling with 3 makes any stray write visible in the byte comparison below.
        ram.bytes.fill(3);
        Maze maze;
        put_hero(ram, maze, 40, 45, code);
        Ram before = ram;
        // The view has no colour memory, so only video RAM can hold the tile.
        EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}), 0u);
        // On a non-eating step the only change is hero_pause, set to 255.
        before[ram::hero_pause] = 255;
        EXPECT_EQ(ram.bytes, before.bytes);
    }
}

TEST(EatDot, DotsAndEnergizersWithTheirCounters) {
    const struct {
        uint8_t code, shared, ghost3, ghost2, ghost1;
        uint64_t counter;
        uint16_t counted;  // 0 for none
    } cases[] = {
        {16, 1, 1, 1, 1, logic::eaten::counter_shared, ram::shared_house_dots},
        {16, 0, 1, 1, 1, logic::eaten::counter_none, 0},
        {16, 0, 0, 1, 1, logic::eaten::counter_ghost3, ram::house_dot_counters + 2},
        {20, 0, 0, 0, 1, logic::eaten::counter_ghost2, ram::house_dot_counters + 1},
        {20, 0, 0, 0, 0, logic::eaten::counter_ghost1, ram::house_dot_counters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        Ram ram;
        Maze maze;
        put_hero(ram, maze, 40, 45, c.code);
        ram[ram::shared_counter_on] = c.shared;
        ram[ram::ghost_state + 3] = c.ghost3;
        ram[ram::ghost_state + 2] = c.ghost2;
        ram[ram::ghost_state + 1] = c.ghost1;
        ram[ram::dots_eaten] = 9;
        // 0xF0 is preset so the check below shows that only the low two bits change.
        ram[ram::effect_bits_3] = 0xF0;
        ram[ram::effect_bits] = 0x80;
        set_ram_word(ram.data(), ram::frightened_time, 600);
        // The pointer starts at the last slot, so the queued task 25 wraps the pointer back to
        // task_queue.
        set_ram_word(ram.data(), ram::task_queue_pointer, ram::task_queue + 62);
        const bool energizer = c.code == 20;
        const uint64_t r = logic::eat_dot(ram.data(), {maze.video.data(), nullptr});
        // Bit 0 means eaten, bit 8 an energizer; bit 16 is set in each case here, and the counter
        // code sits from bit 32.
        EXPECT_EQ(r, 1 | (energizer ? 1u << 8 : 0) | 1u << 16 | c.counter << 32);
        EXPECT_EQ(maze.video[logic::tile_index(40, 45) + 64], 64);
        EXPECT_EQ(ram[ram::dots_eaten], 10);
        EXPECT_EQ(ram[ram::task_queue + 62], 25);
        EXPECT_EQ(ram[ram::task_queue + 63], energizer ? 1 : 0);
        EXPECT_EQ(ram_word(ram.data(), ram::task_queue_pointer), ram::task_queue);
        // The pause is 6 after an energizer and 1 after a dot.
        EXPECT_EQ(ram[ram::hero_pause], energizer ? 6 : 1);
        if (c.counted) {
            EXPECT_EQ(ram[c.counted], 1);
        }
        EXPECT_EQ(ram[ram::effect_bits_3], 0xF1);  // 10 eaten: even
        EXPECT_EQ(ram[ram::energized], energizer ? 1 : 0);
        // The frightened timer is loaded from frightened_time (600) only on an energizer.
        EXPECT_EQ(ram_word(ram.data(), ram::frightened_timer), energizer ? 600 : 0);
        EXPECT_EQ(ram[ram::reversal_extra], energizer ? 1 : 0);
        EXPECT_EQ(ram[ram::sprite_codes + 7], energizer ? 0x11 : 0);
        // An energizer turns effect_bits from 0x80 to 0x20; a dot leaves it unchanged.
        EXPECT_EQ(ram[ram::effect_bits], energizer ? 0x20 : 0x80);
    }
}

// Tile indexes at the end of video RAM and beyond: without colour memory
// they read as nothing; with it the tile lies in colour RAM.
TEST(EatDot, TilesBeyondVideoRam) {
    Ram ram;
    Maze maze;
    put_hero(ram, maze, 32 + 31, 29, 16);  // index 959: the last video byte
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}) & 1, 1u);
    // The low two bits hold 2 after an odd count and 1 after an even one.
    EXPECT_EQ(ram[ram::effect_bits_3] & 3, 2);  // one eaten: odd
    put_hero(ram, maze, 32, 30, 16);  // index 960
    // Index 960 needs colour memory; without it nothing is eaten and the pause is still set to
    // 255.
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}), 0u);
    EXPECT_EQ(ram[ram::hero_pause], 255);
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), maze.colour.data()}) & 1, 1u);
    EXPECT_EQ(maze.colour[0], 64);
    put_hero(ram, maze, 31, 31, 20);  // index 1,247
    // Mask 0x101 checks both the eaten bit and the energizer bit for the tile code 20.
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), maze.colour.data()}) & 0x101, 0x101u);
    EXPECT_EQ(maze.colour[287], 64);
}

// >>score

uint32_t score_of(Ram& ram, uint16_t s) {
    // Three BCD bytes, least significant first: 0x40, 0x23, 0x01 read as 12,340.
    uint32_t v = 0;
    for (int i = 2; i >= 0; --i) {
        const uint8_t b = ram[static_cast<uint16_t>(s + i)];
        v = v * 100 + (b >> 4) * 10 + (b & 15);
    }
    return v;
}

void set_score(Ram& ram, uint16_t s, uint32_t v) {
    // The inverse of score_of: two decimal digits per byte, and digits above 999,999 are dropped.
    for (uint16_t i = 0; i < 3; ++i, v /= 100)
        ram[static_cast<uint16_t>(s + i)] = static_cast<uint8_t>((v % 100 / 10) << 4 | v % 10);
}

TEST(AddScore, PointsThresholdAndExtraLife) {
    const struct {
        uint8_t player;
        uint32_t score;
        int index;
        uint8_t threshold, given;
        uint32_t after;
        int result;
    } cases[] = {
        {0, 0, 0, 0x10, 0, 10, 0},
        {1, 9990, 0, 0x10, 0, 10000, 2},      // exactly the threshold
        {0, 9990, 1, 0x10, 1, 10040, 1},      // given before
        {0, 14990, 13, 0x15, 0, 19990, 2},    // 5,000 for the key
        {0, 999990, 0, 0x10, 0, 0, 0},        // the carry out of the top is dropped
        {0, 50000, 0, 0x00, 0, 50010, 0},     // 0x4E71 = 0: never
        {1, 850, 5, 0x20, 0, 2450, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        Ram ram;
        ram[ram::current_player] = c.player;
        // Because the result codes above would otherwise leave lives unchanged, lives and
        // lives_shown are preset to distinct values so the extra life shows in both.
        ram[ram::extra_life_at] = c.threshold;
        ram[ram::lives] = 2;
        ram[ram::lives_shown] = 3;
        const uint16_t s = c.player ? ram::score_2 : ram::score_1;
        set_score(ram, s, c.score);
        // Bit 0 of the byte after the score marks the extra life as already given.
        ram[static_cast<uint16_t>(s + 3)] = c.given;
        EXPECT_EQ(logic::add_score(ram.data(), c.index), c.result);
        EXPECT_EQ(score_of(ram, s), c.after);
        EXPECT_EQ(ram[ram::lives], c.result == 2 ? 3 : 2);
        EXPECT_EQ(ram[ram::lives_shown], c.result == 2 ? 4 : 3);
        EXPECT_EQ(ram[ram::sound_request], c.result == 2 ? 1 : 0);
        EXPECT_EQ(ram[static_cast<uint16_t>(s + 3)] & 1, c.given | (c.result == 2 ? 1 : 0));
        // The standard record through the rules step gives the same.
        Ram again;
        again.bytes = ram.bytes;
        Ram fresh;
        fresh[ram::current_player] = c.player;
        fresh[ram::extra_life_at] = c.threshold;
        fresh[ram::lives] = 2;
        fresh[ram::lives_shown] = 3;
        set_score(fresh, s, c.score);
        fresh[static_cast<uint16_t>(s + 3)] = c.given;
        // A default record must reproduce add_score byte for byte on an identically prepared copy.
        EXPECT_EQ(logic::add_score_rules(fresh.data(), c.index, RulesRecord{}), c.result);
        EXPECT_EQ(fresh.bytes, again.bytes);
    }
    Ram ram;
    // Indexes 14 and -1 fall outside the points table: result 0 and no byte is written.
    EXPECT_EQ(logic::add_score(ram.data(), 14), 0);
    EXPECT_EQ(logic::add_score(ram.data(), -1), 0);
    EXPECT_EQ(ram.bytes, Ram{}.bytes);
}

TEST(AddScore, RecordPointsAndExtraLifeScore) {
    Ram ram;
    RulesRecord r;
    r.points[3] = 12340;
    // Starting from a zero score, the record's 12,340 is added in place of index 3's table points.
    logic::add_score_rules(ram.data(), 3, r);
    EXPECT_EQ(ram[ram::score_1], 0x40);
    EXPECT_EQ(ram[ram::score_1 + 1], 0x23);
    EXPECT_EQ(ram[ram::score_1 + 2], 0x01);
    // Points of 1,000,000 and more count modulo 1,000,000.
    r.points[0] = 99990;
    set_score(ram, ram::score_1, 950000);
    logic::add_score_rules(ram.data(), 0, r);
    // 950,000 + 99,990 = 1,049,990; only 49,990 is kept.
    EXPECT_EQ(score_of(ram, ram::score_1), 49990u);
    // An extra-life score replaces the threshold of 0x4E71 (which alone
    // would give the life at 10,000).
    const struct {
        uint32_t start;
        int32_t points, extra;
        int first, second;
    } lives[] = {
        {9990, 10, 10000, 2, 1}, {9970, 10, 10000, 0, 0}, {30000, 20000, 50000, 2, 1}, {30000, 10000, 50000, 0, 2},
    };
    for (const auto& c : lives) {
        Ram s;
        s[ram::extra_life_at] = 0x10;
        RulesRecord rec;
        rec.extra_life_score = c.extra;
        rec.points[0] = c.points;
        set_score(s, ram::score_1, c.start);
        EXPECT_EQ(logic::add_score_rules(s.data(), 0, rec), c.first) << c.start;
        // The second call starts from the score and given flag left by the first.
        EXPECT_EQ(logic::add_score_rules(s.data(), 0, rec), c.second) << c.start << ", the second call";
    }
}

}  // namespace
}  // namespace vorblix

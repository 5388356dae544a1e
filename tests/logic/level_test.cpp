// The level, dot and score rule steps on a work-RAM copy: the level tables
// as written, the rescaling and clamps of a modded record, eating dots and
// energizers, BCD points with the extra life, and the task queue.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "logic/dots.h"
#include "logic/level.h"

namespace vorblix {
namespace {

using logic::ram_at;
using logic::ram_word;
using logic::read_pattern;
using logic::set_ram_word;

struct Ram {
    std::array<uint8_t, 1008> bytes{};
    uint8_t* data() { return bytes.data(); }
    uint8_t& operator[](uint16_t address) { return bytes[address - 0x4C00]; }
};

// >>level setup

TEST(LevelSetup, LevelOneValues) {
    Ram ram;
    EXPECT_EQ(logic::level_setup(ram.data(), 0), 240);
    const uint8_t* r = ram.data();
    const struct {
        uint16_t place;
        uint32_t pattern;
    } patterns[] = {
        {0x4D46, 0x55555555}, {0x4D4A, 0x6AD56AD5}, {0x4D4E, 0x6AAAD555}, {0x4D52, 0x55555555},
        {0x4D56, 0x2AAA5555}, {0x4D5A, 0x24922492}, {0x4D5E, 0x22222222},
        // the ghosts' copies
        {0x4D62, 0x2AAA5555}, {0x4D66, 0x24922492}, {0x4D6A, 0x22222222}, {0x4D6E, 0x2AAA5555},
        {0x4D7A, 0x2AAA5555}, {0x4D82, 0x22222222},
    };
    for (const auto& p : patterns) EXPECT_EQ(read_pattern(r, p.place), p.pattern) << std::hex << p.place;
    // The RAM layout: high word first, each word low byte first.
    EXPECT_EQ(ram[0x4D56], 0xAA);
    EXPECT_EQ(ram[0x4D57], 0x2A);
    EXPECT_EQ(ram[0x4D58], 0x55);
    EXPECT_EQ(ram[0x4D59], 0x55);
    const uint16_t timers[] = {420, 1620, 2040, 3240, 3540, 4740, 5040};
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(ram_word(r, static_cast<uint16_t>(0x4D86 + 2 * i)), timers[i]);
    const uint8_t limits[] = {0, 30, 60, 20, 10};
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(ram[static_cast<uint16_t>(0x4DB8 + i)], limits[i]);
    EXPECT_EQ(ram_word(r, 0x4DBD), 720);
    EXPECT_EQ(ram[0x4DB0], 1);
    EXPECT_EQ(ram_word(r, 0x4D95), 240);
}

// Per level: frightened time, the idle limit returned and the house dots.
TEST(LevelSetup, ValuesPerLevel) {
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
        EXPECT_EQ(ram_word(ram.data(), 0x4DBD), c.frightened);
        EXPECT_EQ(ram[0x4DB0], c.level_byte);
        for (uint16_t g = 0; g < 3; ++g) EXPECT_EQ(ram[static_cast<uint16_t>(0x4DB8 + g)], c.house[g]);
        EXPECT_EQ(ram[0x4DBB], c.speed_up[0]);
        EXPECT_EQ(ram[0x4DBC], c.speed_up[1]);
    }
    // Level 21 uses set 6; the bytes outside the level's values stay.
    Ram ram;
    ram.bytes.fill(0x5A);
    logic::level_setup(ram.data(), 20);
    EXPECT_EQ(read_pattern(ram.data(), 0x4D4E), 0x6DB6DB6Du);
    EXPECT_EQ(ram_word(ram.data(), 0x4D92), 65535);
    EXPECT_EQ(ram[0x4D45], 0x5A);
    EXPECT_EQ(ram[0x4D94], 0x5A);
    EXPECT_EQ(ram[0x4D97], 0x5A);
    EXPECT_EQ(ram[0x4DB1], 0x5A);
    EXPECT_EQ(ram[0x4DBF], 0x5A);
}

// >>rules record

TEST(ApplyRules, RescalingAPatternByItsSetBits) {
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
    EXPECT_EQ(read_pattern(a.data(), 0x4D46), logic::rescale_pattern(0x55555555, 50));
    EXPECT_EQ(read_pattern(a.data(), 0x4D4A), logic::rescale_pattern(0x6AD56AD5, 50));
    EXPECT_EQ(read_pattern(a.data(), 0x4D56), 0x2AAA5555u);
    // Ghost speed: the five ghost patterns and the ghosts' copies.
    Ram g = applied(0, [](RulesRecord& r, int l) { r.percent[1][l] = 120; });
    EXPECT_EQ(read_pattern(g.data(), 0x4D46), 0x55555555u);
    EXPECT_EQ(read_pattern(g.data(), 0x4D4E), logic::rescale_pattern(0x6AAAD555, 120));
    EXPECT_EQ(read_pattern(g.data(), 0x4D82), logic::rescale_pattern(0x22222222, 120));
    EXPECT_EQ(read_pattern(g.data(), 0x4D72), logic::rescale_pattern(0x24922492, 120));
    // Phase time 50 on level 3 (set 4): halves, 65534 and 65535 stay.
    Ram p = applied(2, [](RulesRecord& r, int l) { r.percent[2][l] = 50; });
    const uint16_t halved[] = {210, 810, 1020, 1620, 1770, 65534, 65535};
    for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(ram_word(p.data(), static_cast<uint16_t>(0x4D86 + 2 * i)), halved[i]);
    // Frightened time: level 17's 1 at 50 % is 0; percent 0 gives 0; 1000 % of 720.
    EXPECT_EQ(ram_word(applied(16, [](RulesRecord& r, int l) { r.percent[3][l] = 50; }).data(), 0x4DBD), 0);
    EXPECT_EQ(ram_word(applied(0, [](RulesRecord& r, int l) { r.percent[3][l] = 0; }).data(), 0x4DBD), 0);
    EXPECT_EQ(ram_word(applied(0, [](RulesRecord& r, int l) { r.percent[3][l] = 1000; }).data(), 0x4DBD), 7200);
    // Dots: 0 is written, -1 keeps the table's value.
    Ram d = applied(0, [](RulesRecord& r, int l) {
        r.dots[0][l] = 0;
        r.dots[3][l] = 244;
    });
    EXPECT_EQ(d[0x4DBB], 0);
    EXPECT_EQ(d[0x4DBC], 10);
    EXPECT_EQ(d[0x4DB9], 244);
    EXPECT_EQ(d[0x4DB8], 0);
    EXPECT_EQ(d[0x4DBA], 60);
    // A value for another level changes nothing here.
    Ram other = applied(0, [](RulesRecord& r, int) { r.percent[0][5] = 50; });
    Ram plain;
    logic::level_setup(plain.data(), 0);
    EXPECT_EQ(other.bytes, plain.bytes);
}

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
        set_ram_word(ram.data(), 0x4D86, c.timer);
        RulesRecord r;
        r.percent[2][1] = c.percent;
        logic::apply_rules(ram.data(), 0, r);
        EXPECT_EQ(ram_word(ram.data(), 0x4D86), c.expected) << c.timer << " at " << c.percent;
    }
    const struct {
        uint16_t time;
        int32_t percent;
        uint16_t expected;
    } frightened[] = {{65535, 1000, 0xFFFF}, {6554, 1000, 0xFFFF}, {6553, 1000, 65530}, {6552, 1000, 65520}, {99, 1, 0}};
    for (const auto& c : frightened) {
        Ram ram;
        set_ram_word(ram.data(), 0x4DBD, c.time);
        RulesRecord r;
        r.percent[3][1] = c.percent;
        logic::apply_rules(ram.data(), 0, r);
        EXPECT_EQ(ram_word(ram.data(), 0x4DBD), c.expected) << c.time << " at " << c.percent;
    }
    // Rows above 20 read level 21's values.
    Ram ram;
    RulesRecord r;
    r.dots[4][21] = 7;
    logic::apply_rules(ram.data(), 40, r);
    EXPECT_EQ(ram[0x4DBA], 7);
}

// >>task queue

TEST(TaskQueue, PushAndWrap) {
    const struct {
        uint16_t pointer, task_at, argument_at, next;
        uint8_t wrapped;
    } cases[] = {
        {0x4CC0, 0x4CC0, 0x4CC1, 0x4CC2, 0},
        {0x4CFC, 0x4CFC, 0x4CFD, 0x4CFE, 0},
        {0x4CFE, 0x4CFE, 0x4CFF, 0x4CC0, 1},
        {0x4DFF, 0x4DFF, 0x4D00, 0x4D01, 0},  // the argument stays in the page
    };
    for (const auto& c : cases) {
        Ram ram;
        set_ram_word(ram.data(), 0x4C80, c.pointer);
        EXPECT_EQ(logic::task_push(ram.data(), 25, 7), c.wrapped);
        EXPECT_EQ(ram[c.task_at], 25);
        EXPECT_EQ(ram[c.argument_at], 7);
        EXPECT_EQ(ram_word(ram.data(), 0x4C80), c.next);
        EXPECT_TRUE(logic::task_slots_in_copy(ram.data()));
    }
}

// A pointer that a loaded state put outside work RAM: nothing is written
// outside the copy (the sanitizer build would see it), the pointer still moves.
TEST(TaskQueue, PointerOutsideTheCopy) {
    for (uint16_t p : {0x0000, 0x4BFF, 0x4FEF, 0x4FF0, 0x50FE, 0xFFFF}) {
        Ram ram;
        set_ram_word(ram.data(), 0x4C80, p);
        const Ram before = ram;
        EXPECT_FALSE(logic::task_slots_in_copy(ram.data())) << std::hex << p;
        logic::task_push(ram.data(), 9, 9);
        for (uint16_t a = 0x4C00; a < 0x4FF0; ++a)
            if (a != 0x4C80 && a != 0x4C81 && a != p) {
                ASSERT_EQ(ram.bytes[a - 0x4C00], before.bytes[a - 0x4C00]) << std::hex << a;
            }
    }
}

// >>dots

struct Maze {
    std::array<uint8_t, 1024> video{};
    std::array<uint8_t, 1024> colour{};
};

// The hero on tile pair (tx, ty) with the given tile code under it.
void put_hero(Ram& ram, Maze& maze, uint8_t tx, uint8_t ty, uint8_t code) {
    ram[0x4D39] = tx;
    ram[0x4D3A] = ty;
    const uint32_t v = logic::tile_index(tx, ty);
    if (v + 64 < 1024) maze.video[v + 64] = code;
    else maze.colour[v - 960] = code;
}

TEST(EatDot, NothingToEat) {
    for (uint8_t code : {0, 17, 19, 21, 64, 0xC0}) {
        Ram ram;
        ram.bytes.fill(3);
        Maze maze;
        put_hero(ram, maze, 40, 45, code);
        Ram before = ram;
        EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}), 0u);
        before[0x4D9D] = 255;
        EXPECT_EQ(ram.bytes, before.bytes);
    }
}

TEST(EatDot, DotsAndEnergizersWithTheirCounters) {
    const struct {
        uint8_t code, shared, ghost3, ghost2, ghost1;
        uint64_t counter;
        uint16_t counted;  // 0 for none
    } cases[] = {
        {16, 1, 1, 1, 1, logic::eaten::counter_shared, 0x4D9F},
        {16, 0, 1, 1, 1, logic::eaten::counter_none, 0},
        {16, 0, 0, 1, 1, logic::eaten::counter_ghost3, 0x4E11},
        {20, 0, 0, 0, 1, logic::eaten::counter_ghost2, 0x4E10},
        {20, 0, 0, 0, 0, logic::eaten::counter_ghost1, 0x4E0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        Ram ram;
        Maze maze;
        put_hero(ram, maze, 40, 45, c.code);
        ram[0x4E12] = c.shared;
        ram[0x4DA3] = c.ghost3;
        ram[0x4DA2] = c.ghost2;
        ram[0x4DA1] = c.ghost1;
        ram[0x4E0E] = 9;
        ram[0x4EBC] = 0xF0;
        ram[0x4EAC] = 0x80;
        set_ram_word(ram.data(), 0x4DBD, 600);
        set_ram_word(ram.data(), 0x4C80, 0x4CFE);
        const bool energizer = c.code == 20;
        const uint64_t r = logic::eat_dot(ram.data(), {maze.video.data(), nullptr});
        EXPECT_EQ(r, 1 | (energizer ? 1u << 8 : 0) | 1u << 16 | c.counter << 32);
        EXPECT_EQ(maze.video[logic::tile_index(40, 45) + 64], 64);
        EXPECT_EQ(ram[0x4E0E], 10);
        EXPECT_EQ(ram[0x4CFE], 25);
        EXPECT_EQ(ram[0x4CFF], energizer ? 1 : 0);
        EXPECT_EQ(ram_word(ram.data(), 0x4C80), 0x4CC0);
        EXPECT_EQ(ram[0x4D9D], energizer ? 6 : 1);
        if (c.counted) {
            EXPECT_EQ(ram[c.counted], 1);
        }
        EXPECT_EQ(ram[0x4EBC], 0xF1);  // 10 eaten: even
        EXPECT_EQ(ram[0x4DA6], energizer ? 1 : 0);
        EXPECT_EQ(ram_word(ram.data(), 0x4DCB), energizer ? 600 : 0);
        EXPECT_EQ(ram[0x4DB5], energizer ? 1 : 0);
        EXPECT_EQ(ram[0x4C09], energizer ? 0x11 : 0);
        EXPECT_EQ(ram[0x4EAC], energizer ? 0x20 : 0x80);
    }
}

// Tile indexes at the end of video RAM and beyond: without colour memory
// they read as nothing; with it the tile lies in colour RAM.
TEST(EatDot, TilesBeyondVideoRam) {
    Ram ram;
    Maze maze;
    put_hero(ram, maze, 32 + 31, 29, 16);  // index 959: the last video byte
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}) & 1, 1u);
    EXPECT_EQ(ram[0x4EBC] & 3, 2);  // one eaten: odd
    put_hero(ram, maze, 32, 30, 16);  // index 960
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), nullptr}), 0u);
    EXPECT_EQ(ram[0x4D9D], 255);
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), maze.colour.data()}) & 1, 1u);
    EXPECT_EQ(maze.colour[0], 64);
    put_hero(ram, maze, 31, 31, 20);  // index 1,247
    EXPECT_EQ(logic::eat_dot(ram.data(), {maze.video.data(), maze.colour.data()}) & 0x101, 0x101u);
    EXPECT_EQ(maze.colour[287], 64);
}

// >>score

uint32_t score_of(Ram& ram, uint16_t s) {
    uint32_t v = 0;
    for (int i = 2; i >= 0; --i) {
        const uint8_t b = ram[static_cast<uint16_t>(s + i)];
        v = v * 100 + (b >> 4) * 10 + (b & 15);
    }
    return v;
}

void set_score(Ram& ram, uint16_t s, uint32_t v) {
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
        ram[0x4E09] = c.player;
        ram[0x4E71] = c.threshold;
        ram[0x4E14] = 2;
        ram[0x4E15] = 3;
        const uint16_t s = c.player ? 0x4E84 : 0x4E80;
        set_score(ram, s, c.score);
        ram[static_cast<uint16_t>(s + 3)] = c.given;
        EXPECT_EQ(logic::add_score(ram.data(), c.index), c.result);
        EXPECT_EQ(score_of(ram, s), c.after);
        EXPECT_EQ(ram[0x4E14], c.result == 2 ? 3 : 2);
        EXPECT_EQ(ram[0x4E15], c.result == 2 ? 4 : 3);
        EXPECT_EQ(ram[0x4E9C], c.result == 2 ? 1 : 0);
        EXPECT_EQ(ram[static_cast<uint16_t>(s + 3)] & 1, c.given | (c.result == 2 ? 1 : 0));
        // The standard record through the rules step gives the same.
        Ram again;
        again.bytes = ram.bytes;
        Ram fresh;
        fresh[0x4E09] = c.player;
        fresh[0x4E71] = c.threshold;
        fresh[0x4E14] = 2;
        fresh[0x4E15] = 3;
        set_score(fresh, s, c.score);
        fresh[static_cast<uint16_t>(s + 3)] = c.given;
        EXPECT_EQ(logic::add_score_rules(fresh.data(), c.index, RulesRecord{}), c.result);
        EXPECT_EQ(fresh.bytes, again.bytes);
    }
    Ram ram;
    EXPECT_EQ(logic::add_score(ram.data(), 14), 0);
    EXPECT_EQ(logic::add_score(ram.data(), -1), 0);
    EXPECT_EQ(ram.bytes, Ram{}.bytes);
}

TEST(AddScore, RecordPointsAndExtraLifeScore) {
    Ram ram;
    RulesRecord r;
    r.points[3] = 12340;
    logic::add_score_rules(ram.data(), 3, r);
    EXPECT_EQ(ram[0x4E80], 0x40);
    EXPECT_EQ(ram[0x4E81], 0x23);
    EXPECT_EQ(ram[0x4E82], 0x01);
    // Points of 1,000,000 and more count modulo 1,000,000.
    r.points[0] = 99990;
    set_score(ram, 0x4E80, 950000);
    logic::add_score_rules(ram.data(), 0, r);
    EXPECT_EQ(score_of(ram, 0x4E80), 49990u);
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
        s[0x4E71] = 0x10;
        RulesRecord rec;
        rec.extra_life_score = c.extra;
        rec.points[0] = c.points;
        set_score(s, 0x4E80, c.start);
        EXPECT_EQ(logic::add_score_rules(s.data(), 0, rec), c.first) << c.start;
        EXPECT_EQ(logic::add_score_rules(s.data(), 0, rec), c.second) << c.start << ", the second call";
    }
}

}  // namespace
}  // namespace vorblix

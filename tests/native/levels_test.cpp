// The level, phase and ghost-house routines and the three level hybrids:
// through the harness against the reconstructions recon/levels.asm and
// recon/hybrids_level.asm (seeded states steered onto every path, the
// figures of each path, the frame's end), and against the rule steps: each
// RAM-copy body's own (discarded) work-RAM copy must equal what its entry
// commits, the closed forms of the dot and points hybrids, and what a modded
// rules record moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <random>
#include <set>

#include "logic/dots.h"
#include "logic/level.h"
#include "logic/rules_file.h"
#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/levels.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

using logic::ram_at;

// A program ROM that holds the level tables where the level set-up reads
// them: the level table at 0x0796 (six bytes a row: set, 0x4DB0 byte, house
// row, speed-up class, frightened class, idle class), the speed sets at
// 0x330F (the seven patterns in their RAM layout, then the phase times), the
// house dots at 0x0843 and the word tables at 0x084F, 0x0861 and 0x0873.
std::vector<uint8_t> level_rom() {
    std::vector<uint8_t> rom(16384, 0);
    for (size_t r = 0; r < logic::level_table.size(); ++r) {
        const logic::LevelRow& row = logic::level_table[r];
        const uint8_t bytes[6] = {row.set, row.level_byte, row.house, row.speed_up, row.frightened, row.idle};
        std::memcpy(&rom[0x0796 + 6 * r], bytes, 6);
    }
    for (size_t s = 0; s < 7; ++s) {
        uint8_t ram[1008] = {};
        for (size_t i = 0; i < 7; ++i) logic::write_pattern(ram, logic::pattern_places[i], logic::speed_sets[s][i]);
        for (uint16_t i = 0; i < 7; ++i)
            logic::set_ram_word(ram, static_cast<uint16_t>(ram::ghost_pattern_copies + 2 * i),
                                logic::phase_timer_rows[s][i]);
        std::memcpy(&rom[0x330F + 42 * s], &ram[ram::hero_pattern - ram::work_first], 28);
        std::memcpy(&rom[0x330F + 42 * s + 28], &ram[ram::ghost_pattern_copies - ram::work_first], 14);
    }
    for (size_t h = 0; h < 4; ++h) std::memcpy(&rom[0x0843 + 3 * h], logic::house_dot_rows[h].data(), 3);
    for (size_t c = 0; c < 8; ++c) {
        rom[0x084F + 2 * c] = logic::first_speed_up_dots[c];
        rom[0x0850 + 2 * c] = logic::second_speed_up_dots[c];
    }
    for (uint32_t d = 0; d < 9; ++d) {
        rom[0x0861 + 2 * d] = static_cast<uint8_t>(logic::frightened_time(d));
        rom[0x0862 + 2 * d] = static_cast<uint8_t>(logic::frightened_time(d) >> 8);
    }
    for (size_t k = 0; k < 3; ++k) {
        rom[0x0873 + 2 * k] = static_cast<uint8_t>(logic::idle_limits[k]);
        rom[0x0874 + 2 * k] = static_cast<uint8_t>(logic::idle_limits[k] >> 8);
    }
    return rom;
}

// A machine with random registers and work RAM, SP in work RAM, the frame
// just begun.
std::unique_ptr<Machine> random_machine(uint32_t seed) {
    static const std::vector<uint8_t> rom = level_rom();
    auto m = std::make_unique<Machine>(test::machine_with_program(rom));
    std::mt19937 rng(seed);
    for (uint8_t& b : m->board.ram) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : m->board.video) b = static_cast<uint8_t>(rng());
    m->af = static_cast<uint16_t>(rng()), m->bc = static_cast<uint16_t>(rng());
    m->de = static_cast<uint16_t>(rng()), m->hl = static_cast<uint16_t>(rng());
    m->ix = static_cast<uint16_t>(rng()), m->iy = static_cast<uint16_t>(rng());
    m->sp = static_cast<uint16_t>(ram::main_state + 2 * (rng() % 128));
    return m;
}

void poke(Machine& m, uint16_t a, uint8_t v) { machine::write_byte(m.board, a, v); }
void poke_word(Machine& m, uint16_t a, uint16_t v) {
    poke(m, a, static_cast<uint8_t>(v));
    poke(m, static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}
uint8_t peek(const Machine& m, uint16_t a) { return machine::read_byte(m.board, a); }

// Steers a random state onto the routines' paths: flags and counters near
// the values that the tests of each routine compare with.
void steer(Machine& m, std::mt19937& rng) {
    auto small = [&](uint32_t n) { return static_cast<uint8_t>(rng() % n); };
    if (rng() % 3) poke(m, ram::energized, rng() % 2 ? 0 : 1);
    if (rng() % 2) poke(m, ram::phase_index, small(9));
    if (rng() % 2) {
        const uint8_t i = peek(m, ram::phase_index);
        const uint16_t end = static_cast<uint16_t>(peek(m, static_cast<uint16_t>(ram::phase_times + 2 * i)) |
                                                   peek(m, static_cast<uint16_t>(ram::phase_times + 1 + 2 * i)) << 8);
        poke_word(m, ram::phase_timer, static_cast<uint16_t>(end - 1 - small(2)));
    }
    for (uint16_t a = ram::ghost_frightened; a <= ram::ghost_stop + 3; ++a)
        if (rng() % 2) poke(m, a, 0);
    if (rng() % 2) poke_word(m, ram::frightened_timer, small(3));
    if (rng() % 2) poke(m, ram::hero_dots_seen, peek(m, ram::dots_eaten));
    if (rng() % 2)
        poke_word(m, ram::idle_timer,
                  static_cast<uint16_t>(peek(m, ram::idle_limit) | peek(m, ram::idle_limit + 1) << 8) - 1);
    for (uint16_t a = ram::ghost_state + 1; a <= ram::ghost_state + 3; ++a)
        if (rng() % 2) poke(m, a, 0);
    if (rng() % 2) poke(m, ram::shared_counter_on, 0);
    static constexpr uint8_t shared[] = {7, 17, 32};
    if (rng() % 2) poke(m, ram::shared_house_dots, shared[rng() % 3]);
    for (uint16_t k = 0; k < 3; ++k)
        if (rng() % 2)
            poke(m, static_cast<uint16_t>(ram::house_dot_counters + k),
                 static_cast<uint8_t>(peek(m, static_cast<uint16_t>(ram::house_dots + k)) - small(2)));
}

// The internal check: a body performs its own work-RAM writes on its copy
// (for its later reads); they must equal what its entry commits, the rule
// step's or the effect's result on a fresh copy.
TEST(LevelRoutines, EachBodysOwnCopyEqualsTheCommittedEffect) {
    struct Case {
        const char* name;
        int (*body)(native::RamCopyContext&);
        void (*effect)(uint8_t*);
    };
    static const Case cases[] = {
        {"0E36", native::body_0E36, native::phase_timer_effect},
        {"1376", native::body_1376, native::energizer_end_effect},
        {"13DD", native::body_13DD, native::idle_release_effect},
        {"2069", [](native::RamCopyContext& c) { return native::body_2069(c, 0); },
         [](uint8_t* r) { native::house_release_effect(r, 0); }},
        {"208C", [](native::RamCopyContext& c) { return native::body_2069(c, 1); },
         [](uint8_t* r) { native::house_release_effect(r, 1); }},
        {"20AF", [](native::RamCopyContext& c) { return native::body_2069(c, 2); },
         [](uint8_t* r) { native::house_release_effect(r, 2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::set<uint32_t> costs;
        for (uint32_t seed = 0; seed < 400; ++seed) {
            auto m = random_machine(seed);
            std::mt19937 rng(seed);
            steer(*m, rng);
            auto c = std::make_unique<native::RamCopyContext>();
            native::begin_ram_copy(*c, *m);
            uint8_t fresh[1008];
            std::memcpy(fresh, m->board.ram, sizeof fresh);
            k.body(*c);
            ASSERT_FALSE(c->leave) << seed;
            k.effect(fresh);
            ASSERT_EQ(std::memcmp(fresh, m->board.ram, sizeof fresh), 0) << "seed " << seed;
            c->undo();
            k.effect(m->board.ram);
            ASSERT_EQ(std::memcmp(fresh, m->board.ram, sizeof fresh), 0) << "undone, seed " << seed;
            EXPECT_EQ(c->sp, m->sp) << "the body leaves SP as it found it";
            costs.insert(c->t_states);
        }
        EXPECT_GE(costs.size(), 3u) << "the states reach several paths";
    }
}

TEST(LevelRoutines, LevelSetupBodysCopyEqualsTheRuleStep) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        auto m = random_machine(seed);
        const uint8_t row = static_cast<uint8_t>(seed % 23);
        // Row 0 can only come through the pointer at 0x4E0A; others from B or it.
        m->bc = static_cast<uint16_t>((seed % 2 && row ? row : 0) << 8 | (m->bc & 0xFF));
        poke_word(*m, ram::level_row_pointer, ram::level);
        poke(*m, ram::level, row);
        auto c = std::make_unique<native::RamCopyContext>();
        native::begin_ram_copy(*c, *m);
        uint8_t fresh[1008];
        std::memcpy(fresh, m->board.ram, sizeof fresh);
        const int r = native::body_070E(*c);
        if (row > 20) {
            EXPECT_EQ(r, 255);
            continue;
        }
        EXPECT_EQ(r, row);
        EXPECT_FALSE(c->leave);
        EXPECT_EQ(logic::level_setup(fresh, row), c->h << 8 | c->l);
        ASSERT_EQ(std::memcmp(fresh, m->board.ram, sizeof fresh), 0) << "row " << int{row};
        EXPECT_EQ(c->ix, 0x0796 + 6 * row);
        EXPECT_EQ(c->log_count, 4) << "the two calls' return addresses";
        EXPECT_EQ(c->log[0].value, 0x3A);
        EXPECT_EQ(c->log[2].value, 0x50);
    }
}

// >>closed forms

TEST(EatDotHybrid, NothingToEat) {
    auto m = random_machine(7);
    poke(*m, ram::hero_tile, 40);
    poke(*m, ram::hero_tile + 1, 45);
    const uint32_t i = logic::tile_index(40, 45);
    m->board.video[i + 64] = 0x13;
    const Machine before = *m;
    native::at_19CD(*m, 0x19CD);
    EXPECT_EQ(m->frame_cycles, 290u);
    EXPECT_EQ(m->af, 0x1300 | native::flags_cp(0x13, 0x14));
    EXPECT_EQ(m->hl, 0x4040 + i);
    EXPECT_EQ(m->bc, before.bc);
    EXPECT_EQ(m->ix, before.ix);
    EXPECT_EQ(m->de, before.de);
    EXPECT_EQ(m->iy, before.iy);
    const uint8_t below[6] = {0x19, 0xD8, 0xFF, static_cast<uint8_t>(before.af), static_cast<uint8_t>(before.bc >> 8),
                              static_cast<uint8_t>(before.bc)};
    for (uint16_t k = 0; k < 6; ++k) EXPECT_EQ(peek(*m, static_cast<uint16_t>(before.sp - 1 - k)), below[k]) << k;
    EXPECT_EQ(std::memcmp(m->board.video, before.board.video, 1024), 0);
    for (uint16_t a = ram::work_first; a < ram::work_end; ++a)
        if (a != ram::hero_pause && (a >= before.sp || a + 6 < before.sp)) {
            ASSERT_EQ(peek(*m, a), peek(before, a)) << std::hex << a;
        }
    EXPECT_EQ(peek(*m, ram::hero_pause), 255);
}

TEST(EatDotHybrid, DotsAndEnergizersCostByCounterAndWrap) {
    const struct {
        uint8_t tile;
        uint16_t pointer;
        uint8_t count, shared, out3, out2, out1;
        uint32_t t, m1;
    } cases[] = {
        // 598 + 2W + KT + 5 (c & 1), 77 + W + KM; c is the count after the dot
        {16, ram::task_queue, 0, 1, 0, 0, 0, 598 + 88 + 5, 77 + 8},
        {16, ram::task_queue + 62, 1, 0, 1, 0, 0, 598 + 2 + 85, 77 + 1 + 8},
        {16, ram::task_queue + 4, 2, 0, 0, 1, 0, 598 + 137 + 5, 77 + 14},
        {20, ram::task_queue + 62, 3, 0, 0, 0, 1, 1018 + 2 + 164, 120 + 1 + 17},
        {20, ram::task_queue + 16, 4, 0, 0, 0, 0, 1018 + 164 + 5, 120 + 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        auto m = random_machine(c.t);
        poke(*m, ram::hero_tile, 50);
        poke(*m, ram::hero_tile + 1, 40);
        m->board.video[logic::tile_index(50, 40) + 64] = c.tile;
        poke_word(*m, ram::task_queue_pointer, c.pointer);
        poke(*m, ram::dots_eaten, c.count);
        poke(*m, ram::shared_counter_on, c.shared);
        poke(*m, ram::ghost_state + 3, c.out3);
        poke(*m, ram::ghost_state + 2, c.out2);
        poke(*m, ram::ghost_state + 1, c.out1);
        uint8_t ram[1008], video[1024];
        std::memcpy(ram, m->board.ram, sizeof ram);
        std::memcpy(video, m->board.video, sizeof video);
        logic::eat_dot(ram, {video, nullptr});
        const uint16_t sp = m->sp;
        const Machine before = *m;
        native::at_19CD(*m, 0x19CD);
        EXPECT_EQ(m->frame_cycles, c.t);
        EXPECT_EQ(m->r & 0x7F, (before.r + c.m1) & 0x7F);
        const uint8_t n = static_cast<uint8_t>(c.count + 1);
        const uint8_t a = static_cast<uint8_t>(n >> 1 | n << 7);
        EXPECT_EQ(m->af, a << 8 | (a & 0x28) | (n & 1) | (c.tile == 20 ? 0x44 : 0x80));
        EXPECT_EQ(m->bc, c.tile == 20 ? 0x1901 : 0x1900);
        EXPECT_EQ(m->hl, ram::effect_bits_3);
        EXPECT_EQ(m->ix, c.tile == 20 ? ram::work_first : ram::dots_eaten);
        EXPECT_EQ(m->sp, sp + 2);
        EXPECT_EQ(peek(*m, static_cast<uint16_t>(sp - 1)), 0x1A);
        EXPECT_EQ(peek(*m, static_cast<uint16_t>(sp - 2)), 0x06);
        EXPECT_EQ(std::memcmp(m->board.video, video, 1024), 0);
        for (uint16_t k = ram::work_first; k < ram::work_end; ++k)
            if (k >= sp || k + 6 < sp) {
                ASSERT_EQ(peek(*m, k), ram[k - ram::work_first]) << std::hex << k;
            }
    }
}

TEST(PointsHybrid, CostsAndExits) {
    const struct {
        uint8_t player, threshold, given;
        uint32_t score;
        uint32_t t, m1;
        uint16_t pc;
    } cases[] = {
        {0, 0x10, 0, 100, 363, 51, 0x2A86},   {1, 0x10, 0, 100, 377, 53, 0x2A86},
        {0, 0x10, 1, 9990, 413, 58, 0x2A86},  {0, 0x10, 0, 9990, 496, 68, 0x2B4A},
        {1, 0x10, 0, 9990, 510, 70, 0x2B4A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        auto m = random_machine(c.t);
        poke(*m, ram::main_state, 3);
        poke(*m, ram::current_player, c.player);
        poke(*m, ram::extra_life_at, c.threshold);
        const uint16_t s = c.player ? ram::score_2 : ram::score_1;
        poke(*m, s, static_cast<uint8_t>((c.score % 100 / 10) << 4 | c.score % 10));
        poke(*m, static_cast<uint16_t>(s + 1), static_cast<uint8_t>((c.score / 1000 % 10) << 4 | c.score / 100 % 10));
        poke(*m, static_cast<uint16_t>(s + 2), 0);
        poke(*m, static_cast<uint16_t>(s + 3), c.given);
        m->bc = static_cast<uint16_t>(0x0000 | (m->bc & 0xFF));  // a dot
        const Machine before = *m;
        native::at_2A5A(*m, 0x2A5A);
        EXPECT_EQ(m->frame_cycles, c.t);
        EXPECT_EQ(m->pc, c.pc);
        EXPECT_EQ(m->wz, c.pc);
        EXPECT_EQ(m->de, s + 2);
        EXPECT_EQ(m->af, before.af);
        EXPECT_EQ(m->hl, before.hl);
        EXPECT_EQ(m->ix, before.ix);
        if (c.pc == 0x2B4A) {
            EXPECT_EQ(m->sp, before.sp - 2);
            EXPECT_EQ(peek(*m, m->sp), 0x86);
            EXPECT_EQ(peek(*m, static_cast<uint16_t>(m->sp + 1)), 0x2A);
            EXPECT_EQ(m->bc >> 8, peek(*m, ram::lives_shown));
        } else {
            EXPECT_EQ(m->bc, before.bc);
            EXPECT_EQ(m->sp, before.sp);
        }
    }
    // The attract mode scores nothing.
    auto m = random_machine(1);
    poke(*m, ram::main_state, 1);
    const Machine before = *m;
    native::at_2A5A(*m, 0x2A5A);
    EXPECT_EQ(m->frame_cycles, 31u);
    EXPECT_EQ(m->af, 0x0142);
    EXPECT_EQ(std::memcmp(m->board.ram, before.board.ram, 1008), 0);
    EXPECT_EQ(m->sp, before.sp + 2);
}

// >>modded records

// One rules file's text: what the level set-up (level 1) and the points of a
// dot move in work RAM, compared with the same state under the standard
// record. Every byte outside the listed ranges stays; every listed range
// moves.
TEST(ModdedRules, EachValueMovesItsOwnBytes) {
    struct Range {
        uint16_t first, last;
    };
    const uint16_t sp = random_machine(11)->sp;
    const struct {
        const char* text;
        std::vector<Range> moves;
    } cases[] = {
        {"", {}},
        {"gulpo_speed_percent 100\nghost_speed_percent 100\ndot_points 10\n", {}},
        {"gulpo_speed_percent 50\n", {{ram::hero_pattern, ram::hero_energized_pattern + 3}}},
        {"gulpo_speed_percent.2 50\n", {}},
        {"ghost_speed_percent 70\n", {{ram::second_speed_up_pattern, ram::ghost_pattern_copies + 35}}},
        {"phase_time_percent 50\n", {{ram::phase_times, ram::phase_times + 13}}},
        {"frightened_time_percent 50\n", {{ram::frightened_time, ram::frightened_time + 1}}},
        {"hastor1_dots_left 5\n", {{ram::first_speed_up_dots, ram::first_speed_up_dots}}},
        {"hastor2_dots_left 5\n", {{ram::second_speed_up_dots, ram::second_speed_up_dots}}},
        {"wispet_house_dots 5\n", {{ram::house_dots, ram::house_dots}}},
        {"murklo_house_dots 5\n", {{ram::house_dots + 1, ram::house_dots + 1}}},
        {"tockle_house_dots 5\n", {{ram::house_dots + 2, ram::house_dots + 2}}},
        {"dot_points 20\n", {{ram::score_1, ram::score_1}}},
        {"energizer_points 500\n", {}},  // the points of a dot only
        // the life at 20 points: the flag, both lives bytes, the effect bit and
        // the return address of the call that draws the lives
        {"extra_life_score 20\n",
         {{ram::score_1 + 3, ram::score_1 + 3},
          {ram::lives, ram::lives_shown},
          {ram::sound_request, ram::sound_request},
          {static_cast<uint16_t>(sp - 2), static_cast<uint16_t>(sp - 1)}}},
    };
    const uint8_t saved = logic::original_rules;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        logic::parse_rules_text(c.text, logic::loaded_rules(), nullptr);
        auto run = [&](uint8_t original) {
            logic::original_rules = original;
            auto m = random_machine(11);
            // Level 1 through the pointer, then the points of a dot on a
            // score of 10 with no extra life yet and the threshold at 10,000.
            m->bc = 0;
            poke_word(*m, ram::level_row_pointer, ram::level);
            poke(*m, ram::level, 0);
            native::at_070E(*m, 0x070E);
            EXPECT_EQ(m->pc, 0x0792);
            m->bc = 0x0000;
            poke(*m, ram::main_state, 3);
            poke(*m, ram::current_player, 0);
            poke(*m, ram::extra_life_at, 0x10);
            for (uint16_t a = ram::score_1; a <= ram::score_1 + 3; ++a) poke(*m, a, 0);
            poke(*m, ram::score_1, 0x10);
            native::at_2A5A(*m, 0x2A5A);
            return m;
        };
        const auto standard = run(1);
        const auto modded = run(0);
        for (uint16_t a = ram::work_first; a < ram::work_end; ++a) {
            bool listed = false;
            for (const Range& r : c.moves) listed = listed || (a >= r.first && a <= r.last);
            if (!listed) {
                EXPECT_EQ(peek(*modded, a), peek(*standard, a)) << "unlisted byte " << std::hex << a;
            }
        }
        for (const Range& r : c.moves) {
            bool moved = false;
            for (uint32_t a = r.first; a <= r.last; ++a)
                moved = moved || peek(*modded, static_cast<uint16_t>(a)) != peek(*standard, static_cast<uint16_t>(a));
            EXPECT_TRUE(moved) << "range " << std::hex << r.first << "-" << r.last << " did not move";
        }
    }
    logic::reset_rules(logic::loaded_rules());
    logic::original_rules = saved;
}

// >>through the harness

bool built_in(const char* name) {
    const std::vector<std::string> names = test::recon_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

const test::Harness& levels() {
    static const test::Harness h("levels", {native::levels_entries(), native::hybrids_level_entries()});
    return h;
}

const test::Harness& hybrids() {
    static const test::Harness h("hybrids_level", {native::hybrids_level_entries(), native::levels_entries()});
    return h;
}

// The stack high in work RAM, clear of the variables the routines write.
void high_stack(Machine& m, uint32_t seed) { test::set_stack(m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56))); }

void check_states(const test::Harness& h, uint16_t pc, void (*prepare)(Machine&, std::mt19937&), uint32_t seeds) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = h.state(seed, pc);
        std::mt19937 rng(seed * 7 + pc);
        high_stack(*m, seed);
        prepare(*m, rng);
        h.check(*m);
        if (seed % 10 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(pc);
}

TEST(LevelsThroughHarness, PhaseIdleAndHouseRoutines) {
    if (!built_in("levels")) GTEST_SKIP() << "no reconstruction levels.asm is built in";
    for (uint16_t pc : {0x0E36, 0x1376, 0x13DD, 0x2069, 0x208C, 0x20AF}) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << pc);
        check_states(levels(), pc, steer, 300);
    }
}

// Rows from B or through the pointer at 0x4E0A, rows past the table, and a
// pointer into the sprite attributes (the body leaves its copy).
void level_row(Machine& m, std::mt19937& rng) {
    const uint32_t pick = rng() % 10;
    const uint8_t row = static_cast<uint8_t>(pick == 9 ? 21 + rng() % 235 : rng() % 21);
    const bool through_pointer = row == 0 || rng() % 2;
    m.bc = static_cast<uint16_t>((through_pointer ? 0 : row) << 8 | (m.bc & 0xFF));
    poke_word(m, ram::level_row_pointer, pick == 8 ? ram::sprite_attributes + 5 : ram::level);
    poke(m, ram::level, row);
}

TEST(LevelsThroughHarness, LevelSetup) {
    if (!built_in("levels")) GTEST_SKIP() << "no reconstruction levels.asm is built in";
    check_states(levels(), 0x070E, level_row, 300);
}

// The hero on a tile inside video RAM (or beyond it), a dot, an energizer
// or something else there, the queue pointer in its page, at its wrap or
// outside work RAM, and the house flags and counts at random.
void hero_tile(Machine& m, std::mt19937& rng) {
    const bool inside = rng() % 8 != 0;
    poke(m, ram::hero_tile, static_cast<uint8_t>(inside ? 32 + rng() % 32 : rng()));
    poke(m, ram::hero_tile + 1, static_cast<uint8_t>(inside ? rng() % 30 : rng()));
    const uint32_t v = logic::tile_index(peek(m, ram::hero_tile), peek(m, ram::hero_tile + 1));
    static constexpr uint8_t codes[] = {16, 16, 16, 20, 20, 64, 0x13, 0xC0};
    if (v + 64 < 1024) m.board.video[v + 64] = codes[rng() % std::size(codes)];
    const uint32_t q = rng() % 10;
    poke_word(m, ram::task_queue_pointer,
              q == 0   ? ram::task_queue + 62
              : q == 1 ? static_cast<uint16_t>(rng())
                       : static_cast<uint16_t>(ram::task_queue + 2 * (rng() % 32)));
    for (uint16_t a : {ram::shared_counter_on, uint16_t{ram::ghost_state + 1}, uint16_t{ram::ghost_state + 2}, uint16_t{ram::ghost_state + 3}})
        poke(m, a, rng() % 3 ? 0 : 1);
}

TEST(LevelsThroughHarness, EatDot) {
    if (!built_in("hybrids_level")) GTEST_SKIP() << "no reconstruction hybrids_level.asm is built in";
    check_states(hybrids(), 0x19CD, hero_tile, 400);
}

// A points index (sometimes past 13), either player with a BCD score, a
// threshold and the extra-life flag; now and then the attract mode.
void points(Machine& m, std::mt19937& rng) {
    poke(m, ram::main_state, rng() % 8 == 0 ? 1 : 3);
    m.bc = static_cast<uint16_t>((rng() % 16 == 0 ? 14 + rng() % 242 : rng() % 14) << 8 | (m.bc & 0xFF));
    poke(m, ram::current_player, rng() % 2 ? 0 : static_cast<uint8_t>(1 + rng() % 255));
    auto bcd = [&] { return static_cast<uint8_t>((rng() % 10) << 4 | rng() % 10); };
    for (uint16_t s : {ram::score_1, ram::score_2}) {
        poke(m, s, static_cast<uint8_t>(bcd() & 0xF0));  // scores are whole tens
        poke(m, static_cast<uint16_t>(s + 1), bcd());
        poke(m, static_cast<uint16_t>(s + 2), rng() % 2 ? 0 : bcd());
        poke(m, static_cast<uint16_t>(s + 3), static_cast<uint8_t>(rng() % 2));
    }
    static constexpr uint8_t thresholds[] = {0x10, 0x15, 0x20, 0x00};
    poke(m, ram::extra_life_at, rng() % 5 ? thresholds[rng() % 4] : bcd());
}

TEST(LevelsThroughHarness, AddPoints) {
    if (!built_in("hybrids_level")) GTEST_SKIP() << "no reconstruction hybrids_level.asm is built in";
    check_states(hybrids(), 0x2A5A, points, 400);
}

}  // namespace
}  // namespace vorblix

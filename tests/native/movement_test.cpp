// The direction chooser hybrid against its Z80 reconstruction: seeded mazes,
// positions and targets (every mix of walls, the reverse and ties), each
// checked three ways with its cost and stack bytes, the frame's end, the
// exit registers, and the cases it leaves to the generic step.
#include <gtest/gtest.h>

#include <memory>

#include "logic/maze_view.h"
#include "logic/movement.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/entry_bench.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using test::peek;
using test::poke;

// The chooser and the four target routines that call it.
const test::Harness& harness() {
    static const test::Harness h("targets", {native::movement_entries()});
    return h;
}

// The video RAM address of tile (x, y).
uint16_t tile_address(uint8_t x, uint8_t y) { return static_cast<uint16_t>(0x4040 + logic::tile_index(x, y)); }

// A state at the chooser: position (y << 8 | x) inside the maze, a target,
// a direction 0-3, and the stack clear of the scratch bytes (where the
// routine's pushes and its stores would meet in another order).
std::unique_ptr<Machine> chooser_state(uint32_t seed) {
    auto m = harness().state(seed, 0x2966);
    const uint32_t r = seed * 2654435761u;
    const auto x = static_cast<uint8_t>(33 + r % 28), y = static_cast<uint8_t>(33 + (r >> 8) % 26);
    m->hl = static_cast<uint16_t>(y << 8 | x);
    m->af = static_cast<uint16_t>((seed % 4) << 8 | (m->af & 0xFF));
    if (seed % 3 == 0) m->de = static_cast<uint16_t>((y + (r >> 16) % 5 - 2) << 8 | (x + (r >> 20) % 5 - 2));
    if ((m->sp >= ram::hero_direction && m->sp < ram::ghost_tunnel_pattern + 2) ||
        (m->sp >= ram::animation_phase && m->sp < 0x4DE0))
        test::set_stack(*m, 0x4F00);
    return m;
}

TEST(Chooser, SeededMazesAgainstTheReconstruction) {
    const test::Harness& h = harness();
    int returned = 0;
    for (uint32_t seed = 0; seed < 500; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto m = chooser_state(seed);
        const test::Outcome o = h.check(*m);
        // The hybrid ran to the routine's RET, or the frame's end was too
        // near and the generic step took over.
        if (o.pc == test::Harness::landing()) ++returned;
        if (seed % 50 == 0) h.check_frame_end(*m);
    }
    EXPECT_GT(returned, 300);
}

// Every way but the reverse a wall; the current direction comes back.
TEST(Chooser, AllWallsAndTheExitRegisters) {
    const test::Harness& h = harness();
    for (uint8_t d = 0; d < 4; ++d) {
        SCOPED_TRACE(int(d));
        auto m = chooser_state(7 + d);
        m->frame_cycles = 1000;
        m->hl = 0x2D2C;  // (44, 45)
        m->af = static_cast<uint16_t>(d << 8);
        for (uint8_t k = 0; k < 4; ++k) {
            const auto x = static_cast<uint8_t>(44 + logic::direction_dx[k]);
            const auto y = static_cast<uint8_t>(45 + logic::direction_dy[k]);
            poke(*m, tile_address(x, y), k == (d ^ 2) ? 0x10 : 0xC0);
        }
        const test::Outcome o = h.check(*m);
        EXPECT_TRUE(o.ran);
        EXPECT_EQ(o.t_states, 1761u);
        EXPECT_EQ(o.m1, 227u);
        const auto after = h.after_entry(*m);
        EXPECT_EQ(after->af >> 8, d);
        EXPECT_EQ(after->de, 2 * d);
        EXPECT_EQ(after->hl, logic::direction_dy[d] << 8 | logic::direction_dx[d]);
        EXPECT_EQ(after->ix, 0x32FF + 2 * d);
        EXPECT_EQ(after->iy, ram::chooser_from);
        EXPECT_EQ(after->bc, m->bc);
        EXPECT_EQ(test::peek_word(*after, ram::best_distance), 0xFFFF);
        if (d == 0) {
            EXPECT_EQ(after->af & 0xFF, 0x44);
        }
    }
}

// Open neighbours: the squared distance measured for each, from (0x30,
// 0x22) with walls in the directions a case names (bit k: direction k).
TEST(Chooser, OpenNeighboursAndTheirDistances) {
    const test::Harness& h = harness();
    const struct {
        uint16_t target;
        uint8_t direction;
        uint8_t walls;
    } cases[] = {{0x1D22, 0, 0}, {0x0000, 3, 0}, {0x3F05, 1, 1 << 1}, {0xFFFF, 0, 1 << 0}, {0x1D22, 0, 0x0B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.target << " " << int(c.direction));
        auto m = chooser_state(21);
        m->frame_cycles = 1000;
        m->hl = 0x2230;
        m->de = c.target;
        m->af = static_cast<uint16_t>(c.direction << 8);
        for (uint8_t k = 0; k < 4; ++k) {
            const auto x = static_cast<uint8_t>(0x30 + logic::direction_dx[k]);
            const auto y = static_cast<uint8_t>(0x22 + logic::direction_dy[k]);
            poke(*m, tile_address(x, y), (c.walls >> k & 1) ? 0xC0 : 0x40);
        }
        EXPECT_EQ(h.check(*m).pc, test::Harness::landing());
    }
    h.expect_recon_costs_met(0x2966);
}

// A direction above 3 or a neighbour other than the reverse outside video
// RAM: the generic step.
TEST(Chooser, LeftToTheGenericStep) {
    const test::Harness& h = harness();
    const struct {
        uint16_t position;
        uint8_t direction;
    } cases[] = {
        {0x2D2C, 4}, {0x2D2C, 0xFF}, {0x1D2C, 1}, {0x1E2C, 0}, {0x3D2C, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.position << " " << int(c.direction));
        auto m = chooser_state(3);
        m->hl = c.position;
        m->frame_cycles = 1000;
        m->af = static_cast<uint16_t>(c.direction << 8);
        // The generic step stops at the routine's first call or jump; the
        // hybrid would have returned.
        EXPECT_NE(h.check(*m).pc, test::Harness::landing());
    }
    // Only the reverse's neighbour outside video RAM: the hybrid runs.
    // From (44, 61) the neighbour below, (44, 62), lies in colour RAM.
    auto m = chooser_state(4);
    m->frame_cycles = 1000;
    m->hl = 0x3D2C;
    m->af = 0x0000;
    EXPECT_EQ(h.check(*m).pc, test::Harness::landing());
}


// The ghosts' targets, read back from the chooser's scratch bytes (0x4D40 x,
// 0x4D41 y), with the return address of the chooser's call left below SP,
// over an open maze. Hero at (40, 44) heading (1, 0) unless a case says
// otherwise; the red ghost's next tile at (30, 50).
TEST(GhostTargets, EachGhostsTargetAndTheChoosersCall) {
    const struct {
        int ghost;
        uint8_t phase, sub_state, speed_up;  // 0x4DC1, 0x4E04, 0x4DB6
        uint16_t hero, heading, position;    // 0x4D39, 0x4D1C, the ghost's next tile
        uint16_t target, back;
    } cases[] = {
        // red: the fixed corner only before its first speed-up
        {0, 0, 3, 0, 0x2C28, 0x0001, 0x322E, 0x221D, 0x2751},
        {0, 0, 3, 1, 0x2C28, 0x0001, 0x322E, 0x2C28, 0x2765},
        {0, 1, 3, 0, 0x2C28, 0x0001, 0x322E, 0x2C28, 0x2765},
        {0, 0, 2, 0, 0x2C28, 0x0001, 0x322E, 0x2C28, 0x2765},
        // pink: four tiles ahead of the hero, a 16-bit sum (x carries into y)
        {1, 0, 3, 0, 0x2C28, 0x0001, 0x2A2A, 0x391D, 0x2787},
        {1, 0, 2, 0, 0x2C28, 0x0001, 0x2A2A, 0x2C2C, 0x27A2},
        {1, 1, 3, 0, 0x2CFE, 0x0001, 0x2A2A, 0x2D02, 0x27A2},
        // cyan: twice two tiles ahead less the red ghost's tile, byte by byte
        {2, 0, 3, 0, 0x2C28, 0x0001, 0x2A2A, 0x2040, 0x27C4},
        {2, 0, 2, 0, 0x2C28, 0x0001, 0x2A2A, 0x2636, 0x27EA},
        {2, 1, 2, 0, 0x2C28, 0xFF00, 0x2A2A, 0x2232, 0x27EA},
        // orange: the hero when the squared distance is 64 or more
        {3, 0, 3, 0, 0x2C28, 0x0001, 0x2A2A, 0x3B40, 0x280C},
        {3, 0, 2, 0, 0x2C28, 0x0001, 0x2C30, 0x2C28, 0x2834},  // 8 * 8
        {3, 1, 2, 0, 0x2C28, 0x0001, 0x2B2F, 0x3B40, 0x280C},  // 7 * 7 + 1 * 1
        {3, 0, 2, 0, 0x2C28, 0x0001, 0x2C2F, 0x3B40, 0x280C},  // 7 * 7
    };
    static constexpr NativeRoutine entries[4] = {native::at_2730, native::at_276C, native::at_27A9, native::at_27F1};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ghost " << c.ghost << " position " << std::hex << c.position);
        test::EntryBench b;
        for (uint16_t a = 0x4040; a < 0x4400; ++a) b.poke(a, 0x40);
        b.poke(ram::phase_index, c.phase);
        b.poke(ram::sub_state, c.sub_state);
        b.poke(ram::first_speed_up, c.speed_up);
        b.poke16(ram::hero_tile, c.hero);
        b.poke16(ram::hero_vector, c.heading);
        b.poke16(ram::ghost_next_tile, c.ghost == 0 ? c.position : 0x321E);
        b.poke16(static_cast<uint16_t>(ram::ghost_next_tile + 2 * c.ghost), c.position);
        b.poke(static_cast<uint16_t>(ram::ghost_wanted_direction + c.ghost), 1);
        const test::EntryCost cost = b.call(entries[c.ghost], 0x2730);
        EXPECT_EQ(b.m.pc, test::EntryBench::caller);
        EXPECT_EQ(b.peek16(ram::chooser_target), c.target);
        EXPECT_EQ(b.peek16(test::EntryBench::stack - 2), c.back);
        // The direction stored is the one the chooser returned, with its vector.
        const uint8_t d = b.peek(static_cast<uint16_t>(ram::ghost_wanted_direction + c.ghost));
        EXPECT_EQ(d, b.m.af >> 8);
        EXPECT_EQ(b.peek16(static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * c.ghost)),
                  logic::direction_dy[d] << 8 | logic::direction_dx[d]);
        EXPECT_GT(cost.t_states, 1700u);
    }
}


// A state at ghost g's target routine: its next tile inside the maze and a
// direction 0-3, the phase bit, the sub-state (3 in the corner phase), the
// red ghost's first speed-up, the hero's tile and vector and the red
// ghost's tile at random; the stack clear of the chooser's scratch bytes.
std::unique_ptr<Machine> target_state(uint32_t seed, int g) {
    static constexpr uint16_t entries[4] = {0x2730, 0x276C, 0x27A9, 0x27F1};
    auto m = harness().state(seed, entries[g]);
    const uint32_t r = seed * 2654435761u;
    const auto near = [&](int shift) { return static_cast<uint8_t>(33 + (r >> shift) % 26); };
    test::poke_word(*m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g),
                    static_cast<uint16_t>(near(8) << 8 | (near(0) + 2)));
    if (g != 0) test::poke_word(*m, ram::ghost_next_tile, static_cast<uint16_t>(near(4) << 8 | near(12)));
    poke(*m, static_cast<uint16_t>(ram::ghost_wanted_direction + g), static_cast<uint8_t>(seed % 4));
    poke(*m, ram::phase_index, static_cast<uint8_t>(r >> 3));
    poke(*m, ram::sub_state, seed % 3 == 0 ? 3 : static_cast<uint8_t>(r >> 11));
    poke(*m, ram::first_speed_up, seed % 5 < 2 ? 1 : 0);
    // the hero near the ghost now and then (the orange ghost's 63 / 64)
    const uint16_t ghost = test::peek_word(*m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g));
    test::poke_word(*m, ram::hero_tile,
                    seed % 4 == 0 ? static_cast<uint16_t>(ghost + (seed % 9) - 4 + ((seed / 9 % 9) << 8) - 0x400)
                                  : static_cast<uint16_t>(near(16) << 8 | near(20)));
    test::poke_word(*m, ram::hero_vector,
                    static_cast<uint16_t>(logic::direction_dy[r % 4] << 8 | logic::direction_dx[r % 4]));
    // (where the routine's pushes and its stores would meet in another order)
    if (m->sp >= ram::ghost_position && m->sp < ram::dot_bitmap + 10) test::set_stack(*m, 0x4F00);
    return m;
}

// Ghost g's seeded states 0 to count - 1 checked three ways, the frame's
// end from every fifth of them.
void check_ghost_seeds(const test::Harness& h, std::unique_ptr<Machine> (*state)(uint32_t, int), int g,
                       uint32_t count) {
    for (uint32_t seed = 0; seed < count; ++seed) {
        SCOPED_TRACE(testing::Message() << "ghost " << g << " seed " << seed);
        auto m = state(seed, g);
        h.check(*m);
        if (seed % (count / 5) == 0) h.check_frame_end(*m);
    }
}

TEST(GhostTargets, SeededStatesAgainstTheReconstruction) {
    for (int g = 0; g < 4; ++g) check_ghost_seeds(harness(), target_state, g, 300);
}

// Walls on the three sides the chooser tests (current direction 0), each
// target case of each ghost; and the cases left to the generic step.
TEST(GhostTargets, EveryTargetCaseAndWhatIsLeftToTheGenericStep) {
    const test::Harness& h = harness();
    const struct {
        uint8_t phase, sub_state, speed_up;  // 0x4DC1, 0x4E04, 0x4DB6
    } cases[] = {{1, 3, 0}, {0, 3, 1}, {0, 2, 0}, {0, 3, 0}, {1, 2, 1}};
    static constexpr uint16_t entries[4] = {0x2730, 0x276C, 0x27A9, 0x27F1};
    for (int g = 0; g < 4; ++g) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "ghost " << g << " phase " << int(c.phase) << " sub-state "
                                            << int(c.sub_state) << " speed-up " << int(c.speed_up));
            auto m = target_state(11, g);
            m->frame_cycles = 1000;
            test::poke_word(*m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g), 0x2D2C);
            poke(*m, static_cast<uint16_t>(ram::ghost_wanted_direction + g), 0);
            poke(*m, ram::phase_index, c.phase);
            poke(*m, ram::sub_state, c.sub_state);
            poke(*m, ram::first_speed_up, c.speed_up);
            for (uint8_t k : {0, 1, 3})
                poke(*m, tile_address(static_cast<uint8_t>(44 + logic::direction_dx[k]), static_cast<uint8_t>(45 + logic::direction_dy[k])), 0xC0);
            EXPECT_EQ(h.check(*m).pc, test::Harness::landing());
        }
        if (g == 3) {
            // The orange ghost at (0x30, 0x22), walls around, the hero at a
            // squared distance of 0, 49, 64 and 68.
            const struct {
                uint8_t phase, sub_state;
                uint16_t hero;
            } far_near[] = {{1, 3, 0x2230}, {0, 2, 0x2238}, {0, 2, 0x2237}, {1, 3, 0x2428}};
            for (const auto& c : far_near) {
                SCOPED_TRACE(testing::Message() << "orange, the hero at " << std::hex << c.hero);
                auto m = target_state(13, 3);
                m->frame_cycles = 1000;
                test::poke_word(*m, ram::ghost_next_tile + 6, 0x2230);
                poke(*m, ram::ghost_wanted_direction + 3, 0);
                poke(*m, ram::phase_index, c.phase);
                poke(*m, ram::sub_state, c.sub_state);
                test::poke_word(*m, ram::hero_tile, c.hero);
                for (uint8_t k : {0, 1, 3})
                    poke(*m, tile_address(static_cast<uint8_t>(0x30 + logic::direction_dx[k]), static_cast<uint8_t>(0x22 + logic::direction_dy[k])), 0xC0);
                EXPECT_EQ(h.check(*m).pc, test::Harness::landing());
            }
        }
        h.expect_recon_costs_met(entries[g]);
        // A direction byte of 4 or more, or a neighbour past video RAM: the
        // generic step stops at the routine's first call or jump.
        for (const auto& [position, direction] : {std::pair<uint16_t, uint8_t>{0x2D2C, 4}, {0x2D2C, 0x80}, {0x1D2C, 1}, {0x3D2C, 3}}) {
            auto m = target_state(12, g);
            m->frame_cycles = 1000;
            test::poke_word(*m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g), position);
            poke(*m, static_cast<uint16_t>(ram::ghost_wanted_direction + g), direction);
            EXPECT_NE(h.check(*m).pc, test::Harness::landing());
        }
    }
}

// >>hero and ghost movement
//
// What these checks compare independently and what agrees by construction.
// The movement bodies run the routines' own instructions (here the
// reconstruction's) through the same instruction executor as the generic
// table, on a copy of work RAM; so the registers, flags, WZ, the cost and
// the branch each run takes agree with the generic run by construction, and
// the harness's comparison of them only shows that the body stepped the
// same instructions and handed them the same memory. Compared
// independently are:
//   - the work RAM that the entry commits: it comes from the movement rule
//     steps run on a fresh copy, not from the executed instructions, so
//     every byte of it is checked against the instructions' own writes on
//     the generic table and on libz80ex;
//   - the subroutines that the bodies perform in place with code of their
//     own (the vector sum at 0x2000, the tile pair at 0x2018, the task
//     queue at 0x0028, and the translated entries' models of the tile and
//     colour routines 0x0065, 0x200F, 0x2052 and 0x205A): their registers,
//     flags, stack bytes, queue writes and cost;
//   - the copy rule: the stack writes replayed from the log, a read outside
//     the copy or a write outside work RAM that hands the step back, and
//     the frame's end (check_frame_end).

const test::Harness& bodies() {
    static const test::Harness h("movement_bodies", {native::movement_entries()});
    return h;
}

constexpr uint16_t ghost_entry[4] = {0x1B36, 0x1C4B, 0x1D22, 0x1DF9};

// Byte v of a seed's stream.
uint8_t pick(uint32_t seed, int v) { return static_cast<uint8_t>((seed * 2654435761u + v * 40503u) >> (v % 3 * 8)); }

// The common part of a movement state: the stack at 0x4FC0, clear of the
// actors' bytes, the task queue pointer inside its page, positions inside
// the maze, and the tile pairs that go with them.
void movement_common(Machine& m, uint32_t seed) {
    test::set_stack(m, 0x4FC0);
    m.frame_cycles = 1000 + seed % 20000;
    test::poke_word(m, ram::task_queue_pointer, static_cast<uint16_t>(ram::task_queue + 2 * (seed % 32)));
    for (int a = 0; a < 5; ++a) {
        // pixel positions, x first, in the maze's span of tiles
        auto x = static_cast<uint8_t>(8 + pick(seed, 10 + a) % 216);
        auto y = static_cast<uint8_t>(24 + pick(seed, 20 + a) % 208);
        if (pick(seed, 15 + a) % 3 == 0) {  // at a tile centre on both axes
            x = static_cast<uint8_t>((x & ~7) | 4);
            y = static_cast<uint8_t>((y & ~7) | 4);
        }
        test::poke(m, static_cast<uint16_t>(ram::ghost_position + 2 * a), x);
        test::poke(m, static_cast<uint16_t>(ram::ghost_position + 1 + 2 * a), y);
        test::poke(m, static_cast<uint16_t>(ram::ghost_tile + 2 * a), static_cast<uint8_t>((x >> 3) + 32));
        test::poke(m, static_cast<uint16_t>(ram::ghost_tile + 1 + 2 * a), static_cast<uint8_t>((y >> 3) + 30));
        // next tile pairs: near the actor, sometimes on the tunnel's wrap rows
        static constexpr uint8_t rows[] = {29, 62, 31, 45, 50, 59};
        test::poke(m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * a),
                   static_cast<uint8_t>(33 + pick(seed, 30 + a) % 26));
        test::poke(m, static_cast<uint16_t>(ram::ghost_next_tile + 1 + 2 * a),
                   pick(seed, 40 + a) % 3 == 0 ? rows[pick(seed, 45 + a) % 6]
                                               : static_cast<uint8_t>(33 + pick(seed, 50 + a) % 26));
        // vectors and directions: one of the four each
        const uint8_t d = pick(seed, 60 + a) % 4, w = pick(seed, 65 + a) % 4;
        test::poke(m, static_cast<uint16_t>(ram::ghost_vector + 2 * a), logic::direction_dx[d]);
        test::poke(m, static_cast<uint16_t>(ram::ghost_vector + 1 + 2 * a), logic::direction_dy[d]);
        test::poke(m, static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * a), logic::direction_dx[w]);
        test::poke(m, static_cast<uint16_t>(ram::ghost_wanted_vector + 1 + 2 * a), logic::direction_dy[w]);
        if (a < 4) {
            test::poke(m, static_cast<uint16_t>(ram::ghost_direction + a), d);
            test::poke(m, static_cast<uint16_t>(ram::ghost_wanted_direction + a), w);
        }
    }
    // the hero's direction bytes go with its vectors (slot 4 above)
    test::poke(m, ram::hero_direction, static_cast<uint8_t>(pick(seed, 64) % 4));
    test::poke(m, ram::hero_wanted_direction, static_cast<uint8_t>(pick(seed, 69) % 4));
    // Every pixel step is taken half of the time.
    for (uint16_t a = ram::hero_pattern; a < ram::phase_times; ++a)
        test::poke(m, a, pick(seed, a) & (seed % 4 == 0 ? 0x7F : 0xFF));
}

// A hero state: paused or not, energized or not, the joystick, attract and
// demonstration sub-states, the tunnel rows, the bonus item.
std::unique_ptr<Machine> hero_state(uint32_t seed) {
    auto m = bodies().state(seed, 0x1806);
    movement_common(*m, seed);
    Machine& s = *m;
    poke(s, ram::hero_pause, seed % 7 == 0 ? static_cast<uint8_t>(seed % 5) : 0xFF);
    poke(s, ram::energized, seed % 3 == 0 ? 1 : 0);
    poke(s, ram::main_state, seed % 11 == 0 ? 1 : 3);
    poke(s, ram::sub_state, seed % 13 == 0 ? 0x10 + seed % 3 : pick(seed, 3) % 16);
    poke(s, ram::current_player, pick(seed, 4) & 1);
    poke(s, ram::cocktail, pick(seed, 5) & 1);
    static constexpr uint8_t sticks[] = {0xFF, 0xFD, 0xFB, 0xFE, 0xF7, 0xF9, 0xF0};
    s.board.in0 = sticks[pick(seed, 6) % 7];
    s.board.in1 = sticks[pick(seed, 7) % 7];
    // The hero's tile pair from its position, sometimes out in the tunnel.
    if (seed % 5 == 0) poke(s, ram::hero_tile + 1, seed % 10 == 0 ? 31 : 60);
    poke(s, ram::tunnel_skip, seed % 9 == 0 ? 1 : 0);
    poke(s, ram::bonus_shown, pick(seed, 8) % 3 ? 1 : 0);
    poke(s, ram::bonus_code, pick(seed, 9) % 3 ? 0x2B : 0);
    if (seed % 17 == 0) test::poke_word(s, ram::hero_position, 0x8094);
    return m;
}

// A ghost state: active, stopped, frightened, in the tunnel (colour 0x1B
// under its tile), no-choice tiles (colour 0x1A), reversals, the red
// ghost's speed-ups.
std::unique_ptr<Machine> ghost_state(uint32_t seed, int g) {
    auto m = bodies().state(seed, ghost_entry[g]);
    movement_common(*m, seed);
    Machine& s = *m;
    poke(s, static_cast<uint16_t>(ram::ghost_state + g), seed % 9 == 0 ? 0 : (seed % 7 == 0 ? 2 : 1));
    poke(s, static_cast<uint16_t>(ram::ghost_stop + g), seed % 11 == 0 ? 1 : 0);
    poke(s, static_cast<uint16_t>(ram::ghost_frightened + g), pick(seed, 1) % 4 == 0 ? 1 : 0);
    poke(s, static_cast<uint16_t>(ram::ghost_reversal + g), pick(seed, 2) % 3 == 0 ? 1 : 0);
    poke(s, ram::reversal_mode, pick(seed, 3) % 2 ? 0x22 : 0x20);
    poke(s, ram::ghost_state + 3, pick(seed, 4) % 3 ? 1 : 0);
    poke(s, ram::first_speed_up, pick(seed, 5) % 3 == 0 ? 1 : 0);
    poke(s, ram::second_speed_up, pick(seed, 6) % 4 == 0 ? 1 : 0);
    poke(s, ram::dots_eaten, pick(seed, 7));
    poke(s, ram::first_speed_up_dots, pick(seed, 8) % 40);
    poke(s, ram::second_speed_up_dots, pick(seed, 9) % 20);
    // The colour under the ghost's tile and under its next tile.
    const uint16_t tile = test::peek_word(s, static_cast<uint16_t>(ram::ghost_tile + 2 * g));
    const uint16_t next = test::peek_word(s, static_cast<uint16_t>(ram::ghost_next_tile + 2 * g));
    const auto colour_of = [&](uint16_t pair) {
        return static_cast<uint16_t>(0x4440 + logic::tile_index(static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8)));
    };
    if (colour_of(tile) < 0x4800) poke(s, colour_of(tile), seed % 5 == 0 ? 0x1B : 0x01);
    if (colour_of(next) < 0x4800) poke(s, colour_of(next), seed % 6 == 0 ? 0x1A : 0x01);
    return m;
}

TEST(HeroMovement, SeededStatesAgainstTheReconstruction) {
    const test::Harness& h = bodies();
    int returned = 0, dot = 0;
    for (uint32_t seed = 0; seed < 600; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto m = hero_state(seed);
        const test::Outcome o = h.check(*m);
        if (o.pc == 0x19CD)
            ++dot;
        else
            ++returned;
        if (seed % 60 == 0) h.check_frame_end(*m);
    }
    EXPECT_GT(returned, 100);
    EXPECT_GT(dot, 100);
    h.expect_recon_costs_met(0x1806);
}

TEST(GhostMovement, SeededStatesAgainstTheReconstruction) {
    const test::Harness& h = bodies();
    for (int g = 0; g < 4; ++g) {
        check_ghost_seeds(h, ghost_state, g, 400);
        h.expect_recon_costs_met(ghost_entry[g]);
    }
}


// The cases the hybrids hand to the generic step, and the short paths.
TEST(Movement, PausedBonusItemAndTheQueueOutsideTheCopy) {
    const test::Harness& h = bodies();
    static constexpr auto still_on_the_item = [](Machine& m) {
        // Nothing pressed, standing still on 0x8094 facing up: the move keeps it there.
        test::poke_word(m, ram::hero_position, 0x8094);
        test::poke_word(m, ram::hero_tile, static_cast<uint16_t>((0x80 >> 3) + 30) << 8 | ((0x94 >> 3) + 32));
        test::poke_word(m, ram::hero_vector, 0);
        test::poke(m, ram::hero_direction, 0);
        test::poke(m, ram::hero_pause, 0xFF);
        test::poke_word(m, ram::hero_pattern, 0xFFFF);
        test::poke_word(m, ram::hero_pattern + 2, 0xFFFF);
        test::poke(m, ram::energized, 0);
        test::poke(m, ram::main_state, 3);
        test::poke(m, ram::sub_state, 0);
        test::poke(m, ram::tunnel_skip, 0);
        test::poke(m, ram::bonus_shown, 1);
        test::poke(m, ram::bonus_code, 0x2B);
        m.board.in0 = m.board.in1 = 0xFF;
        test::poke(m, 0x4040 + logic::tile_index((0x94 >> 3) + 32, (0x80 >> 3) + 30), 0x10);
    };
    static constexpr auto ghost_choosing = [](Machine& m, uint16_t queue) {
        // Ghost 1 active at a tile centre in the maze, not frightened: it queues its choice.
        test::poke(m, ram::ghost_state + 1, 1);
        test::poke(m, ram::ghost_stop + 1, 0);
        test::poke(m, ram::ghost_frightened + 1, 0);
        test::poke_word(m, ram::ghost_position + 2, 0x6464);
        test::poke_word(m, ram::ghost_vector + 2, 0x0001);
        test::poke_word(m, ram::ghost_next_tile + 2, 0x2C2C);
        test::poke_word(m, ram::ghost_tile + 2, 0x2C2C);
        test::poke_word(m, ram::ghost_pattern_copies, 0xFFFF);
        test::poke_word(m, ram::ghost_pattern_copies + 2, 0xFFFF);
        test::poke(m, 0x4440 + logic::tile_index(0x2C, 0x2C), 0x01);
        test::poke_word(m, ram::task_queue_pointer, queue);
    };
    static constexpr auto hero_moving_up = [](Machine& m, uint16_t sp) {
        // Nothing pressed, moving along direction 1 in the open at a tile
        // centre: the tile ahead (0x200F) saves its registers 8 bytes below
        // the step's SP.
        still_on_the_item(m);
        test::poke(m, ram::bonus_shown, 0);
        const auto vector = static_cast<uint16_t>(logic::direction_dy[1] << 8 | logic::direction_dx[1]);
        test::poke_word(m, ram::hero_vector, vector);
        test::poke_word(m, ram::hero_wanted_vector, vector);
        test::poke(m, ram::hero_direction, 1);
        for (uint16_t a = 0x4040; a < 0x4440; ++a) test::poke(m, a, 0x10);
        test::set_stack(m, sp);
    };
    const struct {
        const char* what;
        uint16_t pc;
        void (*setup)(Machine&);
        bool hybrid;        // false: handed to the generic step
        uint32_t t_states;  // 0: not checked
    } cases[] = {
        {"paused", 0x1806, [](Machine& m) { test::poke(m, ram::hero_pause, 3); }, true, 54},
        {"on the bonus item", 0x1806, still_on_the_item, false, 0},
        {"task queue in its page", 0x1C4B, [](Machine& m) { ghost_choosing(m, ram::task_queue); }, true, 0},
        {"task queue past the copy", 0x1C4B, [](Machine& m) { ghost_choosing(m, ram::work_last); }, false, 0},
        {"task queue below work RAM", 0x1C4B, [](Machine& m) { ghost_choosing(m, 0x4BFE); }, false, 0},
        // The tile and colour routines' stack bytes must stay in work RAM too.
        {"tile ahead's stack bytes in work RAM", 0x1806, [](Machine& m) { hero_moving_up(m, 0x4C08); }, true, 0},
        {"tile ahead's stack bytes below it", 0x1806, [](Machine& m) { hero_moving_up(m, 0x4C06); }, false, 0},
        {"tunnel test's stack bytes in work RAM", 0x1C4B,
         [](Machine& m) { ghost_choosing(m, ram::task_queue), test::set_stack(m, 0x4C0A); }, true, 0},
        {"tunnel test's stack bytes below it", 0x1C4B,
         [](Machine& m) { ghost_choosing(m, ram::task_queue), test::set_stack(m, 0x4C08); }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = h.state(5, c.pc);
        movement_common(*m, 5);
        c.setup(*m);
        const test::Outcome o = h.check(*m);
        // The hybrid returns or goes on to the dot routine; the generic step
        // stops at the routine's first call.
        EXPECT_EQ(o.pc == test::Harness::landing() || o.pc == 0x19CD, c.hybrid);
        if (c.t_states != 0) {
            EXPECT_EQ(o.t_states, c.t_states);
        }
    }
}

}  // namespace
}  // namespace vorblix

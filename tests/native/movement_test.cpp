// The direction chooser hybrid against its Z80 reconstruction: seeded mazes,
// positions and targets (every mix of walls, the reverse and ties), each
// checked three ways with its cost and stack bytes, the frame's end, the
// exit registers, and the cases it leaves to the generic step.
#include <gtest/gtest.h>

#include <memory>

#include "logic/maze_view.h"
#include "logic/movement.h"
#include "native/entries.h"
#include "native/entry_bench.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using test::peek;
using test::poke;

const test::Harness& harness() {
    static const test::Harness h("movement", {native::movement_entries()});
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
    if ((m->sp >= 0x4D30 && m->sp < 0x4D60) || (m->sp >= 0x4DC0 && m->sp < 0x4DE0)) test::set_stack(*m, 0x4F00);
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
        EXPECT_EQ(after->iy, 0x4D3E);
        EXPECT_EQ(after->bc, m->bc);
        EXPECT_EQ(test::peek_word(*after, 0x4D44), 0xFFFF);
        if (d == 0) {
            EXPECT_EQ(after->af & 0xFF, 0x44);
        }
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
        b.poke(0x4DC1, c.phase);
        b.poke(0x4E04, c.sub_state);
        b.poke(0x4DB6, c.speed_up);
        b.poke16(0x4D39, c.hero);
        b.poke16(0x4D1C, c.heading);
        b.poke16(0x4D0A, c.ghost == 0 ? c.position : 0x321E);
        b.poke16(static_cast<uint16_t>(0x4D0A + 2 * c.ghost), c.position);
        b.poke(static_cast<uint16_t>(0x4D2C + c.ghost), 1);
        const test::EntryCost cost = b.call(entries[c.ghost], 0x2730);
        EXPECT_EQ(b.m.pc, test::EntryBench::caller);
        EXPECT_EQ(b.peek16(0x4D40), c.target);
        EXPECT_EQ(b.peek16(test::EntryBench::stack - 2), c.back);
        // The direction stored is the one the chooser returned, with its vector.
        const uint8_t d = b.peek(static_cast<uint16_t>(0x4D2C + c.ghost));
        EXPECT_EQ(d, b.m.af >> 8);
        EXPECT_EQ(b.peek16(static_cast<uint16_t>(0x4D1E + 2 * c.ghost)),
                  logic::direction_dy[d] << 8 | logic::direction_dx[d]);
        EXPECT_GT(cost.t_states, 1700u);
    }
}

}  // namespace
}  // namespace vorblix

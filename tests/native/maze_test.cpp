// The maze-position routines and the dot-memory refill against their Z80
// reconstruction: many seeded states per entry with each path's cost, the
// bytes left below SP, the cases at the edges of the maze arithmetic, and
// stacks that cannot hold a return address.
#include <gtest/gtest.h>

#include <memory>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using test::peek;
using test::peek_word;
using test::poke;

const test::Harness& harness() {
    static const test::Harness h("maze", {native::maze_entries()});
    return h;
}

// The colour byte's address of position y << 8 | x.
uint16_t colour_of(uint16_t position) {
    return static_cast<uint16_t>(0x4440 + ((position >> 8) & 31) * 32 + (((position & 0xFF) - 32) & 255));
}

// SP moved clear of the dot memory 0x4E16-0x4E37 (where the refill would
// overwrite its own return addresses).
void stack_clear_of_dots(Machine& m) {
    if (m.sp >= ram::house_dot_counters + 1 && m.sp < 0x4E40) test::set_stack(m, 0x4F00);
}

struct EntryCase {
    uint16_t address;
    uint32_t t_states;  // the path that the case's states take
    uint32_t m1;
    int variant;  // 205A: 1 the position is a tunnel tile, 0 it is not
};

constexpr EntryCase entry_cases[] = {
    {0x0065, 198, 32, 0}, {0x2000, 94, 11, 0},  {0x200F, 347, 48, 0},  {0x2018, 88, 19, 0},
    {0x2052, 246, 36, 0}, {0x205A, 308, 43, 1}, {0x205A, 310, 43, 0}, {0x24C9, 964, 112, 0},
};

TEST(MazeRoutines, EveryEntryOnSeededStatesWithItsCost) {
    const test::Harness& h = harness();
    for (const EntryCase& c : entry_cases) {
        for (uint32_t seed = 0; seed < 300; ++seed) {
            SCOPED_TRACE(testing::Message() << "entry " << std::hex << c.address << " seed " << std::dec << seed);
            auto m = h.state(seed, c.address);
            bool own_return_patched = false;
            if (c.address == 0x205A) {
                // Tunnel or not; BC sometimes aimed at the stack, even at the
                // routine's own return address.
                if (c.variant && colour_of(m->hl) >= 0x4800) m->hl = 0x0A50;  // a position inside colour RAM
                poke(*m, colour_of(m->hl), c.variant ? 0x1B : static_cast<uint8_t>(seed % 2 ? 0x1A : 0x9B));
                if (seed % 10 == 0) m->bc = static_cast<uint16_t>(m->sp - 8 + seed / 10 % 10);
                own_return_patched = m->bc == m->sp || m->bc == static_cast<uint16_t>(m->sp + 1);
            }
            if (c.address == 0x200F && seed % 4 == 0) {
                // Positions read from the bytes that the calls push.
                m->ix = static_cast<uint16_t>(m->sp - 2 - seed / 4 % 4);
                m->iy = static_cast<uint16_t>(m->sp - 6);
            }
            if (c.address == 0x24C9) stack_clear_of_dots(*m);
            const test::Outcome o = h.check(*m);
            EXPECT_TRUE(o.ran);
            EXPECT_EQ(o.t_states, c.t_states);
            EXPECT_EQ(o.m1, c.m1);
            if (!own_return_patched) {
                EXPECT_EQ(o.pc, test::Harness::landing());
            }
            if (seed % 60 == 0 && !own_return_patched) h.check_frame_end(*m);
        }
    }
    for (const EntryCase& c : entry_cases) h.expect_recon_costs_met(c.address);
}

TEST(MazeRoutines, LeaveTheBytesOfTheirCallsAndSavesBelowSp) {
    const test::Harness& h = harness();
    for (uint32_t seed = 0; seed < 40; ++seed) {
        for (uint16_t address : {0x0065, 0x200F, 0x2052, 0x205A, 0x24C9}) {
            SCOPED_TRACE(testing::Message() << "entry " << std::hex << address << " seed " << std::dec << seed);
            auto before = h.state(seed, address);
            stack_clear_of_dots(*before);
            const Machine& b = *before;
            const auto m = h.after_entry(b);
            const uint16_t sp = b.sp;
            auto below = [&](int n) { return peek(*m, static_cast<uint16_t>(sp - n)); };
            const uint8_t a = static_cast<uint8_t>(b.af >> 8), f = static_cast<uint8_t>(b.af);
            const uint8_t hi = static_cast<uint8_t>(b.bc >> 8), lo = static_cast<uint8_t>(b.bc);
            switch (address) {
                case 0x0065:
                    EXPECT_EQ(below(1), a);
                    EXPECT_EQ(below(2), f);
                    EXPECT_EQ(below(3), hi);
                    EXPECT_EQ(below(4), lo);
                    break;
                case 0x200F: {
                    // The second call's return address over the first; the
                    // sum's A and F saved by 0x0065.
                    uint8_t y = 0;
                    const uint8_t sum_f = native::add8(peek(b, static_cast<uint16_t>(b.ix + 1)),
                                                       peek(b, static_cast<uint16_t>(b.iy + 1)), 0, y);
                    EXPECT_EQ(peek_word(*m, static_cast<uint16_t>(sp - 2)), 0x2015);
                    EXPECT_EQ(below(3), y);
                    EXPECT_EQ(below(4), sum_f);
                    EXPECT_EQ(below(5), hi);
                    EXPECT_EQ(below(6), lo);
                    break;
                }
                case 0x2052:
                    EXPECT_EQ(peek_word(*m, static_cast<uint16_t>(sp - 2)), 0x2055);
                    EXPECT_EQ(below(3), a);
                    EXPECT_EQ(below(4), f);
                    EXPECT_EQ(below(5), hi);
                    EXPECT_EQ(below(6), lo);
                    break;
                case 0x205A:
                    if (b.bc >= sp - 8 && b.bc < sp + 2) break;  // the result overwrote them
                    EXPECT_EQ(peek_word(*m, static_cast<uint16_t>(sp - 2)), 0x205D);
                    EXPECT_EQ(peek_word(*m, static_cast<uint16_t>(sp - 4)), 0x2055);
                    EXPECT_EQ(below(5), a);
                    EXPECT_EQ(below(6), f);
                    EXPECT_EQ(below(7), hi);
                    EXPECT_EQ(below(8), lo);
                    break;
                default:
                    EXPECT_EQ(peek_word(*m, static_cast<uint16_t>(sp - 2)), 0x24D6);
                    break;
            }
        }
    }
}

TEST(MazeRoutines, EdgesOfThePositionArithmetic) {
    const test::Harness& h = harness();

    // No clamping: y & 31 = 31 and x - 32 wrapping to 255 reach colour RAM.
    auto m = h.state(1, 0x0065);
    m->hl = 0x3F1F;
    h.check(*m);
    EXPECT_EQ(h.after_entry(*m)->hl, 0x451F);

    // x and y are added apart: 0xF0 + 0x20 wraps to 0x10 without a carry into y.
    m = h.state(2, 0x2000);
    m->ix = ram::ghost_position;
    m->iy = ram::ghost_next_tile + 6;
    poke(*m, ram::ghost_position, 0xF0);
    poke(*m, ram::ghost_position + 1, 0x21);
    poke(*m, ram::ghost_next_tile + 6, 0x20);
    poke(*m, ram::ghost_next_tile + 7, 0x02);
    h.check(*m);
    auto r = h.after_entry(*m);
    EXPECT_EQ(r->hl, 0x2310);
    EXPECT_EQ(r->af >> 8, 0x23);

    // The tile ahead of the sum, with F of AND A: 0x54 for tile 0.
    m = h.state(3, 0x200F);
    test::set_stack(*m, 0x4F00);  // clear of the positions
    m->ix = ram::ghost_position;
    m->iy = ram::ghost_next_tile + 6;
    poke(*m, ram::ghost_position, 0x30);
    poke(*m, ram::ghost_position + 1, 0x05);
    poke(*m, ram::ghost_next_tile + 6, 0x02);
    poke(*m, ram::ghost_next_tile + 7, 0x01);  // position 0x0632: tile 0x4040 + 6 * 32 + 0x12
    poke(*m, 0x4112, 0x00);
    h.check(*m);
    r = h.after_entry(*m);
    EXPECT_EQ(r->hl, 0x4112);
    EXPECT_EQ(r->af, 0x0054);

    // Pixel to tile: H := (H >> 3) + 30, L := (L >> 3) + 32, H flag from the low
    // digit of H >> 3 plus 0x0E.
    m = h.state(4, 0x2018);
    m->hl = 0xF8FF;  // H >> 3 = 31, L >> 3 = 31
    h.check(*m);
    r = h.after_entry(*m);
    EXPECT_EQ(r->hl, 0x3D3F);
    EXPECT_EQ(r->af, 0x3D38);  // bits 5 and 3 of 0x3D, H set
    m->hl = 0x0800;            // H >> 3 = 1: no half carry
    h.check(*m);
    EXPECT_EQ(h.after_entry(*m)->af, 0x1F08);

    // The colour address is the tile address + 0x0400 with DE = 0x0400.
    m = h.state(5, 0x2052);
    m->hl = 0x3F1F;
    h.check(*m);
    r = h.after_entry(*m);
    EXPECT_EQ(r->hl, 0x491F);
    EXPECT_EQ(r->de, 0x0400);

    // A tunnel tile writes 1 wherever BC points (here into a score byte),
    // A := 1 and F := 0x4A; any other colour writes 0 with F := 0x44.
    for (const uint8_t colour : {uint8_t{0x1B}, uint8_t{0x1C}}) {
        m = h.state(6, 0x205A);
        test::set_stack(*m, 0x4F00);
        m->hl = 0x1040;
        m->bc = ram::score_1;
        poke(*m, colour_of(m->hl), colour);
        const test::Outcome o = h.check(*m);
        r = h.after_entry(*m);
        const bool tunnel = colour == 0x1B;
        EXPECT_EQ(peek(*r, ram::score_1), tunnel ? 1 : 0);
        EXPECT_EQ(r->af, tunnel ? 0x014A : 0x0044);
        EXPECT_EQ(r->hl, colour_of(0x1040));
        EXPECT_EQ(o.t_states, tunnel ? 308u : 310u);
    }
}

TEST(MazeRoutines, DotMemoryRefill) {
    const test::Harness& h = harness();
    auto m = h.state(7, 0x24C9);
    stack_clear_of_dots(*m);
    const test::Outcome o = h.check(*m);
    const auto r = h.after_entry(*m);
    for (uint16_t a = ram::dot_bitmap; a <= ram::dot_bitmap + 29; ++a) EXPECT_EQ(peek(*r, a), 0xFF) << std::hex << a;
    for (uint16_t a = ram::energizer_tiles; a <= ram::energizer_tiles + 3; ++a)
        EXPECT_EQ(peek(*r, a), 0x14) << std::hex << a;
    EXPECT_EQ(peek(*r, ram::lives_shown), peek(*m, ram::lives_shown));
    EXPECT_EQ(peek(*r, 0x4E38), peek(*m, 0x4E38));
    EXPECT_EQ(r->af, static_cast<uint16_t>(0x1400 | (m->af & 0xFF)));
    EXPECT_EQ(r->bc, m->bc & 0x00FF);
    EXPECT_EQ(r->hl, 0x4E38);
    EXPECT_EQ(r->de, m->de);
    EXPECT_EQ(o.m1, 112u);
    EXPECT_EQ((r->r - m->r) & 0x7F, 112 & 0x7F);
    EXPECT_EQ(r->r & 0x80, m->r & 0x80);
}

// Where an inner call's return address would not come back (no memory
// there, or the refill overwrites it) the entry leaves the routine to the
// generic step, which stops at the first call.
TEST(MazeRoutines, AStackThatCannotHoldAReturnAddressIsLeftToTheGenericStep) {
    const test::Harness& h = harness();
    struct Case {
        uint16_t address;
        uint16_t sp;
        uint32_t t_states;  // of the generic step up to its first transfer
        uint16_t pc;
    };
    const Case cases[] = {
        {0x200F, ram::work_first + 1, 17, 0x2000},    // the return address would land in 0x4BFF (no memory)
        {0x2052, ram::work_first, 17, 0x0065},        // in 0x4BFE-0x4BFF
        {0x205A, ram::sprite_codes + 1, 17, 0x2052},  // the inner call's in 0x4BFF-0x4C00
        {0x24C9, ram::dot_bitmap + 10, 35, 0x0008},   // inside the dot bitmap
        {0x24C9, 0x4E39, 35, 0x0008},                 // on the last energizer tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << c.address << " SP " << c.sp);
        auto m = h.state(8, c.address);
        test::set_stack(*m, c.sp);
        const test::Outcome o = h.check(*m);
        EXPECT_EQ(o.t_states, c.t_states);
        EXPECT_EQ(o.pc, c.pc);
    }
    // Just clear of the dot memory the refill runs whole.
    auto m = h.state(9, 0x24C9);
    test::set_stack(*m, 0x4E3A);
    EXPECT_EQ(h.check(*m).t_states, 964u);
}

}  // namespace
}  // namespace vorblix

// The resumable fills and maze scans through the harness, against the
// reconstruction recon/fills.asm: many seeded states per entry with the
// routines' figures, the stops at the frame's end (inside a fill pass, at a
// loop's head, between dot positions), frames ended alike at every T-state
// offset within a pass, the next frame resumed, and every resume address of
// the dot-clearing loop performing exactly its one instruction.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using namespace test::group_test;

const Harness& fills() {
    static const Harness h("fills", {native::fills_entries()});
    return h;
}

constexpr uint32_t frame = machine::frame_tstates;
constexpr uint32_t last_cycle = native::last_frame_cycle;

void leave(Machine& m, uint32_t left) { m.frame_cycles = frame - left; }

// One dispatch of the entry at PC through the translated table.
std::unique_ptr<Machine> dispatch_once(const Machine& m) {
    fills().install();
    auto after = std::make_unique<Machine>(m);
    after->routines = fills().translated_table();
    after->routines[after->pc](*after, after->pc);
    return after;
}

// The frame_cycles from which `first` to `last` T-states are left.
std::vector<uint32_t> left_from(uint32_t first, uint32_t last, uint32_t step = 1) {
    std::vector<uint32_t> starts;
    for (uint32_t left = first; left <= last; left += step) starts.push_back(frame - left);
    return starts;
}

void set_b_c(Machine& m, uint8_t b, uint8_t c) { m.bc = static_cast<uint16_t>(b << 8 | c); }
void set_a(Machine& m, uint8_t a) { m.af = static_cast<uint16_t>(a << 8 | (m.af & 0xFF)); }

// >>block fills

struct Fill {
    uint16_t start, loop;
    uint8_t value;
    uint16_t first, end;  // the bytes filled
    uint8_t b;            // bytes in the first pass
    uint32_t setup_t;
    uint16_t return_address;
    uint32_t whole_t, whole_m1;  // from the start to the RET
};
constexpr Fill fill_routines[] = {
    {0x23F3, 0x23FB, 0x40, 0x4000, 0x4400, 0x00, 27, 0x23FC, 26784, 3092},
    {0x2400, 0x2408, 0x40, 0x4040, 0x43C0, 0x80, 27, 0x2409, 23456, 2708},
    {0x240D, 0x2414, 0x00, 0x4400, 0x4800, 0x00, 24, 0x2415, 26781, 3092},
};

// A fill pass of n bytes: 26n + 32 T-states, the last 26n + 27, 3n + 4 fetches.
constexpr uint32_t pass_t(uint32_t n, bool last) { return 26 * n + (last ? 27 : 32); }

// The fill's registers at its loop, as its set-up leaves them.
void at_loop(Machine& m, const Fill& f, uint8_t c) {
    set_a(m, f.value);
    m.hl = f.first;
    set_b_c(m, f.b, c);
}

TEST(Fills, WholeFillsFromTheirStart) {
    for (const Fill& f : fill_routines) {
        SCOPED_TRACE(testing::Message() << "fill " << std::hex << f.start);
        for (uint32_t seed = 0; seed < 60; ++seed) {
            auto m = fills().state(seed, f.start);
            m->frame_cycles = seed * 397 % (frame - f.whole_t);
            const uint8_t before_first = peek(*m, static_cast<uint16_t>(f.first - 1));
            const uint8_t after_end = peek(*m, f.end);
            const test::Outcome o = fills().check(*m);
            EXPECT_EQ(o.t_states, f.whole_t);
            EXPECT_EQ(o.m1, f.whole_m1);
            EXPECT_EQ(o.pc, Harness::landing());

            auto after = dispatch_once(*m);
            int wrong = 0;
            for (uint32_t a = f.first; a < f.end; ++a) wrong += peek(*after, static_cast<uint16_t>(a)) != f.value;
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(peek(*after, static_cast<uint16_t>(f.first - 1)), before_first);
            EXPECT_EQ(peek(*after, f.end), after_end);
            EXPECT_EQ(after->hl, f.end);
            EXPECT_EQ(after->bc, 0);
            EXPECT_EQ(after->af >> 8, f.value);
            EXPECT_EQ(after->sp, m->sp + 2);
            EXPECT_EQ(peek_word(*after, static_cast<uint16_t>(m->sp - 2)), f.return_address)
                << "the restart's return address stays below SP";
            if (seed % 20 == 0) fills().check_frame_end(*m);
        }
        fills().expect_recon_costs_met(f.start);
    }
}

// At the loop the registers are the machine's: the real loop state, or any
// value, HL anywhere (the fill may write over its own return address; its
// RET then goes where the Z80's would). A pass that does not fit is entered
// and stopped inside at the fill loop's head.
TEST(Fills, LoopsGoOnFromTheMachinesRegisters) {
    for (const Fill& f : fill_routines) {
        SCOPED_TRACE(testing::Message() << "loop " << std::hex << f.loop);
        int stopped = 0;
        for (uint32_t seed = 0; seed < 150; ++seed) {
            auto m = fills().state(seed, f.loop);
            const bool real = seed % 3 == 0;
            if (real) at_loop(*m, f, 4);
            if (seed % 3 == 1) set_b_c(*m, static_cast<uint8_t>(m->bc >> 8), static_cast<uint8_t>(1 + seed % 5));
            if (seed % 6 == 0) m->frame_cycles = seed % 7;  // room for the whole loop
            const test::Outcome o = fills().check(*m);
            auto after = dispatch_once(*m);
            if (real && m->frame_cycles < frame - (f.whole_t - f.setup_t)) {
                EXPECT_EQ(o.t_states, f.whole_t - f.setup_t);
                EXPECT_EQ(o.pc, Harness::landing());
            }
            if (after->pc == 0x0008) {
                ++stopped;
                EXPECT_EQ(after->wz, 0x0008);
                EXPECT_EQ(after->sp, m->sp - 2);
                // The restart starts before the frame's end, as the generic
                // step would start it; the bytes end below it.
                EXPECT_LE(after->frame_cycles, last_cycle + 11);
                // No further byte fitted, or the pass's last byte is left.
                const uint8_t b = static_cast<uint8_t>(after->bc >> 8);
                EXPECT_TRUE(after->frame_cycles + 26 >= frame || b == 1) << "B " << int(b);
                if (real) {
                    EXPECT_EQ(peek_word(*after, after->sp), f.return_address);
                }
            }
            if (real && seed % 9 == 0) fills().check_frame_end(*m);
        }
        EXPECT_GT(stopped, 20);
        fills().expect_recon_costs_met(f.loop);
    }
}

TEST(Fills, ColourFillWithTwoHundredLeftRunsTheRestartAndSevenBytes) {
    auto m = fills().state(7, 0x2414);
    at_loop(*m, fill_routines[2], 4);
    poke(*m, 0x4407, 0xAA);
    leave(*m, 200);
    auto after = dispatch_once(*m);
    EXPECT_EQ(after->pc, 0x0008);
    EXPECT_EQ(after->wz, 0x0008);
    EXPECT_EQ(after->sp, m->sp - 2);
    EXPECT_EQ(peek_word(*after, after->sp), 0x2415);
    EXPECT_EQ(after->frame_cycles, frame - 7) << "11 + 7 * 26 = 193";
    EXPECT_EQ(after->hl, 0x4407);
    EXPECT_EQ(after->bc >> 8, 0x100 - 7);
    for (uint16_t a = 0x4400; a < 0x4407; ++a) EXPECT_EQ(peek(*after, a), 0);
    EXPECT_EQ(peek(*after, 0x4407), 0xAA);

    // The generic step at 0x0008 then performs one LD (HL),A with the 7
    // T-states left, and the frame ends.
    after->routines[after->pc](*after, after->pc);
    EXPECT_EQ(after->frame_cycles, frame);
    EXPECT_EQ(after->pc, 0x0009);
    EXPECT_EQ(peek(*after, 0x4407), 0);
    EXPECT_EQ(after->hl, 0x4407);
    fills().check_frame_end_at(*m, left_from(200, 200), 2);
}

TEST(Fills, MazeFillsFirstPassIs128BytesAndTheNextThree256) {
    auto m = fills().state(3, 0x2400);
    // Room for the set-up, whole passes and the next pass's restart only.
    const struct {
        uint32_t passes;
        uint16_t hl;
    } cases[] = {{1, 0x40C0}, {2, 0x41C0}, {3, 0x42C0}};
    uint32_t whole = 27;
    for (const auto& c : cases) {
        whole += pass_t(c.passes == 1 ? 128 : 256, false);
        leave(*m, whole + 12);
        auto after = dispatch_once(*m);
        EXPECT_EQ(after->pc, 0x0008);
        EXPECT_EQ(after->hl, c.hl);
        EXPECT_EQ(after->bc, 4 - c.passes) << "B 0: a whole pass of 256 waits";
        EXPECT_EQ(after->frame_cycles, frame - 12 + 11);
    }
}

// The fill writes over its own return address: the fill loop's RET takes
// the changed word, as the Z80's does (here into the landing code).
TEST(Fills, AFillOverItsReturnAddressReturnsWhereTheZ80Would) {
    auto m = fills().state(11, 0x23FB);
    test::set_stack(*m, 0x4F00);
    set_a(*m, 0x3F);
    m->hl = 0x4EFF;  // SP - 1: the high byte of 0x23FC
    set_b_c(*m, 1, 2);
    m->frame_cycles = 1000;
    const test::Outcome o = fills().check(*m);
    EXPECT_EQ(o.pc, 0x3FFC);
    EXPECT_EQ(o.t_states, 26u + 16u);
    EXPECT_EQ(o.m1, 5u);
    auto after = dispatch_once(*m);
    EXPECT_EQ(after->sp, 0x4F00);
    EXPECT_EQ(after->wz, 0x3FFC);
    EXPECT_EQ(after->bc & 0xFF, 2) << "DEC C not reached";
    fills().check_frame_end_at(*m, left_from(1, 120));
}

// Every T-state offset within the passes: the translated and the generic
// table end the frame on the same instruction with the same machine, and
// (every few offsets) the next frame goes on alike.
TEST(Fills, FramesEndAlikeAtEveryOffsetOfAPass) {
    for (const Fill& f : fill_routines) {
        SCOPED_TRACE(testing::Message() << "fill " << std::hex << f.start);
        auto m = fills().state(5, f.loop);
        at_loop(*m, f, 2);
        set_b_c(*m, 0x10, 2);
        const uint32_t both = pass_t(16, false) + pass_t(16, true) + 10;
        fills().check_frame_end_at(*m, left_from(1, both + 20));
        fills().check_frame_end_at(*m, left_from(1, both + 20, 37), 2);
        auto s = fills().state(6, f.start);
        fills().check_frame_end_at(*s, left_from(1, f.setup_t + 11 + 26 * 3 + 5));
    }
    // One full pass of 256 bytes, every offset.
    auto m = fills().state(8, 0x2414);
    at_loop(*m, fill_routines[2], 3);
    fills().check_frame_end_at(*m, left_from(1, pass_t(256, false) + 30));
}

// >>maze colour fill

TEST(MazeColourFill, LoopThenTail) {
    const uint32_t tail_t[2] = {1726, 1720};  // E not 1, E = 1
    int stops_inside = 0, stops_after = 0;
    for (uint32_t seed = 0; seed < 150; ++seed) {
        auto m = fills().state(seed, 0x24E7);
        set_a(*m, seed & 1 ? 0x1F : 0x10);
        m->hl = 0x4440;
        set_b_c(*m, 0x80, 4);
        if (seed % 4 == 0) m->de = static_cast<uint16_t>((m->de & 0xFF00) | 1);
        const bool e1 = (m->de & 0xFF) == 1;
        if (seed % 5 == 0) m->frame_cycles = seed % 300;
        auto after = dispatch_once(*m);
        const uint32_t whole = 23419 + tail_t[e1];
        if (m->frame_cycles + whole < frame) {
            const test::Outcome o = fills().check(*m);
            EXPECT_EQ(o.t_states, whole);
            EXPECT_EQ(o.m1, 2904u);
            EXPECT_EQ(o.pc, e1 ? 0x24F7 : Harness::landing());
            EXPECT_EQ(after->wz, e1 ? 0x24F3 : Harness::landing());
            EXPECT_EQ(after->af >> 8, m->de & 0xFF);
            EXPECT_EQ(after->hl, 0x4800);
            EXPECT_EQ(peek_word(*after, static_cast<uint16_t>(m->sp - 2)), 0x24F3) << "left below SP";
            for (uint16_t a = 0x4440; a < 0x47C0; a = static_cast<uint16_t>(a + 61))
                EXPECT_EQ(peek(*after, a), m->af >> 8);
            for (uint16_t a = 0x47C0; a < 0x4800; ++a) EXPECT_EQ(peek(*after, a), 0x0F);
        } else if (after->pc == 0x24EB) {
            // All passes ran; the tail did not fit below the budget.
            ++stops_after;
            EXPECT_EQ(after->wz, 0x24E8);
            EXPECT_EQ(after->bc, 0);
            EXPECT_EQ(after->hl, 0x47C0);
            EXPECT_GE(after->frame_cycles + tail_t[e1], frame);
            EXPECT_EQ(after->frame_cycles - m->frame_cycles, 23419u);
        } else {
            ++stops_inside;
            fills().check(*m);
            EXPECT_EQ(after->pc, 0x0008);
            EXPECT_EQ(after->wz, 0x0008);
            EXPECT_EQ(after->sp, m->sp - 2);
            EXPECT_EQ(peek_word(*after, after->sp), 0x24E8);
        }
        // (0x24F7 lies outside the reconstruction: a frame cannot run past it.)
        if (seed % 15 == 0 && !e1) fills().check_frame_end(*m);
    }
    EXPECT_GT(stops_inside, 10);
    // The stop after the passes: 23419 < budget <= 23419 + the tail.
    for (uint32_t room : {23420u, 23419u + 900u, 23419u + 1726u}) {
        auto m = fills().state(room, 0x24E7);
        set_a(*m, 0x1F);
        m->hl = 0x4440;
        set_b_c(*m, 0x80, 4);
        m->de = 0x0002;  // E not 1: the longer tail
        leave(*m, room);
        auto after = dispatch_once(*m);
        EXPECT_EQ(after->pc, 0x24EB);
        ++stops_after;
        fills().check_frame_end_at(*m, left_from(room, room), 2);
    }
    EXPECT_GT(stops_after, 3);
    fills().expect_recon_costs_met(0x24E7);
}

TEST(MazeColourFill, FramesEndAlikeAtEveryOffsetOfThePassAndTheTail) {
    for (uint8_t e : {0, 1}) {
        auto m = fills().state(20 + e, 0x24E7);
        set_a(*m, 0x10);
        m->hl = 0x4700;
        set_b_c(*m, 0x10, 1);
        m->de = e;
        // With E = 1 the routine goes on at 0x24F7, outside the
        // reconstruction: the frame ends no later than there.
        fills().check_frame_end_at(*m, left_from(1, pass_t(16, true) + (e == 1 ? 1720 : 1726 + 20)));
    }
}

// >>dot store

constexpr uint16_t offsets = 0x35B5;
constexpr uint16_t places[] = {0x4064, 0x4078, 0x4384, 0x4398};

// What the dot store leaves, worked out from the figures: 59 T-states of
// set-up, 108 per position (109 for a dot), 25 more at a byte's end, 13 and
// the tail's 124 after the last.
struct DotStore {
    uint8_t bitmap[30] = {};
    uint32_t t_states = 59, m1 = 8;
};

DotStore expected_store(const Machine& m) {
    DotStore out;
    uint16_t hl = 0x4000;
    for (int p = 0; p < 240; ++p) {
        hl = static_cast<uint16_t>(hl + peek(m, static_cast<uint16_t>(offsets + p)));
        const bool dot = peek(m, hl) == 0x10;
        out.bitmap[p / 8] = static_cast<uint8_t>(out.bitmap[p / 8] << 1 | dot);
        out.t_states += dot ? 109 : 108;
        out.m1 += dot ? 13 : 14;
        if (p == 239) {
            out.t_states += 13 + 124;
            out.m1 += 3 + 14;
        } else if (p % 8 == 7) {
            out.t_states += 25;
            out.m1 += 4;
        }
    }
    return out;
}

// Dots at about half the positions (none at all with no_dots).
void place_dots(Machine& m, uint32_t seed, bool no_dots) {
    uint16_t hl = 0x4000;
    for (int p = 0; p < 240; ++p) {
        hl = static_cast<uint16_t>(hl + peek(m, static_cast<uint16_t>(offsets + p)));
        const bool dot = !no_dots && ((seed * 2654435761u) >> (p % 29)) & 1;
        if (dot) poke(m, hl, 0x10);
        else if (peek(m, hl) == 0x10) poke(m, hl, 0x14);
    }
}

TEST(DotStore, StoresTheDotsAndTheEnergizerTiles) {
    for (uint32_t seed = 0; seed < 80; ++seed) {
        auto m = fills().state(seed, 0x2487);
        test::set_stack(*m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56)));
        place_dots(*m, seed, seed % 10 == 0);
        const DotStore want = expected_store(*m);
        m->frame_cycles = seed * 211 % (frame - want.t_states);
        const test::Outcome o = fills().check(*m);
        EXPECT_EQ(o.t_states, want.t_states);
        EXPECT_EQ(o.m1, want.m1);
        EXPECT_EQ(o.pc, Harness::landing());
        auto after = dispatch_once(*m);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(peek(*after, static_cast<uint16_t>(ram::dot_bitmap + i)), want.bitmap[i]) << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(peek(*after, static_cast<uint16_t>(ram::energizer_tiles + i)), peek(*m, places[i]));
        EXPECT_EQ(after->ix, ram::energizer_tiles);
        EXPECT_EQ(after->iy, offsets + 240);
        EXPECT_EQ(after->hl, 0x4399);
        EXPECT_EQ(after->de, 0x4E38);
        EXPECT_EQ(after->bc, 0xFFFC);
        if (seed % 20 == 0) fills().check_frame_end(*m);
    }
    fills().expect_recon_costs_met(0x2487);
}

// A stop leaves PC = 0x2498 with WZ 0x2498 inside a byte and 0x2496 at a
// byte's end; the next position did not fit; the next frame goes on alike.
TEST(DotStore, StopsBetweenPositions) {
    int at_byte_end = 0, inside = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        auto m = fills().state(seed, 0x2487);
        test::set_stack(*m, 0x4F80);
        place_dots(*m, seed, false);
        const uint32_t left = 60 + seed * 137 % 26000;  // less than the whole routine
        leave(*m, left);
        auto after = dispatch_once(*m);
        ASSERT_EQ(after->pc, 0x2498);
        EXPECT_LE(after->frame_cycles, last_cycle);
        // The next position's cost from the stopped registers.
        const uint16_t hl = static_cast<uint16_t>(after->hl + (peek(*after, after->iy) | (after->de & 0xFF00)));
        const bool dot = peek(*after, hl) == 0x10;
        const uint8_t c = after->bc & 0xFF, b = after->bc >> 8;
        const uint32_t next = (dot ? 109 : 108) + (c == 1 ? (b == 1 ? 137 : 25) : 0);
        EXPECT_GE(after->frame_cycles + next, frame);
        if (after->frame_cycles - m->frame_cycles == 59) {
            EXPECT_EQ(after->wz, m->wz) << "the set-up alone leaves WZ";
        } else if (c == 8) {
            ++at_byte_end;
            EXPECT_EQ(after->wz, 0x2496);
        } else {
            ++inside;
            EXPECT_EQ(after->wz, 0x2498);
        }
        if (seed % 25 == 0) fills().check_frame_end_at(*m, left_from(left, left), 2);
    }
    EXPECT_GT(at_byte_end, 5);
    EXPECT_GT(inside, 50);
}

TEST(DotStore, LoopEntryWithoutARoomForOnePositionRunsTheGenericStep) {
    auto m = fills().state(4, 0x2498);
    m->hl = 0x4000;
    m->de = 0x0000;
    m->ix = ram::dot_bitmap;
    m->iy = offsets;
    set_b_c(*m, 30, 8);
    leave(*m, 90);
    auto after = dispatch_once(*m);
    EXPECT_GT(after->frame_cycles, last_cycle) << "the generic step ran to the frame's end";
    EXPECT_NE(after->pc, 0x2498);
    fills().check_frame_end_at(*m, left_from(1, 130), 1);
}

TEST(DotStore, SetUpNeedsStrictlyLessThanTheBudget) {
    auto m = fills().state(9, 0x2487);
    leave(*m, 59);
    auto after = dispatch_once(*m);
    EXPECT_EQ(after->pc, 0x2498);
    EXPECT_EQ(after->frame_cycles, frame) << "the generic step's set-up ends the frame";
    EXPECT_EQ(after->hl, 0x4000);
    EXPECT_EQ(after->wz, m->wz);
    fills().check_frame_end_at(*m, left_from(50, 70), 2);
}

TEST(DotStore, FramesEndAlikeAtEveryOffset) {
    // From the set-up through the first byte's end and into the second byte.
    auto m = fills().state(12, 0x2487);
    test::set_stack(*m, 0x4F80);
    place_dots(*m, 12, false);
    fills().check_frame_end_at(*m, left_from(1, 59 + 11 * 109 + 25));
    // The last byte: three positions, its end and the tail.
    auto last = fills().state(13, 0x2498);
    test::set_stack(*last, 0x4F80);
    last->hl = 0x4200;
    last->de = 0x0000;
    last->ix = ram::dot_bitmap + 29;
    last->iy = offsets + 100;
    set_b_c(*last, 1, 3);
    poke(*last, static_cast<uint16_t>(0x4200 + peek(*last, offsets + 100)), 0x10);
    fills().check_frame_end_at(*last, left_from(1, 3 * 109 + 13 + 124 + 20));
}

// >>dot clearing

struct ClearCost {
    uint8_t tile;
    uint32_t t_states, m1;
};
constexpr ClearCost clear_costs[] = {{0x10, 88, 12}, {0x12, 105, 14}, {0x14, 122, 16}, {0x40, 108, 14}, {0x11, 108, 14}};

uint32_t clear_pass_t(uint8_t tile) {
    for (const ClearCost& c : clear_costs)
        if (c.tile == tile) return c.t_states;
    return 108;
}
uint32_t clear_pass_m1(uint8_t tile) {
    for (const ClearCost& c : clear_costs)
        if (c.tile == tile) return c.m1;
    return 14;
}
bool cleared(uint8_t tile) { return tile == 0x10 || tile == 0x12 || tile == 0x14; }

// Maze tiles drawn mostly from the tiles that the loop looks for.
void place_tiles(Machine& m, uint32_t seed, bool no_dot_tiles) {
    static constexpr uint8_t kinds[] = {0x10, 0x12, 0x14, 0x40, 0x11, 0x13, 0x00};
    for (uint16_t a = 0x4040; a < 0x43C0; ++a) {
        uint8_t t = kinds[(a * 7 + seed * 13 + (a >> 3) * seed) % 7];
        if (no_dot_tiles && cleared(t)) t = 0x40;
        poke(m, a, t);
    }
}

TEST(DotClearing, ClearsEveryDotTile) {
    for (uint32_t seed = 0; seed < 30; ++seed) {
        auto m = fills().state(seed, 0x2A35);
        test::set_stack(*m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56)));
        place_tiles(*m, seed, seed % 10 == 0);
        m->frame_cycles = frame;  // outside a frame: no budget
        uint32_t t = 10 + 40, m1 = 1 + 5;
        for (uint16_t a = 0x4040; a < 0x43C0; ++a) {
            t += clear_pass_t(peek(*m, a));
            m1 += clear_pass_m1(peek(*m, a));
        }
        const test::Outcome o = fills().check(*m);
        EXPECT_EQ(o.t_states, t);
        EXPECT_EQ(o.m1, m1);
        EXPECT_EQ(o.pc, Harness::landing());
        auto after = dispatch_once(*m);
        int wrong = 0;
        for (uint16_t a = 0x4040; a < 0x43C0; ++a) {
            const uint8_t was = peek(*m, a);
            wrong += peek(*after, a) != (cleared(was) ? 0x40 : was);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(peek(*after, 0x43C0), peek(*m, 0x43C0));
        EXPECT_EQ(after->de, 0x43C0);
        EXPECT_EQ(after->hl, 0);
    }
    fills().expect_recon_costs_met(0x2A35);
}

TEST(DotClearing, StopsAtTheLoopHead) {
    int stopped = 0;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        auto m = fills().state(seed, seed % 2 ? 0x2A35 : 0x2A38);
        test::set_stack(*m, 0x4F80);
        place_tiles(*m, seed, false);
        if (m->pc == 0x2A38) m->de = static_cast<uint16_t>(0x4040 + seed * 37 % 0x380);
        const test::Outcome o = fills().check(*m);
        if (o.pc == 0x2A38) {
            ++stopped;
            auto after = dispatch_once(*m);
            EXPECT_EQ(after->wz, 0x2A38);
            EXPECT_LE(after->frame_cycles, last_cycle);
            const uint16_t de = after->de;
            const uint32_t next = de == 0x43C0 ? 40 : clear_pass_t(peek(*after, de));
            EXPECT_GE(after->frame_cycles + next, frame) << "the next pass did not fit";
        }
    }
    EXPECT_GT(stopped, 60);

    // Room for exactly one pass of each kind, for the final test, and for no
    // pass at all (LD HL,0x43C0 alone).
    for (const ClearCost& c : clear_costs) {
        auto m = fills().state(c.tile, 0x2A38);
        m->de = 0x4100;
        poke(*m, 0x4100, c.tile);
        leave(*m, c.t_states + 1);
        const test::Outcome o = fills().check(*m);
        EXPECT_EQ(o.t_states, c.t_states);
        EXPECT_EQ(o.m1, c.m1);
        EXPECT_EQ(o.pc, 0x2A38);
        EXPECT_EQ(peek(*dispatch_once(*m), 0x4100), cleared(c.tile) ? 0x40 : c.tile);
    }
    auto end = fills().state(1, 0x2A38);
    end->de = 0x43C0;
    leave(*end, 41);
    const test::Outcome o = fills().check(*end);
    EXPECT_EQ(o.t_states, 40u);
    EXPECT_EQ(o.m1, 5u);
    EXPECT_EQ(o.pc, Harness::landing());
    for (uint32_t left = 1; left <= 10; ++left) {
        auto m = fills().state(left, 0x2A38);
        m->de = 0x4100;
        leave(*m, left);
        const test::Outcome one = fills().check(*m);
        EXPECT_EQ(one.t_states, 10u);
        EXPECT_EQ(one.pc, 0x2A3B);
    }
    fills().expect_recon_costs_met(0x2A38);
}

// 30 and 50 T-states left at 0x2A35: no pass, the generic step runs the
// instructions that fit, and the frame ends as a run without translated
// routines ends it; the next frame finishes the loop's pass instruction by
// instruction through the resume addresses.
TEST(DotClearing, ThirtyOrFiftyLeftHandOverToTheGenericStep) {
    const struct {
        uint32_t left;
        uint16_t pc;
    } cases[] = {{30, 0x2A3E}, {50, 0x2A40}};
    for (const auto& c : cases) {
        auto m = fills().state(c.left, 0x2A35);
        place_tiles(*m, c.left, false);
        leave(*m, c.left);
        // The generic step stops at the loop's head after LD DE,0x4040.
        auto after = dispatch_once(*m);
        EXPECT_EQ(after->pc, 0x2A38);
        EXPECT_EQ(after->frame_cycles, frame - c.left + 10);
        EXPECT_EQ(after->de, 0x4040);
        while (after->frame_cycles <= last_cycle) after->routines[after->pc](*after, after->pc);
        EXPECT_EQ(after->pc, c.pc);
        fills().check_frame_end_at(*m, left_from(c.left, c.left), 2);
    }
}

// Every instruction of the loop but its head: exactly that instruction
// (with one T-state left, so that the generic step also performs one).
TEST(DotClearing, EveryResumeAddressPerformsItsOneInstruction) {
    const struct {
        uint16_t address;
        uint16_t next;  // 0: as the condition gives
    } steps[] = {{0x2A3B, 0x2A3C}, {0x2A3C, 0x2A3E}, {0x2A3E, 0},      {0x2A3F, 0x2A40}, {0x2A40, 0x2A42},
                 {0x2A42, 0},      {0x2A45, 0x2A47}, {0x2A47, 0},      {0x2A4A, 0x2A4C}, {0x2A4C, 0},
                 {0x2A4F, 0x2A50}, {0x2A50, 0x2A38}, {0x2A53, 0x2A55}, {0x2A55, 0x2A56}, {0x2A56, 0x2A57},
                 {0x2A57, 0x2A38}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "resume " << std::hex << s.address);
        for (uint32_t seed = 0; seed < 60; ++seed) {
            auto m = fills().state(seed, s.address);
            if (seed % 4 == 0) m->de = 0x43C0;
            if (seed % 3 == 0) m->hl = 0x43C0;
            leave(*m, 1);
            const test::Outcome o = fills().check(*m);
            const bool z = m->af & native::flag::z;
            uint16_t next = s.next;
            if (s.address == 0x2A3E) next = z ? Harness::landing() : 0x2A3F;
            if (s.address == 0x2A42 || s.address == 0x2A47 || s.address == 0x2A4C)
                next = z ? 0x2A53 : static_cast<uint16_t>(s.address + 3);
            EXPECT_EQ(o.pc, next);
            EXPECT_EQ(dispatch_once(*m)->r & 0x80, m->r & 0x80);
        }
        fills().expect_recon_costs_met(s.address);
    }
}

TEST(DotClearing, FramesEndAlikeAtEveryOffsetOfAPass) {
    // Passes of every kind from the start, resumed in the next frame.
    auto m = fills().state(30, 0x2A35);
    test::set_stack(*m, 0x4F80);
    place_tiles(*m, 30, false);
    const uint8_t first[] = {0x10, 0x12, 0x14, 0x33, 0x10};
    for (int i = 0; i < 5; ++i) poke(*m, static_cast<uint16_t>(0x4040 + i), first[i]);
    const uint32_t passes = 10 + 88 + 105 + 122 + 108 + 88 + 10;
    fills().check_frame_end_at(*m, left_from(1, passes));
    fills().check_frame_end_at(*m, left_from(1, passes, 7), 2);
    // The last passes and the final test.
    auto end = fills().state(31, 0x2A38);
    test::set_stack(*end, 0x4F80);
    end->de = 0x43BD;
    poke(*end, 0x43BD, 0x14);
    poke(*end, 0x43BE, 0x10);
    poke(*end, 0x43BF, 0x55);
    fills().check_frame_end_at(*end, left_from(1, 122 + 88 + 108 + 40 + 20));
}

}  // namespace
}  // namespace vorblix

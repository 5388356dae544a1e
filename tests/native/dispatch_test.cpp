// The state dispatch points through the harness, against the reconstruction
// recon/dispatch.asm (with its table jump at 0x0020, so that a frame runs
// on through the table jump into the handler stubs): many seeded states, the
// bound at 50,287 / 50,288, and the pushed table address.
#include <gtest/gtest.h>

#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using namespace test::group_test;

const Harness& dispatch() {
    static const Harness h("dispatch", {native::dispatch_entries(), native::restarts_entries()});
    return h;
}

struct Point {
    uint16_t entry, state;
    int handlers;  // the reconstruction's handler table has this many entries
};
constexpr Point points[] = {{0x03C8, ram::main_state, 4},
                            {0x03D4, ram::state_1, 8},
                            {0x05E5, ram::attract_step, 8},
                            {0x06BE, ram::sub_state, 38}};

TEST(Dispatch, LoadsTheStateAndRestartsTheTableJump) {
    for (const Point& p : points) {
        for (uint32_t seed = 0; seed < 150; ++seed) {
            auto m = dispatch().state(seed, p.entry);
            test::set_stack(*m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56)));
            const uint8_t state = static_cast<uint8_t>(seed % p.handlers);
            poke(*m, p.state, state);
            const test::Outcome o = dispatch().check(*m);
            EXPECT_TRUE(o.ran);
            EXPECT_EQ(o.t_states, 24u);
            EXPECT_EQ(o.m1, 2u);
            EXPECT_EQ(o.pc, 0x0020);

            Machine after = *m;
            dispatch().translated_table()[p.entry](after, p.entry);
            EXPECT_EQ(after.af, static_cast<uint16_t>(state << 8 | (m->af & 0xFF)));
            EXPECT_EQ(after.wz, 0x0020);
            EXPECT_EQ(after.sp, m->sp - 2);
            EXPECT_EQ(peek_word(after, after.sp), p.entry + 4) << "the table's address, after the RST byte";
            EXPECT_EQ(after.bc, m->bc);
            EXPECT_EQ(after.de, m->de);
            EXPECT_EQ(after.hl, m->hl);
            EXPECT_EQ(after.irq_blocked, 0);

            // On through the table jump: the handler of the state, and the
            // pushed table address consumed.
            after.routines = dispatch().translated_table();
            after.routines[after.pc](after, after.pc);
            EXPECT_EQ(after.pc, peek_word(after, static_cast<uint16_t>(p.entry + 4 + 2 * state)));
            EXPECT_EQ(after.sp, m->sp);
            if (seed % 10 == 0) dispatch().check_frame_end(*m);
        }
    }
    for (const Point& p : points) dispatch().expect_recon_costs_met(p.entry);
}

TEST(Dispatch, BoundAt50287) {
    for (const Point& p : points) {
        for (const uint32_t start : {50287u, 50288u}) {
            auto m = dispatch().state(start, p.entry);
            test::set_stack(*m, 0x4F40);
            poke(*m, p.state, 1);
            m->frame_cycles = start;
            const test::Outcome o = dispatch().check(*m);
            EXPECT_EQ(o.ran, start == 50287);
            EXPECT_EQ(o.t_states, 24u) << "the generic step performs the same two instructions";
            EXPECT_EQ(o.pc, 0x0020);
            dispatch().check_frame_end(*m);
        }
    }
}

}  // namespace
}  // namespace vorblix

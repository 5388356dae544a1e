// The translated interrupt path on its own: prologue, board update, the
// chain of calls with its state tests, and the epilogue.
#include <gtest/gtest.h>

#include "native/entries.h"
#include "native/entry_bench.h"
#include "native/harness.h"
#include "native/interrupt.h"

namespace vorblix {
namespace {

using test::EntryBench;
using test::EntryCost;

TEST(InterruptPath, PrologueSavesEverythingAndDisables) {
    EntryBench b;
    b.m.af = 0x12D7;
    b.m.bc = 0x3456;
    b.m.de = 0x789A;
    b.m.hl = 0xBCDE;
    b.m.ix = 0x1111;
    b.m.iy = 0x2222;
    b.m.iff1 = b.m.iff2 = 1;
    b.m.board.latch[0] = 1;
    EXPECT_EQ(b.call(native::at_008D, 0x008D), (EntryCost{108, 12}));
    EXPECT_EQ(b.m.pc, 0x009D);
    EXPECT_EQ(b.m.af, 0x0044);
    EXPECT_EQ(b.m.iff1, 0);
    EXPECT_EQ(b.m.iff2, 0);
    EXPECT_EQ(b.m.board.latch[0], 0);
    EXPECT_EQ(b.m.sp, EntryBench::stack - 12);
    const uint16_t pushed[] = {0x12D7, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x2222};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.peek16(static_cast<uint16_t>(EntryBench::stack - 2 - 2 * i)), pushed[i]);
}

TEST(InterruptPath, CallsOfTheChain) {
    const std::pair<NativeRoutine, uint16_t> chain[] = {
        {native::at_018C, 0x01DC}, {native::at_018F, 0x0221}, {native::at_0192, 0x03C8}, {native::at_019B, 0x039D},
        {native::at_019E, 0x1490}, {native::at_01A1, 0x141F}, {native::at_01A4, 0x0267}, {native::at_01A7, 0x02AD},
        {native::at_01AA, 0x02FD}, {native::at_01B9, 0x2D0C}, {native::at_01BC, 0x2CC1},
    };
    const uint16_t entries[] = {0x018C, 0x018F, 0x0192, 0x019B, 0x019E, 0x01A1,
                                0x01A4, 0x01A7, 0x01AA, 0x01B9, 0x01BC};
    for (int i = 0; i < 11; ++i) {
        EntryBench b;
        b.m.af = 0x5AA5;
        EXPECT_EQ(b.call(chain[i].first, entries[i]), (EntryCost{17, 1}));
        EXPECT_EQ(b.m.pc, chain[i].second);
        EXPECT_EQ(b.m.wz, chain[i].second);
        EXPECT_EQ(b.m.sp, EntryBench::stack - 2);
        EXPECT_EQ(b.peek16(EntryBench::stack - 2), entries[i] + 3);
        EXPECT_EQ(b.m.af, 0x5AA5);
    }
}

TEST(InterruptPath, StateTests) {
    struct Case {
        NativeRoutine routine;
        uint16_t entry;
        uint8_t state;
        EntryCost cost;
        uint16_t next, wz;
        uint8_t a;
    };
    const Case cases[] = {
        {native::at_0195, 0x0195, 0, {29, 3}, 0x01AD, 0x01AD, 0},  // start-up: the game calls are skipped
        {native::at_0195, 0x0195, 3, {24, 3}, 0x019B, 0x4E01, 3},
        {native::at_01AD, 0x01AD, 0, {29, 3}, 0x01B9, 0x01B9, 0xFF},
        {native::at_01AD, 0x01AD, 1, {50, 5}, 0x01B9, 0x00BD, 0},  // attract: two sounds silenced
        {native::at_01AD, 0x01AD, 3, {29, 3}, 0x01B9, 0x01B9, 2},
    };
    for (const Case& c : cases) {
        EntryBench b;
        b.poke(0x4E00, c.state);
        b.poke(0x4EAC, 7);
        b.poke(0x4EBC, 7);
        EXPECT_EQ(b.call(c.routine, c.entry), c.cost) << std::hex << c.entry << " state " << int(c.state);
        EXPECT_EQ(b.m.pc, c.next);
        EXPECT_EQ(b.m.wz, c.wz);
        EXPECT_EQ(b.m.af >> 8, c.a);
        const uint8_t silenced = c.entry == 0x01AD && c.state == 1 ? 0 : 7;
        EXPECT_EQ(b.peek(0x4EAC), silenced);
        EXPECT_EQ(b.peek(0x4EBC), silenced);
    }
}

// The frame's stack as the prologue leaves it, for the epilogue.
void push_saved(EntryBench& b, uint16_t interrupted) {
    const uint16_t words[] = {interrupted, 0x12D7, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x2222};
    uint16_t sp = 0x4F00;
    for (uint16_t w : words) {
        sp = static_cast<uint16_t>(sp - 2);
        b.poke16(sp, w);
    }
    b.m.sp = sp;
}

TEST(InterruptPath, EpilogueRestartsOnlyInAGameWithIn1Bit4Low) {
    struct Case {
        uint8_t state, in1;
        uint16_t next, wz;
        EntryCost cost;
    };
    const Case cases[] = {
        {0, 0x00, 0x01D4, 0x01D4, {87, 10}},
        {3, 0xFF, 0x01D4, 0x0000, {113, 14}},
        {3, 0xEF, 0x0000, 0x0000, {113, 14}},
        {1, 0xEF, 0x0000, 0x0000, {113, 14}},
    };
    for (const Case& c : cases) {
        EntryBench b;
        push_saved(b, 0x2468);
        b.poke(0x4E00, c.state);
        b.m.board.in1 = c.in1;
        EXPECT_EQ(b.call(native::at_01BF, 0x01BF), c.cost);
        EXPECT_EQ(b.m.pc, c.next) << "state " << int(c.state) << " in1 " << int(c.in1);
        EXPECT_EQ(b.m.wz, c.wz);
        EXPECT_EQ(b.m.bc, 0x3456);
        EXPECT_EQ(b.m.de, 0x789A);
        EXPECT_EQ(b.m.hl, 0xBCDE);
        EXPECT_EQ(b.m.ix, 0x1111);
        EXPECT_EQ(b.m.iy, 0x2222);
        EXPECT_EQ(b.m.sp, 0x4F00 - 4);
        EXPECT_EQ(b.m.board.latch[0], 0);
    }
}

TEST(InterruptPath, EpilogueEnablesAndReturnsToTheInterruptedAddress) {
    EntryBench b;
    push_saved(b, 0x2468);
    b.m.sp = 0x4F00 - 4;
    b.m.irq_blocked = 1;
    EXPECT_EQ(b.call(native::at_01D4, 0x01D4), (EntryCost{44, 5}));
    EXPECT_EQ(b.m.pc, 0x2468);
    EXPECT_EQ(b.m.wz, 0x2468);
    EXPECT_EQ(b.m.sp, 0x4F00);
    EXPECT_EQ(b.m.af, 0x12D7);
    EXPECT_EQ(b.m.iff1, 1);
    EXPECT_EQ(b.m.iff2, 1);
    EXPECT_EQ(b.m.irq_blocked, 0);
    EXPECT_EQ(b.m.board.latch[0], 1);
}

// >>board update

struct BoardUpdate : ::testing::Test {
    EntryBench b;
    void SetUp() override {
        for (uint16_t i = 0; i < 16; ++i) b.poke(static_cast<uint16_t>(0x4E8C + i), static_cast<uint8_t>(0xA0 + i));
        for (uint16_t i = 0; i < 28; ++i) b.poke(static_cast<uint16_t>(0x4C02 + i), static_cast<uint8_t>(0x10 + i));
    }
    void run() {
        b.call(native::at_009D, 0x009D);
        EXPECT_EQ(b.m.pc, 0x018C);
        EXPECT_EQ(b.m.wz, 0x018B);
        EXPECT_EQ(b.m.bc, 0);
        EXPECT_EQ(b.m.hl, 0x4C3E);
        EXPECT_EQ(b.m.de, 0x506E);
    }
    // Working-copy entry k: attribute bytes at 0x4C20 + 2k, coordinates 16 above.
    uint16_t attr(int k) const { return b.peek16(static_cast<uint16_t>(0x4C20 + 2 * k)); }
    uint16_t xy(int k) const { return b.peek16(static_cast<uint16_t>(0x4C30 + 2 * k)); }
    static uint16_t copied(int k) { return static_cast<uint16_t>((0x10 + 2 * k - 1) << 8 | (0x10 + 2 * k - 2)); }
    static uint8_t rotated(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 6); }
};

TEST_F(BoardUpdate, SoundRegistersAndWaveforms) {
    b.poke(0x4ECC, 1);  // voice 0 playing its own waveform
    b.poke(0x4ECF, 3);
    b.poke(0x4E9F, 4);
    b.poke(0x4EDF, 5);  // voice 1 idle: 0x4EAF
    b.poke(0x4EAF, 6);
    b.poke(0x4EEC, 9);
    b.poke(0x4EEF, 7);
    run();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.m.board.sound[0x10 + i], 0xA0 + i);
    EXPECT_EQ(b.m.board.sound[0x05], 3);
    EXPECT_EQ(b.m.board.sound[0x0A], 6);
    EXPECT_EQ(b.m.board.sound[0x0F], 7);
}

TEST_F(BoardUpdate, SpriteListCopiedRotatedAndSent) {
    run();
    EXPECT_EQ(b.m.ix, 0x4C20);
    for (int k = 1; k <= 6; ++k) {
        const uint16_t c = copied(k);
        EXPECT_EQ(attr(k), (c & 0xFF00) | rotated(static_cast<uint8_t>(c))) << k;
        EXPECT_EQ(b.m.board.sprite_attr[2 * k], rotated(static_cast<uint8_t>(c))) << k;
        EXPECT_EQ(b.m.board.sprite_attr[2 * k + 1], c >> 8) << k;
        EXPECT_EQ(b.m.board.sprite_xy[2 * k], b.peek(static_cast<uint16_t>(0x4C30 + 2 * k))) << k;
    }
    EXPECT_EQ(b.m.board.sprite_attr[0], 0);  // entry 0 and 7 are not sent
    EXPECT_EQ(b.m.board.sprite_attr[14], 0);
}

TEST_F(BoardUpdate, SwapsOfEntries) {
    struct Case {
        uint8_t chosen_flag, chosen, swap_flag;
        int at_entry[8];  // which copied entry ends at each place 0-7 (-1 not checked)
        uint16_t ix;
    };
    const Case cases[] = {
        {1, 4, 0, {-1, 1, 4, 3, 2, 5, 6, -1}, 0x4C28},
        {1, 2, 0, {-1, 1, 2, 3, 4, 5, 6, -1}, 0x4C24},
        {2, 4, 0, {-1, 1, 2, 3, 4, 5, 6, -1}, 0x4C20},  // only 1 picks an entry
        {0, 0, 1, {-1, 5, 2, 3, 4, 1, 6, -1}, 0x4C20},
        {1, 6, 1, {-1, 5, 6, 3, 4, 1, 2, -1}, 0x4C2C},
    };
    for (const Case& c : cases) {
        SetUp();
        b.poke(0x4DD1, c.chosen_flag);
        b.poke(0x4DA4, c.chosen);
        b.poke(0x4DA6, c.swap_flag);
        run();
        EXPECT_EQ(b.m.ix, c.ix);
        for (int k = 1; k <= 6; ++k) {
            const uint16_t c0 = copied(c.at_entry[k]);
            EXPECT_EQ(attr(k) >> 8, c0 >> 8) << "place " << k;
            EXPECT_EQ(attr(k) & 0xFF, rotated(static_cast<uint8_t>(c0))) << "place " << k;
            EXPECT_EQ(xy(k), copied(c.at_entry[k] + 8)) << "place " << k;
        }
    }
}

// >>against the reconstruction

using test::peek;
using test::poke;

TEST(InterruptAgainstReconstruction, PrologueAndBoardUpdate) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // One generic step runs from 0x008D to the first call's target, so
        // the translated entries are compared there.
        auto pro = h.state(seed, 0x008D);
        test::Outcome o = h.check_through(*pro, 0x01DC);
        auto first = std::make_unique<Machine>(*pro);
        native::at_008D(*first, 0x008D);
        EXPECT_EQ(first->frame_cycles - pro->frame_cycles, 108u);
        EXPECT_EQ(first->pc, 0x009D);
        if (seed % 30 == 0) h.check_frame_end(*pro);

        auto board = h.state(seed, 0x009D);
        // The swap picks an entry of the list (0-7) or, now and then, any byte.
        poke(*board, 0x4DD1, static_cast<uint8_t>(seed % 3 == 0 ? peek(*board, 0x4DD1) : 1));
        if (seed % 5) poke(*board, 0x4DA4, static_cast<uint8_t>(seed % 8));
        poke(*board, 0x4DA6, static_cast<uint8_t>(seed % 2 ? 0 : peek(*board, 0x4DA6)));
        for (uint16_t voice : {0x4ECC, 0x4EDC, 0x4EEC})
            if ((seed >> (voice >> 4 & 3)) & 1) poke(*board, voice, 0);
        o = h.check_through(*board, 0x01DC);
        EXPECT_EQ(o.pc, 0x01DC);
        if (seed % 30 == 0) h.check_frame_end(*board);
    }
}

// The board update's bound of 3,500: at 47,187 it runs, at 47,188 the
// generic step runs its instructions instead.
TEST(InterruptAgainstReconstruction, BoardUpdateAtItsBound) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t start : {47187u, 47188u}) {
        auto m = h.state(5, 0x009D);
        m->frame_cycles = start;
        const test::Outcome o = h.check_through(*m, 0x01DC);
        EXPECT_EQ(o.ran, start == 47187);
        EXPECT_EQ(o.pc, 0x01DC);
    }
    h.check_frame_end(*h.state(5, 0x009D));
}

TEST(InterruptAgainstReconstruction, CallsAndStateTests) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    const uint16_t calls[] = {0x018C, 0x018F, 0x0192, 0x019B, 0x019E, 0x01A1, 0x01A4, 0x01A7, 0x01AA, 0x01B9, 0x01BC};
    static constexpr uint8_t states[] = {0, 1, 3, 2};
    for (uint32_t seed = 0; seed < 120; ++seed) {
        for (uint16_t pc : calls) {
            const test::Outcome o = h.check(*h.state(seed, pc));
            EXPECT_EQ(o.t_states, 17u);
            EXPECT_EQ(o.m1, 1u);
        }
        const uint8_t state = states[seed % 4];
        // Not taken, 0x0195 runs on into the call at 0x019B; 0x01AD into the
        // call at 0x01B9: one generic step each.
        auto skip = h.state(seed, 0x0195);
        poke(*skip, 0x4E00, state);
        EXPECT_EQ(h.check_through(*skip, state == 0 ? 0x01AD : 0x039D).t_states, state == 0 ? 29u : 24u + 17u);
        auto attract = h.state(seed, 0x01AD);
        poke(*attract, 0x4E00, state);
        EXPECT_EQ(h.check_through(*attract, 0x2D0C).t_states, (state == 1 ? 50u : 29u) + 17u);
        if (seed % 12 == 0) {
            h.check_frame_end(*skip);
            h.check_frame_end(*attract);
            h.check_frame_end(*h.state(seed, calls[seed % 11]));
        }
    }
}

// The stack as the prologue leaves it, over the harness's random state:
// the interrupted address (the landing code) and six saved pairs.
void saved_frame(Machine& m) {
    test::set_stack(m, 0x4FC0);
    m.sp = static_cast<uint16_t>(m.sp - 12);
    for (uint16_t i = 0; i < 6; ++i)
        test::poke_word(m, static_cast<uint16_t>(m.sp + 2 * i), static_cast<uint16_t>(0x1357 * (i + 1)));
}

TEST(InterruptAgainstReconstruction, Epilogue) {
    test::Harness h("interrupt", {native::interrupt_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x01BF);
        saved_frame(*m);
        poke(*m, 0x4E00, static_cast<uint8_t>(seed % 3 == 0 ? 0 : peek(*m, 0x4E00)));
        m->board.in1 = static_cast<uint8_t>(seed % 2 ? 0xFF : 0xEF);
        // One generic step runs on through 0x01D4 and its RET.
        const bool restart = peek(*m, 0x4E00) != 0 && m->board.in1 == 0xEF;
        const test::Outcome o = h.check_through(*m, restart ? 0x0000 : test::Harness::landing());
        EXPECT_EQ(o.t_states, peek(*m, 0x4E00) == 0 ? 87u + 44u : restart ? 113u : 113u + 44u);
        // A restart leaves the reconstruction, so only the other paths run
        // on to the frame's end.
        if (!restart && seed % 20 == 1) h.check_frame_end(*m);

        auto end = h.state(seed, 0x01D4);
        saved_frame(*end);
        end->sp = static_cast<uint16_t>(end->sp + 10);
        const test::Outcome e = h.check(*end);
        EXPECT_EQ(e.t_states, 44u);
        EXPECT_EQ(e.m1, 5u);
        EXPECT_EQ(e.pc, test::Harness::landing());
        if (seed % 20 == 0) h.check_frame_end(*end);
    }
}

}  // namespace
}  // namespace vorblix

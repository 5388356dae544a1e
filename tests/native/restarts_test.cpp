// The restart, label and counter routines through the harness, against the
// reconstruction recon/restarts.asm: many seeded states per entry, the
// figures of each path, and the edge cases (the queue pointer at 0x4CFE, the
// table jump with A = 0x80, no free timed-task slot).
#include <gtest/gtest.h>

#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using namespace test::group_test;

// Built on first use and then shared by every test in this file.
const Harness& restarts() {
    static const Harness h("restarts", {native::restarts_entries()});
    return h;
}

constexpr int seeds = 300;

// Every tenth state also runs to the frame's end around its bound.
void check_path(const Machine& m, uint32_t t_states, uint32_t m1, uint32_t seed) {
    const test::Outcome o = restarts().check(m);
    EXPECT_TRUE(o.ran);
    EXPECT_EQ(o.t_states, t_states);
    EXPECT_EQ(o.m1, m1);
    // Only every tenth seed runs the frame-end sweep, which is why return_address puts a
    // landing-code address on the stack for exactly those seeds.
    if (seed % 10 == 0) restarts().check_frame_end(m);
}

// A state whose stack word is a return address into the landing code
// (landing() + offset), so that the frame can run past the routine; other
// states take a ROM address anywhere.
uint16_t return_address(Machine& m, uint32_t seed, uint16_t offset) {
    // SP takes even addresses from 0x4F00 to 0x4F6E.
    test::set_stack(m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56)));
    const uint16_t r = seed % 10 == 0 ? static_cast<uint16_t>(Harness::landing() + offset)
                                      : static_cast<uint16_t>(seed * 7919 % 0x3FF0);
    poke_word(m, m.sp, r);
    return r;
}

TEST(Restarts, TableByte) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = restarts().state(seed, 0x0010);
        // A is the high byte of af, and the sum wraps at 16 bits, so the byte read is the one at
        // HL + A.
        const uint16_t hl = static_cast<uint16_t>(m->hl + (m->af >> 8));
        const uint8_t expected = peek(*m, hl);
        const test::Outcome o = restarts().check(*m);
        EXPECT_EQ(o.t_states, 40u);
        EXPECT_EQ(o.m1, 7u);
        Machine after = *m;
        after.routines = restarts().translated_table();
        native::at_0010(after, 0x0010);
        EXPECT_EQ(after.hl, hl);
        EXPECT_EQ(after.af >> 8, expected);
        if (seed % 10 == 0) restarts().check_frame_end(*m);
    }
    restarts().expect_recon_costs_met(0x0010);
}

// The table jump with its table in work RAM at 0x4D00 and SP above it.
TEST(Restarts, TableJump) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = restarts().state(seed, 0x0020);
        test::set_stack(*m, 0x4FC0);
        // Only the high byte is changed, so A = 0x80 while F keeps its seeded value.
        if (seed % 4 == 0) m->af = static_cast<uint16_t>(0x8000 | (m->af & 0xFF));  // the first entry
        // Every table entry leads into the landing code.
        for (int i = 0; i < 256; ++i)
            poke_word(*m, static_cast<uint16_t>(ram::ghost_position + 2 * i),
                      static_cast<uint16_t>(Harness::landing() + i % 15));
        // With an odd base, adding the doubled index can carry into the high byte.
        const uint16_t table = static_cast<uint16_t>(ram::ghost_position + (seed & 1));  // odd tables carry into H too
        // Every third seed puts a base on the stack that is not the filled table, so its target
        // comes from whatever bytes the state holds there.
        poke_word(*m, m->sp, seed % 3 == 0 ? static_cast<uint16_t>(0x4DF0 + (seed & 7)) : table);
        const uint16_t base = peek_word(*m, m->sp);
        // The offset is 2 * A truncated to 8 bits, because the low byte's bit that lands in bit 0
        // is masked off. For A = 0x05 the offset is 0x0A; for A = 0x80 it is 0x100 & 0xFE = 0, so
        // the first entry is taken.
        const uint16_t at = static_cast<uint16_t>(base + ((m->af >> 7) & 0xFE));
        const uint16_t target = peek_word(*m, at);
        check_path(*m, 90, 15, seed);

        Machine after = *m;
        native::at_0020(after, 0x0020);
        EXPECT_EQ(after.pc, target);
        EXPECT_EQ(after.wz, 0x0023);
        EXPECT_EQ(after.hl, target);
        EXPECT_EQ(after.de, static_cast<uint16_t>(at + 1));
        EXPECT_EQ(after.af >> 8, target & 0xFF);
        EXPECT_EQ(after.bc, m->bc);
        // The table address is popped, so SP ends 2 above 0x4FC0.
        EXPECT_EQ(after.sp, 0x4FC2);
        EXPECT_EQ(peek_word(after, 0x4FC0), 0x0023) << "the inner call's return address stays below SP";
        if ((m->af >> 8) == 0x80) {
            EXPECT_EQ(at, base) << "A = 0x80 takes the first entry";
        }
    }
    restarts().expect_recon_costs_met(0x0020);
}

// The queue pointer: in its page at 0x4CC0-0x4CFE, or anywhere.
uint16_t set_queue_pointer(Machine& m, uint32_t seed) {
    // One seed in five picks any pointer, one in five picks the last slot (+62), and the rest pick
    // an even slot in the queue.
    const uint16_t p = seed % 5 == 4   ? static_cast<uint16_t>(seed * 40503)
                       : seed % 5 == 0 ? uint16_t{ram::task_queue + 62}
                                       : static_cast<uint16_t>(ram::task_queue + 2 * (seed % 32));
    poke_word(m, ram::task_queue_pointer, p);
    return p;
}

TEST(Restarts, QueueTaskFromRegisters) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = restarts().state(seed, 0x0042);
        test::set_stack(*m, static_cast<uint16_t>(0x4F00 + 2 * (seed % 56)));
        const uint16_t p = set_queue_pointer(*m, seed);
        // Only a pointer whose low byte is 0xFE costs the extra 2 T-states and 1 M1.
        const bool wraps = (p & 0xFF) == 0xFE;
        check_path(*m, wraps ? 78 : 76, wraps ? 9 : 8, seed);
        // Contents are checked only for the last slot, where the pointer must wrap back to the
        // start of the queue.
        if (p != ram::task_queue + 62) continue;
        Machine after = *m;
        native::at_0042(after, 0x0042);
        // B is stored first and C after it.
        EXPECT_EQ(peek(after, ram::task_queue + 62), m->bc >> 8);
        EXPECT_EQ(peek(after, ram::task_queue + 63), m->bc & 0xFF);
        EXPECT_EQ(peek_word(after, ram::task_queue_pointer), ram::task_queue);
        EXPECT_EQ(after.hl, ram::task_queue);
        // Following the Z80 flag layout, Z is 0x40 and H is 0x10; the carry is checked separately
        // because it keeps its old value.
        EXPECT_EQ(after.af & 0xFE, 0x50) << "Z and H, nothing else but C";
        EXPECT_EQ(after.af & 0x01, m->af & 0x01);
    }
    restarts().expect_recon_costs_met(0x0042);
}

TEST(Restarts, QueueTaskFromTheBytesAfterTheRst) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = restarts().state(seed, 0x0028);
        const uint16_t r = return_address(*m, seed, 0);
        const uint16_t p = set_queue_pointer(*m, seed);
        const bool wraps = (p & 0xFF) == 0xFE;
        check_path(*m, wraps ? 137 : 135, wraps ? 16 : 15, seed);
        Machine after = *m;
        native::at_0028(after, 0x0028);
        // Two bytes after the RST are consumed, so execution resumes 2 past the stacked address.
        EXPECT_EQ(after.pc, static_cast<uint16_t>(r + 2));
        EXPECT_EQ(after.bc, peek(*m, r) << 8 | peek(*m, static_cast<uint16_t>(r + 1)));
        if (p == ram::task_queue + 62) {
            EXPECT_EQ(peek_word(after, ram::task_queue_pointer), ram::task_queue);
        }
    }
    restarts().expect_recon_costs_met(0x0028);
}

// The first free timed-task slot is j (16: none); the slots before it are
// taken (a non-zero first byte).
TEST(Restarts, TimedTask) {
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        auto m = restarts().state(seed, 0x0030);
        // When seed % 17 is 16, no slot is free. Otherwise j = seed * 5 % 16; for example, seed 3
        // gives j = 15, which costs 177 + 43 * 15 = 822 T-states and 24 + 7 * 15 = 129 M1, the
        // figures of the last-slot test.
        const int j = seed % 17 == 16 ? 16 : static_cast<int>(seed * 5 % 16);
        for (int s = 0; s < 16; ++s) {
            const uint16_t slot = static_cast<uint16_t>(ram::timed_tasks + 3 * s);
            // Setting bit 0 makes the first byte non-zero, which marks the slot as taken. Slots
            // after j keep their seeded bytes.
            if (s < j) poke(*m, slot, static_cast<uint8_t>(peek(*m, slot) | 1));
            if (s == j) poke(*m, slot, 0);
        }
        const uint16_t r = return_address(*m, seed, 0);
        const uint16_t sp = m->sp;
        if (j == 16) check_path(*m, 720, 116, seed);
        else check_path(*m, 177 + 43 * j, 24 + 7 * j, seed);

        Machine after = *m;
        native::at_0030(after, 0x0030);
        EXPECT_EQ(after.bc >> 8, 0);
        EXPECT_EQ(after.bc & 0xFF, m->bc & 0xFF);
        EXPECT_EQ(after.sp, sp + 2);
        if (j == 16) {
            EXPECT_EQ(after.pc, r) << "no free slot: back to the bytes after the RST";
            EXPECT_EQ(after.de, ram::task_queue);
            EXPECT_EQ(after.hl, m->hl);
            // Offset 45 is 3 * 15, the first byte of the last slot, which is the last one
            // examined.
            EXPECT_EQ(after.af >> 8, peek(*m, ram::timed_tasks + 45));
        } else {
            const uint16_t slot = static_cast<uint16_t>(ram::timed_tasks + 3 * j);
            // The three bytes after the RST are copied into the free slot, and execution resumes
            // after them.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(peek(after, static_cast<uint16_t>(slot + i)), peek(*m, static_cast<uint16_t>(r + i)));
            EXPECT_EQ(after.pc, static_cast<uint16_t>(r + 3));
            EXPECT_EQ(after.hl, static_cast<uint16_t>(r + 3));
            EXPECT_EQ(after.de, slot + 3);
            EXPECT_EQ(after.af >> 8, peek(*m, static_cast<uint16_t>(r + 2)));
            EXPECT_EQ(after.wz, (after.af & 0xFF00) | ((0x93 + 3 * j) & 0xFF));
        }
    }
    restarts().expect_recon_costs_met(0x0030);
}

// The first free slot at 0x4CBD costs the 822 T-states under the bound of 830.
TEST(Restarts, TimedTaskInTheLastSlotFitsItsBound) {
    auto m = restarts().state(1, 0x0030);
    // Slots 0 to 14 are taken, which leaves only slot 15 free, so this is the longest search that
    // still finds a slot.
    for (int s = 0; s < 15; ++s) poke(*m, static_cast<uint16_t>(ram::timed_tasks + 3 * s), 0x11);
    poke(*m, ram::timed_tasks + 45, 0);
    return_address(*m, 0, 0);
    // Only 830 cycles of the frame remain, so the 822 T-states must finish inside it.
    m->frame_cycles = native::last_frame_cycle - 830;
    // Seed 0 also runs the frame-end sweep, and the return_address call above put a landing-code
    // address on the stack for it.
    check_path(*m, 822, 129, 0);
}

TEST(Restarts, PlayerLabels) {
    const struct {
        uint16_t entry;
        bool iy;
        uint8_t tiles[3];
    } labels[] = {
        {0x0369, false, {0x50, 0x55, 0x31}},
        {0x0376, true, {0x50, 0x55, 0x32}},
        {0x0383, false, {0x40, 0x40, 0x40}},
        {0x0390, true, {0x40, 0x40, 0x40}},
    };
    for (const auto& label : labels) {
        for (uint32_t seed = 0; seed < seeds / 3; ++seed) {
            auto m = restarts().state(seed, label.entry);
            // Odd seeds keep the seeded index register, so for them only the registers are checked
            // and not the tiles.
            if (seed % 2 == 0) (label.iy ? m->iy : m->ix) = label.iy ? 0x43C5 : 0x43D8;
            check_path(*m, 67, 7, seed);
            Machine after = *m;
            after.routines = restarts().translated_table();
            restarts().translated_table()[label.entry](after, label.entry);
            const uint16_t base = label.iy ? m->iy : m->ix;
            if (seed % 2 == 0) {
                for (int i = 0; i < 3; ++i) EXPECT_EQ(peek(after, static_cast<uint16_t>(base + i)), label.tiles[i]);
            }
            EXPECT_EQ(after.af, m->af);
            EXPECT_EQ(after.bc, m->bc);
            EXPECT_EQ(after.de, m->de);
            EXPECT_EQ(after.hl, m->hl);
        }
    }
    restarts().expect_recon_costs_met(0x0369);
    restarts().expect_recon_costs_met(0x0376);
    restarts().expect_recon_costs_met(0x0383);
    restarts().expect_recon_costs_met(0x0390);
}

TEST(Restarts, Counters) {
    const struct {
        uint16_t entry, counter;
    } counters[] = {{0x058E, ram::reversal_mode},
                    {0x06A3, ram::attract_step},
                    {0x0894, ram::sub_state},
                    {0x1272, ram::sprite_swap_on}};
    static constexpr uint8_t olds[] = {0x00, 0x0F, 0x7F, 0x80, 0xFF};
    for (const auto& c : counters) {
        for (uint32_t seed = 0; seed < seeds / 3; ++seed) {
            auto m = restarts().state(seed, c.entry);
            // The first five seeds force edge values, and 0xFF must wrap round to 0x00.
            if (seed < std::size(olds)) poke(*m, c.counter, olds[seed]);
            const uint8_t old = peek(*m, c.counter);
            check_path(*m, 31, 3, seed);
            Machine after = *m;
            restarts().translated_table()[c.entry](after, c.entry);
            EXPECT_EQ(peek(after, c.counter), static_cast<uint8_t>(old + 1));
            EXPECT_EQ(after.hl, c.counter);
            // The routine leaves A as it was and points HL at the counter.
            EXPECT_EQ(after.af >> 8, m->af >> 8);
        }
    }
    restarts().expect_recon_costs_met(0x058E);
    restarts().expect_recon_costs_met(0x06A3);
    restarts().expect_recon_costs_met(0x0894);
    restarts().expect_recon_costs_met(0x1272);
}

}  // namespace
}  // namespace vorblix

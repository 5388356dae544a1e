// The translated timer routines on their own: the frame counters and
// pseudo-random bytes, and the timed-task slots with their continuation.
#include <gtest/gtest.h>

#include "machine/ram_map.h"
#include "native/entry_bench.h"
#include "native/harness.h"
#include "native/entries.h"
#include "native/timers.h"

namespace vorblix {
namespace {

using test::EntryBench;
using test::EntryCost;

constexpr uint16_t slots = ram::timed_tasks;

void set_slot(EntryBench& b, int slot, uint8_t count, uint8_t task, uint8_t argument) {
    const uint16_t at = static_cast<uint16_t>(slots + 3 * slot);
    b.poke(at, count);
    b.poke(static_cast<uint16_t>(at + 1), task);
    b.poke(static_cast<uint16_t>(at + 2), argument);
}

// The task routine's RET to 0x025B: what the table jump left on the stack
// is taken off as the restart's routine does (the table address), and the
// return address comes next.
void return_from_task(EntryBench& b) {
    ASSERT_EQ(b.m.pc, 0x0020);
    ASSERT_EQ(b.peek16(b.m.sp), 0x0247);
    ASSERT_EQ(b.peek16(static_cast<uint16_t>(b.m.sp + 2)), 0x025B);
    b.m.sp = static_cast<uint16_t>(b.m.sp + 4);
}

TEST(TimedTasks, AllSlotsEmptyCost807AndReturn) {
    EntryBench b;
    b.poke(ram::stages_advanced, 9);
    const EntryCost cost = b.call(native::at_0221, 0x0221);
    EXPECT_EQ(cost, (EntryCost{807, 117}));
    EXPECT_EQ(b.m.pc, EntryBench::caller);
    EXPECT_EQ(b.m.wz, EntryBench::caller);
    EXPECT_EQ(b.m.sp, EntryBench::stack + 2);
    EXPECT_EQ(b.m.bc, 0x0009);  // B counted out, C the stages
    EXPECT_EQ(b.m.hl, ram::task_queue);
}

TEST(TimedTasks, TaskDueInSlotFiveThenTheRestAfterItsReturn) {
    EntryBench b;
    b.poke(ram::stages_advanced, 1);  // only unit-0 slots tick
    set_slot(b, 5, 0x01, 7, 0x42);  // unit 0, due now
    set_slot(b, 6, 0x03, 8, 0);     // unit 0, ticks to 2
    set_slot(b, 9, 0x45, 9, 0);     // unit 1: not counted this frame
    b.call(native::at_0221, 0x0221);
    EXPECT_EQ(b.m.pc, 0x0020);
    EXPECT_EQ(b.m.wz, 0x0020);
    EXPECT_EQ(b.m.sp, EntryBench::stack - 8);
    EXPECT_EQ(b.m.af >> 8, 7);     // task number
    EXPECT_EQ(b.m.bc >> 8, 0x42);  // argument
    EXPECT_EQ(b.peek(slots + 15), 0);
    EXPECT_EQ(b.peek(slots + 18), 0x03);  // slot 6 not reached yet
    // PUSH BC, PUSH HL below the caller's return address: slot 5's pointer
    // and the loop's B and C.
    EXPECT_EQ(b.peek16(EntryBench::stack - 4), slots + 15);
    EXPECT_EQ(b.peek16(EntryBench::stack - 2), (16 - 5) << 8 | 1);

    return_from_task(b);
    b.m.af = b.m.bc = b.m.hl = 0;  // the task routine's own leftovers
    b.call(native::at_025B, 0x025B);
    EXPECT_EQ(b.m.pc, EntryBench::caller);
    EXPECT_EQ(b.m.sp, EntryBench::stack + 2);
    EXPECT_EQ(b.peek(slots + 15), 0);     // slot 5 stays free
    EXPECT_EQ(b.peek(slots + 18), 0x02);  // slot 6 counted
    EXPECT_EQ(b.peek(slots + 27), 0x45);  // slot 9's unit too slow
}

TEST(TimedTasks, TwoTasksDueStartOneAfterTheOther) {
    EntryBench b;
    b.poke(ram::stages_advanced, 2);
    set_slot(b, 2, 0x01, 3, 0x30);
    set_slot(b, 11, 0x41, 4, 0x31);  // unit 1 with two stages advanced
    b.call(native::at_0221, 0x0221);
    EXPECT_EQ(b.m.af >> 8, 3);
    EXPECT_EQ(b.peek(slots + 33), 0x41);  // the second not started yet
    return_from_task(b);
    b.call(native::at_025B, 0x025B);
    EXPECT_EQ(b.m.pc, 0x0020);
    EXPECT_EQ(b.m.af >> 8, 4);
    EXPECT_EQ(b.m.bc >> 8, 0x31);
    EXPECT_EQ(b.peek(slots + 33), 0);
    return_from_task(b);
    b.call(native::at_025B, 0x025B);
    EXPECT_EQ(b.m.pc, EntryBench::caller);
    EXPECT_EQ(b.m.sp, EntryBench::stack + 2);
}

// The counter chain with the limits of program ROM 0x0219-0x0220: a stage
// advances when the low nibble reaches the first limit and wraps when the
// whole byte reaches the second; 0x4C8A is 1 plus the stages advanced.
TEST(FrameCounters, StagesAndPseudoRandomBytes) {
    struct Case {
        uint8_t counters[4];
        uint8_t expected[4];
        uint8_t stages;
    };
    const Case cases[] = {
        {{0x00, 0, 0, 0}, {0x01, 0, 0, 0}, 1},           // low nibble short of its limit
        {{0x05, 0, 0, 0}, {0x10, 0, 0, 0}, 2},           // low nibble reaches 6: high nibble
        {{0x15, 0x09, 0, 0}, {0x00, 0x10, 0, 0}, 4},     // 0x20 wraps, the next counter moves
        {{0x15, 0x19, 0x03, 0x33}, {0, 0, 0x03 + 1, 0x33}, 5},
        {{0x15, 0x19, 0x39, 0x39}, {0, 0, 0, 0}, 9},    // every stage
    };
    for (const Case& c : cases) {
        EntryBench b;
        // Limits per counter: low nibble 6 then byte 0x20, then 0x0A / 0x20.
        const uint8_t limits[8] = {0x06, 0x20, 0x0A, 0x20, 0x0A, 0x40, 0x0A, 0x40};
        for (int i = 0; i < 8; ++i) b.m.board.rom[0x0219 + i] = limits[i];
        for (int i = 0; i < 4; ++i) b.poke(static_cast<uint16_t>(ram::counter_stages + i), c.counters[i]);
        b.poke(ram::frame_counter, 0xFF);
        b.poke(ram::down_counter, 0x00);
        b.poke(ram::random_5, 7);
        b.poke(ram::random_13, 200);
        b.call(native::at_01DC, 0x01DC);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b.peek(static_cast<uint16_t>(ram::counter_stages + i)), c.expected[i]) << "counter " << i;
        EXPECT_EQ(b.peek(ram::stages_advanced), c.stages);
        EXPECT_EQ(b.peek(ram::frame_counter), 0x00);
        EXPECT_EQ(b.peek(ram::down_counter), 0xFF);
        EXPECT_EQ(b.peek(ram::random_5), 36);                      // 7 * 5 + 1
        EXPECT_EQ(b.peek(ram::random_13), (200 * 13 + 1) & 0xFF);  // 41
        EXPECT_EQ(b.m.pc, EntryBench::caller);
    }
}

// >>against the reconstruction

using test::peek;
using test::poke;

// Task numbers within the reconstruction's ten task stubs, so that a
// started task returns to 0x025B as the game's do.
void tame_tasks(Machine& m) {
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t task = static_cast<uint16_t>(slots + 3 * i + 1);
        poke(m, task, peek(m, task) % 10);
    }
}

// Counter bytes that make the first stages counters wrap (each +1 reaches
// its nibble limit and then its byte limit), with the limits of the
// reconstruction's ROM table.
void wrap_counters(Machine& m, int stages) {
    for (int i = 0; i < stages && i < 4; ++i) {
        const uint8_t nibble = m.board.rom[0x0219 + 2 * i], whole = m.board.rom[0x021A + 2 * i];
        poke(m, static_cast<uint16_t>(ram::counter_stages + i), static_cast<uint8_t>(whole - 0x10 + nibble - 1));
    }
}

TEST(TimersAgainstReconstruction, CountersOnSeededStates) {
    test::Harness h("timers", {native::timers_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x01DC);
        wrap_counters(*m, static_cast<int>(seed % 6));
        if (seed % 7 == 6)
            poke(*m, ram::counter_stages, static_cast<uint8_t>(m->board.rom[0x0219] - 1));  // the nibble only
        h.check(*m);
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
    h.expect_recon_costs_met(0x01DC);
}

TEST(TimersAgainstReconstruction, TasksOnSeededStates) {
    test::Harness h("timers", {native::timers_entries()});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        auto m = h.state(seed, 0x0221);
        tame_tasks(*m);
        h.check(*m);
        if (seed % 20 == 0) h.check_frame_end(*m);
    }
}

// The task routine's return: the table jump's pushed table address gone, SP
// at the return address 0x025B pushed by the routine.
std::unique_ptr<Machine> after_task(const test::Harness& h, const Machine& started) {
    auto m = std::make_unique<Machine>(started);
    m->routines = h.translated_table();
    m->routines[m->pc](*m, m->pc);
    EXPECT_EQ(m->pc, 0x0020);
    m->sp = static_cast<uint16_t>(m->sp + 4);
    m->pc = 0x025B;
    m->frame_cycles = started.frame_cycles;
    return m;
}

TEST(TimersAgainstReconstruction, EmptySlotsDueTasksAndTheirContinuation) {
    test::Harness h("timers", {native::timers_entries()});
    for (uint32_t seed = 0; seed < 40; ++seed) {
        auto empty = h.state(seed, 0x0221);
        for (uint16_t i = 0; i < 48; ++i) poke(*empty, static_cast<uint16_t>(slots + i), 0);
        const test::Outcome o = h.check(*empty);
        if (o.ran) {
            EXPECT_EQ(o.t_states, 807u);
            EXPECT_EQ(o.m1, 117u);
        }

        // Slot 5 due (unit 0), slot 12 due too when two stages advanced;
        // the stack clear of the slots.
        auto due = h.state(seed, 0x0221);
        test::set_stack(*due, 0x4FC0);
        tame_tasks(*due);
        for (int i = 0; i < 16; ++i) poke(*due, static_cast<uint16_t>(slots + 3 * i), 0);
        poke(*due, slots + 15, 0x01);
        poke(*due, ram::stages_advanced, 2);
        poke(*due, slots + 36, 0x41);
        h.check(*due);
        if (seed % 10 == 0) h.check_frame_end(*due);
        auto next = after_task(h, *due);
        EXPECT_EQ(peek(*next, slots + 15), 0);
        h.check(*next);
        if (seed % 10 == 0) h.check_frame_end(*next);
        auto last = after_task(h, *next);
        EXPECT_EQ(peek(*last, slots + 36), 0);
        h.check(*last);

        // Every slot taken, each of a unit too slow for this frame.
        auto slow = h.state(seed, 0x0221);
        poke(*slow, ram::stages_advanced, 1);
        for (uint16_t i = 0; i < 16; ++i)
            poke(*slow, static_cast<uint16_t>(slots + 3 * i), static_cast<uint8_t>((i % 3 + 1) << 6 | i));
        h.check(*slow);

        // A task in the first, the second or the last slot, with the others
        // empty; each continued.
        for (int slot : {0, 1, 15}) {
            auto one = h.state(seed, 0x0221);
            test::set_stack(*one, 0x4FC0);
            tame_tasks(*one);
            for (int i = 0; i < 16; ++i) poke(*one, static_cast<uint16_t>(slots + 3 * i), i == slot ? 0x01 : 0);
            h.check(*one);
            h.check(*after_task(h, *one));
        }
    }
    h.expect_recon_costs_met(0x0221);
    h.expect_recon_costs_met(0x025B);
}

// The continuation takes its loop counter from the stack. A loaded state can
// hold any byte there: a count the game never pushes (0, which loops 256
// times, or above 16) goes to the ROM's own code, which ends the frame on
// time, where the translated loop could run past the frame's end.
TEST(TimersAgainstReconstruction, ContinuationWithACountTheGameNeverPushes) {
    test::Harness h("timers", {native::timers_entries()});
    for (const uint8_t count : {0, 17, 0xFF, 1, 16}) {
        for (uint32_t seed = 0; seed < 10; ++seed) {
            auto m = h.state(seed, 0x025B);
            poke(*m, static_cast<uint16_t>(m->sp + 3), count);
            h.check(*m);
            h.check_frame_end(*m);
        }
    }
}

}  // namespace
}  // namespace vorblix

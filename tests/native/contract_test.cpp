// The shared entry steps of the translated routines: the bound check, the
// exits of the register-record form, resumable loops and the RAM-copy form
// with its memory rule, its bounded write log and its commit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine/ram_map.h"
#include "native/contract.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

// Fills all 16K of the program with 0x11, so a read of program space shows 0x11. R starts at 0xFE
// and irq_blocked at 1, so the tests can see each exit clear irq_blocked and advance R's low seven
// bits while bit 7 stays set.
std::unique_ptr<Machine> machine_at(uint16_t sp) {
    auto m = std::make_unique<Machine>(test::machine_with_program(std::vector<uint8_t>(16384, 0x11)));
    m->sp = sp;
    m->r = 0xFE;
    m->irq_blocked = 1;
    return m;
}

// Reads a little-endian word through the board's address decoding: low byte at address, high byte
// at address + 1.
uint16_t word_at(const Machine& m, uint16_t address) {
    return static_cast<uint16_t>(machine::read_byte(m.board, address) |
                                 machine::read_byte(m.board, static_cast<uint16_t>(address + 1)) << 8);
}

// The frame is 50688 T-states long. A 400 T-state routine from 50287 ends at 50687, the frame's
// last T-state, so it may run. From 50288 it would reach 50688, so it is over the bound.
TEST(Contract, BoundCheckLetsTheRoutineEndOnTheFramesLastTState) {
    Machine m;
    m.frame_cycles = 50287;
    EXPECT_FALSE(native::over_bound(m, 400));
    m.frame_cycles = 50288;
    EXPECT_TRUE(native::over_bound(m, 400));
}

// Each exit record holds a kind, a target, a return address and a stack word. Only the ret case's
// stack word is nonzero. ret pops 0x2222 into PC and WZ and leaves 0x0777 below the entry's SP.
// call pushes 0x0456 and goes to 0x1234. table_jump pushes two words and lands at 0x0020.
TEST(Contract, RegisterRecordExits) {
    const struct {
        uint32_t kind;
        uint16_t stack_word;
        uint16_t pc, wz, sp;
    } cases[] = {
        {native::exit_kind::jump, 0, 0x1234, 0x0BEE, 0x4F00},
        {native::exit_kind::ret, 0x0777, 0x2222, 0x2222, 0x4F02},
        {native::exit_kind::call, 0, 0x1234, 0x0BEE, 0x4EFE},
        {native::exit_kind::table_jump, 0, 0x0020, 0x0BEE, 0x4EFC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = machine_at(0x4F00);
        machine::write_byte(m->board, 0x4F00, 0x22);
        machine::write_byte(m->board, 0x4F01, 0x22);
        native::ExecState s = native::exec_state_of(*m);
        s.wz = 0x0BEE;
        s.t_states = 55;
        s.m1 = 3;
        native::finish_exit(*m, {c.kind, 0x1234, 0x0456, c.stack_word}, s);
        EXPECT_EQ(m->pc, c.pc);
        EXPECT_EQ(m->wz, c.wz);
        EXPECT_EQ(m->sp, c.sp);
        EXPECT_EQ(m->frame_cycles, 55u);
        // 0xFE plus 3 M1 cycles wraps in the low seven bits to 0x01, and bit 7 is kept: 0x81.
        EXPECT_EQ(m->r, 0x81);
        EXPECT_EQ(m->irq_blocked, 0);
        if (c.stack_word) {
            EXPECT_EQ(word_at(*m, 0x4EFE), c.stack_word) << "below the entry's SP";
        }
        if (c.kind == native::exit_kind::call) {
            EXPECT_EQ(word_at(*m, 0x4EFE), 0x0456);
        }
        if (c.kind == native::exit_kind::table_jump) {
            EXPECT_EQ(word_at(*m, 0x4EFE), 0x151C);
            EXPECT_EQ(word_at(*m, 0x4EFC), 0x1514);
        }
    }
}

// The handover hook only counts its calls, so the test can tell a handover from a charged stop.
int handovers = 0;
void count_handover(Machine&, uint16_t) { ++handovers; }

TEST(Contract, ResumableBodyStopsAtItsLoopHeadOrHandsOver) {
    auto m = machine_at(0x4F00);
    m->pc = 0x2A35;
    m->frame_cycles = 50000;
    // The budget is what is left of the frame: 50688 - 50000 = 688.
    EXPECT_EQ(native::resume_budget(*m), 688u);
    const native::CycleTally tally{600, 40};

    // A record whose first field is 1 gives done. PC stays at 0x2A35 and nothing is charged,
    // because the entry finishes its own exit.
    EXPECT_EQ(native::settle_resumable(*m, {1, 3, 0x2A38}, tally, 0x2A38, count_handover), native::Resumed::done);
    EXPECT_EQ(m->pc, 0x2A35) << "done: the entry exits itself";

    EXPECT_EQ(native::settle_resumable(*m, {0, 3, 0x2A38}, tally, 0x2A38, count_handover),
              native::Resumed::stopped);
    EXPECT_EQ(m->pc, 0x2A38);
    EXPECT_EQ(m->wz, 0x2A38);
    EXPECT_EQ(m->frame_cycles, 50600u);
    // 0xFE + 40 = 0x126. The low seven bits are 0x26, and with bit 7 set that gives 0xA6.
    EXPECT_EQ(m->r, static_cast<uint8_t>(0x80 | ((0xFE + 40) & 0x7F)));
    EXPECT_EQ(m->irq_blocked, 0);

    handovers = 0;
    // The all-zero record hands over. The hook runs once and no cycles from the tally are charged.
    EXPECT_EQ(native::settle_resumable(*m, {0, 0, 0}, tally, 0x2A38, count_handover),
              native::Resumed::handed_over);
    EXPECT_EQ(handovers, 1);
    EXPECT_EQ(m->frame_cycles, 50600u) << "nothing charged";
}

// The copy maps 0x4C00 onward onto board RAM. 0x5000 and 0x5040 read in0 and in1, 0x4400 reads
// colour RAM and 0x0123 reads the program. Any read outside this set returns 0 and sets leave, so
// the body can stop before it uses a value it cannot know.
TEST(Contract, RamCopyReadsAndWritesOnlyItsCopy) {
    auto m = machine_at(0x4F00);
    m->board.in0 = 0x5A;
    m->board.in1 = 0xA5;
    m->board.ram[0x10] = 0x33;
    m->board.colour[0] = 0x44;
    native::RamCopyContext c;
    native::begin_ram_copy(c, *m);
    const struct {
        uint16_t address;
        uint8_t value;
        bool leaves;
    } reads[] = {
        {0x4C10, 0x33, false},
        {ram::work_last, 0x00, false},
        {0x5000, 0x5A, false},
        {0x5040, 0xA5, false},
        {0x0123, 0x11, false},
        {0x4400, 0x44, false},
        {ram::sprite_attributes, 0x00, true},
        {0x5080, 0x00, true},
        {0x4800, 0x00, true},
        {0x5001, 0x00, true},
        {0xCC10, 0x00, true},
        {0x6C10, 0x00, true},
    };
    for (const auto& r : reads) {
        c.leave = 0;
        EXPECT_EQ(c.read(r.address), r.value) << std::hex << r.address;
        EXPECT_EQ(c.leave, r.leaves) << std::hex << r.address;
    }
    c.leave = 0;
    c.write(0x4C10, 0x99);
    c.write(0x4C11, 0x98);
    // 0x4C10 is written twice. Undo must bring back 0x33 from before the first write, not 0x99.
    c.write(0x4C10, 0x97);
    EXPECT_EQ(c.read(0x4C10), 0x97) << "the body reads its own writes";
    EXPECT_EQ(c.leave, 0);
    // A write outside the copy's range sets leave and is not performed; video RAM stays 0.
    c.write(0x4000, 0x99);
    EXPECT_EQ(c.leave, 1);
    EXPECT_EQ(m->board.video[0], 0) << "not performed";
    c.undo();
    EXPECT_EQ(m->board.ram[0x10], 0x33) << "every write undone, the earliest value back";
    EXPECT_EQ(m->board.ram[0x11], 0x00);
    EXPECT_EQ(c.journal_count, 0u);
}

TEST(Contract, RamCopyJournalGivesTheRunUpRatherThanLoseAByte) {
    auto m = machine_at(0x4F00);
    // Each RAM byte gets a distinct pattern, so any byte the journal failed to restore shows up in
    // the memcmp.
    for (uint32_t i = 0; i < sizeof m->board.ram; ++i) m->board.ram[i] = static_cast<uint8_t>(i * 7);
    auto before = std::make_unique<Machine>(*m);
    native::RamCopyContext c;
    native::begin_ram_copy(c, *m);
    // These writes fill the journal exactly without setting leave. They repeat over 300 work
    // addresses.
    for (uint32_t i = 0; i < native::RamCopyContext::journal_capacity; ++i)
        c.write(static_cast<uint16_t>(ram::work_first + i % 300), 0xEE);
    EXPECT_EQ(c.leave, 0);
    // The first write past capacity sets leave instead of being performed. After undo, all of RAM
    // matches the snapshot and the run counts as given up.
    c.write(ram::main_state, 0x11);
    EXPECT_EQ(c.leave, 1);
    EXPECT_NE(m->board.ram[0x200], 0x11) << "a write the journal cannot hold is not performed";
    c.undo();
    EXPECT_EQ(std::memcmp(m->board.ram, before->board.ram, sizeof m->board.ram), 0);
    EXPECT_TRUE(native::ram_copy_given_up(*m, c));
}

TEST(Contract, RamCopyLogGivesTheRunUpRatherThanDropAWrite) {
    auto m = machine_at(0x4F00);
    native::RamCopyContext c;
    native::begin_ram_copy(c, *m);
    // A push moves SP from 0x4F00 to 0x4EFE and logs two bytes, low byte at the lower address. The
    // copy itself is untouched.
    c.push(0x1234);
    EXPECT_EQ(c.sp, 0x4EFE);
    ASSERT_EQ(c.log_count, 2);
    EXPECT_EQ(c.log[0].address, 0x4EFE);
    EXPECT_EQ(c.log[0].value, 0x34);
    EXPECT_EQ(c.log[1].address, 0x4EFF);
    EXPECT_EQ(c.log[1].value, 0x12);
    EXPECT_EQ(c.read(0x4EFE), m->board.ram[0x2FE]) << "pushes go to the log, not the copy";
    // 200 pushes make 400 log entries, which fills the log. The 201st push is dropped whole, and
    // leave is set.
    for (int i = 1; i < 200; ++i) c.push(0x5555);
    EXPECT_EQ(c.log_count, 400);
    EXPECT_EQ(c.leave, 0);
    c.push(0x6666);
    EXPECT_EQ(c.log_count, 400);
    EXPECT_EQ(c.leave, 1);
    EXPECT_TRUE(native::ram_copy_given_up(*m, c));
}

TEST(Contract, RamCopyCommit) {
    const struct {
        int exit;
        uint16_t pc, sp;
    } exits[] = {{native::ram_exit::ret, 0x0ABC, 0x4F02}, {native::ram_exit::to_19cd, 0x19CD, 0x4F00},
                 {native::ram_exit::to_0792, 0x0792, 0x4F00}};
    for (const auto& x : exits) {
        auto m = machine_at(0x4F00);
        m->frame_cycles = 1000;
        native::RamCopyContext c;
        native::begin_ram_copy(c, *m);
        EXPECT_FALSE(native::ram_copy_given_up(*m, c));
        // Single registers pack into pairs high byte first: a = 1 and f = 2 give AF 0x0102.
        c.a = 1, c.f = 2, c.b = 3, c.c = 4, c.d = 5, c.e = 6, c.h = 7, c.l = 8;
        c.ix = 0x1111;
        c.iy = 0x2222;
        c.charge(300, 20);
        c.sp = 0x4F02;
        c.push(0x0ABC);  // the routine's own return address, at 0x4F00
        // The 1008-byte buffer is copied into board RAM first and the log is applied after it. So
        // the pushed 0x0ABC overwrites the buffer's 0x77 at 0x4F00.
        uint8_t ram[1008] = {};
        ram[0x300] = 0x77;  // 0x4F00, overwritten by the log
        ram[0x010] = 0x99;
        native::commit_ram_copy(*m, c, x.exit, ram);
        EXPECT_EQ(m->board.ram[0x010], 0x99);
        EXPECT_EQ(word_at(*m, 0x4F00), 0x0ABC);
        EXPECT_EQ(m->af, 0x0102);
        EXPECT_EQ(m->bc, 0x0304);
        EXPECT_EQ(m->de, 0x0506);
        EXPECT_EQ(m->hl, 0x0708);
        EXPECT_EQ(m->ix, 0x1111);
        EXPECT_EQ(m->iy, 0x2222);
        // ret pops the pushed word, giving PC 0x0ABC and SP 0x4F02. The two fixed exits leave SP
        // at 0x4F00 with the word still on the stack.
        EXPECT_EQ(m->pc, x.pc);
        EXPECT_EQ(m->wz, x.pc);
        EXPECT_EQ(m->sp, x.sp);
        EXPECT_EQ(m->frame_cycles, 1300u);
        EXPECT_EQ(m->r, static_cast<uint8_t>(0x80 | ((0xFE + 20) & 0x7F)));
        EXPECT_EQ(m->irq_blocked, 0);
    }
    auto m = machine_at(0x4F00);
    native::RamCopyContext c;
    native::begin_ram_copy(c, *m);
    m->frame_cycles = 50600;
    c.charge(88, 1);
    // The commit charges 1000 + 300 = 1300 T-states, and R becomes 0xFE + 20, which gives 0x92.
    // Here 50600 + 88 = 50688 reaches the frame's end, so the run is given up; 87 T-states would
    // end at 50687 and be allowed.
    EXPECT_TRUE(native::ram_copy_given_up(*m, c)) << "50,688 would pass the frame's end";
    c.t_states = 87;
    EXPECT_FALSE(native::ram_copy_given_up(*m, c));
}

}  // namespace
}  // namespace vorblix

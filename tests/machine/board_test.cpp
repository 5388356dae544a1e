/*
 * Tests the board's address decoder and the frame loop of a machine that runs native routines in
 * place of Z80 instructions. read_byte and write_byte mirror ROM and the RAMs, drop writes to ROM
 * and to unmapped areas, and map the 0x5000 page to input ports on reads and to latches, sound and
 * sprite positions on writes. The word and run accessors are checked against these single-byte
 * accesses by comparing whole boards. run_frame calls the routine registered for pc until the
 * frame's T-state count is reached, then takes the interrupt when latch 0 and iff1 allow it and
 * the last routine did not end on EI. runs_clean is a trial that reports the first address with no
 * routine and leaves the machine as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "log/log.h"
#include "machine/machine.h"
#include "machine/ram_map.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

TEST(Board, ResetValues) {
    std::vector<uint8_t> program(16384);
    // i * 7 gives each program byte a distinct non-zero value, so a read from the wrong offset
    // would show.
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7);
    Machine m = test::machine_with_program(program);
    EXPECT_EQ(m.af, 0xFFFF);
    EXPECT_EQ(m.sp, 0xFFFF);
    EXPECT_EQ(m.pc, 0);
    EXPECT_EQ(m.board.in0, 0xFF);
    EXPECT_EQ(m.board.in1, 0xFF);
    EXPECT_EQ(m.board.dip, 0xC9);
    EXPECT_EQ(m.board.port3, 0xFF);
    EXPECT_EQ(m.routines, nullptr);
    EXPECT_EQ(machine::read_byte(m.board, 0x3FFF), program[0x3FFF]);

    // A program region of the wrong size is refused and leaves rom zero.
    RomSet bad = test::rom_set_with_program(program);
    // One byte short of 16384 makes reset fail, and ROM stays zero: 0x0001 reads 0 although
    // program[1] was 7.
    bad.regions[0].resize(16383);
    EXPECT_FALSE(machine::reset(m, bad));
    EXPECT_EQ(machine::read_byte(m.board, 0x0001), 0);
}

// ROM and video RAM repeat because address bits 13 and 15 are ignored, and the gap at 0x4800 to
// 0x4BFF reads 0xBF. In the 0x5000 page, bits 6 and 7 pick the input: 0x5180 has 0x80 there and
// reads dip, 0x5FFF has 0xC0 and reads port3, and 0x7040 mirrors 0x5040.
TEST(Board, ReadDecoder) {
    std::vector<uint8_t> program(16384);
    program[0x0000] = 0x11;
    program[0x2000] = 0x22;
    Machine m = test::machine_with_program(program);
    Board& b = m.board;
    b.video[0] = 0x31;
    b.colour[0x3FF] = 0x32;
    b.ram[0] = 0x33;
    b.ram[1007] = 0x34;
    b.sprite_attr[15] = 0x35;
    b.in0 = 0xA0;
    b.in1 = 0xA1;
    b.dip = 0xA2;
    b.port3 = 0xA3;
    b.sound[0] = 0x77;  // write-only: never read back

    const struct {
        uint16_t address;
        uint8_t value;
    } cases[] = {
        {0x0000, 0x11},          {0x8000, 0x11},         {0x2000, 0x22},
        {0xA000, 0x22},  // ROM and its mirror
        {0x4000, 0x31},          {0x6000, 0x31},         {0xC000, 0x31},
        {0xE000, 0x31},  // bits 13, 15 not decoded
        {0x47FF, 0x32},          {0x4800, 0xBF},         {0x4BFF, 0xBF},
        {0xC800, 0xBF},  // nothing at 0x4800
        {ram::work_first, 0x33}, {ram::work_last, 0x34}, {ram::sprite_attributes + 15, 0x35},
        {0x5000, 0xA0},          {0x503F, 0xA0},         {0x5040, 0xA1},
        {0x5080, 0xA2},          {0x50C0, 0xA3},         {0x5100, 0xA0},
        {0x5180, 0xA2},          {0x5FFF, 0xA3},         {0x7040, 0xA1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(machine::read_byte(b, c.address), c.value) << std::hex << c.address;
}

TEST(Board, WriteDecoder) {
    Machine m = test::machine_with_program({0x5A});
    Board& b = m.board;
    const Board before = b;
    // These are ROM, its mirror, the gap at 0x4800, and the 0x5000-page addresses with nothing to
    // write to; memcmp over the whole board shows that none of them changed a byte.
    for (uint16_t a : {0x0000, 0x3FFF, 0x8000, 0x4800, 0x4BFF, 0xC800, 0x5070, 0x50C0, 0x50FF}) {
        machine::write_byte(b, a, 0x99);
    }
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << "dropped writes changed the board";

    machine::write_byte(b, 0x6001, 0x41);
    EXPECT_EQ(b.video[1], 0x41);
    machine::write_byte(b, 0x4401, 0x42);
    EXPECT_EQ(b.colour[1], 0x42);
    // Sprite codes lie inside work RAM, so sprite_codes + 3 lands at ram[5].
    machine::write_byte(b, ram::sprite_codes + 3, 0x43);
    EXPECT_EQ(b.ram[5], 0x43);
    machine::write_byte(b, ram::sprite_attributes + 2, 0x44);
    EXPECT_EQ(b.sprite_attr[2], 0x44);
    machine::write_byte(b, 0x5045, 0x45);
    EXPECT_EQ(b.sound[5], 0x45);
    EXPECT_EQ(machine::read_byte(b, 0x5045), 0xFF) << "reads at 0x5040 give in1";
    machine::write_byte(b, 0x5063, 0x46);
    EXPECT_EQ(b.sprite_xy[3], 0x46);

    // Latches keep only bit 0 of the value, so 0x03 sets latch 0 and 0xFE clears it.
    machine::write_byte(b, 0x5000, 0x03);
    EXPECT_EQ(b.latch[0], 1);
    machine::write_byte(b, 0x5000, 0xFE);
    EXPECT_EQ(b.latch[0], 0);
    machine::write_byte(b, 0x5008, 0x01);
    EXPECT_EQ(b.latch[0], 1) << "0x5008 lands in latch 0";
    machine::write_byte(b, 0x5001, 0xFF);
    EXPECT_EQ(b.latch[1], 1);

    // Only a write to port 0 sets irq_vector; the port 1 write leaves 0xCF in place.
    machine::write_port(b, 0, 0xCF);
    machine::write_port(b, 1, 0x11);
    EXPECT_EQ(b.irq_vector, 0xCF);
}

// The word accesses take a shortcut inside work RAM; at its edges, in its
// mirrors and across the 0xFFFF wrap they must do what two byte accesses do.
TEST(Board, WordAccessIsTwoByteAccesses) {
    Machine m = test::machine_with_program({0x5A, 0x6B});
    Board& b = m.board;
    for (size_t i = 0; i < sizeof b.ram; ++i) b.ram[i] = static_cast<uint8_t>(i * 13 + 1);
    for (size_t i = 0; i < sizeof b.sprite_attr; ++i) b.sprite_attr[i] = static_cast<uint8_t>(0xE0 + i);
    b.video[0x3FF] = 0x77;
    b.rom[0x3FFF] = 0x88;
    const Board start = b;
    // The addresses straddle the gap and work RAM (0x4BFF), work RAM and sprite attributes
    // (0x4FEF), ROM and video RAM (0x3FFF), the RAM mirrors, and the wrap from 0xFFFF to 0x0000.
    for (uint16_t a : {0x4BFE, 0x4BFF, 0x4C00, 0x4C01, 0x4FC0, 0x4FED, 0x4FEE, 0x4FEF, 0x4FF0, 0x6C00, 0x6FEF,
                       0xCC00, 0x47FF, 0x43FF, 0xFFFF, 0x0000, 0x3FFF, 0x4FFF}) {
        const uint16_t next = static_cast<uint16_t>(a + 1);
        // The low byte comes from a and the high byte from a + 1.
        const auto by_bytes = static_cast<uint16_t>(machine::read_byte(b, a) | machine::read_byte(b, next) << 8);
        EXPECT_EQ(machine::read_word(b, a), by_bytes) << std::hex << a;

        // Both copies start from the same board, so any difference between the paths shows up in
        // one whole-board memcmp.
        Board bytes = start, word = start;
        machine::write_byte(bytes, a, 0x12);
        machine::write_byte(bytes, next, 0x34);
        machine::write_word(word, a, 0x3412);
        EXPECT_EQ(std::memcmp(&bytes, &word, sizeof bytes), 0) << std::hex << a;
    }
}

// A run of writes takes a block store inside one RAM; across the edges of
// video, colour and work RAM, in their mirrors, through the ports and across
// the 0xFFFF wrap it must do what the single writes do.
TEST(Board, WriteRunIsSingleWrites) {
    // Runs cross from video to colour RAM (0x43F0), from work RAM into the sprite attributes and
    // then the 0x5000 page (0x4FF8, 40), from the port page into a video mirror (0x5FF8), and wrap
    // from 0xFFF0 into ROM; one has length 0 and 0x4C01 with 1007 ends on work RAM's last byte.
    const struct {
        uint16_t address;
        uint32_t n;
    } runs[] = {
        {0x4000, 1024}, {0x43F0, 32},  {0x4400, 1024}, {0x47F8, 16},  {0x4BF8, 16},  {0x4C00, 1008},
        {0x4FE0, 32},   {0x4FF8, 40},  {0x6040, 256},  {0xC3FF, 2},   {0xFFF0, 32},  {0x3FF0, 32},
        {0x5FF8, 16},   {0x4001, 0},   {0x4080, 256},  {0x4C01, 1007},
    };
    Machine m = test::machine_with_program({0x5A});
    for (const auto& run : runs) {
        Board bytes = m.board, block = m.board;
        for (uint32_t i = 0; i < run.n; ++i) machine::write_byte(bytes, static_cast<uint16_t>(run.address + i), 0x3C);
        machine::write_run(block, run.address, run.n, 0x3C);
        EXPECT_EQ(std::memcmp(&bytes, &block, sizeof bytes), 0) << std::hex << run.address << " " << run.n;
    }
}

TEST(Board, PackDipAndSetInput) {
    // The default settings pack to the reset dip value 0xC9.
    EXPECT_EQ(machine::pack_dip(DipSettings{}), 0xC9);
    DipSettings d;
    d.lives = 3;
    d.bonus = 3;
    EXPECT_EQ(machine::pack_dip(d), 0xFD);
    d = DipSettings{};
    d.difficulty = 0;
    d.ghost_names = 0;
    d.coinage = 0;
    EXPECT_EQ(machine::pack_dip(d), 0x08);

    InputPorts p;
    // Inputs are active low: pressing start1 clears bit 5 of in1 (0xDF), and releasing it sets the
    // bit again.
    machine::set_input(p, machine::input_start1, true);
    EXPECT_EQ(p.in1, 0xDF);
    machine::set_input(p, machine::input_start1, false);
    EXPECT_EQ(p.in1, 0xFF);
    machine::set_input(p, machine::input_left, true);
    machine::set_input(p, machine::input_coin, true);
    EXPECT_EQ(p.in0, 0xDD);
    // Input 15 clears bit 7 of in1 and also sets held15, and releasing it undoes both.
    machine::set_input(p, 15, true);
    EXPECT_EQ(p.in1, 0x7F);
    EXPECT_EQ(p.held15, 1);
    machine::set_input(p, 15, false);
    EXPECT_EQ(p.held15, 0);
    EXPECT_EQ(p.in1, 0xFF);
}

// --- frames and the interrupt ---

// A routine that burns a fixed number of T-states without moving.
template <uint32_t T>
void burn(Machine& m, uint16_t) {
    // pc is left unchanged, so run_frame keeps calling the same routine until the frame is full.
    m.frame_cycles += T;
}

// A routine that marks EI as its last instruction.
void ends_with_ei(Machine& m, uint16_t) {
    m.frame_cycles += 4;
    // run_frame holds back the interrupt when irq_blocked is set, as the "ended on EI" case shows.
    m.irq_blocked = 1;
}

struct InterruptCase {
    const char* name;
    uint8_t latch0, iff1, irq_blocked_routine, halted;
    bool taken;
};

// The interrupt reads its target from address (i << 8) | irq_vector, here 0x38FE, which holds
// 0x1234 low byte first. It pushes pc 0x0100 so that sp drops from 0x4FC0 to 0x4FBE, and it clears
// iff1, iff2 and halted. When it is not taken, the board is unchanged byte for byte.
TEST(Board, InterruptConditions) {
    const InterruptCase cases[] = {
        {"all set", 1, 1, 0, 0, true},
        {"latch 0 clear", 0, 1, 0, 0, false},
        {"iff1 clear", 1, 0, 0, 0, false},
        {"ended on EI", 1, 1, 1, 0, false},
        {"halted", 1, 1, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> program(16384);
        program[0x38FE] = 0x34;  // vector table entry at I=0x38, vector 0xFE -> 0x1234
        program[0x38FF] = 0x12;
        Machine m = test::machine_with_program(program);
        // The static table is shared by every case, so fill(nullptr) clears the entry the previous
        // case set.
        static test::RoutineTable table{};
        table.fill(nullptr);
        table[0x0100] = c.irq_blocked_routine ? ends_with_ei : burn<4>;
        // A halted machine gets no routine table, so the frame must pass without calling any
        // routine.
        if (!c.halted) m.routines = table.data();
        m.pc = 0x0100;
        m.sp = 0x4FC0;
        m.i = 0x38;
        m.board.irq_vector = 0xFE;
        m.board.latch[0] = c.latch0;
        m.iff1 = m.iff2 = c.iff1;
        m.halted = c.halted;
        const Board before = m.board;

        EXPECT_EQ(machine::run_frame(m), 1u);
        EXPECT_GE(m.frame_cycles, machine::frame_tstates);
        if (c.taken) {
            EXPECT_EQ(m.pc, 0x1234);
            EXPECT_EQ(m.sp, 0x4FBE);
            EXPECT_EQ(m.board.ram[0x4FBE - ram::work_first], 0x00);  // pushed 0x0100, low byte first
            EXPECT_EQ(m.board.ram[0x4FBF - ram::work_first], 0x01);
            EXPECT_EQ(m.iff1, 0);
            EXPECT_EQ(m.iff2, 0);
            EXPECT_EQ(m.halted, 0);
        } else {
            EXPECT_EQ(m.pc, 0x0100);
            EXPECT_EQ(m.sp, 0x4FC0);
            EXPECT_EQ(std::memcmp(&m.board, &before, sizeof before), 0);
        }
    }
}

TEST(Board, FrameEndsOnTheRoutineThatPassesTheEndAndDropsTheOverrun) {
    Machine m = test::machine_with_program({});
    static test::RoutineTable table{};
    table.fill(nullptr);
    table[0] = burn<1000>;
    m.routines = table.data();
    machine::run_frame(m);
    EXPECT_EQ(m.frame_cycles, 51000u);  // 51 routines: the first to reach 50,688 ends it
    // The second frame reads 51000 again rather than carrying the first frame's 312-T-state
    // overrun, so each frame starts counting from zero.
    machine::run_frame(m);
    EXPECT_EQ(m.frame_cycles, 51000u);
    EXPECT_EQ(m.frame_count, 2u);
}

// 50,688 T-states make 12,672 halt steps, each adding 1 to R's low seven bits while bit 7 stays
// set; 12,672 is 99 times 128, so R ends at 0xFF. The frame ends exactly on frame_tstates because
// 50,688 divides by 4, and irq_blocked is cleared.
TEST(Board, HaltIdlesInFourTStateStepsAndCountsR) {
    Machine m = test::machine_with_program({});
    m.halted = 1;
    m.r = 0x80 | 0x7F;
    m.irq_blocked = 1;
    machine::run_frame(m);
    EXPECT_EQ(m.frame_cycles, machine::frame_tstates);
    EXPECT_EQ(m.r, 0x80 | ((0x7F + 50688 / 4) & 0x7F));
    EXPECT_EQ(m.irq_blocked, 0);
}

TEST(BoardDeathTest, NoNativeRoutineIsFatal) {
    Machine m = test::machine_with_program({});
    m.pc = 0x0ABC;
    // The address is printed as four upper-case hex digits; the parentheses are escaped because
    // the pattern is a regular expression.
    EXPECT_DEATH(machine::run_frame(m),
                 "FATAL: no native routine at address 0ABC \\(the machine without the Z80 cannot run "
                 "a ROM instruction\\)");
}

// A trial run reports the first address without a routine instead of ending
// the program, and leaves the machine it was given as it was.
TEST(Board, TrialRunStopsAtTheFirstAddressWithoutARoutine) {
    // The case where 0x0000 goes on to 0x4040 has no routine there, and the one whose interrupt
    // points to 0x4C10 stops there. A halted machine with iff1 clear never calls a routine and
    // stays clean. stopped_at keeps 0xBEEF whenever the run is clean.
    static test::RoutineTable table{};
    // 0x0000 counts in RAM and goes on to the address that work RAM's first
    // word names; the interrupt at 0x0100 returns through the stack.
    table[0x0000] = [](Machine& m, uint16_t) {
        // Bumping ram[2] on every call means a trial that failed to restore the board would fail
        // the memcmp below.
        m.board.ram[2] = static_cast<uint8_t>(m.board.ram[2] + 1);
        m.pc = machine::read_word(m.board, ram::work_first);
        m.frame_cycles += 10000;
    };
    table[0x0100] = [](Machine& m, uint16_t) {
        m.pc = machine::read_word(m.board, m.sp);
        m.sp = static_cast<uint16_t>(m.sp + 2);
        m.iff1 = 1;
        m.frame_cycles += 100;
    };
    const struct {
        const char* name;
        uint16_t next;     // where 0x0000 goes on to
        uint16_t handler;  // the interrupt's address
        uint8_t halted_at_nothing;
        bool clean;
        uint16_t stopped_at;
    } cases[] = {
        {"a loop of routines", 0x0000, 0x0100, 0, true, 0},
        {"on to an address with none", 0x4040, 0x0100, 0, false, 0x4040},
        {"an interrupt into RAM", 0x0000, 0x4C10, 0, false, 0x4C10},
        {"halted where there is none", 0x0000, 0x0100, 1, true, 0},
    };
    for (const auto& c : cases) {
        Machine m = test::machine_with_program({});
        m.routines = table.data();
        m.sp = 0x4FC0;
        m.iff1 = 1;
        m.board.latch[0] = 1;
        m.board.ram[0] = static_cast<uint8_t>(c.next);
        m.board.ram[1] = static_cast<uint8_t>(c.next >> 8);
        m.i = 0x4C;  // the interrupt's address is work RAM's bytes 4 and 5
        m.board.irq_vector = 0x04;
        m.board.ram[4] = static_cast<uint8_t>(c.handler);
        m.board.ram[5] = static_cast<uint8_t>(c.handler >> 8);
        if (c.halted_at_nothing) {  // and no interrupt wakes it
            m.halted = 1;
            m.iff1 = 0;
            m.pc = 0x3000;
        }
        const Machine before = m;
        uint16_t stopped_at = 0xBEEF;
        EXPECT_EQ(machine::runs_clean(m, 5, &stopped_at), c.clean) << c.name;
        EXPECT_EQ(stopped_at, c.clean ? 0xBEEF : c.stopped_at) << c.name;
        EXPECT_EQ(std::memcmp(&m.board, &before.board, sizeof m.board), 0) << c.name;
        EXPECT_EQ(m.pc, before.pc) << c.name;
        EXPECT_EQ(m.sp, before.sp) << c.name;
        EXPECT_EQ(m.frame_count, before.frame_count) << c.name;
        EXPECT_EQ(m.iff1, before.iff1) << c.name;
    }
    Machine none = test::machine_with_program({});
    // With no routine table at all, the trial fails.
    EXPECT_FALSE(machine::runs_clean(none, 1, nullptr)) << "no routine table";
}

// The failed trial leaves the fatal check in force, so a later run_frame at the same address still
// ends the program.
TEST(BoardDeathTest, AfterATrialRunNoNativeRoutineIsFatalAgain) {
    static test::RoutineTable table{};
    table[0x0000] = [](Machine& m, uint16_t) {
        m.pc = 0x0ABC;
        m.frame_cycles += 100;
    };
    Machine m = test::machine_with_program({});
    m.routines = table.data();
    ASSERT_FALSE(machine::runs_clean(m, 1, nullptr));
    EXPECT_DEATH(machine::run_frame(m), "FATAL: no native routine at address 0ABC");
}

}  // namespace
}  // namespace vorblix

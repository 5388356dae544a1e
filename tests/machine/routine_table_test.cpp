// The routine table's composition and checks, the generic steps at a frame's
// end, and the live DIP change, on programs decoded over the standard runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "machine/decoded_program.h"
#include "machine/dip_live.h"
#include "machine/program_layout.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/entries.h"
#include "native/table.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

using native::exec_resume_prefix;
using native::exec_step;
using native::exec_step_unbounded;

// Every byte of every standard run is XOR A, a one-byte instruction, so every
// address the table lists is an instruction start; code is then written over
// it. The vector table for the interrupt lies in the gap at 0x3C00.
struct Program {
    std::vector<uint8_t> image = std::vector<uint8_t>(16384, 0x00);
    Program() {
        for (const auto& run : native::standard_runs())
            std::fill(image.begin() + run.first, image.begin() + run.last + 1, 0xAF);
        image[0x3C00] = 0x00;  // I = 0x3C, vector 0x00 -> 0x3E00
        image[0x3C01] = 0x3E;
    }
    Program& at(uint16_t address, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + address);
        return *this;
    }
    // Decodes, installs and builds the table; the error when it fails.
    std::string build() const {
        std::vector<native::DecodedInstr> records;
        std::string error;
        if (!native::decode_program(image, native::standard_runs(), records, error)) return error;
        native::install_decoded_program(records);
        if (!native::build_routine_table(error)) return error;
        return "";
    }
    std::unique_ptr<Machine> machine() const {
        auto m = std::make_unique<Machine>();
        machine::reset(*m, test::rom_set_with_program(image));
        m->routines = native::routine_table();
        return m;
    }
};

TEST(RoutineTable, Composition) {
    Program p;
    // Three index-prefixed instructions: LD IX,nn; LD (IY+d),n; BIT 0,(IX+d).
    p.at(0x3050, {0xDD, 0x21, 0x34, 0x12}).at(0x3054, {0xFD, 0x36, 0x05, 0x77}).at(0x3058, {0xDD, 0xCB, 0x02, 0x46});
    ASSERT_EQ(p.build(), "");
    const NativeRoutine* table = native::routine_table();
    EXPECT_EQ(table, native::routine_table());
    EXPECT_TRUE(native::routines_built);

    size_t ordinary = 0, unbounded = 0, resume = 0, other = 0;
    for (uint32_t a = 0; a < 65536; ++a) {
        if (!table[a]) continue;
        if (table[a] == exec_step) ++ordinary;
        else if (table[a] == exec_step_unbounded) ++unbounded;
        else if (table[a] == exec_resume_prefix) ++resume;
        else ++other;
    }
    const size_t starts = native::decoded_program().size();
    EXPECT_EQ(unbounded, 579u);
    EXPECT_EQ(resume, 3u);
    EXPECT_EQ(other, native::translated_routines().size());
    EXPECT_EQ(ordinary + unbounded + other, starts);

    EXPECT_EQ(table[0x0000], exec_step);
    EXPECT_EQ(table[0x1763], exec_step_unbounded);
    // Translated addresses hold their routines; the generic table keeps the
    // ordinary step there.
    for (const native::TranslatedEntry& t : native::translated_routines()) {
        EXPECT_EQ(table[t.address], t.routine) << std::hex << t.address;
        EXPECT_EQ(native::generic_routine_table()[t.address], exec_step) << std::hex << t.address;
    }
    EXPECT_EQ(table[0x0010], native::at_0010);
    EXPECT_EQ(table[0x3051], exec_resume_prefix);
    EXPECT_EQ(table[0x3052], nullptr);
    EXPECT_EQ(table[0x3053], nullptr);
    EXPECT_EQ(table[0x3059], exec_resume_prefix);
    EXPECT_EQ(table[0x3C00], nullptr) << "data between runs";
    EXPECT_EQ(table[0x4000], nullptr);
    EXPECT_EQ(table[0xFFFF], nullptr);

    // Every translated entry is in place: one registered routine at each of
    // the 132 addresses (116 routines: the 17 resume addresses of the
    // dot-clearing loop share one), so the table holds 5,439 instruction
    // starts' entries and the prefix resumes of this program.
    std::set<uint16_t> registered;
    std::set<NativeRoutine> routines;
    for (const native::TranslatedEntry& t : native::translated_routines()) {
        EXPECT_TRUE(registered.insert(t.address).second) << "registered twice: " << std::hex << t.address;
        routines.insert(t.routine);
    }
    EXPECT_EQ(registered.size(), 132u);
    EXPECT_EQ(routines.size(), 116u);
    // Callers search the address list: one per entry, ascending.
    EXPECT_TRUE(std::ranges::equal(native::translated_addresses(), registered));
    EXPECT_EQ(other, 132u);
    EXPECT_EQ(ordinary, starts - 132 - 579);
}

TEST(RoutineTable, ProgramsThatBreakTheRulesAreRefused) {
    const struct {
        const char* name;
        uint16_t address;
        std::initializer_list<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"translated entry inside an instruction", 0x000F, {0x3E, 0x00},
         "The program ROM cannot run: the routine entry 0010 is not the start of an instruction."},
        {"unbounded step inside an instruction", 0x1762, {0x3E, 0x00},
         "The program ROM cannot run: the step entry 1763 is not the start of an instruction."},
        {"stop address inside an instruction", 0x0037, {0x3E, 0x00},
         "The program ROM cannot run: the stop address 0038 is not the start of an instruction."},
        {"HALT before an unbounded step", 0x0262, {0x76},
         "The program ROM cannot run: the address 0263 after the HALT at 0262 must be an ordinary "
         "instruction."},
    };
    for (const auto& c : cases) {
        Program p;
        p.at(c.address, c.bytes);
        EXPECT_EQ(p.build(), c.error) << c.name;
        EXPECT_FALSE(native::routines_built) << c.name;
        EXPECT_EQ(native::routine_table(), nullptr) << c.name;
    }
}

// Code at 0x3010 lies clear of unbounded steps; the stops there only split
// steps and do not change where a frame ends.
TEST(RoutineTable, FrameCutAfterAnFdPrefixResumesInTheNextFrame) {
    Program p;
    // 3010: XOR A; 3011: LD IY,0x1234; 3015: JP 3010 - 28 T-states a loop.
    p.at(0x3011, {0xFD, 0x21, 0x34, 0x12}).at(0x3015, {0xC3, 0x10, 0x30});
    ASSERT_EQ(p.build(), "");
    auto m = p.machine();
    m->pc = 0x3010;
    m->iff1 = m->iff2 = 1;
    m->board.latch[0] = 1;
    m->i = 0x3C;
    const uint8_t r_before = m->r;
    machine::run_frame(*m);
    // 1,810 loops take 50,680; XOR A leaves 4, too few for an FD instruction.
    EXPECT_EQ(m->frame_cycles, machine::frame_tstates);
    EXPECT_EQ(m->prefix_stop, 2u);
    EXPECT_EQ(m->pc, 0x3012);
    EXPECT_EQ(m->irq_blocked, 1);
    EXPECT_EQ(m->sp, 0xFFFF) << "no interrupt after a prefix";
    EXPECT_EQ(m->r, static_cast<uint8_t>((r_before + 1810 * 4 + 2) & 0x7F));  // LD IY is two fetches

    // The resume entry charges the instruction's cost but the prefix's 4 T-states and fetch.
    {
        Machine resumed = *m;
        resumed.frame_cycles = 0;
        const uint8_t r0 = resumed.r;
        exec_resume_prefix(resumed, resumed.pc);
        EXPECT_EQ(resumed.frame_cycles, 10u);
        EXPECT_EQ(resumed.r, static_cast<uint8_t>((r0 + 1) & 0x7F));
        EXPECT_EQ(resumed.pc, 0x3015);
        EXPECT_EQ(resumed.irq_blocked, 0);
    }
    m->iy = 0;
    machine::run_frame(*m);
    EXPECT_EQ(m->iy, 0x1234);
    EXPECT_EQ(m->prefix_stop, 0u);
    // The resumed instruction costs 14 - 4; then loops from 3015.
    EXPECT_NE(m->sp, 0xFFFF) << "the second frame takes its interrupt";
    EXPECT_EQ(m->pc, 0x3E00);
}

TEST(RoutineTable, FrameThatEndsOnEiTakesNoInterrupt) {
    Program p;
    // 3010: XOR A; 3011: EI; 3012: JP 3010 - 18 T-states a loop.
    p.at(0x3011, {0xFB}).at(0x3012, {0xC3, 0x10, 0x30});
    ASSERT_EQ(p.build(), "");
    auto m = p.machine();
    m->board.latch[0] = 1;
    m->i = 0x3C;
    m->pc = 0x3012;  // 10 + 2,815 x 18 + 4 + 4 = 50,688: the frame ends right after EI
    machine::run_frame(*m);
    EXPECT_EQ(m->frame_cycles, machine::frame_tstates);
    EXPECT_EQ(m->iff1, 1);
    EXPECT_EQ(m->irq_blocked, 1);
    EXPECT_EQ(m->pc, 0x3012);
    EXPECT_EQ(m->sp, 0xFFFF);

    m->pc = 0x3010;  // four T-states later in the loop: this frame ends elsewhere
    machine::run_frame(*m);
    EXPECT_EQ(m->pc, 0x3E00);
    EXPECT_EQ(m->iff1, 0);
}

TEST(RoutineTable, HaltedMachineIdlesToTheInterrupt) {
    Program p;
    p.at(0x3020, {0x76});  // HALT
    ASSERT_EQ(p.build(), "");
    auto m = p.machine();
    m->board.latch[0] = 1;
    m->iff1 = m->iff2 = 1;
    m->i = 0x3C;
    m->sp = 0x4F00;
    m->pc = 0x3020;
    machine::run_frame(*m);
    EXPECT_EQ(m->frame_cycles, machine::frame_tstates);
    EXPECT_EQ(m->halted, 0);
    EXPECT_EQ(m->pc, 0x3E00);
    EXPECT_EQ(m->sp, 0x4EFE);
    EXPECT_EQ(machine::read_byte(m->board, 0x4EFE), 0x21) << "the address after HALT is pushed";
    EXPECT_EQ(machine::read_byte(m->board, 0x4EFF), 0x30);

    // One step of a halted machine: 4 T-states and one R step, pc unchanged.
    m->halted = 1;
    m->pc = 0x3021;
    m->frame_cycles = 0;
    m->r = 0x7F;
    exec_step(*m, m->pc);
    EXPECT_EQ(m->frame_cycles, 4u);
    EXPECT_EQ(m->r, 0x00);
    EXPECT_EQ(m->pc, 0x3021);
}

TEST(RoutineTable, UnboundedStepNeedsRoomFor2500TStates) {
    Program p;
    // 1763: LD HL,4C00; LD DE,4D00; LD BC,0100; LDIR (5,371 T-states); XOR A up to the stop at 1783.
    p.at(0x1763, {0x21, 0x00, 0x4C, 0x11, 0x00, 0x4D, 0x01, 0x00, 0x01, 0xED, 0xB0});
    ASSERT_EQ(p.build(), "");
    for (const uint32_t start : {48187u, 48188u}) {
        auto m = p.machine();
        m->pc = 0x1763;
        m->frame_cycles = start;
        exec_step_unbounded(*m, m->pc);
        if (start == 48187) {
            // No budget: the whole run to the next stop address.
            EXPECT_EQ(m->bc, 0);
            EXPECT_EQ(m->pc, 0x1783);
            EXPECT_EQ(m->frame_cycles, start + 30 + 5371 + 4 * (0x1783 - 0x176E));
        } else {
            // The ordinary step within the 2,500 T-states left: LDIR stops part way.
            EXPECT_NE(m->bc, 0);
            EXPECT_EQ(m->pc, 0x176C);
            EXPECT_GE(m->frame_cycles, machine::frame_tstates);
            EXPECT_LT(m->frame_cycles, machine::frame_tstates + 21);
        }
    }
}

// The ordinary step goes on through taken jumps and calls into ordinary
// steps, and hands back at a return, a computed jump, a transfer into an
// address where a table may hold something else, and the frame's end.
TEST(RoutineTable, OrdinaryStepGoesOnThroughJumpsAndCalls) {
    Program p;
    p.at(0x3110, {0xCD, 0x20, 0x31});        // CALL 0x3120
    p.at(0x3120, {0xC3, 0x30, 0x31});        // JP 0x3130
    p.at(0x3130, {0x3C, 0xC9});              // INC A; RET
    p.at(0x3134, {0xC3, 0x63, 0x17});        // JP 0x1763 (an unbounded step)
    p.at(0x3138, {0xC3, 0x86, 0x2A});        // JP 0x2A86 (where a translated routine hands back)
    p.at(0x313C, {0xCD, 0x00, 0x20});        // CALL 0x2000 (a translated routine)
    p.at(0x3140, {0x21, 0x30, 0x31, 0xE9});  // LD HL,0x3130; JP (HL)
    p.at(0x3148, {0x3C, 0xC3, 0x48, 0x31});  // loop: INC A; JP loop
    ASSERT_EQ(p.build(), "");
    struct Case {
        uint16_t from;
        uint16_t to;
        uint32_t t_states;
        uint8_t a;  // from 0
    };
    const Case cases[] = {
        {0x3110, 0x3113, 17 + 10 + 4 + 10, 1},  // through the call and the jump to the RET
        {0x3134, 0x1763, 10, 0},
        {0x3138, 0x2A86, 10, 0},
        {0x313C, 0x2000, 17, 0},
        {0x3140, 0x3130, 10 + 4, 0},
    };
    for (const Case& c : cases) {
        auto m = p.machine();
        m->sp = 0x4F00;
        m->af = 0x0000;
        exec_step(*m, c.from);
        EXPECT_EQ(m->pc, c.to) << std::hex << c.from;
        EXPECT_EQ(m->frame_cycles, c.t_states) << std::hex << c.from;
        EXPECT_EQ(m->af >> 8, c.a) << std::hex << c.from;
    }
    // A loop through a jump meets the frame's end as the split steps would.
    auto m = p.machine();
    m->frame_cycles = machine::frame_tstates - 40;
    m->af = 0x0000;
    exec_step(*m, 0x3148);
    EXPECT_EQ(m->frame_cycles, machine::frame_tstates - 40 + 3 * 14);
    EXPECT_EQ(m->pc, 0x3148);
    EXPECT_EQ(m->af >> 8, 3);
}

TEST(RoutineTable, ExitsOfTranslatedRoutines) {
    Program p;
    ASSERT_EQ(p.build(), "");
    auto m = p.machine();
    m->sp = 0x4F00;
    machine::write_byte(m->board, 0x4F00, 0x34);
    machine::write_byte(m->board, 0x4F01, 0x12);
    m->r = 0xFE;
    m->irq_blocked = 1;
    native::ret(*m, 10, 1);
    EXPECT_EQ(m->pc, 0x1234);
    EXPECT_EQ(m->wz, 0x1234);
    EXPECT_EQ(m->sp, 0x4F02);
    EXPECT_EQ(m->frame_cycles, 10u);
    EXPECT_EQ(m->r, 0xFF);
    EXPECT_EQ(m->irq_blocked, 0);

    m->irq_blocked = 1;
    native::return_to(*m, 0x0100, 7, 2);
    EXPECT_EQ(m->pc, 0x0100);
    EXPECT_EQ(m->wz, 0x0100);
    EXPECT_EQ(m->frame_cycles, 17u);
    EXPECT_EQ(m->r, 0x81);
    EXPECT_EQ(m->irq_blocked, 0);

    // Without a pending prefix the resume entry falls back to the ordinary step.
    m->pc = 0x0001;
    m->prefix_stop = 0;
    const uint32_t before = m->frame_cycles;
    exec_resume_prefix(*m, m->pc);
    EXPECT_GT(m->frame_cycles, before);
}

// --- live DIP change ---

// 26D0: LD A,(5080); LD (4E20),A; LD HL,4FE8; LD (HL),A; RET - copies the
// DIP byte into RAM and writes into the stack area too.
enum class DipRoutine { returns, loops, leaves };

Program dip_program(DipRoutine kind) {
    Program p;
    if (kind == DipRoutine::returns)
        p.at(0x26D0, {0x3A, 0x80, 0x50, 0x32, 0x20, 0x4E, 0x21, 0xE8, 0x4F, 0x77, 0xC9});
    else if (kind == DipRoutine::loops)
        p.at(0x26D0, {0xC3, 0xD0, 0x26});  // JP 26D0
    else
        p.at(0x26D0, {0x32, 0x20, 0x4E, 0xC3, 0x40, 0x40});  // LD (4E20),A; JP 4040 (video RAM)
    return p;
}

TEST(LiveDip, CommitsWorkRamButItsStackAndTheDipByte) {
    const Program p = dip_program(DipRoutine::returns);
    ASSERT_EQ(p.build(), "");
    auto m = p.machine();
    m->pc = 0x1234;
    m->af = 0x5678;
    m->board.sprite_attr[0] = 0x11;
    m->board.sprite_attr[1] = 0x22;
    m->board.ram[ram::stack_top_bytes - ram::work_first] = 0x99;
    m->board.video[5] = 0x42;
    m->frame_cycles = 777;
    EXPECT_TRUE(machine::apply_dip_live(*m, 0xCD));
    EXPECT_EQ(m->board.dip, 0xCD);
    EXPECT_EQ(machine::read_byte(m->board, ram::dot_bitmap + 10), 0xCD);
    EXPECT_EQ(machine::read_byte(m->board, ram::stack_top_bytes), 0x99) << "the copy's stack is not committed";
    EXPECT_EQ(m->board.sprite_attr[0], 0x11);
    EXPECT_EQ(m->board.sprite_attr[1], 0x22);
    EXPECT_EQ(m->pc, 0x1234);
    EXPECT_EQ(m->af, 0x5678);
    EXPECT_EQ(m->frame_cycles, 777u);
    EXPECT_EQ(m->board.video[5], 0x42);
}

// A set-up routine that never returns, or one that runs into an address
// without a routine (a program other than the game's), is a failure that
// leaves the machine exactly as it was; the program goes on.
TEST(LiveDip, RoutineThatDoesNotReturnChangesNothing) {
    for (const DipRoutine kind : {DipRoutine::loops, DipRoutine::leaves}) {
        const Program p = dip_program(kind);
        ASSERT_EQ(p.build(), "");
        auto m = p.machine();
        const auto before = std::make_unique<Machine>(*m);
        EXPECT_FALSE(machine::apply_dip_live(*m, 0xCD)) << static_cast<int>(kind);
        EXPECT_EQ(std::memcmp(m.get(), before.get(), sizeof(Machine)), 0) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace vorblix

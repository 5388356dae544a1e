// The executor's own rules: budget, prefix cut, stops, transfers, block
// repetition, the instruction cap, processor control, WZ and the fixed block
// of the invincibility patch. Test code lives at 0x3C00 and up, where no stop
// address lies, unless a case is about stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/alu.h"
#include "machine/executor.h"
#include "machine/program_layout.h"
#include "machine/ram_map.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

constexpr uint16_t base = 0x3C00;

// A fixture with code at address, decoded as one run.
test::ExecFixture at(uint16_t address, const std::vector<uint8_t>& code) {
    std::vector<uint8_t> image(16384);
    test::place(image, address, code);
    return test::ExecFixture(image, {{address, static_cast<uint16_t>(address + code.size() - 1)}});
}

TEST(Executor, BudgetIsTestedBeforeEachInstruction) {
    auto x = at(base, {0x3C, 0x3C, 0x3C, 0x3C, 0x3C});  // INC A x5
    x.run(base, 10);
    EXPECT_EQ(x.s.a, 3);  // started at 0, 4 and 8
    EXPECT_EQ(x.s.t_states, 12u);
    EXPECT_EQ(x.s.m1, 3u);
    EXPECT_EQ(x.out.next_pc, base + 3);

    // The instruction that passes the budget completes.
    auto y = at(base, {0x21, 0x34, 0x12, 0x3C});  // LD HL,0x1234; INC A
    y.run(base, 5);
    EXPECT_EQ(y.s.hl(), 0x1234);
    EXPECT_EQ(y.s.t_states, 10u);
    EXPECT_EQ(y.out.next_pc, base + 3);

    // No budget left: nothing runs.
    y.run(base, 0);
    EXPECT_EQ(y.s.t_states, 0u);
    EXPECT_EQ(y.out.next_pc, base);
}

TEST(Executor, PrefixCutWithFewerThanFiveTStatesLeft) {
    const struct {
        uint8_t prefix;
        uint32_t budget;  // after the first INC A (4 T-states)
        uint32_t t_states;
        uint32_t m1;
        uint16_t next_pc;
        uint32_t prefix_exit;
    } cases[] = {
        {0xDD, 8, 8, 2, base + 2, 1},   // 4 left: cut after DD
        {0xFD, 8, 8, 2, base + 2, 2},   // 4 left: cut after FD
        {0xDD, 9, 18, 3, base + 5, 0},  // 5 left: LD IX,nn runs whole
        {0xFD, 5, 8, 2, base + 2, 2},   // 1 left
    };
    for (const auto& c : cases) {
        auto x = at(base, {0x3C, c.prefix, 0x21, 0x34, 0x12});  // INC A; LD IX/IY,0x1234
        x.run(base, c.budget);
        EXPECT_EQ(x.s.t_states, c.t_states) << int{c.prefix} << " " << c.budget;
        EXPECT_EQ(x.s.m1, c.m1);
        EXPECT_EQ(x.out.next_pc, c.next_pc);
        EXPECT_EQ(x.out.prefix_exit, c.prefix_exit);
        EXPECT_EQ(c.prefix == 0xDD ? x.s.ix : x.s.iy, c.prefix_exit ? 0 : 0x1234);
    }

    // Other instructions are not cut: LD HL,nn with 4 left runs.
    auto y = at(base, {0x3C, 0x21, 0x34, 0x12});
    y.run(base, 8);
    EXPECT_EQ(y.s.t_states, 14u);
    EXPECT_EQ(y.out.prefix_exit, 0u);

    // A DD byte that is not an instruction start is no prefix to cut.
    auto z = at(base, {0x21, 0xDD, 0x00});  // LD HL,0x00DD
    z.run(base + 1, 3);
    EXPECT_EQ(z.s.t_states, 0u);
    EXPECT_EQ(z.out.next_pc, base + 1);
    EXPECT_EQ(z.out.prefix_exit, 0u);
}

TEST(Executor, PrefixDoneRunsExactlyOneInstruction) {
    auto x = at(base, {0xDD, 0xCB, 0x02, 0xC6, 0x3C});  // SET 0,(IX+2); INC A
    x.s.ix = ram::work_first;
    x.run(base, 1, true);
    EXPECT_EQ(x.peek(ram::sprite_codes), 0x01);
    EXPECT_EQ(x.s.a, 0);
    EXPECT_EQ(x.s.t_states, 23u);
    EXPECT_EQ(x.s.m1, 2u);
    EXPECT_EQ(x.out.next_pc, base + 4);
    EXPECT_EQ(x.out.prefix_exit, 0u);
}

TEST(Executor, ConditionalCostsAndWz) {
    const struct {
        const char* name;
        std::vector<uint8_t> code;  // at base
        uint8_t b, f;
        uint32_t t_states;
        uint16_t next_pc;
        uint16_t wz;  // WZ starts at 0xBEEF
    } cases[] = {
        {"DJNZ B=1 falls through", {0x10, 0x10}, 1, 0, 8, base + 2, 0xBEEF},
        {"DJNZ B=2 jumps", {0x10, 0x10}, 2, 0, 13, base + 0x12, base + 0x12},
        {"JR Z not taken", {0x28, 0x10}, 0, 0x00, 7, base + 2, 0xBEEF},
        {"JR Z taken", {0x28, 0x10}, 0, 0x40, 12, base + 0x12, base + 0x12},
        {"JP Z,nn not taken", {0xCA, 0x00, 0x3E}, 0, 0x00, 10, base + 3, 0x3E00},
        {"JP Z,nn taken", {0xCA, 0x00, 0x3E}, 0, 0x40, 10, 0x3E00, 0x3E00},
        {"CALL Z,nn not taken", {0xCC, 0x00, 0x3E}, 0, 0x00, 10, base + 3, 0x3E00},
        {"CALL Z,nn taken", {0xCC, 0x00, 0x3E}, 0, 0x40, 17, 0x3E00, 0x3E00},
        {"RET Z not taken", {0xC8}, 0, 0x00, 5, base + 1, 0xBEEF},
        {"RET Z taken", {0xC8}, 0, 0x40, 11, 0x3D55, 0x3D55},
        {"RET C taken", {0xD8}, 0, 0x01, 11, 0x3D55, 0x3D55},
        {"RET M taken", {0xF8}, 0, 0x80, 11, 0x3D55, 0x3D55},
        {"JP M,nn not taken", {0xFA, 0x00, 0x3E}, 0, 0x7F, 10, base + 3, 0x3E00},
    };
    for (const auto& c : cases) {
        auto x = at(base, c.code);
        x.s.b = c.b;
        x.s.f = c.f;
        x.s.wz = 0xBEEF;
        x.poke(0x4F00, 0x55);  // return address 0x3D55 on the stack
        x.poke(0x4F01, 0x3D);
        x.run(base, 1, true);
        EXPECT_EQ(x.s.t_states, c.t_states) << c.name;
        EXPECT_EQ(x.out.next_pc, c.next_pc) << c.name;
        EXPECT_EQ(x.s.wz, c.wz) << c.name;
    }
}

TEST(Executor, WzRules) {
    // Every case starts from the same registers: A 0x9A, BC 0x4C40, DE 0x4D7F,
    // HL 0x4CFF, IX 0x4C80, IY 0x4E10, F 0 (NZ, NC), SP 0x4F00 holding 0x3D55,
    // WZ 0xBEEF. The code is at base.
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t wz;
        uint16_t bc = 0x4C40;
    } cases[] = {
        {"LD A,(nn)", {0x3A, 0x34, 0x12}, 0x1235},
        {"LD (nn),A", {0x32, 0xFF, 0x4C}, 0x9A00},
        {"LD A,(BC)", {0x0A}, 0x4C41},
        {"LD A,(DE)", {0x1A}, ram::ghost_pattern_copies + 30},
        {"LD (BC),A", {0x02}, 0x9A41},
        {"LD (DE),A", {0x12}, 0x9A80},
        {"LD HL,(nn)", {0x2A, 0x10, 0x4C}, 0x4C11},
        {"LD (nn),HL", {0x22, 0xFF, 0x4C}, ram::ghost_position},
        {"LD DE,(nn)", {0xED, 0x5B, 0x10, 0x4C}, 0x4C11},
        {"LD (nn),DE", {0xED, 0x53, 0x10, 0x4C}, 0x4C11},
        {"LD BC,(nn)", {0xED, 0x4B, 0x10, 0x4C}, 0x4C11},
        {"LD (nn),BC", {0xED, 0x43, 0x10, 0x4C}, 0x4C11},
        {"LD A,(IX+d)", {0xDD, 0x7E, 0xFD}, 0x4C7D},
        {"LD (IY+d),n", {0xFD, 0x36, 0x05, 0x11}, ram::lives_shown},
        {"BIT 1,(IX+d)", {0xDD, 0xCB, 0x80, 0x4E}, ram::work_first},
        {"INC (IX+d)", {0xDD, 0x34, 0x7F}, ram::task_queue + 63},
        {"DEC (IY+d)", {0xFD, 0x35, 0xF0}, ram::main_state},
        {"RL (IX+d)", {0xDD, 0xCB, 0x01, 0x16}, ram::task_queue_pointer + 1},
        {"ADD HL,DE", {0x19}, ram::ghost_position},
        {"ADD IX,DE", {0xDD, 0x19}, ram::task_queue_pointer + 1},
        {"ADD IY,DE", {0xFD, 0x19}, ram::house_dot_counters + 2},
        {"ADC HL,HL", {0xED, 0x6A}, ram::ghost_position},
        {"SBC HL,BC", {0xED, 0x42}, ram::ghost_position},
        {"JP nn", {0xC3, 0x00, 0x3E}, 0x3E00},
        {"CALL nn", {0xCD, 0x00, 0x3E}, 0x3E00},
        {"RST 0x28", {0xEF}, 0x0028},
        {"JR e", {0x18, 0x10}, base + 0x12},
        {"JR NZ taken", {0x20, 0x10}, base + 0x12},
        {"RET", {0xC9}, 0x3D55},
        {"RET NZ taken", {0xC0}, 0x3D55},
        {"LDIR repeating", {0xED, 0xB0}, base + 1},
        {"CPIR repeating", {0xED, 0xB1}, base + 1},
        {"CPIR last step", {0xED, 0xB1}, 0xBEF0, 0x0001},
        {"LDIR last step", {0xED, 0xB0}, 0xBEEF, 0x0001},
        {"OUT (n),A", {0xD3, 0xFF}, 0x9A00},
        {"JP (HL)", {0xE9}, 0xBEEF},
        {"JR Z not taken", {0x28, 0x10}, 0xBEEF},
        {"DJNZ not taken", {0x10, 0x10}, 0xBEEF, 0x0140},
        {"RET Z not taken", {0xC8}, 0xBEEF},
        {"LD A,B", {0x78}, 0xBEEF},
        {"INC HL", {0x23}, 0xBEEF},
        {"PUSH HL", {0xE5}, 0xBEEF},
        {"SET 0,(HL)", {0xCB, 0xC6}, 0xBEEF},
        {"BIT 0,(HL)", {0xCB, 0x46}, 0xBEEF},
        {"LD (HL),n", {0x36, 0x01}, 0xBEEF},
        {"LDI", {0xED, 0xA0}, 0xBEEF},
    };
    for (const auto& c : cases) {
        auto x = at(base, c.code);
        x.s.a = 0x9A;
        x.s.set_bc(c.bc);
        x.s.set_de(ram::ghost_pattern_copies + 29);
        x.s.set_hl(ram::task_queue + 63);
        x.s.ix = ram::task_queue_pointer;
        x.s.iy = ram::house_dot_counters + 1;
        x.s.wz = 0xBEEF;
        x.poke(0x4F00, 0x55);
        x.poke(0x4F01, 0x3D);
        x.run(base, 1, true);
        EXPECT_EQ(x.s.wz, c.wz) << c.name;
    }
}

TEST(Executor, BlockInstructionsRepeatInPlace) {
    // LDIR of three bytes from 0x4C00 to 0x4D00.
    auto x = at(base, {0xED, 0xB0, 0x3C});  // LDIR; INC A
    x.s.set_hl(ram::work_first);
    x.s.set_de(ram::ghost_position);
    x.s.set_bc(3);
    for (uint8_t i = 0; i < 3; ++i) x.poke(ram::work_first + i, static_cast<uint8_t>(0x11 * (i + 1)));
    x.run(base, 30);  // two steps start below 30
    EXPECT_EQ(x.s.bc(), 1);
    EXPECT_EQ(x.s.t_states, 42u);
    EXPECT_EQ(x.s.m1, 4u);
    EXPECT_EQ(x.out.next_pc, base);
    EXPECT_EQ(x.peek(ram::ghost_position + 1), 0x22);
    EXPECT_EQ(x.peek(ram::ghost_position + 2), 0x00);

    x.s.set_hl(ram::work_first);
    x.s.set_de(ram::ghost_position);
    x.s.set_bc(3);
    x.run(base, 58);  // 21 + 21 + 16 and then the budget is spent
    EXPECT_EQ(x.s.t_states, 58u);
    EXPECT_EQ(x.s.m1, 6u);
    EXPECT_EQ(x.s.bc(), 0);
    EXPECT_EQ(x.out.next_pc, base + 2);
    EXPECT_EQ(x.peek(ram::ghost_position + 2), 0x33);
    EXPECT_EQ(x.s.f & native::flag::pv, 0);

    // CPIR finds 0x42 in the third byte: it stops there with Z set.
    auto y = at(base, {0xED, 0xB1});
    y.s.a = 0x42;
    y.s.set_hl(ram::work_first);
    y.s.set_bc(5);
    y.s.wz = 0;
    y.poke(ram::sprite_codes, 0x42);
    y.run(base);
    EXPECT_EQ(y.s.t_states, 21u + 21u + 16u);
    EXPECT_EQ(y.s.m1, 6u);
    EXPECT_EQ(y.s.bc(), 2);
    EXPECT_EQ(y.s.hl(), ram::sprite_codes + 1);
    EXPECT_NE(y.s.f & native::flag::z, 0);
    EXPECT_NE(y.s.f & native::flag::pv, 0);
    EXPECT_EQ(y.s.wz, base + 2);  // base + 1 while repeating, + 1 on the last step
    EXPECT_EQ(y.out.next_pc, base + 2);
}

TEST(Executor, EndsAtTransfersStopsHaltAndUnknownAddresses) {
    // Sequential flow into a stop address (0x1763) returns there.
    auto x = at(0x1760, {0x3E, 0x05, 0x3C, 0x3C});  // LD A,5; INC A; INC A (at the stop)
    x.run(0x1760);
    EXPECT_EQ(x.s.a, 6);
    EXPECT_EQ(x.out.next_pc, 0x1763);
    EXPECT_EQ(x.s.t_states, 11u);

    // A taken JR to a stop address returns at the target; to any other
    // address it goes on there. 0x3AF4 is a stop address, 0x3AF5 is not.
    std::vector<uint8_t> image(16384);
    test::place(image, 0x3AE0, {0x18, 0x12});        // JR 0x3AF4
    test::place(image, 0x3AE2, {0x18, 0x11});        // JR 0x3AF5
    test::place(image, 0x3AF4, {0x3C, 0x3C, 0x76});  // INC A; INC A; HALT
    test::ExecFixture y(image, {{0x3AE0, 0x3AE3}, {0x3AF4, 0x3AF6}});
    y.run(0x3AE0);
    EXPECT_EQ(y.out.next_pc, 0x3AF4);
    EXPECT_EQ(y.s.t_states, 12u);
    y.run(0x3AE2);
    EXPECT_EQ(y.out.next_pc, 0x3AF7);
    EXPECT_EQ(y.out.halted, 1);
    EXPECT_EQ(y.s.t_states, 12u + 4 + 4);
    EXPECT_EQ(y.s.a, 1);

    // CALL pushes the address after it; RET, JP and RST end the call.
    auto z = at(base, {0xCD, 0x00, 0x3E});
    z.run(base);
    EXPECT_EQ(z.out.next_pc, 0x3E00);
    EXPECT_EQ(z.sp, 0x4EFE);
    EXPECT_EQ(z.peek(0x4EFE), 0x03);
    EXPECT_EQ(z.peek(0x4EFF), 0x3C);
    auto r = at(base, {0xFF});  // RST 0x38
    r.run(base);
    EXPECT_EQ(r.out.next_pc, 0x0038);
    EXPECT_EQ(r.peek(0x4EFE), 0x01);
    auto j = at(base, {0x21, 0x00, 0x12, 0xE9});  // LD HL,0x1200; JP (HL)
    j.run(base);
    EXPECT_EQ(j.out.next_pc, 0x1200);
    EXPECT_EQ(j.s.t_states, 14u);

    // No instruction at pc: nothing runs.
    for (uint16_t pc : {uint16_t{base + 1}, uint16_t{0x3FF0}, uint16_t{0x4000}, uint16_t{0xC000}}) {
        auto u = at(base, {0x21, 0x00, 0x12});
        u.run(pc);
        EXPECT_EQ(u.out.next_pc, pc);
        EXPECT_EQ(u.s.t_states, 0u);
        EXPECT_EQ(u.s.m1, 0u);
    }
}

TEST(Executor, InstructionCap) {
    auto x = at(base, {0x3C, 0x18, 0xFD});  // loop: INC A; JR loop
    x.run(base);
    EXPECT_EQ(x.s.m1, native::instruction_cap);
    EXPECT_EQ(x.s.t_states, 2000u * 4 + 2000u * 12);
    EXPECT_EQ(x.out.next_pc, base);
    EXPECT_EQ(x.s.a, 2000 % 256);
}

TEST(Executor, ProcessorControl) {
    // DI; EI; IM 2; LD I,A; OUT (0),A; OUT (1),A; EI; then the budget is spent.
    auto x = at(base, {0xF3, 0xFB, 0xED, 0x5E, 0xED, 0x47, 0xD3, 0x00, 0xD3, 0x01, 0xF3, 0xFB, 0x3C});
    x.s.a = 0x37;
    x.run(base, 4 + 4 + 8 + 9 + 11 + 11 + 4 + 1);
    EXPECT_EQ(x.out.iff, 1);  // the last of DI, EI, DI, EI
    EXPECT_EQ(x.out.ei, 1);   // EI was the last instruction
    EXPECT_EQ(x.out.im, 2);
    EXPECT_EQ(x.out.i, 0x37);
    EXPECT_EQ(x.out.vector, 0x37);  // only port 0 is the vector
    EXPECT_EQ(x.out.next_pc, base + 12);

    // EI followed by another instruction in the same call leaves ei clear.
    auto y = at(base, {0xFB, 0x3C, 0x3C});
    y.run(base, 8);
    EXPECT_EQ(y.out.iff, 1);
    EXPECT_EQ(y.out.ei, 0);

    // A fresh call starts from the unchanged values.
    y.run(base + 1, 4);
    EXPECT_EQ(y.out.iff, -1);
    EXPECT_EQ(y.out.im, -1);
    EXPECT_EQ(y.out.i, -1);
    EXPECT_EQ(y.out.vector, -1);

    // HALT ends the call on the address after it.
    auto h = at(base, {0x3C, 0x76, 0x3C});
    h.run(base);
    EXPECT_EQ(h.out.halted, 1);
    EXPECT_EQ(h.out.next_pc, base + 2);
    EXPECT_EQ(h.s.t_states, 8u);
    EXPECT_EQ(h.s.m1, 2u);
}

TEST(Executor, FlagEdgeCases) {
    auto x = at(base, {0xFE, 0x28});  // CP 0x28
    x.s.a = 0x10;
    x.run(base, 1, true);
    EXPECT_EQ(x.s.f, 0xBB);  // S, bits 5 and 3 of 0x28, H, N, C
    EXPECT_EQ(x.s.a, 0x10);

    auto y = at(base, {0xCB, 0x7F});  // BIT 7,A
    y.s.a = 0x80;
    y.s.f = 0;
    y.run(base, 1, true);
    EXPECT_EQ(y.s.f, native::flag::s | native::flag::h);
    EXPECT_EQ(y.s.t_states, 8u);
    EXPECT_EQ(y.s.m1, 2u);
}

TEST(Executor, InvinciblePatchBlock) {
    struct Patch {
        Patch() { native::invincible_patch_on = 1; }
        ~Patch() { native::invincible_patch_on = 0; }
    };
    const struct {
        uint8_t b;
        uint8_t flag_byte;  // at 0x4DA6 + B
        uint32_t t_states, m1;
        uint16_t next_pc;
        uint8_t hero;  // 0x4DA4 afterwards (starts 0x99)
    } cases[] = {
        {2, 0, 72, 3, 0x3D55, 0x99},     // nothing at 0x4DA8: returns
        {2, 1, 90 + 4, 2 + 1, 0x177B, 2},  // marks 0x4DA4 and goes on at 0x177A (an INC A there)
        {0, 1, 72, 3, 0x3D55, 0x99},     // B = 0: returns
    };
    std::vector<uint8_t> image(16384);
    test::place(image, 0x1763, {0x78});  // LD A,B: what runs without the patch
    test::place(image, 0x177A, {0x3C});  // INC A; nothing decoded at 0x177B ends the call
    for (const auto& c : cases) {
        test::ExecFixture x(image, {{0x1763, 0x1763}, {0x177A, 0x177A}});
        x.s.b = c.b;
        x.poke(static_cast<uint16_t>(ram::energized + c.b), c.flag_byte);
        x.poke(ram::sprite_swap_index, 0x99);
        x.poke(ram::hero_dying, 0x77);
        x.poke(0x4F00, 0x55);
        x.poke(0x4F01, 0x3D);
        Patch patch;
        x.run(0x1763);
        EXPECT_EQ(x.s.t_states, c.t_states) << int{c.b} << " " << int{c.flag_byte};
        EXPECT_EQ(x.s.m1, c.m1);
        EXPECT_EQ(x.out.next_pc, c.next_pc);
        EXPECT_EQ(x.peek(ram::sprite_swap_index), c.hero);
        EXPECT_EQ(x.peek(ram::hero_dying), c.hero == 2 ? 0 : 0x77);
        EXPECT_EQ(x.s.a, c.next_pc == 0x177B ? 1 : 0);
        EXPECT_EQ(x.s.f, c.next_pc == 0x177B ? native::flags_inc(0, 0x44) : 0x44);
        EXPECT_EQ(x.sp, c.next_pc == 0x177B ? 0x4F00 : 0x4F02);
    }

    // Without the patch the decoded instruction runs.
    test::ExecFixture x(image, {{0x1763, 0x1763}});
    x.s.b = 5;
    x.run(0x1763);
    EXPECT_EQ(x.s.a, 5);
    EXPECT_EQ(x.s.t_states, 4u);
}

}  // namespace
}  // namespace vorblix

namespace vorblix {
namespace {

// A run that follows transfers writes work RAM and nothing else: a write
// outside it is not performed and marks the run as strayed.
TEST(Executor, FollowingRunIsConfinedToWorkRam) {
    // LD HL,0x4FEF; LD (HL),1; INC HL; LD (HL),2; HALT: the second byte lies
    // past work RAM, among the sprite attributes.
    auto x = at(base, {0x21, 0xEF, 0x4F, 0x36, 0x01, 0x23, 0x36, 0x02, 0x76});
    x.poke(0x4FEF, 0xA0);
    x.poke(0x4FF0, 0xA1);
    x.s.confine = 0;  // the run is confined whatever the record says
    native::execute_following(x.out, x.s, x.sp, base, 0xFFFF, 0, 0);
    EXPECT_EQ(x.out.halted, 1);
    EXPECT_EQ(x.peek(0x4FEF), 1);
    EXPECT_EQ(x.peek(0x4FF0), 0xA1);
    EXPECT_EQ(x.s.strayed, 1);
}

}  // namespace
}  // namespace vorblix

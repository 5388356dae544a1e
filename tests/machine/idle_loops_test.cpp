// Loops that only wait for memory: which ones are found, and that counting
// their passes at once leaves the run exactly as running every pass does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/idle_loops.h"
#include "native/table.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

constexpr uint16_t base = 0x3C00;  // no stop address lies here

// One instruction of a test loop: an op kind and its operand, with
// head / last / after standing for the loop's first address, the last line's
// and the one after the loop.
struct Line {
    uint8_t op;
    uint16_t operand = 0;
    enum Target : uint8_t { none, head, last, after } target = none;
};

// The code of lines placed at address, a jump's target resolved.
std::vector<uint8_t> assemble(const std::vector<Line>& lines, uint16_t address) {
    uint16_t end = address, last = address;
    for (const Line& l : lines) {
        last = end;
        end = static_cast<uint16_t>(end + native::op_length(l.op));
    }
    std::vector<uint8_t> code;
    uint16_t at = address;
    for (const Line& l : lines) {
        const uint16_t operand = l.target == Line::head    ? address
                                 : l.target == Line::last  ? last
                                 : l.target == Line::after ? end
                                                           : l.operand;
        const std::vector<uint8_t> bytes = test::encode(l.op, operand, at);
        code.insert(code.end(), bytes.begin(), bytes.end());
        at = static_cast<uint16_t>(at + bytes.size());
    }
    code.push_back(0x76);  // HALT after the loop
    return code;
}

test::ExecFixture fixture(const std::vector<Line>& lines, uint16_t address = base) {
    std::vector<uint8_t> image(16384);
    const std::vector<uint8_t> code = assemble(lines, address);
    test::place(image, address, code);
    return test::ExecFixture(image, {{address, static_cast<uint16_t>(address + code.size() - 1)}});
}

// The address of the last line (the loop's end) placed at address.
uint16_t last_line(const std::vector<Line>& lines, uint16_t address = base) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) address = static_cast<uint16_t>(address + native::op_length(lines[i].op));
    return address;
}

using native::op::Kind;
const Line wait_for_task[] = {{Kind::ld_hl_mnn, 0x4C80}, {Kind::ld_a_mhl}, {Kind::cp_n, 0xFF}, {Kind::jr_z_e, 0, Line::head}};

TEST(IdleLoops, FoundWhereEveryPassReadsOnlyMemoryAndLeavesTheSameRegisters) {
    const struct {
        const char* what;
        std::vector<Line> lines;
        bool idle;
    } cases[] = {
        {"the task queue's wait", {std::begin(wait_for_task), std::end(wait_for_task)}, true},
        {"a register no pass changes", {{Kind::ld_a_mnn, 0x4C00}, {Kind::cp_h}, {Kind::jr_nz_e, 0, Line::head}}, true},
        {"an indexed read and a bit test",
         {{Kind::ld_a_ixd, 3}, {Kind::bit_b_a, 2}, {Kind::jr_z_e, 0, Line::head}},
         true},
        {"a way out inside, an absolute jump back",
         {{Kind::ld_a_mnn, 0x4C00}, {Kind::and_a}, {Kind::jr_nz_e, 0, Line::after}, {Kind::ld_a_mnn, 0x4C01},
          {Kind::cp_n, 2}, {Kind::jp_c_nn, 0, Line::head}},
         true},
        {"a jump to itself", {{Kind::jr_e, 0, Line::head}}, true},
        {"a memory write", {{Kind::ld_a_mnn, 0x4C00}, {Kind::ld_mnn_a, 0x4C10}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}}, false},
        {"a write through HL",
         {{Kind::ld_hl_nn, 0x4C00}, {Kind::inc_mhl}, {Kind::ld_a_mhl}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}},
         false},
        {"an OUT", {{Kind::ld_a_mnn, 0x4C00}, {Kind::out_port_a, 0}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}}, false},
        {"a push", {{Kind::push_hl}, {Kind::pop_hl}, {Kind::ld_a_mnn, 0x4C00}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}}, false},
        {"a counter", {{Kind::dec_b}, {Kind::jr_nz_e, 0, Line::head}}, false},
        {"the exit reads a register the loop changes",
         {{Kind::inc_c}, {Kind::ld_a_mnn, 0x4C00}, {Kind::cp_c}, {Kind::jr_nz_e, 0, Line::head}},
         false},
        {"a register read before the pass writes it",
         {{Kind::ld_a_mnn, 0x4C00}, {Kind::cp_h}, {Kind::ld_h_a}, {Kind::jr_nz_e, 0, Line::head}},
         false},
        {"a carry from the pass before",
         {{Kind::ld_a_mnn, 0x4C00}, {Kind::adc_a_n, 0}, {Kind::cp_n, 3}, {Kind::jr_nz_e, 0, Line::head}},
         false},
        {"a jump inside that stays in the loop",
         {{Kind::ld_a_mnn, 0x4C00}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::last}, {Kind::cp_n, 1},
          {Kind::jr_nz_e, 0, Line::head}},
         false},
        {"a call", {{Kind::call_nn, 0x3D00}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto x = fixture(c.lines);
        const uint32_t* slots = native::instruction_slots();
        EXPECT_EQ((slots[last_line(c.lines)] & native::slot_idle_jump) != 0, c.idle);
        EXPECT_EQ((slots[base] & native::slot_idle_head) != 0, c.idle);
    }
}

TEST(IdleLoops, NotFoundAcrossAStopAddress) {
    // 0x0038 is a stop: a pass from 0x0036 would end a run there.
    const std::vector<Line> lines = {{Kind::ld_a_n, 0}, {Kind::ld_a_mnn, 0x4C00}, {Kind::and_a}, {Kind::jr_z_e, 0, Line::head}};
    auto x = fixture(lines, 0x0036);
    EXPECT_EQ(native::instruction_slots()[last_line(lines, 0x0036)] & native::slot_idle_jump, 0u);
    // The same loop from the stop on is found.
    const std::vector<Line> from_stop(lines.begin() + 1, lines.end());
    auto y = fixture(from_stop, 0x0038);
    EXPECT_NE(native::instruction_slots()[last_line(from_stop, 0x0038)] & native::slot_idle_jump, 0u);
}

struct Outcome {
    uint16_t af, bc, de, hl, ix, iy, sp, pc, wz;
    uint8_t r, halted, irq_blocked;
    uint32_t frame_cycles, prefix_stop;
    bool operator==(const Outcome& o) const {
        return af == o.af && bc == o.bc && de == o.de && hl == o.hl && ix == o.ix && iy == o.iy && sp == o.sp &&
               pc == o.pc && wz == o.wz && r == o.r && halted == o.halted && irq_blocked == o.irq_blocked &&
               frame_cycles == o.frame_cycles && prefix_stop == o.prefix_stop;
    }
    int dispatches = 0;  // how many runs the frame took (not compared)
};

Outcome outcome(const Machine& m) {
    return {m.af, m.bc, m.de, m.hl, m.ix, m.iy, m.sp, m.pc, m.wz, m.r, m.halted, m.irq_blocked, m.frame_cycles,
            m.prefix_stop};
}

// The end of a frame from pc with budget T-states left, every address the
// ordinary step's: passes counted at once, or run one by one, from the same
// machine; both outcomes.
std::pair<Outcome, Outcome> both_ways(const Machine& start, uint16_t pc, uint32_t budget) {
    std::pair<Outcome, Outcome> r;
    for (uint8_t on : {1, 0}) {
        native::idle_loops_on = on;
        auto m = std::make_unique<Machine>(start);
        m->pc = pc;
        m->frame_cycles = machine::frame_tstates - budget;
        int dispatches = 0;
        for (; m->frame_cycles < machine::frame_tstates; ++dispatches) native::exec_step(*m, m->pc);
        (on ? r.first : r.second) = outcome(*m);
        (on ? r.first : r.second).dispatches = dispatches;
    }
    native::idle_loops_on = 1;
    return r;
}

TEST(IdleLoops, CountingPassesEndsTheBudgetOnTheSameInstructionWithTheSameState) {
    const struct {
        const char* what;
        std::vector<Line> lines;
        bool capped;  // a frame of its passes runs into the instruction cap
    } loops[] = {
        {"the task queue's wait", {std::begin(wait_for_task), std::end(wait_for_task)}, true},
        // A DD prefix in the loop: the budget's end may cut it.
        {"an indexed read", {{Kind::ld_a_ixd, 3}, {Kind::bit_b_a, 2}, {Kind::jr_z_e, 0, Line::head}}, false},
        {"a way out inside",
         {{Kind::ld_a_mnn, 0x4C02}, {Kind::and_a}, {Kind::jr_nz_e, 0, Line::after}, {Kind::ld_a_mnn, 0x4C01},
          {Kind::cp_n, 2}, {Kind::jp_c_nn, 0, Line::head}}, true},
        {"a jump to itself", {{Kind::jr_e, 0, Line::head}}, true},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.what);
        auto x = fixture(loop.lines);
        Machine& m = *x.machine;
        x.poke(0x4C80, 0x00);  // the task pointer: 0x4C00, which holds 0xFF (no task)
        x.poke(0x4C81, 0x4C);
        x.poke(0x4C00, 0xFF);
        x.poke(0x4C02, 0x00);
        m.ix = 0x4C00;
        m.bc = 0x5A00, m.af = 0x12D7, m.wz = 0x1234, m.hl = 0x4C00, m.r = 0x85;
        // Every budget over two periods of the longest pass, and a frame's;
        // from the head, and from inside the body.
        std::vector<uint32_t> budgets = {machine::frame_tstates};
        for (uint32_t b = 300; b < 400; ++b) budgets.push_back(b);
        const uint16_t inside = static_cast<uint16_t>(base + native::op_length(loop.lines[0].op));
        for (uint16_t pc : {base, inside}) {
            if (loop.lines.size() == 1 && pc != base) continue;
            for (uint32_t budget : budgets) {
                const auto [counted, stepped] = both_ways(m, pc, budget);
                ASSERT_EQ(counted, stepped) << "budget " << budget << " from " << std::hex << pc;
                // A frame of passes takes over one run at the instruction
                // cap, and a single one when they are counted.
                if (loop.capped && pc == base && budget == machine::frame_tstates) {
                    EXPECT_LT(counted.dispatches, stepped.dispatches);
                }
            }
        }
    }
}

TEST(IdleLoops, ALoopThatLeavesRunsOnAsBefore) {
    auto x = fixture({std::begin(wait_for_task), std::end(wait_for_task)});
    x.poke(0x4C80, 0x00);
    x.poke(0x4C81, 0x4C);
    x.poke(0x4C00, 0x07);  // a task: the first pass leaves, then HALT
    const auto [counted, stepped] = both_ways(*x.machine, base, 1000);
    EXPECT_EQ(counted, stepped);
    EXPECT_EQ(counted.af >> 8, 0x07);
    EXPECT_EQ(counted.halted, 1);
}

// The playing set on the seeded autoplay inputs, through both tables: the
// machine after every frame is the same whether the idle passes are counted
// or run.
}  // namespace
}  // namespace vorblix

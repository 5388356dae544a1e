// The op table against the executor's cases and the reference Z80: every op
// kind run once with its condition false and once true (flags all clear, then
// all set; B and BC 1, then 2), so that each conditional form is seen taken
// and not taken and each block form on a repeating and a last step. The
// T-states and fetches each case charges must be the row's, and the
// reference must agree with the row.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/executor.h"
#include "machine/op_table.h"
#include "machine/ram_map.h"
#include "support/reference_z80.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

using native::Operand;

constexpr uint16_t at = 0x0100;

// An operand that keeps every access in work RAM and every target in the
// program.
uint16_t operand_for(Operand kind) {
    switch (kind) {
        case Operand::none: return 0;
        case Operand::n: return 0x21;
        case Operand::nn: return 0x4C40;
        case Operand::e: return at + 0x10;
        case Operand::d: return 0x04;
        case Operand::dn: return 0x04 << 8 | 0x21;
        case Operand::b: return 3;
        case Operand::db: return 0x04 << 8 | 3;
        case Operand::p: return 0x28;
    }
    return 0;
}

TEST(OpTable, EveryCaseChargesItsRowAndTheReferenceAgrees) {
    test::ReferenceZ80 ref;
    auto ours = std::make_unique<Machine>();
    for (int kind = 0; kind < native::op::count; ++kind) {
        const native::OpRow& row = native::op_rows[kind];
        SCOPED_TRACE(row.form.mnemonic);
        const bool transfer = row.form.mnemonic[0] == 'J' || row.form.mnemonic[0] == 'C';  // JP, CALL
        const uint16_t operand = row.form.operand == Operand::nn && transfer
                                     ? 0x0200  // a target inside the program
                                     : operand_for(row.form.operand);
        std::vector<uint8_t> image(16384, 0x00);
        const std::vector<uint8_t> code = test::encode(static_cast<uint8_t>(kind), operand, at);
        test::place(image, at, code);
        test::install_program(image, {{at, static_cast<uint16_t>(at + code.size() - 1)}});

        std::set<uint32_t> seen;
        for (const bool condition : {false, true}) {
            *ours = Machine{};
            std::memcpy(ours->board.rom, image.data(), image.size());
            std::memset(ours->board.ram, 0x55, sizeof ours->board.ram);
            ref.machine->board = ours->board;

            const uint8_t f = condition ? 0xFF : 0x00;
            const uint8_t count = condition ? 2 : 1;  // B for DJNZ, BC for LDIR and CPIR
            native::ExecState s{*ours};
            s.a = 0x00, s.f = f, s.b = 0, s.c = count;
            if (kind == native::op::djnz_e) s.b = count, s.c = 0;
            s.d = 0x4C, s.e = 0x80, s.h = 0x4C, s.l = 0x20;
            s.ix = 0x4C60, s.iy = 0x4CA0;
            uint16_t sp = 0x4F00;
            native::ExecResult out;
            native::execute(out, s, sp, at, 1, true);

            ref.set_reg(regAF, static_cast<uint16_t>(s.a << 8 | f));
            ref.set_reg(regBC, kind == native::op::djnz_e ? static_cast<uint16_t>(count << 8) : count);
            ref.set_reg(regDE, 0x4C80);
            ref.set_reg(regHL, 0x4C20);
            ref.set_reg(regIX, 0x4C60);
            ref.set_reg(regIY, 0x4CA0);
            ref.set_reg(regSP, 0x4F00);
            ref.set_reg(regPC, at);
            ref.set_r(0);
            const uint32_t ref_t = ref.step();

            EXPECT_EQ(s.m1, row.cost.fetches) << "condition " << condition;
            EXPECT_TRUE(s.t_states == row.cost.t_states || s.t_states == row.cost.t_states_short)
                << "condition " << condition << ": " << s.t_states << " T-states";
            EXPECT_EQ(ref_t, s.t_states) << "condition " << condition;
            EXPECT_EQ(ref.r() & 0x7F, row.cost.fetches) << "condition " << condition;
            seen.insert(s.t_states);
        }
        // Conditional and block forms show both costs, every other form one.
        const std::set<uint32_t> row_costs = {row.cost.t_states, row.cost.t_states_short};
        EXPECT_EQ(seen, row_costs);
    }
}

// The table reads as a chart: rows strictly in prefix then opcode order, so
// no encoding has two rows.
TEST(OpTable, RowsAreInChartOrder) {
    struct Key {
        native::Prefix prefix;
        uint8_t opcode;
    };
    std::vector<Key> keys;
#define VORBLIX_OP_KEY(kind, number, mnemonic, prefix, opcode, ...) keys.push_back({native::Prefix::prefix, opcode});
    VORBLIX_OP_TABLE(VORBLIX_OP_KEY)
#undef VORBLIX_OP_KEY
    ASSERT_EQ(keys.size(), static_cast<size_t>(native::op::count));
    for (size_t i = 1; i < keys.size(); ++i) {
        const bool ascending = keys[i - 1].prefix < keys[i].prefix ||
                               (keys[i - 1].prefix == keys[i].prefix && keys[i - 1].opcode < keys[i].opcode);
        EXPECT_TRUE(ascending) << "row " << i;
    }
}

}  // namespace
}  // namespace vorblix

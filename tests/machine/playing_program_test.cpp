// The playing synthetic program's own parts that the ROM self test does not
// show: its DIP set-up at 0x26D0, run by the live DIP change, and the list of
// places where the reconstructions and the layout disagree.
#include <gtest/gtest.h>

#include <memory>

#include "machine/decoded_program.h"
#include "machine/dip_live.h"
#include "machine/machine.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/playing_program.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

TEST(PlayingProgram, TheLiveDipChangeSetsTheGameOptionsInWorkRam) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::string error;
    ASSERT_TRUE(native::install_rom_program(roms, error)) << error;
    ASSERT_TRUE(native::build_routine_table(error)) << error;
    const struct {
        uint8_t dip;
        uint8_t coins, credits, lives, bonus;  // 0x4E6B, 0x4E6D, 0x4E6F, 0x4E71
    } cases[] = {
        {0xC9, 1, 1, 3, 0x10},  // the standard settings: 1 coin 1 credit, 3 lives, 10,000
        {0xFD, 1, 1, 5, 0x00},  // 5 lives, no extra life
        {0xDA, 1, 2, 3, 0x15},  // 1 coin 2 credits, 15,000
        {0xE3, 2, 1, 1, 0x20},  // 2 coins 1 credit, 1 life, 20,000
    };
    for (const auto& c : cases) {
        auto m = std::make_unique<Machine>();
        ASSERT_TRUE(machine::reset(*m, roms));
        m->routines = native::routine_table();
        ASSERT_TRUE(machine::apply_dip_live(*m, c.dip)) << int(c.dip);
        EXPECT_EQ(m->board.dip, c.dip);
        EXPECT_EQ(machine::read_byte(m->board, ram::coins_per_step), c.coins) << int(c.dip);
        EXPECT_EQ(machine::read_byte(m->board, ram::credits_per_step), c.credits) << int(c.dip);
        EXPECT_EQ(machine::read_byte(m->board, ram::credits + 1), c.lives) << int(c.dip);
        EXPECT_EQ(machine::read_byte(m->board, ram::extra_life_at), c.bonus) << int(c.dip);
    }
}

TEST(PlayingProgram, EachDisagreementNamesItsPlaceAndWhatTheImageKeeps) {
    const std::vector<std::string>& lines = test::playing_program_disagreements();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), 4u) << line;
        EXPECT_EQ(line.substr(4, 1), "-") << line;
        EXPECT_NE(line.find("; kept "), std::string::npos) << line;
    }
    // The image is the one the composer made: every address decodes.
    std::vector<native::DecodedInstr> records;
    std::string error;
    EXPECT_TRUE(native::decode_program(test::playing_program_image(), native::standard_runs(), records, error))
        << error;
}

}  // namespace
}  // namespace vorblix

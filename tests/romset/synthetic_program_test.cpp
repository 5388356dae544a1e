// The synthetic program ROM: it decodes over the standard runs and makes a
// routine table, its demo stays clear of the addresses that run something
// other than the ordinary generic step, and the demo behaves the same on the
// reference Z80 and through the machine's own routine table.
#include <gtest/gtest.h>

#include <z80ex/z80ex.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/machine.h"
#include "machine/program_layout.h"
#include "logic/level.h"
#include "logic/rules.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/reference_z80.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

using native::DecodedInstr;

// Decodes the variant's program region over the standard runs, installs the
// records and builds the routine table from them; the records.
std::vector<DecodedInstr> install_synthetic_program(test::SyntheticVariant variant) {
    const RomSet roms = test::synthetic_rom_set(variant);
    std::vector<DecodedInstr> records;
    std::string error;
    EXPECT_TRUE(native::decode_program(roms.regions[romset::program], native::standard_runs(), records, error))
        << error;
    native::install_decoded_program(records);
    EXPECT_TRUE(native::build_routine_table(error)) << error;
    return records;
}

// A translated routine or the unbounded step runs there in place of the
// ordinary generic step, so the demo must neither lie nor land there.
bool special(uint16_t address) {
    return std::ranges::binary_search(native::translated_addresses(), address) ||
           std::ranges::binary_search(native::unbounded_step_addresses(), address);
}

// Where a jump, call or restart goes; none for every other form.
std::optional<uint16_t> transfer_target(const DecodedInstr& d) {
    const native::OpForm& form = native::op_forms()[d.op];
    const std::string_view mnemonic = form.mnemonic;
    if (form.operand == native::Operand::e || form.operand == native::Operand::p) return d.operand;
    if (form.operand == native::Operand::nn && (mnemonic.starts_with("JP ") || mnemonic.starts_with("CALL ")))
        return d.operand;
    return std::nullopt;
}

TEST(SyntheticProgram, DecodesOverTheStandardRunsClearOfTheSpecialAddresses) {
    const std::vector<DecodedInstr> records = install_synthetic_program(test::SyntheticVariant::starts);
    ASSERT_TRUE(native::routines_built);

    // The filler, never the demo, at every translated and unbounded address
    // (that each is an instruction start, the table build has checked).
    for (const auto& addresses : {native::translated_addresses(), native::unbounded_step_addresses()}) {
        for (uint16_t a : addresses) {
            const DecodedInstr* d = native::find_decoded(a);
            ASSERT_NE(d, nullptr) << std::hex << a;
            EXPECT_EQ(d->op, native::op::xor_a) << std::hex << a;
        }
    }
    // Every jump and call lands on an instruction start away from them.
    size_t transfers = 0;
    for (const DecodedInstr& d : records) {
        const std::optional<uint16_t> target = transfer_target(d);
        if (!target) continue;
        ++transfers;
        EXPECT_NE(native::find_decoded(*target), nullptr) << std::hex << d.address << " -> " << *target;
        EXPECT_FALSE(special(*target)) << std::hex << d.address << " -> " << *target;
    }
    EXPECT_GT(transfers, 20u);
    // So does the interrupt's handler.
    const RomSet roms = test::synthetic_rom_set();
    const auto& rom = roms.regions[romset::program];
    const uint16_t handler = static_cast<uint16_t>(rom[test::synthetic::irq_table_address] |
                                                   rom[test::synthetic::irq_table_address + 1] << 8);
    EXPECT_NE(native::find_decoded(handler), nullptr);
    EXPECT_FALSE(special(handler));
}

TEST(SyntheticProgram, VariantsDifferOnlyInTheirFlags) {
    const auto starts = test::synthetic_rom_set(test::SyntheticVariant::starts).regions[romset::program];
    const auto never = test::synthetic_rom_set(test::SyntheticVariant::never_starts).regions[romset::program];
    const auto shows = test::synthetic_rom_set(test::SyntheticVariant::shows_level).regions[romset::program];
    // The flags (the start flag; the level set-up's address and the RET
    // where it goes on), and the CRC bytes at the end of each file.
    EXPECT_EQ(starts[0x3C00], 1);
    EXPECT_EQ(never[0x3C00], 0);
    EXPECT_EQ(starts[0x3C01] | starts[0x3C02] << 8, 0);
    EXPECT_EQ(shows[0x3C01] | shows[0x3C02] << 8, 0x070E);
    EXPECT_EQ(starts[0x0792], 0xAF);
    EXPECT_EQ(shows[0x0792], 0xC9);
    for (size_t i = 0; i < 0x4000; ++i) {
        if (i % 0x1000 >= 0xFFC) continue;
        if (i != 0x3C00) {
            ASSERT_EQ(starts[i], never[i]) << std::hex << i;
        }
        if (i != 0x3C01 && i != 0x3C02 && i != 0x0792) {
            ASSERT_EQ(starts[i], shows[i]) << std::hex << i;
        }
    }
}

// >>the demo on the reference Z80 (with the board's decoders) and through
// machine::run_frame on the routine table, frame by frame with the same
// inputs.
class DemoRun {
public:
    explicit DemoRun(test::SyntheticVariant variant) {
        const RomSet roms = test::synthetic_rom_set(variant);
        install_synthetic_program(variant);
        machine::reset(*ours, roms);
        ours->routines = native::routine_table();
        machine::reset(*reference.machine, roms);
        reference.board_ports = true;
        // libz80ex resets the other registers to 0xFFFF; the machine to 0.
        for (Z80_REG_T r : {regBC, regDE, regHL, regIX, regIY, regAF_, regBC_, regDE_, regHL_})
            reference.set_reg(r, 0);
    }

    // Runs frames of 50,688 T-states on both, each ended by the vertical-blank
    // interrupt when latch 0 is set; fails the test at the first frame after
    // which the two differ.
    void frames(int count) {
        for (int n = 0; n < count; ++n) {
            ours->board.in0 = reference.machine->board.in0 = ports.in0;
            ours->board.in1 = reference.machine->board.in1 = ports.in1;
            uint32_t t = 0;
            while (t < machine::frame_tstates) {
                visited.insert(reference.reg(regPC));
                t += reference.step();
            }
            if (reference.machine->board.latch[0]) z80ex_int(reference.cpu);
            machine::run_frame(*ours);
            ++frame;
            const std::string diff = difference();
            if (!diff.empty()) {
                ADD_FAILURE() << "after frame " << frame << ":" << diff;
                return;
            }
        }
    }
    // Holds an input for count frames, then lets it go.
    void hold(int input, int count) {
        press(input, true);
        frames(count);
        press(input, false);
    }
    void press(int input, bool pressed) { machine::set_input(ports, input, pressed); }
    const Board& board() const { return reference.machine->board; }
    uint8_t ram(uint16_t address) const { return machine::read_byte(board(), address); }
    uint16_t reg(Z80_REG_T r) const { return reference.reg(r); }

    std::set<uint16_t> visited;  // by the reference

private:
    // The registers and memory in which the machine differs from the
    // reference. R is left out: the machine's interrupt does not count the
    // acknowledge cycle's refresh step, the Z80's does.
    std::string difference() const {
        std::string text;
        auto check = [&text](const char* name, uint32_t mine, uint32_t theirs) {
            if (mine == theirs) return;
            char part[80];
            std::snprintf(part, sizeof part, " %s ours %X reference %X;", name, mine, theirs);
            text += part;
        };
        const Machine& m = *ours;
        const bool halted = z80ex_doing_halt(reference.cpu) != 0;
        // libz80ex leaves PC on a HALT; the machine is past it.
        check("PC", m.pc, static_cast<uint16_t>(reference.reg(regPC) + (halted ? 1 : 0)));
        check("SP", m.sp, reference.reg(regSP));
        check("AF", m.af, reference.reg(regAF));
        check("BC", m.bc, reference.reg(regBC));
        check("DE", m.de, reference.reg(regDE));
        check("HL", m.hl, reference.reg(regHL));
        check("IX", m.ix, reference.reg(regIX));
        check("IY", m.iy, reference.reg(regIY));
        check("I", m.i, reference.reg(regI));
        check("IM", m.im, reference.reg(regIM));
        check("IFF1", m.iff1, reference.reg(regIFF1));
        check("halted", m.halted, halted);
        check("memory", std::memcmp(&m.board, &board(), sizeof(Board)) == 0, 1);
        return text;
    }

    test::ReferenceZ80 reference;
    std::unique_ptr<Machine> ours = std::make_unique<Machine>();
    InputPorts ports;
    int frame = 0;
};

// The text in video RAM from offset on, step apart.
std::string text_at(const Board& board, int offset, int step, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(board.video[offset + step * static_cast<int>(i)]);
    return text;
}

TEST(SyntheticProgram, DemoRunsAlikeOnTheReferenceZ80AndTheRoutineTable) {
    DemoRun run(test::SyntheticVariant::starts);
    run.frames(6);
    const Board& board = run.board();

    // The mode-2 interrupt is set up and taken.
    EXPECT_EQ(board.latch[0], 1);
    EXPECT_EQ(board.irq_vector, test::synthetic::irq_table_address & 0xFF);
    EXPECT_EQ(run.reg(regI), test::synthetic::irq_table_address >> 8);
    EXPECT_EQ(run.reg(regIM), 2);

    // Text in the top row, the play field and the bottom row; walls and dots.
    EXPECT_EQ(text_at(board, 0x3DD, -1, 17), "SYNTHETIC ROM SET");
    EXPECT_EQ(text_at(board, 0x252, -32, 5), "READY");
    EXPECT_EQ(text_at(board, 0x03D, -1, 22), "INSERT COIN 0123456789");
    EXPECT_EQ(board.colour[0x3DD], test::synthetic::colour_text);
    EXPECT_EQ(board.colour[0x252 - 32 * 4], test::synthetic::colour_text);
    const struct {
        int column, row;
        uint8_t tile;
    } cells[] = {{2, 0, test::synthetic::tile_wall},  {29, 31, test::synthetic::tile_wall},
                 {12, 0, test::synthetic::tile_wall}, {4, 4, test::synthetic::tile_wall},
                 {3, 1, test::synthetic::tile_dot},   {4, 5, test::synthetic::tile_dot}};
    for (const auto& c : cells) {
        EXPECT_EQ(board.video[32 * c.column + c.row], c.tile) << c.column << "," << c.row;
        EXPECT_EQ(board.colour[32 * c.column + c.row], test::synthetic::colour_maze);
    }

    // A tone on voice 0: waveform 0, about 440 Hz at 96 kHz, volume 12.
    EXPECT_EQ(board.latch[1], 1);
    const uint8_t* r = board.sound;
    const uint32_t frequency = r[16] | r[17] << 4 | r[18] << 8 | r[19] << 12 | r[20] << 16;
    EXPECT_NEAR(96000.0 * frequency / (1 << 20), 440.0, 1.0);
    EXPECT_EQ(r[21], 12);
    EXPECT_EQ(r[5], 0);

    // Sprite 0 moves with the joystick: left raises X, up raises Y.
    EXPECT_EQ(board.sprite_attr[0], test::synthetic::sprite_ball * 4);
    EXPECT_EQ(board.sprite_attr[1], test::synthetic::colour_sprite);
    const uint8_t x = board.sprite_xy[0], y = board.sprite_xy[1];
    run.hold(machine::input_left, 10);
    run.hold(machine::input_up, 5);
    run.frames(1);
    EXPECT_EQ(board.sprite_xy[0], x + 10);
    EXPECT_EQ(board.sprite_xy[1], y + 5);
    EXPECT_EQ(run.ram(test::synthetic::sprite_x_address), x + 10);
    EXPECT_EQ(run.ram(ram::main_state), 1);  // attract
    EXPECT_EQ(run.ram(ram::dots_eaten), 0);

    // A coin (counted once while held), then START 1.
    run.hold(machine::input_coin, 3);
    run.frames(1);
    EXPECT_EQ(run.ram(ram::credits), 1);
    run.hold(machine::input_start1, 1);
    EXPECT_EQ(run.ram(ram::main_state), 3);
    EXPECT_EQ(run.ram(ram::credits), 0);

    // Playing: the dots-eaten byte counts the frames with a direction held.
    run.hold(machine::input_right, 7);
    run.frames(3);
    EXPECT_EQ(run.ram(ram::dots_eaten), 7);
    EXPECT_EQ(board.sprite_xy[0], x + 10 - 7);

    // Only instruction starts away from the translated and unbounded
    // addresses ever run.
    for (uint16_t pc : run.visited) {
        EXPECT_NE(native::find_decoded(pc), nullptr) << std::hex << pc;
        EXPECT_FALSE(special(pc)) << std::hex << pc;
    }
    EXPECT_GT(run.visited.size(), 100u);
}

TEST(SyntheticProgram, SecondVariantNeverStarts) {
    DemoRun run(test::SyntheticVariant::never_starts);
    run.frames(6);
    for (int i = 0; i < 3; ++i) {
        run.hold(machine::input_coin, 2);
        run.press(machine::input_down, true);
        run.hold(machine::input_start1, 2);
        run.press(machine::input_down, false);
    }
    EXPECT_EQ(run.ram(ram::main_state), 1);
    EXPECT_EQ(run.ram(ram::dots_eaten), 0);
    EXPECT_EQ(run.ram(ram::credits), 3);  // the coins are counted
    EXPECT_EQ(text_at(run.board(), 0x3DD, -1, 17), "SYNTHETIC ROM SET");
}

// The shows_level variant through the translated table: the level set-up at
// 0x070E writes the second level's values, the start-up shows them as hex
// digits on the bottom row, and a modded rules record in force changes them
// as the readable rules say.
TEST(SyntheticProgram, ThirdVariantShowsTheLevelSetUpsValues) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::shows_level);
    install_synthetic_program(test::SyntheticVariant::shows_level);
    auto shown = [&](const RulesRecord& rules) {
        logic::loaded_rules() = rules;
        logic::choose_rules_mode(false, false);
        auto m = std::make_unique<Machine>();
        machine::reset(*m, roms);
        m->routines = native::routine_table();
        for (int frame = 0; frame < 4; ++frame) machine::run_frame(*m);
        std::string digits = text_at(m->board, 0x1D, -1, 13);
        char expected[16];
        const uint8_t* ram = m->board.ram;
        std::snprintf(expected, sizeof expected, "%02X%02X%02X%02X %02X%02X", ram[0x146], ram[0x147], ram[0x148],
                      ram[0x149], ram[0x1BD], ram[0x1BE]);
        EXPECT_EQ(digits, expected);
        // A speed pattern is two words, the first the high half.
        return std::pair{uint32_t{ram[0x146]} << 16 | uint32_t{ram[0x147]} << 24 | ram[0x148] | ram[0x149] << 8,
                         uint32_t{ram[0x1BD]} | ram[0x1BE] << 8};
    };
    RulesRecord standard;
    const auto [pattern, frightened] = shown(standard);
    EXPECT_NE(pattern, 0u);
    EXPECT_NE(frightened, 0u);
    RulesRecord modded;
    modded.modded = 1;
    for (int level = 1; level < rules_levels; ++level) {
        modded.percent[0][level] = 50;
        modded.percent[3][level] = 200;
    }
    const auto [slower, longer] = shown(modded);
    EXPECT_EQ(slower, logic::rescale_pattern(pattern, 50));
    EXPECT_EQ(longer, 2 * frightened);
    logic::loaded_rules() = RulesRecord{};
    logic::choose_rules_mode(false, false);
}

}  // namespace
}  // namespace vorblix

/*
 * Tests the decoder that turns address runs of a 16 KiB program image into DecodedInstr records,
 * and the installed tables built from them. test::encode builds an instruction's bytes from
 * op_forms, and the z80ex disassembler checks those bytes first. decode_program either fills the
 * record vector or returns false with an error text and an empty vector. install_program and
 * install_rom_program replace one installed program, which find_decoded, decoded_index and
 * instruction_slots then read. Because that state is shared, each test installs the program it
 * reads before reading it. The layout tests pin the counts of standard_runs, the stop set and the
 * unbounded-step list.
 */
#include <gtest/gtest.h>

#include <z80ex/z80ex_dasm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/program_layout.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/machine_fixture.h"
#include "support/z80_code.h"

namespace vorblix {
namespace {

using native::DecodedInstr;
using native::DecodedRun;
namespace op = native::op;

// Checks the address against every standard run in turn. Both bounds are inclusive, so a one-byte
// run with first == last still matches.
bool in_standard_run(uint16_t address) {
    for (const DecodedRun& run : native::standard_runs()) {
        if (run.first <= address && address <= run.last) return true;
    }
    return false;
}

TEST(ProgramLayout, StandardRunsCoverTheProgram) {
    const auto runs = native::standard_runs();
    // The run count is pinned, so adding or dropping a run fails here before anything that depends
    // on the layout.
    ASSERT_EQ(runs.size(), 131u);
    uint32_t bytes = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_LE(runs[i].first, runs[i].last);
        if (i > 0) {
            // Strictly greater keeps the runs sorted and free of overlap, though one run may start
            // right after the previous one ends.
            EXPECT_GT(runs[i].first, runs[i - 1].last) << "run " << i;
        }
        // The length is inclusive: a run 0x0000–0x0005 adds 6. With XOR A in every byte, this
        // total is also the record count that InstallsTheProgramOfARomSet expects.
        bytes += runs[i].last - runs[i].first + 1u;
    }
    EXPECT_EQ(bytes, 11632u);
    EXPECT_EQ(runs.front().first, 0x0000);
    EXPECT_EQ(runs.back().last, 0x3B07);
}

TEST(ProgramLayout, StopSet) {
    int stops = 0;
    // Walks only the 16 KiB below 0x4000. The last checks below cover 0x4000 and 0xFFFF.
    for (uint32_t a = 0; a < 0x4000; ++a) {
        if (!native::is_stop_address(static_cast<uint16_t>(a))) continue;
        ++stops;
        // A stop outside every run could never be reached through a decoded instruction.
        EXPECT_TRUE(in_standard_run(static_cast<uint16_t>(a))) << std::hex << a;
    }
    EXPECT_EQ(stops, 803);

    const auto unbounded = native::unbounded_step_addresses();
    ASSERT_EQ(unbounded.size(), 579u);
    EXPECT_TRUE(std::is_sorted(unbounded.begin(), unbounded.end()));
    // On a sorted list, finding no equal neighbours means no duplicates, so the list strictly
    // increases.
    EXPECT_EQ(std::adjacent_find(unbounded.begin(), unbounded.end()), unbounded.end());
    // This makes the unbounded-step addresses a subset of the stops counted above.
    for (uint16_t a : unbounded) EXPECT_TRUE(native::is_stop_address(a)) << std::hex << a;

    EXPECT_TRUE(native::is_stop_address(0x1763));  // an unbounded-step address
    EXPECT_TRUE(native::is_stop_address(0x0000));
    EXPECT_TRUE(native::is_stop_address(0x3AF4));
    // 0x0001 lies inside a run but is not a stop. 0x4000 and 0xFFFF lie beyond the program.
    EXPECT_FALSE(native::is_stop_address(0x0001));
    EXPECT_FALSE(native::is_stop_address(0x4000));
    EXPECT_FALSE(native::is_stop_address(0xFFFF));
}

// The form's mnemonic with its operand filled in as the reference
// disassembler writes it in decimal: the placeholders are the mnemonic's
// only lower-case letters (nn, n, e, d, b, p).
std::string reference_text(const native::OpForm& form, uint16_t operand) {
    const std::string m = form.mnemonic;
    // The packed forms hold the displacement in the high byte and the immediate or bit number in
    // the low byte. For dn 0x80FF, 'd' prints -128 and 'n' prints 255.
    const bool packed = form.operand == native::Operand::dn || form.operand == native::Operand::db;
    const uint8_t low = static_cast<uint8_t>(operand), high = static_cast<uint8_t>(operand >> 8);
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
        switch (m[i]) {
            case 'n':
                // "nn" is consumed as one placeholder and prints the whole word (0x1234 prints
                // 4660). A lone 'n' prints only the low byte.
                if (i + 1 < m.size() && m[i + 1] == 'n') {
                    out += std::to_string(operand);
                    ++i;
                } else {
                    out += std::to_string(low);
                }
                break;
            case 'e': out += std::to_string(operand); break;  // the target address
            // Printed signed, so 0xFE prints -2.
            case 'd': out += std::to_string(static_cast<int8_t>(packed ? high : low)); break;
            // Only the low three bits are used: db 0x7F06 gives bit 6.
            case 'b': out += std::to_string(low & 7); break;
            case 'p': {
                char text[8];
                // Restart addresses are printed in hex, so 0x28 prints "0x28".
                std::snprintf(text, sizeof text, "0x%02X", operand);
                out += text;
                break;
            }
            // Everything else, including upper-case letters, is copied as written. That is why
            // placeholders must be the only lower-case letters.
            default: out += m[i];
        }
    }
    // Where the disassembler spells a form its own way.
    static const struct {
        const char* ours;
        const char* reference;
    } spellings[] = {{"JP (HL)", "JP HL"}, {"JP (IX)", "JP IX"}, {"JP (IY)", "JP IY"}};
    // Each entry is compared against the whole finished text, not a prefix.
    for (const auto& s : spellings)
        if (out == s.ours) return s.reference;
    return out;
}

// This is global because the z80ex read callback gets only an address and the user pointer, which
// is passed as nullptr here.
std::vector<uint8_t> reference_memory;
Z80EX_BYTE read_reference_memory(Z80EX_WORD address, void*) {
    // Reads beyond the buffer give 0.
    return address < reference_memory.size() ? reference_memory[address] : 0;
}

// The encoder builds its bytes from the decoder's own form table, so a
// wrong opcode there would decode back to itself: the bytes are checked
// against an independent disassembler first.
TEST(DecodedProgram, EveryFormsBytesAreWhatItsMnemonicSays) {
    for (int kind = 0; kind < op::count; ++kind) {
        const native::OpForm& form = native::op_forms()[kind];
        // At 0x0100, the target address - 126 (0x0082) is the farthest backward jump: 0x0102 -
        // 128.
        const uint16_t address = 0x0100;
        uint16_t operand = 0;
        switch (form.operand) {
            case native::Operand::n: operand = 0xA5; break;
            case native::Operand::nn: operand = 0x1234; break;
            case native::Operand::e: operand = address - 126; break;
            // d 0x00FE is displacement -2. dn 0x80FF is displacement -128 with n 255. db 0x7F06 is
            // displacement 127 with bit 6.
            case native::Operand::d: operand = 0x00FE; break;
            case native::Operand::dn: operand = 0x80FF; break;
            case native::Operand::b: operand = 5; break;
            case native::Operand::db: operand = 0x7F06; break;
            case native::Operand::p: operand = 0x28; break;
            case native::Operand::none: break;
        }
        const std::vector<uint8_t> code = test::encode(static_cast<uint8_t>(kind), operand, address);
        // The buffer is cleared every time so that bytes from a longer earlier form cannot trail
        // behind this one.
        reference_memory.assign(0x200, 0);
        std::copy(code.begin(), code.end(), reference_memory.begin() + address);
        char text[64] = {};
        int t_states = 0, t_states_taken = 0;
        // WORDS_DEC | BYTES_DEC makes the disassembler print numbers in decimal, as reference_text
        // does. The return value is its byte count.
        const int length = z80ex_dasm(text, sizeof text, WORDS_DEC | BYTES_DEC, &t_states, &t_states_taken,
                                      read_reference_memory, address, nullptr);
        EXPECT_EQ(text, reference_text(form, operand)) << "op kind " << kind;
        // The disassembler counts the DD CB / FD CB forms one byte long.
        const bool index_bit_form = code.size() == 4 && (code[0] == 0xDD || code[0] == 0xFD) && code[1] == 0xCB;
        // The extra byte is allowed only for four-byte codes starting DD CB or FD CB. Every other
        // form must match its length exactly.
        EXPECT_EQ(static_cast<size_t>(length), code.size() + (index_bit_form ? 1 : 0)) << form.mnemonic;
    }
}

TEST(DecodedProgram, EveryFormDecodesBackToItsOpKind) {
    // Each op kind once per operand variant (every bit number and restart
    // address), one after another in a single run.
    std::vector<uint8_t> image(16384);
    std::vector<DecodedInstr> expected;
    // All encodings are laid back to back from 0x0100, so a wrong length would shift every record
    // after it.
    uint16_t address = 0x0100;
    for (int kind = 0; kind < op::count; ++kind) {
        const native::OpForm& form = native::op_forms()[kind];
        std::vector<uint16_t> operands;
        switch (form.operand) {
            case native::Operand::none: operands = {0}; break;
            case native::Operand::n: operands = {0xA5}; break;
            case native::Operand::nn: operands = {0x1234}; break;
            case native::Operand::e: operands = {static_cast<uint16_t>(address - 126)}; break;
            case native::Operand::d: operands = {0x00FE}; break;
            case native::Operand::dn: operands = {0x80FF}; break;
            case native::Operand::b:
            case native::Operand::db:
                // Because * binds tighter than |, db forms get 0x7F00 | b (displacement 127, bits
                // 0–7) and b forms get b alone.
                for (uint16_t b = 0; b < 8; ++b) operands.push_back(static_cast<uint16_t>(0x7F00 * (form.operand == native::Operand::db) | b));
                break;
            case native::Operand::p:
                // Eight restart addresses: 0x00, 0x08, … 0x38.
                for (uint16_t p = 0; p < 0x40; p += 8) operands.push_back(p);
                break;
        }
        for (uint16_t operand : operands) {
            // The target is recomputed from the current address, so it stays exactly 128 bytes
            // back from the instruction's end.
            if (form.operand == native::Operand::e) operand = static_cast<uint16_t>(address - 126);
            const std::vector<uint8_t> code = test::encode(static_cast<uint8_t>(kind), operand, address);
            // The encoder's length must agree with op_length for every kind and operand.
            EXPECT_EQ(static_cast<int>(code.size()), native::op_length(static_cast<uint8_t>(kind))) << form.mnemonic;
            test::place(image, address, code);
            expected.push_back({address, static_cast<uint8_t>(kind), static_cast<uint8_t>(code.size()), operand});
            address = static_cast<uint16_t>(address + code.size());
        }
    }
    std::vector<DecodedInstr> records;
    std::string error;
    // One run ends at the last byte placed (address - 1 is inclusive), so decoding must consume it
    // exactly.
    ASSERT_TRUE(native::decode_program(image, std::vector<DecodedRun>{{0x0100, static_cast<uint16_t>(address - 1)}},
                                       records, error))
        << error;
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const DecodedInstr& r = records[i];
        const DecodedInstr& x = expected[i];
        EXPECT_TRUE(r.address == x.address && r.op == x.op && r.length == x.length && r.operand == x.operand)
            << native::op_forms()[x.op].mnemonic << " at " << std::hex << x.address << ": got op " << std::dec
            << int{r.op} << " length " << int{r.length} << " operand " << std::hex << r.operand;
    }
}

TEST(DecodedProgram, OperandRules) {
    // For the indexed forms, the displacement goes in the high byte and n or the bit in the low
    // byte: DD CB 03 5E is BIT 3 with displacement 3, giving 0x0303. Relative jumps hold their
    // target: JR NZ with 0x7F at 0x0200 gives 0x0202 + 127 = 0x0281.
    const struct {
        std::vector<uint8_t> bytes;
        uint8_t op;
        uint8_t length;
        uint16_t operand;
    } cases[] = {
        {{0x0E, 0x12}, op::ld_c_n, 2, 0x0012},
        {{0x21, 0x34, 0x12}, op::ld_hl_nn, 3, 0x1234},
        {{0x18, 0xFE}, op::jr_e, 2, 0x0200},              // target, not the displacement
        {{0x10, 0x80}, op::djnz_e, 2, 0x0182},            // 0x200 + 2 - 128
        {{0x20, 0x7F}, op::jr_nz_e, 2, 0x0281},
        {{0xEF}, op::rst_p, 1, 0x0028},
        {{0xDD, 0x77, 0xF0}, op::ld_ixd_a, 3, 0x00F0},
        {{0xDD, 0x36, 0x05, 0x12}, op::ld_ixd_n, 4, 0x0512},
        {{0xFD, 0x36, 0xFF, 0x00}, op::ld_iyd_n, 4, 0xFF00},
        {{0xDD, 0xCB, 0x03, 0x5E}, op::bit_b_ixd, 4, 0x0303},
        {{0xDD, 0xCB, 0xFE, 0xC6}, op::set_b_ixd, 4, 0xFE00},
        {{0xDD, 0xCB, 0x01, 0x16}, op::rl_ixd, 4, 0x0001},
        {{0xCB, 0x7E}, op::bit_b_mhl, 2, 7},
        {{0xCB, 0xFF}, op::set_b_a, 2, 7},
        {{0xED, 0xB0}, op::ldir, 2, 0},
        {{0xED, 0x5B, 0x34, 0x12}, op::ld_de_mnn, 4, 0x1234},
        {{0xD3, 0x00}, op::out_port_a, 2, 0},
        {{0xE9}, op::jp_mhl, 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh zeroed image is used for each case, so no earlier case's bytes remain.
        std::vector<uint8_t> image(16384);
        test::place(image, 0x0200, c.bytes);
        std::vector<DecodedInstr> records;
        std::string error;
        ASSERT_TRUE(native::decode_program(
            image, std::vector<DecodedRun>{{0x0200, static_cast<uint16_t>(0x0200 + c.bytes.size() - 1)}}, records, error))
            << error;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].address, 0x0200);
        EXPECT_EQ(records[0].op, c.op) << native::op_forms()[c.op].mnemonic;
        EXPECT_EQ(records[0].length, c.length) << native::op_forms()[c.op].mnemonic;
        EXPECT_EQ(records[0].operand, c.operand) << native::op_forms()[c.op].mnemonic;
    }
}

TEST(DecodedProgram, RefusesWhatItCannotRun) {
    const struct {
        std::vector<uint8_t> bytes;  // at 0x1234, the run ending at its last byte
        uint16_t run_last;
        const char* message;
    } cases[] = {
        {{0x00}, 0x1234, "the bytes at 1234 (00 "},                         // NOP: not a form of the program
        {{0xED, 0x63, 0x34, 0x12}, 0x1237, "the bytes at 1234 (ED 63 34 12)"},  // LD (nn),HL in its ED form
        {{0xDD, 0xCB, 0x05, 0x40}, 0x1237, "the bytes at 1234 (DD CB 05 40)"},  // BIT 0,(IX+d) in a duplicate form
        {{0xFD, 0xCB, 0x05, 0x46}, 0x1237, "the bytes at 1234 (FD CB 05 46)"},  // BIT on (IY+d): no such op kind
        {{0xDD, 0x00}, 0x1235, "the bytes at 1234 (DD 00 "},
        {{0x21, 0x34, 0x12}, 0x1235, "the instruction at 1234 (bytes 21 34 12"},  // crosses the run's end
        {{0xDD, 0x21}, 0x1234, "the instruction at 1234 (bytes DD 21"},
    };
    for (const auto& c : cases) {
        // Filled with 0xFF, so the first run (0x1230–0x1233) holds RST 38 forms that decode.
        // Failure must therefore come from the second run.
        std::vector<uint8_t> image(16384, 0xFF);
        test::place(image, 0x1234, c.bytes);
        // Starts with three records so the test can show that failure empties the vector,
        // including records already decoded from the first run.
        std::vector<DecodedInstr> records(3);
        std::string error;
        // Unknown encodings are reported as "the bytes at …". An instruction that runs past its
        // run's end is reported as "the instruction at …". The messages stop at a space where more
        // bytes follow.
        EXPECT_FALSE(native::decode_program(image, std::vector<DecodedRun>{{0x1230, 0x1233}, {0x1234, c.run_last}},
                                            records, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(records.empty()) << "a partial table is never handed out";
    }
}

TEST(DecodedProgram, RefusesRunsOutsideTheImageOrOutOfOrder) {
    const std::vector<uint8_t> image(16384, 0xAF);  // XOR A everywhere
    // The cases are: a last address beyond the 16 KiB image, last before first, two runs sharing
    // 0x0110, and runs in descending order.
    const std::vector<std::vector<DecodedRun>> bad = {
        {{0x3FFF, 0x4000}},
        {{0x0010, 0x000F}},
        {{0x0100, 0x0110}, {0x0110, 0x0120}},
        {{0x0200, 0x0210}, {0x0100, 0x0110}},
    };
    for (const auto& runs : bad) {
        std::vector<DecodedInstr> records;
        std::string error;
        EXPECT_FALSE(native::decode_program(image, runs, records, error));
        EXPECT_NE(error.find("run "), std::string::npos) << error;
    }
    std::vector<DecodedInstr> records;
    std::string error;
    const std::vector<uint8_t> short_image(0x100, 0xAF);
    // A run reaching past the end of a shorter image is refused as well.
    EXPECT_FALSE(native::decode_program(short_image, std::vector<DecodedRun>{{0x00F0, 0x0100}}, records, error));
}

TEST(DecodedProgram, InstallAndFind) {
    // DI; LD A,n; INC A; DJNZ back to the INC; a gap; XOR A.
    std::vector<uint8_t> image(16384);
    // DJNZ at 0x0004 with displacement 0xFD resolves to 0x0006 - 3 = 0x0003.
    test::place(image, 0x0000, {0xF3, 0x3E, 0x07, 0x3C, 0x10, 0xFD});
    test::place(image, 0x0010, {0xAF});
    test::install_program(image, {{0x0000, 0x0005}, {0x0010, 0x0010}});

    const DecodedInstr* di = native::find_decoded(0x0000);
    ASSERT_NE(di, nullptr);
    EXPECT_EQ(di->op, op::di);
    EXPECT_EQ(di->length, 1);
    EXPECT_EQ(di->operand, 0);
    ASSERT_NE(native::find_decoded(0x0001), nullptr);
    EXPECT_EQ(native::find_decoded(0x0001)->op, op::ld_a_n);
    EXPECT_EQ(native::find_decoded(0x0001)->length, 2);
    // Only an instruction's first byte has a record. Its operand bytes find nothing.
    EXPECT_EQ(native::find_decoded(0x0002), nullptr);  // the immediate byte
    ASSERT_NE(native::find_decoded(0x0004), nullptr);
    EXPECT_EQ(native::find_decoded(0x0004)->operand, 0x0003);  // DJNZ's resolved target
    EXPECT_EQ(native::find_decoded(0x0008), nullptr);           // the gap
    EXPECT_EQ(native::find_decoded(0x4000), nullptr);
    EXPECT_EQ(native::find_decoded(0xFFFF), nullptr);
    // Five records: DI, LD A,n, INC A, DJNZ and the XOR A at 0x0010.
    EXPECT_EQ(native::decoded_program().size(), 5u);
    // The index maps an address to its record's position, so XOR A is the fifth record, at 4.
    // Addresses without a record hold -1.
    EXPECT_EQ(native::decoded_index()[0x0010], 4);
    EXPECT_EQ(native::decoded_index()[0x0002], -1);

    // A new program replaces the old one entirely.
    std::vector<uint8_t> other(16384);
    test::place(other, 0x0020, {0x3C});
    // Installing replaces the tables, so nothing from the first program survives.
    test::install_program(other, {{0x0020, 0x0020}});
    EXPECT_EQ(native::find_decoded(0x0000), nullptr);
    EXPECT_EQ(native::find_decoded(0x0010), nullptr);
    ASSERT_NE(native::find_decoded(0x0020), nullptr);
    EXPECT_EQ(native::decoded_index()[0x0020], 0);
}

// The executor's one lookup per address says what find_decoded and
// is_stop_address say, also after a program replaced another.
TEST(DecodedProgram, InstructionSlotsAgreeWithTheIndexAndTheStopSet) {
    std::vector<uint8_t> first(16384, 0xAF);
    // The first program is one run over the whole image: DI, LD A,1, DJNZ to itself at 0x0003, LD
    // IX,0x1234, then XOR A to the end.
    test::place(first, 0x0000, {0xF3, 0x3E, 0x01, 0x10, 0xFE, 0xDD, 0x21, 0x34, 0x12});
    std::vector<uint8_t> second(16384, 0x00);
    // The second program's run covers only 0x0004–0x0008 (LD (IY+5),0x77; INC A). The NOP bytes
    // around it are never decoded.
    test::place(second, 0x0004, {0xFD, 0x36, 0x05, 0x77, 0x3C});
    // Both programs are checked, so stale slots left by the first install would be caught in the
    // second pass.
    for (int program = 0; program < 2; ++program) {
        if (program == 0)
            test::install_program(first, {{0x0000, 0x3FFF}});
        else
            test::install_program(second, {{0x0004, 0x0008}});
        const uint32_t* slots = native::instruction_slots();
        std::vector<bool> named(65536);  // the translated and unbounded-step addresses
        for (const uint16_t t : native::translated_addresses()) named[t] = true;
        for (const uint16_t u : native::unbounded_step_addresses()) named[u] = true;
        for (uint32_t a = 0; a < 65536; ++a) {
            const uint16_t address = static_cast<uint16_t>(a);
            const uint32_t slot = slots[a];
            const DecodedInstr* d = native::find_decoded(address);
            ASSERT_EQ((slot & native::slot_stop) != 0, native::is_stop_address(address)) << std::hex << a;
            // A body's run stops exactly where a table can hold something
            // other than the ordinary step.
            ASSERT_EQ((slot & native::slot_stop_bounded) != 0, named[a]) << std::hex << a;
            if (!d) {
                // A zero record field means no record. The field otherwise holds the record's
                // position plus one.
                ASSERT_EQ(slot & native::slot_record, 0u) << std::hex << a;
                continue;
            }
            // The 1-based field is checked by pointer identity against find_decoded's result.
            ASSERT_EQ(&native::decoded_program()[(slot & native::slot_record) - 1], d) << std::hex << a;
            ASSERT_EQ((slot >> native::slot_op_shift) & 0xFF, d->op) << std::hex << a;
            ASSERT_EQ((slot >> native::slot_length_shift) & native::slot_length_mask, d->length) << std::hex << a;
        }
    }
}

TEST(DecodedProgram, InstallsTheProgramOfARomSet) {
    // XOR A in every byte of every standard run decodes; a NOP inside one does not.
    std::vector<uint8_t> program(16384, 0x00);
    for (const DecodedRun& run : native::standard_runs()) {
        // The + 1 makes the fill include each run's last byte.
        std::fill(program.begin() + run.first, program.begin() + run.last + 1, 0xAF);
    }
    std::string error;
    ASSERT_TRUE(native::install_rom_program(test::rom_set_with_program(program), error)) << error;
    // XOR A is one byte long, so there is one record per run byte: the 11632 pinned earlier.
    EXPECT_EQ(native::decoded_program().size(), 11632u);
    ASSERT_NE(native::find_decoded(0x3B07), nullptr);
    EXPECT_EQ(native::find_decoded(0x0068), nullptr);

    // A NOP inside a run makes the whole install fail, and the error names the offending address.
    program[0x1000] = 0x00;
    EXPECT_FALSE(native::install_rom_program(test::rom_set_with_program(program), error));
    EXPECT_NE(error.find("1000"), std::string::npos) << error;
    // After a refused program, the previous install stays in place.
    EXPECT_EQ(native::decoded_program().size(), 11632u) << "a refused program leaves the installed one";

    RomSet empty;
    EXPECT_FALSE(native::install_rom_program(empty, error));
}

}  // namespace
}  // namespace vorblix

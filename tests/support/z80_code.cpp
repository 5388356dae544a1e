/*
 * Builds Z80 code for executor tests. encode turns an op kind into bytes from its form's prefix
 * and operand layout, and place writes those bytes into a 16 KB image. install_program decodes the
 * image over the given runs and installs the records as the program-wide table. ExecFixture makes
 * a machine from the image, installs the decode and keeps an executor state on that machine, so
 * run can execute from any address.
 */
#include "support/z80_code.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/executor.h"
#include "support/machine_fixture.h"

namespace vorblix::test {

std::vector<uint8_t> encode(uint8_t op, uint16_t operand, uint16_t address) {
    using native::Operand;
    using native::Prefix;
    const native::OpForm& form = native::op_forms()[op];
    std::vector<uint8_t> bytes;
    switch (form.prefix) {
        case Prefix::main: break;
        case Prefix::cb: bytes = {0xCB}; break;
        case Prefix::dd: bytes = {0xDD}; break;
        case Prefix::ed: bytes = {0xED}; break;
        case Prefix::fd: bytes = {0xFD}; break;
        case Prefix::ddcb: bytes = {0xDD, 0xCB}; break;
        case Prefix::fdcb: bytes = {0xFD, 0xCB}; break;
    }
    const uint8_t low = static_cast<uint8_t>(operand), high = static_cast<uint8_t>(operand >> 8);
    const bool index_cb = form.prefix == Prefix::ddcb || form.prefix == Prefix::fdcb;
    switch (form.operand) {
        case Operand::none: bytes.push_back(form.opcode); break;
        case Operand::n: bytes.insert(bytes.end(), {form.opcode, low}); break;
        case Operand::nn: bytes.insert(bytes.end(), {form.opcode, low, high}); break;
        case Operand::e:
            // The displacement counts from the byte after the two-byte instruction: target 0x0110
            // from address 0x0100 gives 0x0E.
            bytes.insert(bytes.end(), {form.opcode, static_cast<uint8_t>(operand - address - 2)});
            break;
        case Operand::d:
            // In the DD CB and FD CB forms the displacement byte comes before the opcode; other
            // indexed forms put it after.
            if (index_cb) bytes.insert(bytes.end(), {low, form.opcode});
            else bytes.insert(bytes.end(), {form.opcode, low});
            break;
        // The operand is d << 8 | n, so the displacement byte is written before the immediate:
        // 0x0542 gives opcode, 0x05, 0x42.
        case Operand::dn: bytes.insert(bytes.end(), {form.opcode, high, low}); break;
        // The bit number lives in bits 3-5 of the opcode byte, so bit 3 adds 24.
        case Operand::b: bytes.push_back(static_cast<uint8_t>(form.opcode + 8 * (operand & 7))); break;
        case Operand::db: bytes.insert(bytes.end(), {high, static_cast<uint8_t>(form.opcode + 8 * (operand & 7))}); break;
        // operand & 0x38 keeps only the restart address's multiple of eight, which sits in the
        // opcode's bits 3-5.
        case Operand::p: bytes.push_back(static_cast<uint8_t>(form.opcode + (operand & 0x38))); break;
    }
    return bytes;
}

void place(std::vector<uint8_t>& program, uint16_t address, const std::vector<uint8_t>& code) {
    // The image grows to 16 KB but never shrinks; addresses wrap with & 0x3FFF, so 0x4002 lands at
    // 0x0002.
    if (program.size() < 16384) program.resize(16384);
    for (size_t i = 0; i < code.size(); ++i) program[(address + i) & 0x3FFF] = code[i];
}

void install_program(const std::vector<uint8_t>& image, std::initializer_list<native::DecodedRun> runs) {
    std::vector<native::DecodedInstr> records;
    std::string error;
    const bool decoded = native::decode_program(image, runs, records, error);
    // EXPECT rather than ASSERT, so the install below still runs after a failed decode.
    EXPECT_TRUE(decoded) << error;
    native::install_decoded_program(records);
}

ExecFixture::ExecFixture(const std::vector<uint8_t>& image, std::initializer_list<native::DecodedRun> runs)
    : machine(std::make_unique<Machine>(machine_with_program(image))), s{*machine} {
    install_program(image, runs);
}

const native::ExecResult& ExecFixture::run(uint16_t pc, uint32_t budget, bool prefix_done) {
    // Both counters start at zero for each run, so a test can read the t_states and m1 counts of
    // this call alone.
    s.t_states = 0;
    s.m1 = 0;
    native::execute(out, s, sp, pc, budget, prefix_done);
    return out;
}

}  // namespace vorblix::test

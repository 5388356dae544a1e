#pragma once
// Z80 code built in tests: instructions encoded from their op kinds, and
// small programs decoded and installed as the program-wide table.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "machine/decoded_program.h"
#include "machine/exec_state.h"
#include "machine/machine.h"

namespace vorblix::test {

// The bytes of op kind op at address with operand in the decoded form's
// convention (the resolved target for JR and DJNZ, which must lie within
// -126..+129 of address; d << 8 | n and d << 8 | b for the two-part forms).
std::vector<uint8_t> encode(uint8_t op, uint16_t operand = 0, uint16_t address = 0);

// Writes code into program at address (program grows to 16,384 bytes).
void place(std::vector<uint8_t>& program, uint16_t address, const std::vector<uint8_t>& code);

// Decodes image over runs and installs the result; a failed decode fails the
// calling test and installs an empty program.
void install_program(const std::vector<uint8_t>& image, std::initializer_list<native::DecodedRun> runs);

// A machine whose ROM is image, with image decoded over runs and installed,
// and an executor context on it: SP 0x4F00, everything else 0.
struct ExecFixture {
    std::unique_ptr<Machine> machine;
    native::ExecState s;
    uint16_t sp = 0x4F00;
    native::ExecResult out;

    ExecFixture(const std::vector<uint8_t>& image, std::initializer_list<native::DecodedRun> runs);
    // Runs native::execute from pc with the tally cleared; returns the result.
    const native::ExecResult& run(uint16_t pc, uint32_t budget = UINT32_MAX, bool prefix_done = false);
    uint8_t peek(uint16_t address) const { return machine::read_byte(machine->board, address); }
    void poke(uint16_t address, uint8_t v) { machine::write_byte(machine->board, address, v); }
};

}  // namespace vorblix::test

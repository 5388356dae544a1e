#pragma once
// The machine the state fuzzer loads into, shared with its seed writer: a
// routine table of its own (routines at 0x0000-0x00FF, with a DD
// instruction at 0x0010 and an FD instruction at 0x0020, so that the
// pending-prefix rule is reached; each steps on to the next address, and the
// one at 0x00FF returns through the stack, so that a loaded state's stack
// and interrupt decide where the trial run of the load goes) and a chip with
// a wave PROM.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "native/table.h"
#include "sound/chip.h"

namespace vorblix::fuzz {

inline void step(Machine& m, uint16_t pc) {
    m.pc = static_cast<uint16_t>(pc + 1);
    m.frame_cycles += 1000;
}

inline void step_back(Machine& m, uint16_t) {
    m.pc = machine::read_word(m.board, m.sp);
    m.sp = static_cast<uint16_t>(m.sp + 2);
    m.iff1 = m.iff2 = 1;
    m.frame_cycles += 1000;
}

inline const NativeRoutine* routine_table() {
    static const auto table = [] {
        std::array<NativeRoutine, 65536> t{};
        for (int a = 0; a < 0xFF; ++a) t[a] = step;
        t[0xFF] = step_back;
        return t;
    }();
    return table.data();
}

inline Machine base_machine() {
    Machine m;
    m.board.rom[0x0010] = 0xDD;
    m.board.rom[0x0020] = 0xFD;
    m.routines = routine_table();
    m.pc = 0x0011;
    m.sp = 0x4FC0;
    m.board.latch[0] = 1;
    m.board.ram[5] = 0x42;
    return m;
}

inline SoundChip base_chip() {
    SoundChip chip;
    for (int k = 0; k < 256; ++k) chip.wave_prom[k] = static_cast<uint8_t>(k);
    chip.voices[1] = {0x12345, 0x54321, 9, 3};
    chip.enable = 1;
    return chip;
}

// Makes the last four bytes the CRC-32 of the others (at least 4 bytes).
inline void seal(std::vector<uint8_t>& b) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size() - 4)));
    for (int k = 0; k < 4; ++k) b[b.size() - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
}

}  // namespace vorblix::fuzz

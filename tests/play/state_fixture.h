#pragma once
// A small running machine for the state tests: a routine table of its own
// whose three routines change registers, RAM, video, sprites and sound
// registers every frame, take the vertical-blank interrupt through a vector
// in ROM and return from it through the stack; and a sound chip fed from the
// sound registers after every frame, as the tick does.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "play/states.h"
#include "sound/chip.h"
#include "support/machine_fixture.h"

namespace vorblix::test {

namespace running_detail {

inline void advance(Machine& m, uint16_t next, uint32_t t, uint8_t fetches) {
    m.pc = next;
    m.frame_cycles += t;
    machine::advance_r(m, fetches);
    m.irq_blocked = 0;
}

// 0x0000: counts and scribbles over video RAM, sound and sprites.
inline void main_loop(Machine& m, uint16_t) {
    Board& b = m.board;
    b.ram[0] = static_cast<uint8_t>(b.ram[0] + 1);
    b.ram[1] = static_cast<uint8_t>(b.ram[1] ^ m.r);
    b.video[(b.ram[0] * 7) & 1023] = b.ram[1];
    b.sound[b.ram[0] & 31] = static_cast<uint8_t>(b.ram[1] & 15);
    b.sprite_xy[b.ram[0] & 15] = b.ram[0];
    m.af = static_cast<uint16_t>(m.af + 0x0101);
    m.hl = static_cast<uint16_t>(m.hl ^ (b.ram[1] << 4));
    advance(m, 0x0010, 1000 + (b.ram[0] & 7) * 333, 3);
}

// 0x0010: folds the counters into more RAM and the colour RAM.
inline void side_loop(Machine& m, uint16_t) {
    Board& b = m.board;
    b.ram[2] = static_cast<uint8_t>(b.ram[2] + b.ram[0]);
    b.colour[b.ram[2] & 1023] = b.ram[0];
    b.sprite_attr[b.ram[2] & 15] = b.ram[2];
    m.de = static_cast<uint16_t>(m.de + m.hl);
    m.wz = m.pc;
    advance(m, 0x0000, 777, 2);
}

// 0x0020: the interrupt routine: counts, enables interrupts, returns.
inline void interrupt_routine(Machine& m, uint16_t) {
    Board& b = m.board;
    b.ram[3] = static_cast<uint8_t>(b.ram[3] + 1);
    const uint16_t back = static_cast<uint16_t>(machine::read_byte(b, m.sp) |
                                                machine::read_byte(b, uint16_t(m.sp + 1)) << 8);
    m.sp = static_cast<uint16_t>(m.sp + 2);
    m.iff1 = m.iff2 = 1;
    advance(m, back, 120, 4);
}

}  // namespace running_detail

struct RunningMachine {
    RoutineTable table{};
    Machine m;
    SoundChip chip;
    std::vector<int16_t> samples = std::vector<int16_t>(sound::samples_per_tick);

    RunningMachine() {
        std::vector<uint8_t> program(0x3F02, 0);
        program[0x3F00] = 0x20;  // the interrupt vector at 0x3F00 points at 0x0020
        m = machine_with_program(program);
        table[0x0000] = running_detail::main_loop;
        table[0x0010] = running_detail::side_loop;
        table[0x0020] = running_detail::interrupt_routine;
        m.routines = table.data();
        m.i = 0x3F;
        m.sp = 0x4FC0;
        m.iff1 = m.iff2 = 1;
        m.board.latch[0] = 1;
        m.board.latch[1] = 1;
        std::vector<uint8_t> wave(256);
        for (size_t k = 0; k < wave.size(); ++k) wave[k] = static_cast<uint8_t>(k * 5);
        sound::chip_reset(chip, wave);
    }
    RunningMachine(const RunningMachine&) = delete;
    RunningMachine& operator=(const RunningMachine&) = delete;

    // One tick: the frame, then the sound registers into the chip and a
    // tick of samples.
    void tick() {
        machine::run_frame(m);
        for (uint32_t reg = 0; reg < 32; ++reg) sound::chip_write(chip, reg, m.board.sound[reg]);
        chip.enable = m.board.latch[1] & 1;
        sound::chip_render(chip, samples.data(), samples.size());
    }
    void ticks(int n) {
        for (int k = 0; k < n; ++k) tick();
    }
};

// The state the machine and the chip write.
inline std::vector<uint8_t> state_of(const Machine& m, const SoundChip& chip, uint8_t assist = 0) {
    std::vector<uint8_t> out;
    states::write_state(m, chip, out, assist);
    return out;
}

// Puts a fresh CRC-32 over everything but the last four bytes.
inline void reseal(std::vector<uint8_t>& b) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size() - 4)));
    for (int k = 0; k < 4; ++k) b[b.size() - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
}

}  // namespace vorblix::test

#pragma once
// The board's three-voice waveform sound generator: register writes in,
// signed 16-bit mono samples at 96 kHz out.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorblix {

// One decoded voice (16 bytes in a saved state). The fields come back raw
// from a save state, so the renderer masks each one to its range.
struct Voice {
    uint32_t frequency = 0;    // 20-bit phase step per sample
    uint32_t accumulator = 0;  // 20-bit phase; bits 15-19 pick the waveform step
    uint32_t volume = 0;       // 0-15
    uint32_t waveform = 0;     // 0-7
};

struct SoundChip {
    uint8_t wave_prom[256] = {};  // waveform w is bytes 32w..32w+31, low 4 bits used
    // The saved state: regs up to and including voice_mask, 88 bytes.
    uint8_t regs[32] = {};  // the registers 0x5040 + r, 4 bits each
    Voice voices[3];
    uint8_t enable = 0;         // sound-enable latch: 0 = silence
    uint8_t reserved[3] = {};   // never used; zero
    uint32_t voice_mask = 7;    // bit v set = voice v is mixed
};

namespace sound {

constexpr int chip_rate = 96000;          // samples a second
constexpr size_t samples_per_tick = 1584;  // 96,000 / 60.606 per machine tick
constexpr size_t chip_state_offset = offsetof(SoundChip, regs);
constexpr size_t chip_state_size = 88;
static_assert(offsetof(SoundChip, voice_mask) + sizeof(uint32_t) - chip_state_offset ==
              chip_state_size);

// Copies the wave PROM (missing bytes of a short one read as zero), clears
// the registers and voices, sets enable 0 and voice_mask 7.
void chip_reset(SoundChip& chip, std::span<const uint8_t> wave_prom);
// Stores value & 15 in register reg & 31; a frequency or volume register
// (16-31) or a waveform register (5, 10, 15) decodes all three voices again.
void chip_write(SoundChip& chip, uint32_t reg, uint32_t value);
// Decodes voice v (0-2) from the registers; the accumulator is kept.
void chip_decode_voice(SoundChip& chip, int v);
// Renders count samples into out; all zeros, accumulators still, with
// enable 0.
void chip_render(SoundChip& chip, int16_t* out, size_t count);

}  // namespace sound
}  // namespace vorblix

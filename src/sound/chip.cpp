#include "sound/chip.h"

#include <algorithm>
#include <cstring>

namespace vorblix::sound {

void chip_reset(SoundChip& chip, std::span<const uint8_t> wave_prom) {
    chip = SoundChip{};
    std::copy_n(wave_prom.begin(), std::min(wave_prom.size(), sizeof chip.wave_prom),
                chip.wave_prom);
}

void chip_write(SoundChip& chip, uint32_t reg, uint32_t value) {
    reg &= 31;
    chip.regs[reg] = static_cast<uint8_t>(value & 15);
    if ((reg & 16) || reg == 5 || reg == 10 || reg == 15) {
        for (int v = 0; v < 3; ++v) chip_decode_voice(chip, v);
    }
}

void chip_decode_voice(SoundChip& chip, int v) {
    const uint8_t* r = chip.regs;
    const int b = 5 * v;
    Voice& voice = chip.voices[v];
    voice.waveform = r[b + 5] & 7u;
    voice.volume = r[b + 21] & 15u;
    // Voice 0 has a fifth, lowest frequency nibble; the others step by 16.
    voice.frequency = uint32_t{r[b + 17]} << 4 | uint32_t{r[b + 18]} << 8 |
                      uint32_t{r[b + 19]} << 12 | uint32_t{r[b + 20]} << 16;
    if (v == 0) voice.frequency |= r[16];
}

void chip_render(SoundChip& chip, int16_t* out, size_t count) {
    if (count == 0) return;
    if (chip.enable == 0) {
        std::memset(out, 0, count * sizeof *out);
        return;
    }
    // The voice fields may hold anything a save state brought back: each is
    // masked to its range here so that no value reads outside the PROM.
    const uint8_t* wave[3];
    int32_t volume[3];
    uint32_t step[3], phase[3];
    for (int v = 0; v < 3; ++v) {
        const Voice& voice = chip.voices[v];
        wave[v] = chip.wave_prom + (voice.waveform & 7) * 32;
        volume[v] = (chip.voice_mask >> v & 1) ? static_cast<int32_t>(voice.volume & 15) : 0;
        step[v] = voice.frequency & 0xFFFFF;
        phase[v] = voice.accumulator & 0xFFFFF;
    }
    for (size_t i = 0; i < count; ++i) {
        int32_t sum = 0;
        for (int v = 0; v < 3; ++v) {
            // The sample is taken before the step.
            sum += ((wave[v][phase[v] >> 15] & 15) - 8) * volume[v];
            phase[v] = (phase[v] + step[v]) & 0xFFFFF;
        }
        // sum lies within -360..315, so the samples never clip.
        out[i] = static_cast<int16_t>(sum * 32767 / 384);
    }
    for (int v = 0; v < 3; ++v) chip.voices[v].accumulator = phase[v];
}

}  // namespace vorblix::sound

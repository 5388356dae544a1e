#include <gtest/gtest.h>

#include <vector>

#include "sound/chip.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

// Waveforms of a synthetic wave PROM, with junk in the unused high nibble:
// 0 two rising ramps 0..15, 1 all 0, 2 all 15, 3 a step at the half.
int wave_value(int waveform, int step) {
    switch (waveform) {
        case 0: return step & 15;
        case 1: return 0;
        case 2: return 15;
        case 3: return step < 16 ? 4 : 12;
        default: return (step * 5 + waveform) & 15;
    }
}

RomSet rom_set_with_waves() {
    RomSet roms = test::rom_set_with_program({});
    for (int i = 0; i < 256; ++i)
        roms.regions[romset::sound_prom][i] = static_cast<uint8_t>(0xA0 | wave_value(i / 32, i % 32));
    return roms;
}

SoundChip chip_with_waves() {
    SoundChip chip;
    sound::chip_reset(chip, rom_set_with_waves().regions[romset::sound_prom]);
    chip.enable = 1;
    return chip;
}

// Writes a voice's registers the way the game does, one nibble at a time.
void write_voice(SoundChip& chip, int v, uint32_t waveform, uint32_t frequency, uint32_t volume) {
    sound::chip_write(chip, 5 * v + 5, waveform);
    if (v == 0) sound::chip_write(chip, 16, frequency);
    for (int n = 1; n <= 4; ++n) sound::chip_write(chip, 5 * v + 16 + n, frequency >> (4 * n));
    sound::chip_write(chip, 5 * v + 21, volume);
}

int16_t scaled(int sum) { return static_cast<int16_t>(sum * 32767 / 384); }

std::vector<int16_t> render(SoundChip& chip, size_t count) {
    std::vector<int16_t> out(count, 0x5555);
    sound::chip_render(chip, out.data(), count);
    return out;
}

TEST(SoundChip, ResetCopiesPromAndClears) {
    SoundChip chip;
    chip.regs[7] = 3;
    chip.voices[2].accumulator = 99;
    chip.enable = 1;
    chip.voice_mask = 0;
    const RomSet roms = rom_set_with_waves();
    sound::chip_reset(chip, roms.regions[romset::sound_prom]);
    EXPECT_EQ(chip.wave_prom[0x41], roms.regions[romset::sound_prom][0x41]);
    EXPECT_EQ(chip.wave_prom[255], roms.regions[romset::sound_prom][255]);
    EXPECT_EQ(chip.regs[7], 0);
    EXPECT_EQ(chip.voices[2].accumulator, 0u);
    EXPECT_EQ(chip.enable, 0);
    EXPECT_EQ(chip.voice_mask, 7u);

    // A PROM image that is too short leaves the rest of the PROM zero.
    const std::vector<uint8_t> short_prom(10, 0x0F);
    sound::chip_reset(chip, short_prom);
    EXPECT_EQ(chip.wave_prom[9], 0x0F);
    EXPECT_EQ(chip.wave_prom[10], 0);
}

TEST(SoundChip, RegisterWritesAndDecoding) {
    SoundChip chip = chip_with_waves();
    // Address bits above 4 and value bits above 3 are dropped; a waveform
    // register decodes the voices.
    sound::chip_write(chip, 0x25, 0x3F);
    EXPECT_EQ(chip.regs[5], 15);
    EXPECT_EQ(chip.voices[0].waveform, 7u);

    // The accumulator copies (0-4, 6-9, 11-14) are stored but decode nothing;
    // a later frequency or volume write picks up everything stored.
    chip.regs[21] = 9;
    sound::chip_write(chip, 3, 0xB);
    EXPECT_EQ(chip.regs[3], 0xB);
    EXPECT_EQ(chip.voices[0].volume, 0u);
    sound::chip_write(chip, 31, 2);
    EXPECT_EQ(chip.voices[0].volume, 9u);
    EXPECT_EQ(chip.voices[2].volume, 2u);

    // Voice 0 has five frequency nibbles, voices 1 and 2 four (bits 4-19).
    const struct {
        int voice;
        uint32_t written, decoded, waveform, volume;
    } cases[] = {
        {0, 0xFFFFF, 0xFFFFF, 3, 15}, {0, 0x08000, 0x08000, 0, 1}, {1, 0xFFFFF, 0xFFFF0, 6, 7},
        {1, 0x12345, 0x12340, 1, 0},  {2, 0xABCDE, 0xABCD0, 2, 12},
    };
    for (const auto& c : cases) {
        write_voice(chip, c.voice, c.waveform, c.written, c.volume);
        const Voice& v = chip.voices[c.voice];
        EXPECT_EQ(v.frequency, c.decoded) << "voice " << c.voice;
        EXPECT_EQ(v.waveform, c.waveform) << "voice " << c.voice;
        EXPECT_EQ(v.volume, c.volume) << "voice " << c.voice;
    }
    // Decoding leaves the accumulators alone.
    chip.voices[1].accumulator = 0x12345;
    sound::chip_write(chip, 26, 3);
    EXPECT_EQ(chip.voices[1].accumulator, 0x12345u);
}

TEST(SoundChip, KnownWaveformGivesExpectedSamplesAndPeriod) {
    const struct {
        uint32_t frequency;
        int samples_per_step;  // 0: never moves
    } cases[] = {{0x08000, 1}, {0x04000, 2}, {0x02000, 4}, {0x00000, 0}};
    for (const auto& c : cases) {
        SoundChip chip = chip_with_waves();
        write_voice(chip, 0, 3, c.frequency, 15);
        const std::vector<int16_t> out = render(chip, 256);
        for (size_t i = 0; i < out.size(); ++i) {
            // The sample is taken before the step, so sample 0 is step 0.
            const int step = c.samples_per_step ? static_cast<int>(i) / c.samples_per_step % 32 : 0;
            ASSERT_EQ(out[i], scaled((wave_value(3, step) - 8) * 15))
                << "frequency " << c.frequency << " sample " << i;
        }
        if (c.samples_per_step) {
            // One period is 32 waveform steps.
            const size_t period = 32u * c.samples_per_step;
            for (size_t i = period; i < out.size(); ++i) ASSERT_EQ(out[i], out[i - period]);
        }
        EXPECT_EQ(chip.voices[0].accumulator, (c.frequency * 256) & 0xFFFFF);
    }
}

TEST(SoundChip, RampWaveformAtHalfVolume) {
    SoundChip chip = chip_with_waves();
    write_voice(chip, 1, 0, 0x08000, 7);
    const std::vector<int16_t> out = render(chip, 40);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], scaled((static_cast<int>(i % 16) - 8) * 7)) << i;
    EXPECT_EQ(out[0], -4778);  // -56 * 32767 / 384 rounds towards zero
}

TEST(SoundChip, EnableZeroGivesZerosAndHoldsThePhase) {
    SoundChip chip = chip_with_waves();
    write_voice(chip, 0, 2, 0x08000, 15);
    write_voice(chip, 2, 2, 0x01230, 15);
    chip.voices[2].accumulator = 0x777;
    chip.enable = 0;
    for (int16_t s : render(chip, 100)) ASSERT_EQ(s, 0);
    EXPECT_EQ(chip.voices[0].accumulator, 0u);
    EXPECT_EQ(chip.voices[2].accumulator, 0x777u);
    render(chip, 0);  // nothing for a count of 0
}

TEST(SoundChip, SilentVoicesKeepRunning) {
    // Voice 0 at volume 0 and voice 1 out of the mask add nothing, but their
    // accumulators advance like voice 2's.
    SoundChip chip = chip_with_waves();
    write_voice(chip, 0, 2, 0x08000, 0);
    write_voice(chip, 1, 2, 0x10000, 15);
    write_voice(chip, 2, 3, 0x08000, 15);
    chip.voice_mask = 0b101;
    const std::vector<int16_t> out = render(chip, 48);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], scaled((wave_value(3, i % 32) - 8) * 15)) << i;
    EXPECT_EQ(chip.voices[0].accumulator, 48u * 0x08000 & 0xFFFFF);
    EXPECT_EQ(chip.voices[1].accumulator, 48u * 0x10000 & 0xFFFFF);

    // Mixed again, voice 1 joins at the phase it ran on to.
    chip.voice_mask = 7;
    const int16_t next = render(chip, 1)[0];
    EXPECT_EQ(next, scaled((15 - 8) * 15 + (wave_value(3, 48 % 32) - 8) * 15));
}

TEST(SoundChip, ThreeVoicesAtFullVolumeNeverClip) {
    const struct {
        uint32_t waveform;
        int16_t sample;
    } cases[] = {{1, -30719}, {2, 26879}};
    for (const auto& c : cases) {
        SoundChip chip = chip_with_waves();
        for (int v = 0; v < 3; ++v) write_voice(chip, v, c.waveform, 0x01000 << v, 15);
        for (int16_t s : render(chip, 64)) ASSERT_EQ(s, c.sample) << "waveform " << c.waveform;
    }
}

TEST(SoundChip, RawVoiceFieldsAreMaskedWhereUsed) {
    // A loaded save state may hold any value in the voice fields: they are
    // used as their ranges allow and never read outside the PROM.
    SoundChip raw = chip_with_waves();
    raw.enable = 0x80;
    raw.voices[0] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    raw.voices[1] = {0x7FF08000, 0x12300000, 0x1F, 0xF9};
    raw.voices[2] = {0x00100010, 0x80000000, 0x10, 0x8};
    raw.voice_mask = 0xFFFFFFFF;
    SoundChip masked = raw;
    masked.enable = 1;
    for (Voice& v : masked.voices)
        v = {v.frequency & 0xFFFFF, v.accumulator & 0xFFFFF, v.volume & 15, v.waveform & 7};
    masked.voice_mask = 7;
    EXPECT_EQ(render(raw, 500), render(masked, 500));
    for (int v = 0; v < 3; ++v) EXPECT_EQ(raw.voices[v].accumulator, masked.voices[v].accumulator);
}

}  // namespace
}  // namespace vorblix

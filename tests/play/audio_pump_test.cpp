#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "play/audio_pump.h"
#include "sound/audio.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

constexpr uint32_t no_real_device = 77;  // an id that no card has: the unpause does nothing

struct Pump : ::testing::Test {
    void SetUp() override {
        test::reset_audio();
        machine = test::machine_with_program({});
        std::vector<uint8_t> prom(256);
        for (int i = 0; i < 256; ++i) prom[i] = static_cast<uint8_t>(i & 15);  // ramps
        sound::chip_reset(chip, prom);
        // Voice 0: waveform 0, one step a sample, full volume; sound on.
        machine.board.sound[19] = 8;
        machine.board.sound[21] = 15;
        machine.board.latch[1] = 1;
        play::init_pump(pump, no_real_device, 48000, machine, chip, data.started);
    }
    // Queues count samples of value as if earlier ticks had left them.
    void prefill(uint64_t count, int16_t value = 1) {
        const std::vector<int16_t> v(count, value);
        ASSERT_EQ(sound::ring_write(ring(), v.data(), count), count);
    }
    static SampleRing& ring() { return sound::sample_ring(); }
    static uint64_t fill() { return sound::ring_fill(ring()); }
    static int16_t at(uint64_t position) { return ring().buffer[position & ring().mask]; }

    Machine machine;
    SoundChip chip;
    AudioCallbackData data;
    AudioPump pump;
};

TEST_F(Pump, FiguresFollowTheDeviceRate) {
    const struct {
        int32_t rate;
        uint64_t target, threshold, start;
        double step;
    } cases[] = {
        {48000, 576, 7200, 1584, 2.0},
        {44100, 529, 6615, 1454, 96000.0 / 44100},
        {96000, 1152, 14400, 3168, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play::pump_target(c.rate), c.target) << c.rate;
        EXPECT_EQ(play::pump_threshold(c.rate), c.threshold) << c.rate;
        EXPECT_EQ(play::pump_start_fill(c.rate), c.start) << c.rate;
        const Resampler r = play::make_resampler(c.rate);
        EXPECT_DOUBLE_EQ(r.nominal, c.step);
        EXPECT_DOUBLE_EQ(r.step, c.step);
        EXPECT_DOUBLE_EQ(r.remaining, c.step);
        EXPECT_EQ(r.sum, 0.0);
    }
    EXPECT_EQ(pump.target, 576u);
    EXPECT_EQ(pump.filtered_fill, 576.0);
    EXPECT_EQ(pump.chip_buffer.size(), 1584u);
    EXPECT_GE(pump.output.capacity(), 2048u);
}

TEST_F(Pump, TicksQueueTheirSoundAndStartTheDeviceAtTwoTicks) {
    play::pump_audio(pump);
    EXPECT_EQ(chip.voices[0].frequency, 0x08000u) << "the machine's registers reach the chip";
    EXPECT_EQ(chip.enable, 1);
    // About 792 samples a tick at 48 kHz; the ring holds exactly the output.
    const std::vector<int16_t> first = pump.output;
    EXPECT_NEAR(static_cast<double>(first.size()), 792.0, 1.0);
    ASSERT_EQ(fill(), first.size());
    for (uint64_t i = 0; i < first.size(); ++i) ASSERT_EQ(at(i), first[i]) << i;
    EXPECT_NE(first[5], first[20]) << "the tone came through";
    EXPECT_EQ(data.started.load(), 0) << "one tick is not enough to start";

    play::pump_audio(pump);
    EXPECT_GE(fill(), 1584u);
    EXPECT_EQ(data.started.load(), 1);
    EXPECT_EQ(pump.ticks_pumped, 2u);
    EXPECT_EQ(pump.dropped_ticks, 0u);
    EXPECT_EQ(pump.resets, 0u);

    // With the sound latch off the chip renders silence (after the window
    // that began in the previous tick).
    machine.board.latch[1] = 0;
    play::pump_audio(pump);
    for (size_t i = 1; i < pump.output.size(); ++i) ASSERT_EQ(pump.output[i], 0) << i;

    // Without a device the pump does nothing at all.
    AudioPump off;
    play::init_pump(off, 0, 48000, machine, chip, data.started);
    const uint64_t before = ring().write;
    play::pump_audio(off);
    EXPECT_EQ(ring().write.load(), before);
    EXPECT_EQ(off.ticks_pumped, 0u);
}

TEST_F(Pump, TickAboveTheThresholdIsDropped) {
    prefill(7200);
    play::pump_audio(pump);  // at the threshold: kept
    EXPECT_EQ(pump.dropped_ticks, 0u);

    test::reset_audio();
    prefill(8000);
    pump.filtered_fill = 576;
    play::pump_audio(pump);
    EXPECT_EQ(pump.dropped_ticks, 1u);
    EXPECT_EQ(pump.ticks_pumped, 2u);
    EXPECT_EQ(pump.resets, 1u);
    EXPECT_EQ(pump.filtered_fill, 8000.0);
    EXPECT_EQ(ring().write.load(), 8000u) << "nothing written";
}

TEST_F(Pump, UnderrunTopsTheQueueUpWithSilence) {
    prefill(100, 9);
    sound::audio_stats.underruns = 1;
    play::pump_audio(pump);
    EXPECT_EQ(pump.last_underruns, 1u);
    EXPECT_EQ(pump.resets, 1u);
    EXPECT_EQ(pump.filtered_fill, 576.0) << "the filter restarts at the fill after the zeros";
    EXPECT_EQ(at(99), 9);
    for (uint64_t p = 100; p < 576; ++p) ASSERT_EQ(at(p), 0) << p;
    EXPECT_EQ(fill(), 576 + pump.output.size());
    EXPECT_EQ(at(576), pump.output[0]);

    // The same count again is no new underrun; a new one with the queue at or
    // above the target re-sets the filter without zeros.
    const uint64_t written = ring().write;
    play::pump_audio(pump);
    EXPECT_EQ(pump.resets, 1u);
    EXPECT_EQ(ring().write.load(), written + pump.output.size());
    sound::audio_stats.underruns = 2;
    const uint64_t queued = fill();
    play::pump_audio(pump);
    EXPECT_EQ(pump.resets, 2u);
    EXPECT_EQ(fill(), queued + pump.output.size());
}

TEST_F(Pump, LateTickIsDroppedOnceTheTargetIsQueued) {
    pump.late = 1;
    prefill(300);
    play::pump_audio(pump);  // below the target: kept
    EXPECT_EQ(pump.dropped_ticks, 0u);

    test::reset_audio();
    prefill(100);
    sound::audio_stats.underruns = 1;
    play::pump_audio(pump);  // 100 queued + 476 zeros reach the target
    EXPECT_EQ(pump.dropped_ticks, 1u);
    EXPECT_EQ(fill(), 576u) << "the zeros are written, the tick's sound is not";
    EXPECT_EQ(pump.filtered_fill, 576.0);
}

TEST_F(Pump, FactorStaysWithinTwoAndAHalfPercent) {
    const struct {
        double filtered;
        uint64_t target;
        double factor;
    } cases[] = {
        {1152, 576, 1.025}, {0, 576, 0.975},   {576, 576, 1.0},       {99999, 576, 1.025},
        {600.9, 576, 1.0 + 24 * 0.025 / 576},  {575.5, 576, 1.0 - 1 * 0.025 / 576},
        {300, 0, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(play::rate_factor(c.filtered, c.target), c.factor) << c.filtered;

    // A full queue squeezes a tick into fewer samples and counts as off.
    prefill(7000);
    pump.filtered_fill = 7000;
    play::pump_audio(pump);
    EXPECT_DOUBLE_EQ(pump.resampler.step, 2.05);
    EXPECT_DOUBLE_EQ(pump.largest_factor, 1.025);
    EXPECT_DOUBLE_EQ(pump.smallest_factor, 1.0);
    EXPECT_EQ(pump.off_half_percent, 1u);
    EXPECT_EQ(pump.off_one_percent, 1u);
    EXPECT_NEAR(static_cast<double>(pump.output.size()), 1584 / 2.05, 1.0);

    // A queue a little low is under half a percent off.
    test::reset_audio();
    prefill(500);
    pump.filtered_fill = 500;
    play::pump_audio(pump);
    EXPECT_GT(pump.smallest_factor, 0.995);
    EXPECT_LT(pump.smallest_factor, 1.0);
    EXPECT_EQ(pump.off_half_percent, 1u);

    const sound::PumpFigures f = play::pump_figures(pump);
    EXPECT_EQ(f.frames_made, 2u);
    EXPECT_EQ(f.largest_factor, pump.largest_factor);
    EXPECT_EQ(f.smallest_factor, pump.smallest_factor);
    EXPECT_EQ(f.off_one_percent, 1u);
}

TEST_F(Pump, SamplesThatDoNotFitAreCountedAsDropped) {
    // At a rate whose threshold lies beyond the ring, a nearly full ring
    // takes only part of a tick.
    play::init_pump(pump, no_real_device, 240000, machine, chip, data.started);
    prefill(32000);
    play::pump_audio(pump);
    EXPECT_EQ(pump.dropped_ticks, 0u);
    EXPECT_EQ(fill(), 32768u);
    EXPECT_EQ(sound::audio_stats.dropped.load(), pump.output.size() - 768);
}

// --- rate conversion

std::vector<int16_t> convert(Resampler& r, const std::vector<int16_t>& in) {
    std::vector<int16_t> out;
    play::convert_rate(r, in.data(), in.size(), out);
    return out;
}

Resampler at_step(double step) { return Resampler{step, step, 0.0, step}; }

TEST(ConvertRate, StepTwoAveragesPairs) {
    std::vector<int16_t> in(1584);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 37) % 2001 - 1000);
    Resampler r = at_step(2.0);
    const std::vector<int16_t> out = convert(r, in);
    ASSERT_EQ(out.size(), 792u);
    for (size_t k = 0; k < out.size(); ++k) {
        const double mean = (in[2 * k] + in[2 * k + 1]) / 2.0;
        ASSERT_EQ(out[k], static_cast<int16_t>(std::floor(mean + 0.5))) << k;
    }
    // Halves round upwards: 1.5 gives 2, -1.5 gives -1.
    Resampler h = at_step(2.0);
    EXPECT_EQ(convert(h, {1, 2, -1, -2}), (std::vector<int16_t>{2, -1}));
}

TEST(ConvertRate, StepOneAndAHalfStraddlesInputs) {
    // Windows of 1.5 inputs: x0 + x1/2, then x1/2 + x2, over and over.
    const std::vector<int16_t> in = {300, 600, 900, 30, 60, 90};
    Resampler r = at_step(1.5);
    EXPECT_EQ(convert(r, in), (std::vector<int16_t>{400, 800, 40, 80}));

    // Whole and in pieces the output is the same: the window carries over.
    std::vector<int16_t> tone(1584);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(20000 * std::sin(i * 0.05)));
    Resampler whole = at_step(1.5), pieces = at_step(1.5);
    const std::vector<int16_t> once = convert(whole, tone);
    std::vector<int16_t> split;
    play::convert_rate(pieces, tone.data(), 1001, split);
    play::convert_rate(pieces, tone.data() + 1001, tone.size() - 1001, split);
    EXPECT_EQ(once.size(), 1056u);
    EXPECT_EQ(split, once);
}

TEST(ConvertRate, FullScaleNeverOverflows) {
    const std::vector<int16_t> high(1584, 32767), low(1584, -32768);
    for (double step : {2.0, 1.5, 1.95, 2.05, 1.0, 0.37}) {
        Resampler r = at_step(step);
        for (int16_t s : convert(r, high)) ASSERT_EQ(s, 32767) << step;
        Resampler q = at_step(step);
        for (int16_t s : convert(q, low)) ASSERT_EQ(s, -32768) << step;
    }
    // A window opened at one step and closed at a smaller one sums more than
    // the new step can divide into range: it is held at the limits.
    Resampler r = at_step(2.05);
    std::vector<int16_t> out;
    play::convert_rate(r, high.data(), 1, out);
    r.step = 1.95;
    play::convert_rate(r, high.data(), 5, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 32767);
    Resampler q = at_step(2.05);
    out.clear();
    play::convert_rate(q, low.data(), 1, out);
    q.step = 1.95;
    play::convert_rate(q, low.data(), 5, out);
    EXPECT_EQ(out[0], -32768);
}

}  // namespace
}  // namespace vorblix

/*
 * Tests sound::audio_callback. Until data.started is set, it writes silence and takes nothing.
 * After that, it moves samples from the shared sample ring into the buffer, pads any shortfall
 * with zeros, and counts callbacks, underruns, missing samples and ring fill levels in
 * audio_stats. Whole buffers go into data.capture while they fit within capture_limit. The fixture
 * calls test::reset_audio before each test, so the counters and the ring start empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/audio.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"

namespace vorblix {
namespace {

struct Callback : ::testing::Test {
    void SetUp() override { test::reset_audio(); }
    void queue(const std::vector<int16_t>& samples) {
        // A short write would leave fewer samples queued than the test counts on.
        ASSERT_EQ(sound::ring_write(sound::sample_ring(), samples.data(), samples.size()),
                  samples.size());
    }
    // One callback asking for samples, over a buffer full of junk.
    std::vector<int16_t> call(AudioCallbackData& data, size_t samples) {
        // The junk value 0x1234 shows up wherever the callback leaves a sample unwritten; the
        // length passed is in bytes, two per sample.
        std::vector<int16_t> stream(samples, 0x1234);
        sound::audio_callback(&data, reinterpret_cast<uint8_t*>(stream.data()),
                              static_cast<int>(samples * 2));
        return stream;
    }
    AudioStats& stats = sound::audio_stats;
};

// Values start at 1, so no queued sample can be mistaken for the zeros of silence.
std::vector<int16_t> counting(size_t count) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(i + 1);
    return v;
}

TEST_F(Callback, SilenceUntilStarted) {
    AudioCallbackData data;
    data.capture_limit = 10000;
    queue(counting(1000));
    for (int16_t s : call(data, 480)) ASSERT_EQ(s, 0);
    EXPECT_EQ(stats.callbacks.load(), 1u);
    EXPECT_EQ(stats.underruns.load(), 0u);
    EXPECT_EQ(stats.level_count.load(), 0u);
    // No fill level is recorded before start, so the minimum keeps its UINT64_MAX starting value.
    EXPECT_EQ(stats.level_min.load(), UINT64_MAX);
    EXPECT_EQ(sound::ring_fill(sound::sample_ring()), 1000u) << "nothing was taken";
    EXPECT_TRUE(data.capture.empty());
}

TEST_F(Callback, ShortfallIsFilledWithSilenceAndCounted) {
    AudioCallbackData data;
    data.started = 1;
    data.capture_limit = 10000;
    const std::vector<int16_t> in = counting(100);
    queue(in);
    const std::vector<int16_t> out = call(data, 480);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = 100; i < 480; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(stats.callbacks.load(), 1u);
    EXPECT_EQ(stats.underruns.load(), 1u);
    EXPECT_EQ(stats.missing.load(), 380u);
    EXPECT_EQ(data.capture, out) << "the capture holds the whole buffer, zeros included";

    // A full buffer is no underrun; the fill levels seen are kept.
    queue(counting(1000));
    call(data, 480);
    call(data, 480);
    EXPECT_EQ(stats.underruns.load(), 1u);
    EXPECT_EQ(stats.level_count.load(), 3u);
    // The levels are those seen at each call: 100, then 1000, then the 1000 - 480 = 520 left for
    // the third call.
    EXPECT_EQ(stats.level_sum.load(), 100u + 1000u + 520u);
    EXPECT_EQ(stats.level_max.load(), 1000u);
    EXPECT_EQ(stats.level_min.load(), 100u);
    EXPECT_EQ(data.capture.size(), 1440u);
}

TEST_F(Callback, CaptureStopsAtTheFirstBufferThatWouldNotFit) {
    AudioCallbackData data;
    data.started = 1;
    data.capture_limit = 1000;
    data.capture.reserve(1000);
    queue(counting(2000));
    // Two 480-sample buffers make 960; a third would reach 1440, over the 1000 limit, so it is not
    // captured.
    for (int i = 0; i < 3; ++i) call(data, 480);
    ASSERT_EQ(data.capture.size(), 960u);
    EXPECT_EQ(data.capture, counting(960));

    // No capture at all with a limit of 0, and none for an empty buffer.
    AudioCallbackData off;
    off.started = 1;
    call(off, 480);
    EXPECT_TRUE(off.capture.empty());
    uint8_t none[2] = {};
    sound::audio_callback(&data, none, 0);
    EXPECT_EQ(data.capture.size(), 960u);
}

TEST_F(Callback, OddLengthLeavesNoByteUnset) {
    AudioCallbackData data;
    data.started = 1;
    queue(counting(4));
    uint8_t stream[9];
    // Nine bytes are four samples and one odd byte, which must come out 0.
    std::memset(stream, 0xEE, sizeof stream);
    sound::audio_callback(&data, stream, 9);
    EXPECT_EQ(stream[8], 0);
    EXPECT_EQ(stats.missing.load(), 0u) << "four whole samples were asked and played";
}

}  // namespace
}  // namespace vorblix

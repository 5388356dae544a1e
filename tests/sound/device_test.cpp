// The sound card end to end under SDL's dummy audio driver, which runs the
// callback on its own thread at about real-time pace. Nothing here is timed:
// the tests only wait, with a generous limit, for the thread to get there.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "log/log.h"
#include "sound/device.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"
#include "support/stuck_close.h"
#include "support/temp_dir.h"
#include "support/wav_reader.h"

namespace vorblix {
namespace {

struct Device : ::testing::Test {
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        test::reset_audio();
        log::text.clear();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    test::TempDir dir;
    const std::string path = dir.file("out.wav");  // the capture file
    AudioDevice device;
};

bool wait_for(bool (*done)(), uint32_t limit_ms = 10000) {
    for (uint32_t waited = 0; waited < limit_ms; waited += 5) {
        if (done()) return true;
        SDL_Delay(5);
    }
    return done();
}

// Queues a ramp of n samples in the ring and starts the device over it; the ramp.
std::vector<int16_t> queue_and_start(const AudioDevice& device, AudioCallbackData& data, size_t n) {
    std::vector<int16_t> sound(n);
    for (size_t i = 0; i < n; ++i) sound[i] = static_cast<int16_t>(i * 31 - 20000);
    EXPECT_EQ(sound::ring_write(sound::sample_ring(), sound.data(), n), n);
    data.started = 1;
    sound::start_device(device.id);
    return sound;
}

TEST_F(Device, OpensPausedPlaysTheRingAndCapturesIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    AudioCallbackData data;
    ASSERT_TRUE(sound::open_device(device, data, true));
    EXPECT_EQ(log::text, "Audio: opened, 48000 Hz mono, device buffer 480 samples (10.000000 ms)\n");
    EXPECT_NE(device.id, 0u);
    EXPECT_EQ(device.rate, 48000);
    EXPECT_EQ(device.buffer_samples, 480u);
    EXPECT_EQ(data.capture_limit, 7'200'000u);
    EXPECT_GE(data.capture.capacity(), 7'200'000u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device.id), SDL_AUDIO_PAUSED);

    const std::vector<int16_t> sound = queue_and_start(device, data, 2000);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device.id), SDL_AUDIO_PLAYING);
    // The ring drained, then at least one buffer of silence after it.
    ASSERT_TRUE(wait_for([] { return sound::audio_stats.underruns.load() >= 2; }));

    log::text.clear();
    sound::finish_audio(device, data, {}, path);
    EXPECT_EQ(device.id, 0u);
    EXPECT_FALSE(device.left_open);
    const uint64_t callbacks = sound::audio_stats.callbacks.load();
    EXPECT_EQ(sound::audio_stats.missing.load(), callbacks * 480 - 2000);

    // Four report lines, then the capture.
    const std::string text = log::text;
    EXPECT_EQ(text.find("Audio: 0 frames of sound made, " + std::to_string(callbacks) +
                        " callbacks, "),
              0u)
        << text;
    EXPECT_NE(text.find("\nAudio pitch: "), std::string::npos);
    EXPECT_NE(text.find("\nAudio guard: "), std::string::npos);
    EXPECT_NE(text.find("\nAudio delay: device buffer 10.0 ms"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nSaved the audio handed to the sound card: " + path + "\n")) << text;

    ASSERT_EQ(data.capture.size(), callbacks * 480);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), data.capture.begin()));
    EXPECT_EQ(test::read_wav_samples(path), data.capture);
    const test::WavParams params = test::python_wav_params(path);
    if (!params.read) GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(params.rate, 48000);
    EXPECT_EQ(params.channels, 1);
    EXPECT_EQ(params.width, 2);
    EXPECT_EQ(params.frames, static_cast<long long>(data.capture.size()));
}

TEST_F(Device, CloseThatDoesNotReturnIsGivenUpWithTheCaptureSaved) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    AudioCallbackData data;
    ASSERT_TRUE(sound::open_device(device, data, true));
    const uint32_t id = device.id;
    const std::vector<int16_t> sound = queue_and_start(device, data, 1500);
    ASSERT_TRUE(wait_for([] { return sound::audio_stats.underruns.load() >= 2; }));

    test::StuckClose stuck;
    log::text.clear();
    const auto began = std::chrono::steady_clock::now();
    sound::finish_audio(device, data, {}, path);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(test::StuckClose::asked.load(), id);
    EXPECT_EQ(device.id, 0u);
    EXPECT_TRUE(device.left_open);
    // The report and the capture first, then the close that was given up.
    const std::string saved = "Saved the audio handed to the sound card: " + path + "\n";
    EXPECT_TRUE(log::text.ends_with(saved + "Audio: the sound device did not close within 2 s and is left open; "
                                            "the shutdown goes on without waiting for it\n"))
        << log::text;

    // SDL goes on calling the callback, which leaves the counters and the
    // capture as they were at the stop.
    const uint64_t callbacks = sound::audio_stats.callbacks.load();
    ASSERT_EQ(data.capture.size(), callbacks * 480);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), data.capture.begin()));
    EXPECT_EQ(test::read_wav_samples(path), data.capture);
    SDL_Delay(60);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(id), SDL_AUDIO_PLAYING);
    EXPECT_EQ(sound::audio_stats.callbacks.load(), callbacks);
    EXPECT_EQ(data.capture.size(), callbacks * 480);

    // An error exit's closer afterwards has nothing left to close.
    log::text.clear();
    { sound::DeviceCloser closer{device, data}; }
    EXPECT_EQ(log::text, "");
    EXPECT_EQ(test::StuckClose::asked.load(), id);
}

TEST_F(Device, FailedOpenGoesOnSilent) {
    // Without the audio subsystem no card opens.
    AudioCallbackData data;
    EXPECT_FALSE(sound::open_device(device, data, true));
    EXPECT_EQ(log::text.rfind("Audio: could not open the sound card (", 0), 0u) << log::text;
    EXPECT_NE(log::text.find("); continuing without sound\n"), std::string::npos);
    EXPECT_EQ(device.id, 0u);
    EXPECT_EQ(device.rate, 48000);
    EXPECT_EQ(device.buffer_samples, 0u);
    EXPECT_EQ(data.capture_limit, 0u);

    // No report and no capture file at exit.
    log::text.clear();
    sound::finish_audio(device, data, {}, path);
    EXPECT_EQ(log::text, "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Device, CloserClosesOnEveryWayOut) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    auto data = std::make_unique<AudioCallbackData>();
    {
        sound::DeviceCloser closer{device, *data};
        ASSERT_TRUE(sound::open_device(device, *data, false));
        data->started = 1;
        sound::start_device(device.id);
        ASSERT_TRUE(wait_for([] { return sound::audio_stats.callbacks.load() >= 1; }));
    }  // an early return from SDL_main leaves the same way
    EXPECT_EQ(device.id, 0u);
    const uint64_t callbacks = sound::audio_stats.callbacks.load();
    data.reset();  // the callback's record can go now
    SDL_Delay(30);
    EXPECT_EQ(sound::audio_stats.callbacks.load(), callbacks);
}

}  // namespace
}  // namespace vorblix

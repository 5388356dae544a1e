/*
 * Tests how the audio capture becomes a WAV file and how the end-of-run audio report reads the
 * counters. save_capture is checked for the byte layout of a mono 16-bit file. It is also checked
 * for each way the save can fail, which must leave one log line and no claim of a saved file.
 * write_wav is checked for failing on a short stream, and audio_report on fixed counters and on
 * reset ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "log/log.h"
#include "sound/ring.h"
#include "sound/report.h"
#include "sound/wav.h"
#include "support/audio_fixture.h"
#include "support/file_limit.h"
#include "support/temp_dir.h"
#include "support/wav_reader.h"

namespace vorblix {
namespace {

// The values climb by 655 through a 100-sample cycle, from -32,768 to 99 * 655 - 32,768 = 32,077,
// all inside int16_t.
std::vector<int16_t> tone(size_t count) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>((i % 100) * 655 - 32768);
    return v;
}

TEST(Wav, CaptureFileIsAStandardWav) {
    test::TempDir dir;
    const std::string path = dir.file("capture.wav");
    const std::vector<int16_t> samples = tone(12345);
    log::text.clear();
    sound::save_capture(path, samples, 48000);
    EXPECT_EQ(log::text, "Saved the audio handed to the sound card: " + path + "\n");

    const std::string bytes = test::read_file(path);
    // A 44-byte header is followed by two bytes per sample: 44 + 2 * 12,345 = 24,734 bytes.
    ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
    // Reads little-endian fields from the raw bytes; u32 joins two u16 halves, low half first.
    const auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes, which is 36 header bytes plus the
    // data.
    EXPECT_EQ(u32(4), 2 * samples.size() + 36);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_EQ(u16(22), 1u);  // mono
    EXPECT_EQ(u32(24), 48000u);
    // The byte rate is 48,000 samples a second times 2 bytes; the block align below is the 2 bytes
    // of one mono frame.
    EXPECT_EQ(u32(28), 96000u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32(40), 2 * samples.size());
    EXPECT_EQ(test::read_wav_samples(path), samples) << "little-endian samples in order";

    // A standard reader agrees.
    const test::WavParams params = test::python_wav_params(path);
    if (!params.read) GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(params.rate, 48000);
    EXPECT_EQ(params.channels, 1);
    EXPECT_EQ(params.width, 2);
    EXPECT_EQ(params.frames, 12345);
}

TEST(Wav, FailuresAreNeverReportedAsSaved) {
    test::TempDir dir;
    const std::vector<int16_t> samples = tone(5000);

    // A folder that does not exist: one line with the file and the reason.
    log::text.clear();
    const std::string nowhere = dir.file("missing/capture.wav");
    sound::save_capture(nowhere, samples, 48000);
    EXPECT_EQ(log::text, "Audio: the capture could not be saved to " + nowhere + " (cannot write " + nowhere +
                             ".tmp: No such file or directory)\n");
    // The message shows that the save writes to path.tmp first, and the missing folder must not be
    // created for it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    // A device is never written over, and stays.
    log::text.clear();
    sound::save_capture("/dev/null", samples, 48000);
    EXPECT_EQ(log::text, "Audio: the capture could not be saved to /dev/null (/dev/null is not a file)\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A full disk half-way leaves the earlier capture whole and no temporary file.
    log::text.clear();
    const std::string earlier = dir.file("capture.wav");
    test::write_file(earlier, "earlier capture");
    {
        // 5,000 samples make 10,044 bytes, well past the 1,000-byte limit, so a write to the
        // temporary file fails part way. The limit is lifted when the block ends.
        const test::FileSizeLimit full(1000);
        sound::save_capture(earlier, samples, 48000);
    }
    EXPECT_EQ(log::text, "Audio: the capture could not be saved to " + earlier + " (write failed " + earlier +
                             ".tmp: File too large)\n");
    // The earlier file keeps its old content and the partial temporary file is gone.
    EXPECT_EQ(test::read_file(earlier), "earlier capture");
    EXPECT_FALSE(std::filesystem::exists(earlier + ".tmp"));

    // Every write is checked: a stream with room for the header only fails.
    char room[60];
    std::FILE* f = fmemopen(room, sizeof room, "wb");
    ASSERT_NE(f, nullptr);
    // With no buffering, each fwrite meets the end of the 60 bytes itself. Otherwise the failure
    // could wait in the buffer until fclose, after write_wav has already returned.
    std::setvbuf(f, nullptr, _IONBF, 0);
    EXPECT_FALSE(sound::write_wav(f, samples, 48000));
    std::fclose(f);
}

TEST(AudioReport, FourLinesFromTheCounters) {
    test::reset_audio();
    AudioStats& s = sound::audio_stats;
    s.callbacks = 500;
    s.underruns = 3;
    s.missing = 900;
    s.dropped = 42;
    s.level_sum = 4800 * 100;
    // level_sum / level_count = 4,800 queued samples on average, which is 100.0 ms at 48,000 Hz.
    // Levels of 96 and 1,440 give 2.0 and 30.0 ms. Adding the 480-sample (10.0 ms) device buffer
    // gives about 110.0 ms on average and 40.0 ms at most.
    s.level_count = 100;
    s.level_min = 96;
    s.level_max = 1440;
    sound::PumpFigures pump;
    pump.frames_made = 600;
    pump.smallest_factor = 0.975;
    // The scale prints with four decimals, so 1.0123456 shows as 1.0123.
    pump.largest_factor = 1.0123456;
    pump.off_half_percent = 20;
    pump.off_one_percent = 5;
    pump.resets = 4;
    pump.dropped_ticks = 2;
    const std::vector<std::string> expected = {
        "Audio: 600 frames of sound made, 500 callbacks, 3 underruns (900 samples missing), 42 "
        "samples dropped (queue full)",
        "Audio pitch: resampler scale smallest 0.9750, largest 1.0123; 20 of 600 sound frames more "
        "than 0.5 % off nominal, 5 more than 1 % off",
        "Audio guard: 4 times the queue was re-set after a dry card or a burst, 2 sound frames "
        "dropped as too late",
        "Audio delay: device buffer 10.0 ms + queue (average 100.0 ms, smallest 2.0, largest "
        "30.0) = about 110.0 ms on average, at most 40.0 ms",
    };
    EXPECT_EQ(sound::audio_report(s, pump, 48000, 480), expected);

    // No fill level seen: average and smallest count as 0.
    test::reset_audio();
    // After the reset, level_count is 0 and level_min is UINT64_MAX, yet the expected line shows 0
    // for the average, the smallest and the largest.
    EXPECT_EQ(sound::audio_report(s, {}, 48000, 480)[3],
              "Audio delay: device buffer 10.0 ms + queue (average 0.0 ms, smallest 0.0, largest "
              "0.0) = about 10.0 ms on average, at most 10.0 ms");
}

}  // namespace
}  // namespace vorblix

// The interactive run's shutdown when the sound card's close does not return,
// as on a stopped sound server: what is kept is written before the close,
// the close is given up after 2 s, and the rest runs to the exit code.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/interactive.h"
#include "log/files.h"
#include "log/log.h"
#include "program_fixture.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"
#include "support/stuck_close.h"
#include "support/wav_reader.h"

namespace vorblix {
namespace {

// The files the shutdown keeps, and which of them were in place as the
// close began.
std::string hash_log_path;
std::string capture_path;
std::atomic<bool> hash_log_at_close{false};
std::atomic<bool> capture_at_close{false};

void note_files_at_close() {
    hash_log_at_close = std::filesystem::exists(hash_log_path);
    capture_at_close = std::filesystem::exists(capture_path);
}

// SDL shut down whole at the end of the test, after the device is closed.
struct QuitAtEnd {
    ~QuitAtEnd() { SDL_Quit(); }
};

TEST(Shutdown, ASoundCardThatDoesNotCloseIsGivenUpAndTheExitCodeFollows) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    test::reset_audio();
    log::text.clear();
    test::TempDir dir;
    hash_log_path = dir.file("hash.log");
    capture_path = dir.file("out.wav");
    const std::string report = dir.file("report.txt");

    auto run = std::make_unique<app::Run>();
    app::Run& r = *run;
    r.flags.keeper_in_use = 0;
    r.clock.counter = [] { return uint64_t{0}; };
    r.light_bar_state.bar = &r.light_bar;
    r.light_bar_state.pad = &r.pads.pad;
    const QuitAtEnd quit;
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO), 0) << SDL_GetError();
    r.sdl_started = true;
    r.options.hashlog_path = hash_log_path;
    ASSERT_TRUE(files::open_atomic_stream(r.game.hash_log, hash_log_path));
    std::fputs("1 0123456789abcdef\n", r.game.hash_log.file);
    r.options.audio_capture_path = capture_path;
    ASSERT_TRUE(sound::open_device(r.device, r.audio, true));
    r.audio.started = 1;
    sound::start_device(r.device.id);
    for (int waited = 0; waited < 10000 && sound::audio_stats.callbacks.load() < 3; waited += 5) SDL_Delay(5);

    test::StuckClose stuck(note_files_at_close);
    log::report_path = report;
    const auto began = std::chrono::steady_clock::now();
    const int exit_code = app::shut_down(r);
    const auto took = std::chrono::steady_clock::now() - began;
    log::report_path.clear();

    EXPECT_EQ(exit_code, 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_NE(test::StuckClose::asked.load(), 0u);
    EXPECT_TRUE(hash_log_at_close);
    EXPECT_TRUE(capture_at_close);
    EXPECT_EQ(test::read_file(hash_log_path), "1 0123456789abcdef\n");
    EXPECT_EQ(test::read_wav_samples(capture_path), r.audio.capture);
    EXPECT_TRUE(test::lines_in_order(
        log::text, {"Machine hash after 0 ticks: ...", "Audio: 0 frames of sound made, ...",
                    "Saved the audio handed to the sound card: " + capture_path,
                    "Audio: the sound device did not close within 2 s and is left open; the shutdown goes on "
                    "without waiting for it"}));
    EXPECT_EQ(test::read_file(report), log::text);
    // SDL's audio is left to the close that goes on; the rest is shut down.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(r.sdl_started);
}

#ifndef _WIN32
// The whole program with that close: it exits with its exit code, without
// waiting for the close, and its report and kept files are whole.
TEST(Shutdown, TheProgramExitsWhileItsSoundCardCloseWaits) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string report = box.dir.file("report.txt");
    const std::string wav = box.dir.file("out.wav");
    const std::string hashes = box.dir.file("hash.log");
    const auto began = std::chrono::steady_clock::now();
    const int exit_code = test::run_program_build(
        STUCK_CLOSE_EXE, {"--ticks", "30", "--report", report, "--audio-capture", wav, "--hashlog", hashes, "--no-dialog"},
        box.out_path(), box.dir.file("stderr.txt"), box.folder(), box.environment());
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string out = box.out();
    EXPECT_EQ(exit_code, 0) << out << test::read_file(box.dir.file("stderr.txt"));
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_TRUE(test::lines_in_order(out, {"Machine hash after ...", "Saved the audio handed to the sound card: " + wav,
                                           "Audio: the sound device did not close within 2 s and is left open; the "
                                           "shutdown goes on without waiting for it"}));
    EXPECT_EQ(test::read_file(report), out);
    EXPECT_FALSE(test::read_wav_samples(wav).empty());
    EXPECT_FALSE(test::read_file(hashes).empty());
}
#endif

}  // namespace
}  // namespace vorblix

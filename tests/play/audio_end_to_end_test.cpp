// Machine sound registers to the sound card's capture under SDL's dummy
// audio driver. Nothing is timed: the test only lets the card play.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "log/log.h"
#include "play/audio_pump.h"
#include "sound/device.h"
#include "sound/ring.h"
#include "support/audio_fixture.h"
#include "support/machine_fixture.h"

namespace vorblix {
namespace {

TEST(AudioEndToEnd, TicksReachTheCardInOrder) {
    // The dummy driver needs no sound hardware; it is set before the audio subsystem starts so
    // that SDL picks it.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    test::reset_audio();
    log::text.clear();

    Machine machine = test::machine_with_program({});
    SoundChip chip;
    std::vector<uint8_t> prom(256);
    for (int i = 0; i < 256; ++i) prom[i] = static_cast<uint8_t>((i * 3) & 15);
    sound::chip_reset(chip, prom);
    machine.board.sound[5] = 1;    // voice 0 waveform 1
    machine.board.sound[18] = 6;   // frequency 0x00600
    machine.board.sound[21] = 12;  // volume
    // The latch turns the sound on; with it off the chip renders silence.
    machine.board.latch[1] = 1;

    AudioDevice device;
    AudioCallbackData data;
    sound::DeviceCloser closer(device, data);
    ASSERT_TRUE(sound::open_device(device, data, true));
    AudioPump pump;
    play::init_pump(pump, device.id, device.rate, machine, chip, data.started);

    play::pump_audio(pump);
    // The first tick's output is copied now because the next pump overwrites it; one tick leaves
    // the device paused, and the second starts it.
    const std::vector<int16_t> first_tick = pump.output;
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device.id), SDL_AUDIO_PAUSED);
    play::pump_audio(pump);
    EXPECT_EQ(data.started.load(), 1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device.id), SDL_AUDIO_PLAYING);
    // Ticks 2 to 19 make twenty pumps in all, the count checked below.
    for (int tick = 2; tick < 20; ++tick) {
        SDL_Delay(16);
        play::pump_audio(pump);
    }
    // Waits up to ten seconds, in 5 ms steps, for the card to drain the ring so that the capture
    // holds every sample.
    for (int waited = 0; waited < 10000 && sound::ring_fill(sound::sample_ring()) > 0; waited += 5)
        SDL_Delay(5);

    const sound::PumpFigures figures = play::pump_figures(pump);
    sound::finish_audio(device, data, figures, "");
    // Each tick either made a frame or was dropped, so the two add up to twenty.
    EXPECT_EQ(figures.frames_made + figures.dropped_ticks, 20u);
    EXPECT_NE(log::text.find("Audio: " + std::to_string(figures.frames_made) + " frames of sound made"),
              std::string::npos)
        << log::text;
    // The card played the first tick's samples first, as the pump made them.
    ASSERT_GE(data.capture.size(), first_tick.size());
    EXPECT_TRUE(std::equal(first_tick.begin(), first_tick.end(), data.capture.begin()));
    // A sample above zero shows that the tone reached the card, not just silence.
    EXPECT_NE(*std::max_element(data.capture.begin(), data.capture.end()), 0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace vorblix

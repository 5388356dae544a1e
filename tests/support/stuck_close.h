#pragma once
// While one lives, the sound card's close does not return, as SDL's close
// does not while the sound server is stopped (for 15 s at most, so that a
// shutdown that waits for it fails its test instead of hanging it). It
// neither pauses nor closes the device, so SDL goes on calling the callback.
// At its end the guard lets the close return and closes the device for real:
// declare it after the callback's record.
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "sound/device.h"

namespace vorblix::test {

struct StuckClose {
    // at_close, when given, runs as the close begins (on the closing thread).
    explicit StuckClose(void (*at_close)() = nullptr) : saved(sound::close_audio_device) {
        asked = 0;
        let_go = false;
        hook = at_close;
        sound::close_audio_device = [](uint32_t id) {
            asked = id;
            if (void (*h)() = hook.load()) h();
            for (int waited = 0; !let_go && waited < 15000; waited += 5) SDL_Delay(5);
        };
    }
    ~StuckClose() {
        let_go = true;
        sound::close_audio_device = saved;
        if (asked != 0) SDL_CloseAudioDevice(asked);
    }
    StuckClose(const StuckClose&) = delete;
    StuckClose& operator=(const StuckClose&) = delete;

    static inline std::atomic<uint32_t> asked{0};  // the device the close was given; 0 = none yet
    static inline std::atomic<bool> let_go{false};
    static inline std::atomic<void (*)()> hook{nullptr};
    sound::CloseFunction saved;
};

}  // namespace vorblix::test

#pragma once
// The audio thread's side: the callback that drains the sample ring into the
// sound card's buffers, and the capture of exactly what it handed over.
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorblix {

// The callback's userdata, owned by SDL_main. The capture is touched only by
// the audio thread until the device is closed.
struct AudioCallbackData {
    std::atomic<uint8_t> started{0};  // set once when enough sound is queued
    std::vector<int16_t> capture;     // reserved whole at open: the callback never allocates
    uint64_t capture_limit = 0;       // most samples to capture; 0 = no capture
};

namespace sound {

// The device callback (SDL_AudioCallback): plays silence until started, then
// the ring's samples with silence for a shortfall, counting into audio_stats
// and appending each whole buffer to the capture while it fits.
void audio_callback(void* userdata, uint8_t* stream, int length);

}  // namespace sound
}  // namespace vorblix

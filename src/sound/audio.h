#pragma once
// The audio thread's side: the callback that drains the sample ring into the
// sound card's buffers, and the capture of exactly what it handed over.
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorblix {

// The callback's userdata, owned by SDL_main. The capture is touched only by
// the audio thread until the callback is stopped (sound::stop_callback).
struct AudioCallbackData {
    std::atomic<uint8_t> started{0};  // set once when enough sound is queued
    std::atomic<uint8_t> stopped{0};  // set at shutdown: the callback plays silence and touches nothing
    std::atomic<uint8_t> busy{0};     // a callback is between its look at stopped and its end
    std::vector<int16_t> capture;     // reserved whole at open: the callback never allocates
    uint64_t capture_limit = 0;       // most samples to capture; 0 = no capture
};

namespace sound {

// The device callback (SDL_AudioCallback): plays silence until started, then
// the ring's samples with silence for a shortfall, counting into audio_stats
// and appending each whole buffer to the capture while it fits.
void audio_callback(void* userdata, uint8_t* stream, int length);
// Stops the callback for good and waits for a call in progress to end (it
// never blocks, so that takes microseconds). Afterwards the capture and the
// counters are the shutdown's to read, whether or not the device ever closes.
void stop_callback(AudioCallbackData& data);

}  // namespace sound
}  // namespace vorblix

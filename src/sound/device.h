#pragma once
// The sound card: opened paused at start-up, started by the audio pump,
// closed at shutdown with its report and the capture file.
#include <cstdint>
#include <string>

#include "sound/audio.h"
#include "sound/report.h"

namespace vorblix {

// The audio device state SDL_main keeps.
struct AudioDevice {
    uint32_t id = 0;              // 0 = no device
    int32_t rate = 48000;         // Hz, as the device gave it
    uint32_t buffer_samples = 0;  // the device's buffer; 0 without a device
    // Its close was given up: SDL still holds the device and waits on it,
    // so its audio subsystem must not be shut down (that would close the
    // device again and wait as long).
    bool left_open = false;
};

namespace sound {

constexpr int32_t device_rate = 48000;
constexpr uint16_t device_buffer = 480;  // samples
constexpr uint64_t capture_seconds = 150;

// Opens the default sound card paused (48,000 Hz, signed 16-bit mono, 480
// samples, no changes allowed) with audio_callback over data, and logs the
// result. With capture, reserves 150 s of capture at once. False (device
// left without an id) when the card does not open; the run goes on silent.
bool open_device(AudioDevice& device, AudioCallbackData& data, bool capture);
// Unpauses an open device.
void start_device(uint32_t id);

// The close of an open device (SDL_CloseAudioDevice, which pauses it and
// waits for its thread); a test puts in one that never returns, as the close
// does while the sound server is stopped.
using CloseFunction = void (*)(uint32_t id);
extern CloseFunction close_audio_device;
// How long a close may take before it is given up.
constexpr uint32_t close_limit_ms = 2000;

// Stops the callback over data, then closes the device; nothing for id 0.
// The id is 0 afterwards. A close that has not returned within
// close_limit_ms is left to go on by itself on a thread of its own: the
// device is marked left_open and the line "Audio: the sound device did not
// close within 2 s and is left open; the shutdown goes on without waiting
// for it" logged. Either way the callback no longer touches data, so the
// counters and the capture can be read.
void close_device(AudioDevice& device, AudioCallbackData& data);
// Shutdown, only when a device is open: stops the callback, logs the four
// report lines and, when capture_path is not empty, saves the capture as
// WAV, all before the device is closed (close_device), so that a close that
// hangs costs nothing that is kept.
void finish_audio(AudioDevice& device, AudioCallbackData& data, const PumpFigures& pump,
                  const std::string& capture_path);

// Closes the device when it leaves scope, so that no way out of SDL_main
// leaves the audio thread reading records that are gone. Declare it after
// the AudioCallbackData and the AudioDevice it guards.
struct DeviceCloser {
    DeviceCloser(AudioDevice& guarded, AudioCallbackData& callback_data) : device(guarded), data(callback_data) {}
    DeviceCloser(const DeviceCloser&) = delete;
    DeviceCloser& operator=(const DeviceCloser&) = delete;
    ~DeviceCloser() { close_device(device, data); }
    AudioDevice& device;
    AudioCallbackData& data;
};

}  // namespace sound
}  // namespace vorblix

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
// Pauses and closes the device; nothing for id 0. Once it returns the audio
// thread no longer runs and the counters and the capture can be read.
void close_device(AudioDevice& device);
// Shutdown, only when a device is open: closes it, logs the four report
// lines and, when capture_path is not empty, saves the capture as WAV.
void finish_audio(AudioDevice& device, AudioCallbackData& data, const PumpFigures& pump,
                  const std::string& capture_path);

// Closes the device when it leaves scope, so that no way out of SDL_main
// leaves the audio thread reading records that are gone. Declare it after
// the AudioCallbackData and the AudioDevice it guards.
struct DeviceCloser {
    explicit DeviceCloser(AudioDevice& guarded) : device(guarded) {}
    DeviceCloser(const DeviceCloser&) = delete;
    DeviceCloser& operator=(const DeviceCloser&) = delete;
    ~DeviceCloser() { close_device(device); }
    AudioDevice& device;
};

}  // namespace sound
}  // namespace vorblix

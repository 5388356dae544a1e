// The SDL side of the sound card.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "log/log.h"
#include "sound/device.h"
#include "sound/wav.h"

namespace vorblix::sound {

namespace {

void close_sdl_device(uint32_t id) { SDL_CloseAudioDevice(id); }

// What the closing thread tells the shutdown: done once the close returned.
// Shared, because a thread that is given up outlives the shutdown's wait.
struct CloseWait {
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
};

// Closes the device on a thread of its own and waits up to close_limit_ms
// for it. False when the close has not returned by then: the thread is
// detached, still in the close, so that nothing (exit included) joins it.
bool close_within_limit(uint32_t id) {
    const CloseFunction close = close_audio_device;
    auto wait = std::make_shared<CloseWait>();
    std::thread closing;
    try {
        closing = std::thread([close, id, wait] {
            close(id);
            const std::lock_guard held(wait->lock);
            wait->done = true;
            wait->returned.notify_all();
        });
    } catch (const std::system_error&) {
        close(id);  // no thread to be had: closed here, as without the limit
        return true;
    }
    std::unique_lock held(wait->lock);
    const bool closed =
        wait->returned.wait_for(held, std::chrono::milliseconds(close_limit_ms), [&] { return wait->done; });
    held.unlock();
    if (closed)
        closing.join();
    else
        closing.detach();
    return closed;
}

}  // namespace

CloseFunction close_audio_device = close_sdl_device;

bool open_device(AudioDevice& device, AudioCallbackData& data, bool capture) {
    SDL_AudioSpec desired{};
    desired.freq = device_rate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 1;
    desired.samples = device_buffer;
    desired.callback = audio_callback;
    desired.userdata = &data;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (id == 0) {
        log::write_line(std::string("Audio: could not open the sound card (") + SDL_GetError() +
                        "); continuing without sound");
        device.id = 0;
        device.buffer_samples = 0;
        return false;
    }
    device.id = id;
    device.rate = obtained.freq;
    device.buffer_samples = obtained.samples;
    char ms[64];
    std::snprintf(ms, sizeof ms, "%f", obtained.samples * 1000.0 / obtained.freq);
    log::write_line("Audio: opened, " + std::to_string(device.rate) + " Hz mono, device buffer " +
                    std::to_string(device.buffer_samples) + " samples (" + ms + " ms)");
    if (capture) {
        // The device is still paused: the callback cannot be running yet.
        data.capture_limit = static_cast<uint64_t>(device.rate) * capture_seconds;
        data.capture.reserve(data.capture_limit);
    }
    return true;
}

void start_device(uint32_t id) {
    if (id != 0) SDL_PauseAudioDevice(id, 0);
}

void close_device(AudioDevice& device, AudioCallbackData& data) {
    if (device.id == 0) return;
    stop_callback(data);
    const uint32_t id = device.id;
    device.id = 0;
    if (close_within_limit(id)) return;
    device.left_open = true;
    log::write_line("Audio: the sound device did not close within " + std::to_string(close_limit_ms / 1000) +
                    " s and is left open; the shutdown goes on without waiting for it");
}

void finish_audio(AudioDevice& device, AudioCallbackData& data, const PumpFigures& pump,
                  const std::string& capture_path) {
    if (device.id == 0) return;
    stop_callback(data);
    for (const std::string& line : audio_report(audio_stats, pump, device.rate, device.buffer_samples))
        log::write_line(line);
    if (!capture_path.empty())
        save_capture(capture_path, data.capture, static_cast<uint32_t>(device.rate));
    close_device(device, data);
}

}  // namespace vorblix::sound

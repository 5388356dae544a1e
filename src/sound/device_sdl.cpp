// The SDL side of the sound card.
#include <SDL.h>

#include <cstdio>

#include "log/log.h"
#include "sound/device.h"
#include "sound/wav.h"

namespace vorblix::sound {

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

void close_device(AudioDevice& device) {
    if (device.id == 0) return;
    SDL_PauseAudioDevice(device.id, 1);
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
}

void finish_audio(AudioDevice& device, AudioCallbackData& data, const PumpFigures& pump,
                  const std::string& capture_path) {
    if (device.id == 0) return;
    close_device(device);
    for (const std::string& line : audio_report(audio_stats, pump, device.rate, device.buffer_samples))
        log::write_line(line);
    if (!capture_path.empty())
        save_capture(capture_path, data.capture, static_cast<uint32_t>(device.rate));
}

}  // namespace vorblix::sound

#pragma once
// WAV writing for the audio capture: PCM, 16-bit, mono.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorblix::sound {

// Write 2 or 4 bytes of value, least significant first; false when the
// stream refused them.
bool wav_put_u16(std::FILE* f, uint32_t value);
bool wav_put_u32(std::FILE* f, uint32_t value);
// Writes the 44-byte header and the samples as little-endian int16; false
// when any write failed or the data would not fit the format's 32-bit sizes.
bool write_wav(std::FILE* f, const std::vector<int16_t>& samples, uint32_t rate);
// Writes the capture to path, whole or not at all, and logs "Saved the audio
// handed to the sound card: " + path when the file is complete, else one
// line that names the file and the reason.
void save_capture(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace vorblix::sound

#include "sound/wav.h"

#include <cerrno>
#include <cstdio>

#include "log/file_start.h"
#include "log/files.h"
#include "log/log.h"

namespace vorblix::sound {

bool wav_put_u16(std::FILE* f, uint32_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return std::fwrite(bytes, 1, 2, f) == 2;
}

bool wav_put_u32(std::FILE* f, uint32_t value) {
    return wav_put_u16(f, value & 0xFFFF) && wav_put_u16(f, value >> 16);
}

bool write_wav(std::FILE* f, const std::vector<int16_t>& samples, uint32_t rate) {
    // Both the RIFF size (data + 36) and the byte rate must fit 32 bits.
    if (samples.size() > (UINT32_MAX - 36) / 2 || rate > UINT32_MAX / 2) return false;
    const uint32_t n = static_cast<uint32_t>(samples.size() * 2);
    bool ok = std::fwrite("RIFF", 1, 4, f) == 4 && wav_put_u32(f, n + 36) &&
              std::fwrite("WAVEfmt ", 1, 8, f) == 8 && wav_put_u32(f, 16) &&
              wav_put_u16(f, 1) &&  // PCM
              wav_put_u16(f, 1) &&  // channels
              wav_put_u32(f, rate) && wav_put_u32(f, rate * 2) &&
              wav_put_u16(f, 2) &&   // bytes a frame
              wav_put_u16(f, 16) &&  // bits a sample
              std::fwrite("data", 1, 4, f) == 4 && wav_put_u32(f, n);
    // The samples go out little-endian whatever the host's order, in chunks.
    uint8_t chunk[8192];
    size_t used = 0;
    for (size_t i = 0; ok && i < samples.size(); ++i) {
        const auto s = static_cast<uint16_t>(samples[i]);
        chunk[used++] = static_cast<uint8_t>(s);
        chunk[used++] = static_cast<uint8_t>(s >> 8);
        if (used == sizeof chunk || i + 1 == samples.size()) {
            ok = std::fwrite(chunk, 1, used, f) == used;
            used = 0;
        }
    }
    return ok;
}

void save_capture(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    // Through a temporary file: a capture that fails half-way (a full disk)
    // leaves an earlier file under the name as it was.
    files::AtomicStream stream;
    std::string error;
    bool ok = files::open_atomic_stream(stream, path, &error);
    if (ok && !write_wav(stream.file, samples, rate)) {
        const int error_number = errno;
        error = std::ferror(stream.file) ? "write failed " + stream.temporary + ": " + files::system_reason(error_number)
                                         : std::string("the capture is too long for a WAV file");
        files::abandon_atomic_stream(stream);
        ok = false;
    }
    if (ok) ok = files::finish_atomic_stream(stream, &error);
    if (!ok) {
        log::write_line("Audio: the capture could not be saved to " + path + " (" + error + ")");
        return;
    }
    log::write_line("Saved the audio handed to the sound card: " + path);
}

}  // namespace vorblix::sound

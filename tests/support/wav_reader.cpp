/*
 * Reads back the program's WAV output for tests: read_wav_samples takes 16-bit little-endian
 * samples after a fixed 44-byte header, and python_wav_params asks Python's wave module what it
 * reads from the file.
 */
#include "support/wav_reader.h"

#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.h"

namespace vorblix::test {

std::vector<int16_t> read_wav_samples(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<int16_t> samples;
    // at + 1 < size leaves out a trailing odd byte: 47 bytes give one sample, from bytes 44 and
    // 45.
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                               static_cast<uint8_t>(bytes[at + 1]) << 8));
    return samples;
}

WavParams python_wav_params(const std::string& path) {
    WavParams p;
    const std::string out = path + ".params";
    const std::string command =
        "python3 -c \"import sys, wave; w = wave.open(sys.argv[1], 'rb'); "
        "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes())\" '" + path +
        "' > '" + out + "' 2>/dev/null";
    // A failing command, such as python3 missing or the file unreadable, returns with read still
    // false.
    if (std::system(command.c_str()) != 0) return p;
    const std::string text = read_file(out);
    std::remove(out.c_str());
    p.read = std::sscanf(text.c_str(), "%d %d %d %lld", &p.rate, &p.channels, &p.width,
                         &p.frames) == 4;
    return p;
}

}  // namespace vorblix::test

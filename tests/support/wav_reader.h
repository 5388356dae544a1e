#pragma once
// Reading back WAV files that the program wrote.
#include <cstdint>
#include <string>
#include <vector>

namespace vorblix::test {

// The samples of a 16-bit mono WAV file with the 44-byte header (empty when
// the file is shorter than that).
std::vector<int16_t> read_wav_samples(const std::string& path);

// What Python's standard wave module reads from a file.
struct WavParams {
    bool read = false;  // false when python3 could not run or open the file
    int rate = 0, channels = 0, width = 0;
    long long frames = 0;
};
WavParams python_wav_params(const std::string& path);

}  // namespace vorblix::test

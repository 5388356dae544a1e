#pragma once
// The reconstructions as the build embedded them: the assembled image and
// the source text of each tests/native/recon/*.asm (the runs, entries and
// costs are read from its comment lines).
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorblix::test {

struct ReconFileBytes {
    const char* name;
    std::span<const uint8_t> image;
    std::span<const uint8_t> source;
};

std::span<const ReconFileBytes> recon_file_bytes();

}  // namespace vorblix::test

#pragma once
// Reading the user's ROM zip: the ten ROM files checked by name, size and
// CRC-32 and joined into the seven regions of a RomSet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "romset/romset.h"

namespace vorblix::romset {

// One file of the standard set.
struct RomFile {
    std::string_view name;
    uint64_t size = 0;
    uint32_t crc = 0;
};

// The ten files in region order: 0-3 are joined into the program region,
// 4-9 are regions 1-6.
inline constexpr std::array<RomFile, 10> rom_files = {{
    {"gulpo.6e", 4096, 0xc1e6ab10},
    {"gulpo.6f", 4096, 0x1a6fb2d4},
    {"gulpo.6h", 4096, 0xbcdd1beb},
    {"gulpo.6j", 4096, 0x817d94e3},
    {"gulpo.5e", 4096, 0x0c944964},
    {"gulpo.5f", 4096, 0x958fedf9},
    {"82s123.7f", 32, 0x2fc650bd},
    {"82s126.4a", 256, 0x3eb3a8e4},
    {"82s126.1m", 256, 0xa9cc86bf},
    {"82s126.3m", 256, 0x77245b66},
}};

// A file larger than this is refused before it is looked at as a zip.
inline constexpr uint64_t max_zip_bytes = 0x4000000;  // 64 MiB

// Reads the zip at path and checks it. True with out filled; false with all
// seven regions of out empty and error set to the message for the user.
bool load_rom_zip(const std::string& path, RomSet& out, std::string& error);

// The check of a zip image already in memory, as load_rom_zip does it.
bool check_rom_set(const uint8_t* zip, size_t size, RomSet& out, std::string& error);

}  // namespace vorblix::romset

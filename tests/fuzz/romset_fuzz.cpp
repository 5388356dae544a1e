// Fuzzes the ROM zip check: no input may crash, leak or hang it, and a
// refused input leaves every region empty.
#include <cstdlib>

#include "romset/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorblix::RomSet roms;
    std::string error;
    const bool accepted = vorblix::romset::check_rom_set(data, size, roms, error);
    if (accepted != error.empty()) std::abort();
    if (!accepted) {
        for (const auto& region : roms.regions)
            if (!region.empty()) std::abort();
    }
    return 0;
}

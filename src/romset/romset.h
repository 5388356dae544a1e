#pragma once
// The game's ROM set: the seven regions taken from the user's "gulpo.zip".
#include <array>
#include <cstdint>
#include <vector>

namespace vorblix {

// The seven ROM regions, in this order: program (16,384 bytes), tiles (4,096),
// sprites (4,096), colour PROM (32), colour lookup PROM (256), sound PROM
// (256) and the second sound PROM (256, verified but not used).
struct RomSet {
    std::array<std::vector<uint8_t>, 7> regions;
};

namespace romset {
enum Region : int {
    program = 0,
    tiles = 1,
    sprites = 2,
    colour_prom = 3,
    lookup_prom = 4,
    sound_prom = 5,
    sound_prom2 = 6,
};
}  // namespace romset

}  // namespace vorblix

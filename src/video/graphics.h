#pragma once
// The board's graphics ROMs decoded once at start-up: 2-bit tiles and sprites,
// the colour PROM's palette and the colours of the lookup PROM.
#include <cstdint>

#include "romset/romset.h"

namespace vorblix {

// Decoded graphics. The tiles come first: their 16,384 bytes are also the
// overlay's character font.
struct GraphicsTable {
    uint8_t tiles[256][64] = {};    // tile t, pixel r*8 + b: value 0..3
    uint8_t sprites[64][256] = {};  // sprite s, pixel k*16 + l: value 0..3
    uint8_t palette[32][3] = {};    // colour PROM entries as R, G, B
    uint8_t lookup[256][3] = {};    // palette[lookup PROM[i] & 15] as R, G, B
};

namespace video {

// The table decoded from the user's ROM set at start-up, read-only afterwards.
extern GraphicsTable graphics;

// Clears out, then decodes tiles, sprites, palette and lookup colours from
// regions 1-4. False (out left all zero) unless those regions are 4,096,
// 4,096, 32 and 256 bytes long.
bool decode_graphics(const RomSet& roms, GraphicsTable& out);

// Lookup colour i as a picture word 0x00RRGGBB.
inline uint32_t lookup_colour(const GraphicsTable& g, int i) {
    return uint32_t{g.lookup[i][0]} << 16 | uint32_t{g.lookup[i][1]} << 8 | g.lookup[i][2];
}

}  // namespace video
}  // namespace vorblix

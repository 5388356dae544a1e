#pragma once
// Graphics ROM bytes made from pixels: the inverse of the board's tile and
// sprite layout, the quarter turn of its side-standing monitor, and a small
// upright font: the one encoder of the synthetic ROM set and the video tests.
#include <array>
#include <cstdint>

#include "romset/romset.h"

namespace vorblix::test {

// Pixel values 0..3 of a tile (8 x 8) or a sprite (16 x 16).
using TilePixels = std::array<uint8_t, 64>;
using SpritePixels = std::array<uint8_t, 256>;

// The 16 ROM bytes of a tile whose decoded pixel r*8 + b is pixels[r*8 + b].
std::array<uint8_t, 16> encode_tile(const TilePixels& pixels);
// The 64 ROM bytes of a sprite whose decoded pixel k*16 + l is pixels[k*16 + l].
std::array<uint8_t, 64> encode_sprite(const SpritePixels& pixels);

// The decoded pixels of a tile or sprite that shows upright in the picture as
// upright (rows from the top, each row from the left).
TilePixels tile_from_upright(const TilePixels& upright);
SpritePixels sprite_from_upright(const SpritePixels& upright);

// An upright 8 x 8 glyph of '0'-'9', 'A'-'Z' or ' ' with its strokes at pixel
// value ink and the rest 0 (any other character gives an empty cell).
TilePixels font_glyph(char c, uint8_t ink = 3);
// The same glyph at twice the size, as an upright sprite.
SpritePixels big_glyph(char c, uint8_t ink = 3);

// Stores an upright tile or sprite under code in the tile (region 1) or
// sprite (region 2) ROM of roms; the region is sized to 4,096 bytes first.
void put_tile(RomSet& roms, int code, const TilePixels& upright);
void put_sprite(RomSet& roms, int code, const SpritePixels& upright);

}  // namespace vorblix::test

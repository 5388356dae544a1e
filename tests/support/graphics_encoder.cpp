/*
 * Builds graphics ROM bytes from pixel grids. tile_from_upright or sprite_from_upright first turns
 * upright art into the board's decoded order. encode_tile or encode_sprite then packs it, with
 * put_pixel ORing each 2-bit value into zeroed bytes. put_tile and put_sprite copy the result into
 * a 4,096-byte region. font_glyph draws characters from a table of 5 x 7 strokes, and big_glyph
 * doubles one into a sprite.
 */
#include "support/graphics_encoder.h"

#include <algorithm>
#include <vector>

namespace vorblix::test {
namespace {

// A pixel's two plane bits sit in one byte: the high plane in the upper
// nibble, the low plane in the lower one, the first pixel at the top bit.
void put_pixel(uint8_t& byte, int q, uint8_t value) {
    // q is the pixel's place, 0 to 3, within its group; value 3 at q = 1 sets 0x40 and 0x04. Bits
    // are only ever set, so the byte must start at zero.
    if (value & 2) byte |= uint8_t(0x80 >> q);
    if (value & 1) byte |= uint8_t(0x08 >> q);
}

// 5 x 7 strokes, drawn in columns 1-5 and rows 0-6 of the cell.
struct Glyph {
    char c;
    const char* rows[7];
};

// In each row string, '#' is ink and '.' is ground. Characters not listed, space among them, have
// no entry.
constexpr Glyph font[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

std::vector<uint8_t>& sized(RomSet& roms, int region) {
    auto& r = roms.regions[region];
    // resize sets the region to exactly 4,096 bytes, keeping the bytes already there and
    // zero-filling any growth, so the copies below stay in range.
    r.resize(4096);
    return r;
}

}  // namespace

// Tile pixel (r, b): pixels 0-3 of graphic row r are in byte r + 8, pixels
// 4-7 in byte r.
std::array<uint8_t, 16> encode_tile(const TilePixels& pixels) {
    std::array<uint8_t, 16> rom{};
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) put_pixel(rom[r + (b < 4 ? 8 : 0)], b & 3, pixels[r * 8 + b]);
    return rom;
}

// Sprite pixel (k, l): rows 0-7 use bytes 0-31, rows 8-15 bytes 32-63; in
// each half, pixel groups 0-3, 4-7, 8-11, 12-15 are at +8, +16, +24, +0.
std::array<uint8_t, 64> encode_sprite(const SpritePixels& pixels) {
    static constexpr int group_offset[4] = {8, 16, 24, 0};
    std::array<uint8_t, 64> rom{};
    for (int k = 0; k < 16; ++k)
        for (int l = 0; l < 16; ++l)
            put_pixel(rom[k + (k >= 8 ? 24 : 0) + group_offset[l / 4]], l & 3, pixels[k * 16 + l]);
    return rom;
}

// The monitor is turned: graphic row r is picture column 7 - r (from the
// left), graphic pixel b is picture row b.
TilePixels tile_from_upright(const TilePixels& upright) {
    TilePixels p{};
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) p[r * 8 + b] = upright[b * 8 + (7 - r)];
    return p;
}

SpritePixels sprite_from_upright(const SpritePixels& upright) {
    SpritePixels p{};
    for (int k = 0; k < 16; ++k)
        for (int l = 0; l < 16; ++l) p[k * 16 + l] = upright[l * 16 + (15 - k)];
    return p;
}

TilePixels font_glyph(char c, uint8_t ink) {
    TilePixels p{};
    // The whole table is scanned; with no match, p stays all 0. Column 0, columns 6 and 7, and row
    // 7 are never drawn.
    for (const Glyph& g : font) {
        if (g.c != c) continue;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) p[y * 8 + x + 1] = g.rows[y][x] == '#' ? ink : 0;
    }
    return p;
}

SpritePixels big_glyph(char c, uint8_t ink) {
    const TilePixels small = font_glyph(c, ink);
    SpritePixels p{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) p[y * 16 + x] = small[(y / 2) * 8 + x / 2];
    return p;
}

void put_tile(RomSet& roms, int code, const TilePixels& upright) {
    const auto bytes = encode_tile(tile_from_upright(upright));
    // code & 255 keeps 256 tiles of 16 bytes inside the 4,096 bytes; code 300 lands at tile 44.
    std::copy(bytes.begin(), bytes.end(), sized(roms, romset::tiles).begin() + 16 * (code & 255));
}

void put_sprite(RomSet& roms, int code, const SpritePixels& upright) {
    const auto bytes = encode_sprite(sprite_from_upright(upright));
    // code & 63 keeps 64 sprites of 64 bytes inside the 4,096 bytes.
    std::copy(bytes.begin(), bytes.end(), sized(roms, romset::sprites).begin() + 64 * (code & 63));
}

}  // namespace vorblix::test

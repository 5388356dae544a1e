#include "video/graphics.h"

namespace vorblix::video {

GraphicsTable graphics;

namespace {

// Bit p of a graphic, numbered from the most significant bit of its first byte.
int bit(const uint8_t* base, int p) { return (base[p / 8] >> (7 - p % 8)) & 1; }

// Each pixel has its high plane bit at a and its low plane bit at a + 4; the
// offsets say where a row's pixels start inside the graphic's bytes.
constexpr int tile_x[8] = {64, 65, 66, 67, 0, 1, 2, 3};
constexpr int sprite_y[16] = {64, 65, 66, 67, 128, 129, 130, 131, 192, 193, 194, 195, 0, 1, 2, 3};

uint8_t pixel(const uint8_t* base, int a) { return static_cast<uint8_t>(bit(base, a) * 2 + bit(base, a + 4)); }

void decode_tiles(const uint8_t* rom, GraphicsTable& out) {
    for (int t = 0; t < 256; ++t) {
        const uint8_t* base = rom + 16 * t;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) out.tiles[t][r * 8 + b] = pixel(base, 8 * r + tile_x[b]);
    }
}

void decode_sprites(const uint8_t* rom, GraphicsTable& out) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t* base = rom + 64 * s;
        for (int k = 0; k < 16; ++k) {
            const int row = 8 * k + (k >= 8 ? 192 : 0);
            for (int l = 0; l < 16; ++l) out.sprites[s][k * 16 + l] = pixel(base, row + sprite_y[l]);
        }
    }
}

// The resistor weights of the colour outputs: three bits for red and green,
// two for blue. Each channel's weights add up to at most 255.
void decode_palette(const uint8_t* prom, GraphicsTable& out) {
    for (int i = 0; i < 32; ++i) {
        const int v = prom[i];
        auto b = [v](int n) { return (v >> n) & 1; };
        out.palette[i][0] = static_cast<uint8_t>(33 * b(0) + 71 * b(1) + 151 * b(2));
        out.palette[i][1] = static_cast<uint8_t>(33 * b(3) + 71 * b(4) + 151 * b(5));
        out.palette[i][2] = static_cast<uint8_t>(81 * b(6) + 174 * b(7));
    }
}

// Only the first 16 palette entries are reachable through the lookup PROM.
void decode_lookup(const uint8_t* prom, GraphicsTable& out) {
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) out.lookup[i][c] = out.palette[prom[i] & 15][c];
}

}  // namespace

bool decode_graphics(const RomSet& roms, GraphicsTable& out) {
    out = GraphicsTable{};
    const auto& r = roms.regions;
    if (r[romset::tiles].size() != 4096 || r[romset::sprites].size() != 4096 ||
        r[romset::colour_prom].size() != 32 || r[romset::lookup_prom].size() != 256)
        return false;
    decode_tiles(r[romset::tiles].data(), out);
    decode_sprites(r[romset::sprites].data(), out);
    decode_palette(r[romset::colour_prom].data(), out);
    decode_lookup(r[romset::lookup_prom].data(), out);
    return true;
}

}  // namespace vorblix::video

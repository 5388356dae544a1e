#pragma once
// Small ROM sets and pictures for the picture tests.
#include <memory>
#include <string_view>

#include "romset/romset.h"
#include "support/graphics_encoder.h"
#include "support/machine_fixture.h"
#include "video/graphics.h"
#include "video/picture.h"

namespace vorblix::test {

// A ROM set with 16 distinct colours: palette entry 0 is black, and colour
// set c maps pixel value v > 0 to palette entry (c + v) % 15 + 1, value 0 to
// entry 0 (so with the board's rule only value 0 is transparent).
inline RomSet picture_rom_set() {
    RomSet roms = rom_set_with_program({});
    const uint8_t colours[16] = {0x00, 0x07, 0x38, 0xC0, 0xFF, 0x01, 0x08, 0x40,
                                 0x3F, 0xC7, 0xF8, 0x02, 0x10, 0x80, 0x11, 0x22};
    for (int i = 0; i < 16; ++i) roms.regions[romset::colour_prom][i] = colours[i];
    for (int c = 0; c < 64; ++c)
        for (int v = 0; v < 4; ++v)
            roms.regions[romset::lookup_prom][c * 4 + v] = uint8_t(v == 0 ? 0 : (c + v) % 15 + 1);
    return roms;
}

// Pictures are too large for a test's stack.
inline std::unique_ptr<MachinePicture> new_picture(uint32_t fill = 0) {
    auto p = std::make_unique<MachinePicture>();
    for (uint32_t& px : p->pixels) px = fill;
    return p;
}

// Text in tile cells: column 0 is the picture's left, rows -2..33 as the
// board counts them (0..31 the play field).
inline void put_text(Board& b, int column, int row, std::string_view text, uint8_t colour) {
    for (char ch : text) {
        const int i = 29 - column++;
        const int offset = row >= 0 && row <= 31 ? 32 * i + row : 32 * (row & 31) + i;
        b.video[offset] = uint8_t(ch);
        b.colour[offset] = colour;
    }
}

inline uint32_t pixel_at(const MachinePicture& p, int x, int y) { return p.pixels[y * picture_width + x]; }

}  // namespace vorblix::test

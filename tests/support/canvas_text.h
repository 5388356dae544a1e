#pragma once
// Text on the overlay canvas, checked glyph by glyph against the synthetic
// ROM set's font.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/graphics_encoder.h"
#include "support/synthetic_roms.h"
#include "video/canvas.h"
#include "video/graphics.h"

namespace vorblix::test {

inline const GraphicsTable& synthetic_font() {
    static const auto g = [] {
        auto t = std::make_unique<GraphicsTable>();
        EXPECT_TRUE(video::decode_graphics(synthetic_rom_set(), *t));
        return t;
    }();
    return *g;
}

inline uint32_t canvas_at(const Canvas& c, int x, int y) { return c.pixels[y * canvas_width + x]; }

// Each character of text from (x0, y0) shows in ink on ground (a blank cell
// is all ground).
inline void expect_text(const Canvas& c, int x0, int y0, const std::string& text, uint32_t ink, uint32_t ground) {
    for (size_t i = 0; i < text.size(); ++i) {
        const TilePixels glyph = font_glyph(text[i]);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int px = x0 + 8 * int(i) + x;
                const bool ink_here = text[i] != ' ' && glyph[size_t(y * 8 + x)] != 0;
                ASSERT_EQ(canvas_at(c, px, y0 + y), ink_here ? ink : ground)
                    << "'" << text << "' at " << x0 << "," << y0 << ": character " << i << " pixel " << x << ","
                    << y;
            }
    }
}

}  // namespace vorblix::test

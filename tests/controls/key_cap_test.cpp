#include "controls/key_cap.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorblix {
namespace {

constexpr uint32_t white = 0xFFFFFF, edge = 0x7A7A92, face = 0x3A3A52, shadow = 0x20203A, ground = 0x123456;

uint32_t at(const Canvas& c, int x, int y) { return c.pixels[y * canvas_width + x]; }

TEST(KeyCap, ArrowsPointTheirWay) {
    // Cap at (100, 50); 15 wide, so the arrows centre on column 107.
    const struct {
        const char* label;
        int tip_x, tip_y;      // the one-pixel end of the arrow
        int base_x, base_y;    // the middle of its seven-pixel stroke
        bool base_is_row;
    } cases[] = {
        {"UP", 107, 52, 107, 55, true},
        {"DOWN", 107, 55, 107, 52, true},
        {"LEFT", 105, 54, 108, 54, false},
        {"RIGHT", 108, 54, 105, 54, false},
    };
    GraphicsTable font;
    for (const auto& k : cases) {
        auto c = std::make_unique<Canvas>();
        for (uint32_t& p : c->pixels) p = ground;
        EXPECT_EQ(controls::draw_key_cap(font, *c, 100, 50, k.label), 15) << k.label;
        EXPECT_EQ(at(*c, 100, 50), edge);
        EXPECT_EQ(at(*c, 114, 59), edge);
        EXPECT_EQ(at(*c, 115, 59), ground);
        EXPECT_EQ(at(*c, 101, 58), shadow);
        EXPECT_EQ(at(*c, k.tip_x, k.tip_y), white) << k.label;
        // Beside the tip (across the arrow) the face shows.
        EXPECT_EQ(at(*c, k.tip_x - int(k.base_is_row), k.tip_y - int(!k.base_is_row)), face) << k.label;
        for (int d = -3; d <= 3; ++d)
            EXPECT_EQ(at(*c, k.base_x + (k.base_is_row ? d : 0), k.base_y + (k.base_is_row ? 0 : d)), white)
                << k.label << " " << d;
    }
}

TEST(KeyCap, TextCapsAreEightPixelsACharacterAndSix) {
    GraphicsTable font;
    auto c = std::make_unique<Canvas>();
    EXPECT_EQ(controls::draw_key_cap(font, *c, 0, 0, "SPACE"), 46);
    EXPECT_EQ(at(*c, 45, 0), edge);
    EXPECT_EQ(at(*c, 46, 0), 0u);
    EXPECT_EQ(controls::draw_key_cap(font, *c, 345, 280, "ESC"), 30);  // clipped at the canvas edge
}

}  // namespace
}  // namespace vorblix

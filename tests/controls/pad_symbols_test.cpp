// Pad button symbols in each style, the pad icon and the pad banner.
#include "controls/pad_symbols.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/block_font.h"

namespace vorblix {
namespace {

// A pixel still holding ground after a drawing call was left untouched by it.
constexpr uint32_t ground = 0x123456, white = 0xFFFFFF;

// Reads pixel (x, y) of the row-major buffer, canvas_width pixels to a row, without a bounds
// check.
uint32_t at(const Canvas& c, int x, int y) { return c.pixels[y * canvas_width + x]; }


std::unique_ptr<Canvas> canvas() {
    auto c = std::make_unique<Canvas>();
    for (uint32_t& p : c->pixels) p = ground;
    return c;
}

// Text symbols are eight pixels a character plus four, so "SHARE" is 5 * 8 + 4 = 44. A negative
// code gives a lone "-" only 8 wide, and the shapes of styles 2 and 3 have no text but a width of
// 11.
TEST(PadSymbols, TextsAndWidthsByStyle) {
    struct Case {
        int style, code;
        const char* text;
        int width;
    };
    const Case cases[] = {
        {1, 0, "A", 11},       {2, 0, "", 11},         {3, 3, "", 11},          {4, 0, "A", 12},
        {1, 4, "VIEW", 36},    {2, 4, "SHARE", 44},    {3, 4, "CREATE", 52},    {4, 4, "BACK", 36},
        {0, 4, "BACK", 36},    {1, 5, "XBOX", 36},     {2, 5, "PS", 20},        {2, 6, "OPTIONS", 60},
        {1, 9, "LB", 20},      {3, 10, "R1", 20},      {1, 15, "SHARE", 44},    {3, 15, "MIC", 28},
        {2, 17, "P2", 20},     {1, 20, "TOUCH", 44},   {1, 100, "LT", 20},      {2, 101, "R2", 20},
        {1, 11, "D-PAD UP", 68}, {3, 14, "D-PAD RIGHT", 92}, {1, -1, "-", 8},    {2, -5, "-", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controls::pad_symbol_text(c.style, c.code), c.text) << c.style << "/" << c.code;
        EXPECT_EQ(controls::pad_symbol_width(c.style, c.code), c.width) << c.style << "/" << c.code;
    }
}

TEST(PadSymbols, ButtonsDrawBoxesShapesDiscsOrFittedText) {
    const GraphicsTable& font = test::block_font();
    struct Case {
        const char* what;
        int style, code, max_width, returned;
        int px, py;  // a pixel, relative to (100, 50), and its colour
        uint32_t colour;
    };
    // Offsets are from (100, 50), so a py of -1 is the row above y. With max_width 10 the 20-wide
    // trigger box does not fit, so a dash is drawn without a box and 10 is returned.
    const Case cases[] = {
        {"trigger box", 1, 100, 80, 20, 0, -1, 0x9090B0},
        {"trigger box inside", 1, 100, 80, 20, 1, 7, 0x504060},
        {"trigger box ends", 1, 100, 80, 20, 20, 0, ground},
        {"trigger text", 1, 100, 80, 20, 2, 0, white},
        {"other box inside", 1, 9, 80, 20, 1, 7, 0x404050},
        {"no room: a dash", 1, 100, 10, 10, 1, 3, white},
        {"no room: no box", 1, 100, 10, 10, 0, -1, ground},
        {"no button", 3, -1, 80, 8, 1, 3, 0x808080},
        {"plain style text", 4, 4, 80, 32, 31, 7, white},
        {"plain style cut: BA-", 0, 4, 24, 24, 17, 3, white},
        {"cross square", 2, 0, 80, 11, 0, -1, 0x202030},
        {"cross stroke", 2, 0, 80, 11, 1, 0, 0x6C9EFF},
        {"cross stroke doubled", 2, 0, 80, 11, 2, 0, 0x6C9EFF},
        {"circle side", 3, 1, 80, 11, 1, 4, 0xFF5050},
        {"square top", 2, 2, 80, 11, 9, 0, 0xFF8CD2},
        {"triangle tip", 2, 3, 80, 11, 5, 0, 0x40E0A0},
        {"disc top", 1, 1, 80, 11, 5, -1, 0xE03030},
        {"disc corner", 1, 1, 80, 11, 0, -1, ground},
        {"disc letter", 1, 2, 80, 11, 4, 3, 0},
    };
    for (const Case& c : cases) {
        auto cv = canvas();
        EXPECT_EQ(controls::draw_pad_button(font, *cv, 100, 50, c.style, c.code, c.max_width), c.returned) << c.what;
        EXPECT_EQ(at(*cv, 100 + c.px, 50 + c.py), c.colour) << c.what;
    }
}

// Kinds 4 and 0 share one body colour. For every kind the icon's top row starts at x + 2 (x + 1
// stays ground), the cross is at offset (3, 3) and the gap between the grips is at (7, 6).
TEST(PadSymbols, IconColoursByKindWithItsButtons) {
    const struct {
        int kind;
        uint32_t body;
    } cases[] = {{1, 0x40B050}, {2, 0x4070E0}, {3, 0xE0E0F0}, {4, 0xA0A0A0}, {0, 0xA0A0A0}};
    for (const auto& k : cases) {
        auto c = canvas();
        pads::draw_pad_icon(*c, 10, 20, k.kind);
        EXPECT_EQ(at(*c, 12, 20), k.body) << k.kind;
        EXPECT_EQ(at(*c, 11, 20), ground) << k.kind;
        EXPECT_EQ(at(*c, 13, 23), 0x101018u) << k.kind;  // the cross's top
        EXPECT_EQ(at(*c, 19, 26), 0x101018u) << k.kind;
        EXPECT_EQ(at(*c, 17, 26), ground) << k.kind;     // the gap between the grips
        EXPECT_EQ(at(*c, 24, 29), k.body) << k.kind;
    }
    // Placed near the canvas's far corner, the icon is clipped rather than skipped: the part that
    // fits, here offset (6, 4), is still drawn.
    auto c = canvas();
    pads::draw_pad_icon(*c, 345, 283, 1);  // clipped at the canvas corner
    EXPECT_EQ(at(*c, 351, 287), 0x40B050u);
}

// The banner is eight pixels a character plus 28 wide, with its middle on column 112. "PS4
// CONNECTED" has 13 characters, so 13 * 8 + 28 = 132 and 46 + 132 / 2 = 112. Rows 4 and 21 are its
// top and bottom edges.
TEST(PadSymbols, BannerIsCentredOverTheGame) {
    struct Case {
        int kind;
        bool connected;
        int x, w;
        uint32_t edge, icon;
    };
    const Case cases[] = {
        {2, true, 46, 132, 0x00FF00, 0x4070E0},   // "PS4 CONNECTED", 13 characters
        {1, false, 50, 124, 0xFF8040, 0x40B050},  // "XBOX REMOVED"
        {0, true, 58, 108, 0x00FF00, 0x000028},   // " CONNECTED" without a name or icon
    };
    for (const Case& b : cases) {
        auto c = canvas();
        pads::draw_pad_banner(test::block_font(), *c, b.kind, b.connected);
        EXPECT_EQ(at(*c, b.x, 4), b.edge) << b.kind;
        EXPECT_EQ(at(*c, b.x + b.w - 1, 21), b.edge) << b.kind;
        EXPECT_EQ(at(*c, b.x - 1, 4), ground) << b.kind;
        EXPECT_EQ(at(*c, b.x + b.w, 21), ground) << b.kind;
        EXPECT_EQ(at(*c, b.x + 1, 5), 0x000028u) << b.kind;
        // The icon's top row starts two pixels in, at (x + 7, 8).
        EXPECT_EQ(at(*c, b.x + 7, 8), b.icon) << b.kind;
        // The text begins at x + 24 in eight-pixel cells. Kind 0 has no name, so its first cell
        // holds the leading blank and shows the banner fill, while the next cell, at x + 32, is
        // white for every kind.
        EXPECT_EQ(at(*c, b.x + 24, 9), b.kind ? white : 0x000028u) << b.kind;  // a blank starts " CONNECTED"
        EXPECT_EQ(at(*c, b.x + 32, 9), white) << b.kind;
    }
}

}  // namespace
}  // namespace vorblix

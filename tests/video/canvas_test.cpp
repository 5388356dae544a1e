/*
 * Tests the overlay drawing routines on a Canvas: text from a tile font, filled and outlined
 * rectangles, label fitting, dimming, and the paused page over a copied machine picture. Each
 * canvas starts as one background colour, and changed_outside counts pixels that left it outside
 * the rectangle a call may touch, so stray, wrapped or unclipped writes show as a nonzero count.
 * The font is built from the same test glyphs that the expected pixels are read from.
 */
#include "video/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "support/graphics_encoder.h"

namespace vorblix {
namespace {

constexpr uint32_t background = 0x123456;
constexpr uint32_t ink = 0xFFEE01;

// The canvas is made on the heap, and every pixel is filled so that changed_outside has a known
// value to compare against.
std::unique_ptr<Canvas> new_canvas(uint32_t fill = background) {
    auto c = std::make_unique<Canvas>();
    for (uint32_t& p : c->pixels) p = fill;
    return c;
}

// Rows are stored one after another: row y starts at y * canvas_width.
uint32_t at(const Canvas& c, int x, int y) { return c.pixels[y * canvas_width + x]; }

// A tile font whose letters and digits are the upright test glyphs.
const GraphicsTable& test_font() {
    // The font is built on first use and kept for the rest of the run; only letters and digits are
    // given tiles.
    static const auto font = [] {
        auto g = std::make_unique<GraphicsTable>();
        for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            const test::TilePixels tile = test::tile_from_upright(test::font_glyph(ch, 1));
            // Tiles are indexed by character code, so 'A' lands in tile 0x41.
            std::copy(tile.begin(), tile.end(), g->tiles[uint8_t(ch)]);
        }
        return g;
    }();
    return *font;
}

// The canvases are heap blocks of their exact size, so the sanitizer build
// catches any write past the edges.

// Pixels of a whole canvas that differ from the background, outside of the
// rectangle where drawing is expected.
int changed_outside(const Canvas& c, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = 0; y < canvas_height; ++y)
        for (int x = 0; x < canvas_width; ++x)
            if ((x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) && at(c, x, y) != background) ++n;
    return n;
}

// The cell at (x0, y0) shows the upright glyph of ch in ink over the background.
void expect_glyph_cell(const Canvas& c, int x0, int y0, char ch) {
    // The glyph is read with pixel value 1, and any nonzero pixel is expected as ink.
    const test::TilePixels glyph = test::font_glyph(ch, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(c, x0 + x, y0 + y), glyph[y * 8 + x] ? ink : background)
                << "'" << ch << "' pixel " << x << "," << y;
}

TEST(CanvasText, LettersDigitsAndDashInCellsEightApart) {
    auto c = new_canvas();
    // Lower-case letters must show as the capitals' tiles, and '-' as a dash that the font does
    // not hold.
    overlay::draw_text(test_font(), *c, 40, 50, "ab-1", ink);
    expect_glyph_cell(*c, 40, 50, 'A');
    expect_glyph_cell(*c, 48, 50, 'B');
    expect_glyph_cell(*c, 64, 50, '1');
    // The dash is the third cell, at x 56: columns 1-5 of rows 3 and 4.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(at(*c, 56 + x, 50 + y), x >= 1 && x <= 5 && (y == 3 || y == 4) ? ink : background)
                << "dash pixel " << x << "," << y;
    // Four cells of eight columns from x 40 make the 32-pixel-wide area.
    EXPECT_EQ(changed_outside(*c, 40, 50, 32, 8), 0);
}

TEST(CanvasText, SpacesAndOtherCharactersPaintNothing) {
    auto c = new_canvas();
    overlay::draw_text(test_font(), *c, 0, 0, "A B", ink);
    expect_glyph_cell(*c, 0, 0, 'A');
    expect_glyph_cell(*c, 16, 0, 'B');
    // A space advances one cell without painting anything.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) ASSERT_EQ(at(*c, x, y), background) << "the middle cell is left alone";

    auto d = new_canvas();
    overlay::draw_text(test_font(), *d, 10, 10, "!.?*_", ink);
    // A null text must be accepted and draw nothing.
    overlay::draw_text(test_font(), *d, 10, 10, nullptr, ink);
    EXPECT_EQ(changed_outside(*d, 0, 0, 0, 0), 0);
}

TEST(CanvasText, ClippedAtEveryEdge) {
    // From x = 348 only the first cell's left four columns are inside; the
    // rest must neither wrap into the next rows nor reach past the end.
    auto c = new_canvas();
    // Rows 280-287 fit below the bottom edge, so only the horizontal clip applies here.
    overlay::draw_text(test_font(), *c, 348, 280, "HHHH", ink);
    const test::TilePixels h = test::font_glyph('H', 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(at(*c, 348 + x, 280 + y), h[y * 8 + x] ? ink : background);
    EXPECT_EQ(changed_outside(*c, 348, 280, 4, 8), 0);

    auto d = new_canvas();
    overlay::draw_text(test_font(), *d, -12, -3, "HH", ink);  // only the second cell's right half shows
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(at(*d, x, y), h[(y + 3) * 8 + x + 4] ? ink : background);
    EXPECT_EQ(changed_outside(*d, 0, 0, 4, 5), 0);

    auto e = new_canvas();
    // Start positions next to INT_MAX and INT_MIN check that stepping from cell to cell does not
    // overflow back onto the canvas; y 290 is below the last row.
    overlay::draw_text(test_font(), *e, INT_MAX - 4, 0, "HH", ink);
    overlay::draw_text(test_font(), *e, INT_MIN, 0, "HH", ink);
    overlay::draw_text(test_font(), *e, 0, 290, "HH", ink);
    EXPECT_EQ(changed_outside(*e, 0, 0, 0, 0), 0);
}

TEST(CanvasRects, FillsOutlinesAndClips) {
    struct Case {
        const char* what;
        bool outline;
        int x, y, w, h;
        int x0, y0, w0, h0;  // the expected painted rectangle (its inside for an outline)
        int painted;         // pixels expected painted
    };
    // A 5 x 4 outline paints 2 * 5 + 2 * 2 = 14 pixels; 10 x 10 at (350, 286) keeps 2 x 2 of the
    // canvas; x 340 with width INT_MAX keeps the 12 columns up to the edge.
    const Case cases[] = {
        {"fill", false, 10, 20, 5, 3, 10, 20, 5, 3, 15},
        {"zero width", false, 10, 20, 0, 3, 0, 0, 0, 0, 0},
        {"negative height", false, 10, 20, 5, -1, 0, 0, 0, 0, 0},
        {"clipped at the far corner", false, 350, 286, 10, 10, 350, 286, 2, 2, 4},
        {"clipped at the near corner", false, -3, -2, 5, 4, 0, 0, 2, 2, 4},
        {"sizes that would overflow", false, 340, 0, INT_MAX, 1, 340, 0, 12, 1, 12},
        {"entirely outside", false, -50, 10, 20, 20, 0, 0, 0, 0, 0},
        {"outline", true, 10, 20, 5, 4, 10, 20, 5, 4, 14},
        {"outline one wide is a vertical line", true, 30, 5, 1, 6, 30, 5, 1, 6, 6},
        {"outline one high is a horizontal line", true, 30, 5, 7, 1, 30, 5, 7, 1, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = new_canvas();
        if (k.outline)
            overlay::draw_rect(*c, k.x, k.y, k.w, k.h, ink);
        else
            overlay::fill_rect(*c, k.x, k.y, k.w, k.h, ink);
        EXPECT_EQ(changed_outside(*c, k.x0, k.y0, k.w0, k.h0), 0);
        int painted = 0;
        // Every ink pixel on the canvas is counted, so a missing pixel inside the expected
        // rectangle also fails.
        for (uint32_t p : c->pixels) painted += p == ink;
        EXPECT_EQ(painted, k.painted);
    }
    auto c = new_canvas();
    overlay::draw_rect(*c, 10, 20, 5, 4, ink);
    EXPECT_EQ(at(*c, 11, 21), background);  // an outline leaves its inside alone
    EXPECT_EQ(at(*c, 14, 23), ink);
}

TEST(CanvasLabels, FitLabelAndKeyCapWidth) {
    const struct {
        const char* label;
        size_t max;
        const char* fitted;
    } fits[] = {
        {"CONTROLLER", 6, "CONTR-"}, {"PAD", 6, "PAD"}, {"PADS", 4, "PADS"},
        {"PADS", 1, "-"},            {"PADS", 0, ""},   {"", 0, ""},
    };
    // A label that is too long keeps max - 1 characters and a '-': "CONTROLLER" at 6 gives
    // "CONTR-", and max 1 leaves only the dash.
    for (const auto& f : fits) EXPECT_EQ(overlay::fit_label(f.label, f.max), f.fitted) << f.label << " " << f.max;

    const struct {
        const char* label;
        int width;
    } caps[] = {{"UP", 15}, {"DOWN", 15}, {"LEFT", 15}, {"RIGHT", 15}, {"ESC", 30}, {"F12", 30}, {"A", 14}, {"", 6}};
    for (const auto& k : caps) EXPECT_EQ(overlay::key_cap_width(k.label), k.width) << k.label;
}

TEST(CanvasDimming, HalvesTheGameAreaAndQuartersEverything) {
    // Halving drops each channel's low bit, so 0x01 gives 0 and 0xFF gives 0x7F; quartering 0xFF
    // gives 0x3F. A set top byte must come out cleared.
    const struct {
        uint32_t before, halved, quartered;
    } cases[] = {
        {0xFFFFFF, 0x7F7F7F, 0x3F3F3F},
        {0x010101, 0x000000, 0x000000},
        {0x808080, 0x404040, 0x202020},
        {0xFF000000, 0x000000, 0x000000},  // the top byte stays 0
    };
    for (const auto& k : cases) {
        auto c = new_canvas(k.before);
        overlay::halve_game_area(*c);
        EXPECT_EQ(at(*c, 0, 0), k.halved);
        // The game area is columns 0-223; the side panel from column 224 must keep its colour.
        EXPECT_EQ(at(*c, 223, 287), k.halved);
        EXPECT_EQ(at(*c, 224, 0), k.before) << "the side panel is left alone";
        EXPECT_EQ(at(*c, 351, 287), k.before);
        auto d = new_canvas(k.before);
        overlay::quarter_canvas(*d);
        EXPECT_EQ(at(*d, 0, 0), k.quartered);
        EXPECT_EQ(at(*d, 351, 287), k.quartered);
    }
}

TEST(CanvasPages, PausedPageAndTheMachinePicture) {
    auto picture = std::make_unique<MachinePicture>();
    for (int i = 0; i < picture_width * picture_height; ++i) picture->pixels[i] = 0xFFFFFF;
    auto c = new_canvas(0xABCDEF);
    // The machine picture fills the left 224 columns; column 224 keeps the canvas fill.
    overlay::copy_machine_picture(*picture, *c);
    EXPECT_EQ(at(*c, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(*c, 223, 287), 0xFFFFFFu);
    EXPECT_EQ(at(*c, 224, 0), 0xABCDEFu);

    // The page dims the game area, so white becomes 0x7F7F7F, keeps the panel, and draws a box
    // whose outline runs from (32, 122) to (191, 165).
    overlay::draw_paused_page(test_font(), *c);
    EXPECT_EQ(at(*c, 0, 0), 0x7F7F7Fu);       // the game dimmed
    EXPECT_EQ(at(*c, 300, 10), 0xABCDEFu);    // the panel kept
    EXPECT_EQ(at(*c, 32, 122), 0xFFFF00u);    // the box's yellow outline
    EXPECT_EQ(at(*c, 191, 165), 0xFFFF00u);
    EXPECT_EQ(at(*c, 33, 123), 0x000028u);    // its dark blue inside
    EXPECT_EQ(at(*c, 190, 164), 0x000028u);
    EXPECT_EQ(at(*c, 31, 122), 0x7F7F7Fu);
    int white = 0, yellow_text = 0;
    // Scans the box inside the outline: white is allowed only in the "PAUSED" row, six cells from
    // x 88 on rows 132-139; yellow is allowed only in the thirteen-cell "PRESS ANY KEY" row from x
    // 60 on rows 148-155.
    for (int y = 124; y < 164; ++y)
        for (int x = 34; x < 190; ++x) {
            const uint32_t p = at(*c, x, y);
            if (p == 0xFFFFFF) {
                ++white;
                EXPECT_TRUE(x >= 88 && x < 88 + 48 && y >= 132 && y < 140) << x << "," << y;
            }
            if (p == 0xFFFF00) {
                ++yellow_text;
                EXPECT_TRUE(x >= 60 && x < 60 + 13 * 8 && y >= 148 && y < 156) << x << "," << y;
            }
        }
    // More than one cell's worth of pixels for each text shows that it was drawn, without fixing
    // the glyphs' exact shapes.
    EXPECT_GT(white, 6 * 8);        // "PAUSED"
    EXPECT_GT(yellow_text, 11 * 8);  // "PRESS ANY KEY"
}

}  // namespace
}  // namespace vorblix

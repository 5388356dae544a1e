// The ambient average, the centre crop and the generated cabinet.
#include "video/surround.h"

#include <algorithm>
#include <cstring>

namespace vorblix::surround {
namespace {

// The 5 x 7 font of the marquee, rows from the top.
struct Glyph {
    // Looked up by glyph5x7 with a plain equality test; for a repeated character the first entry
    // wins.
    char c;
    // Seven rows of five '0'/'1' characters, written as adjacent literals that join into one
    // 35-character string read as row * 5 + col.
    const char* rows;
};
// Holds only '-', '.', the digits and upper-case letters, so a lower-case or other character in
// product_name would be drawn blank.
constexpr Glyph glyphs[] = {
    {'-', "00000" "00000" "00000" "11111" "00000" "00000" "00000"},
    {'.', "00000" "00000" "00000" "00000" "00000" "00110" "00110"},
    {'0', "01110" "10001" "10011" "10101" "11001" "10001" "01110"},
    {'1', "00100" "01100" "00100" "00100" "00100" "00100" "01110"},
    {'2', "01110" "10001" "00001" "00010" "00100" "01000" "11111"},
    {'3', "11110" "00001" "00001" "01110" "00001" "00001" "11110"},
    {'4', "00010" "00110" "01010" "10010" "11111" "00010" "00010"},
    {'5', "11111" "10000" "11110" "00001" "00001" "10001" "01110"},
    {'6', "00110" "01000" "10000" "11110" "10001" "10001" "01110"},
    {'7', "11111" "00001" "00010" "00100" "01000" "01000" "01000"},
    {'8', "01110" "10001" "10001" "01110" "10001" "10001" "01110"},
    {'9', "01110" "10001" "10001" "01111" "00001" "00010" "01100"},
    {'A', "01110" "10001" "10001" "10001" "11111" "10001" "10001"},
    {'B', "11110" "10001" "10001" "11110" "10001" "10001" "11110"},
    {'C', "01110" "10001" "10000" "10000" "10000" "10001" "01110"},
    {'D', "11110" "10001" "10001" "10001" "10001" "10001" "11110"},
    {'E', "11111" "10000" "10000" "11110" "10000" "10000" "11111"},
    {'F', "11111" "10000" "10000" "11110" "10000" "10000" "10000"},
    {'G', "01110" "10001" "10000" "10111" "10001" "10001" "01111"},
    {'H', "10001" "10001" "10001" "11111" "10001" "10001" "10001"},
    {'I', "01110" "00100" "00100" "00100" "00100" "00100" "01110"},
    {'J', "00111" "00010" "00010" "00010" "00010" "10010" "01100"},
    {'K', "10001" "10010" "10100" "11000" "10100" "10010" "10001"},
    {'L', "10000" "10000" "10000" "10000" "10000" "10000" "11111"},
    {'M', "10001" "11011" "10101" "10101" "10001" "10001" "10001"},
    {'N', "10001" "11001" "10101" "10011" "10001" "10001" "10001"},
    {'O', "01110" "10001" "10001" "10001" "10001" "10001" "01110"},
    {'P', "11110" "10001" "10001" "11110" "10000" "10000" "10000"},
    {'Q', "01110" "10001" "10001" "10001" "10101" "10010" "01101"},
    {'R', "11110" "10001" "10001" "11110" "10100" "10010" "10001"},
    {'S', "01111" "10000" "10000" "01110" "00001" "00001" "11110"},
    {'T', "11111" "00100" "00100" "00100" "00100" "00100" "00100"},
    {'U', "10001" "10001" "10001" "10001" "10001" "10001" "01110"},
    {'V', "10001" "10001" "10001" "10001" "10001" "01010" "00100"},
    {'W', "10001" "10001" "10001" "10101" "10101" "11011" "10001"},
    {'X', "10001" "10001" "01010" "00100" "01010" "10001" "10001"},
    {'Y', "10001" "10001" "01010" "00100" "00100" "00100" "00100"},
    {'Z', "11111" "00001" "00010" "00100" "01000" "10000" "11111"},
};
// The same 35 characters as a real glyph, so draw_text can index it without a special case.
constexpr const char* blank_glyph = "00000000000000000000000000000000000";

// draw_text walks it to its terminator, and draw_marquee sizes the text from its strlen.
constexpr const char* product_name = "VORBLIX";

// >>the cabinet's parts

struct Cabinet {
    // The whole buffer's size, passed to every fill_rect so that all drawing is clipped to it.
    int W = 0, H = 0;
    SDL_Rect game{};
    // The frame's corner is clamped at 0 and its size is clipped to the buffer, so fw and fh can
    // be 0.
    int fx0 = 0, fy0 = 0, fw = 0, fh = 0;  // the frame around the game rectangle
    // The body is centred, and cw never exceeds W, so cx0 is never negative.
    int cw = 0, cx0 = 0;                   // the body
    int t = 1, bw = 3;                     // trim unit and band width
    // Set by measure only when the body is wide enough to hold both side bands.
    bool bands = false;
    // Set only when measure finds room for them; otherwise their rectangles are ignored.
    bool marquee = false, panel = false;
    SDL_Rect marquee_rect{}, panel_rect{};
};

// Example: an 800 x 600 buffer with the game at {288, 156, 224, 288} gives border 8, frame {280,
// 148, 240, 304}, body 380 wide from x 210, t 1 and bw 3, a marquee {280, 102, 240, 40} and a
// panel {328, 458, 144, 25}.
Cabinet measure(int W, int H, const SDL_Rect& game) {
    Cabinet c;
    c.W = W;
    c.H = H;
    c.game = game;
    const int x = game.x, y = game.y, w = game.w, h = game.h;
    // The frame border is 3% of the game height, kept within 2..24 pixels.
    const int b = std::clamp(3 * h / 100, 2, 24);
    c.fx0 = std::max(0, x - b);
    c.fy0 = std::max(0, y - b);
    const int fx1 = std::min(W, x + w + b), fy1 = std::min(H, y + h + b);
    c.fw = std::max(0, fx1 - c.fx0);
    c.fh = std::max(0, fy1 - c.fy0);
    // The body adds 7/20 of the game width on each side, so a 224-wide game gives 224 + 2 * 78.
    c.cw = std::min(W, w + 2 * (7 * w / 20));
    c.cx0 = (W - c.cw) / 2;
    // Tall means at least twice the machine's 288 rows; the trim unit then scales with it, e.g. h
    // 864 gives t 3 and bw 6.
    const bool tall = h >= 576;
    c.t = tall ? h / 288 : 1;
    c.bw = tall ? 2 * c.t : 3;
    c.bands = tall ? c.cw > 4 * c.t + 8 : c.cw > 14;
    if (h >= 8) {
        // At most 14% of the game height and 85% of the space above the frame less a 6-pixel gap;
        // a frame near the top makes this small or negative, and then no marquee is drawn.
        const int mh = std::min(14 * h / 100, (c.fy0 - 6) * 85 / 100);
        c.marquee = mh >= 20;
        c.marquee_rect = {c.fx0, c.fy0 - 6 - mh, c.fw, mh};
    }
    if (h >= 12) {
        // Mirrors the marquee below the frame, and the panel is centred on the frame at three
        // fifths of its width.
        const int ph = std::min(9 * h / 100, (H - fy1 - 6) * 85 / 100);
        c.panel = ph >= 16;
        c.panel_rect = {c.fx0 + c.fw / 5, fy1 + 6, c.fw * 3 / 5, ph};
    }
    return c;
}

// Full-height columns x0 .. x0 + width - 1.
void fill_columns(uint32_t* pixels, const Cabinet& c, int x0, int width, uint32_t colour) {
    // Relies on fill_rect's clipping, so columns partly outside the buffer are fine.
    fill_rect(pixels, c.W, c.H, {x0, 0, width, c.H}, colour);
}

// The body: a dark blue that is lightest in the middle and towards the bottom.
void draw_body(uint32_t* pixels, const Cabinet& c) {
    // Horizontally s falls as a parabola from 1 at the centre to 0.5 at the edges; vertically v
    // rises from 0.88 at the top to 1 at the bottom. The top edge is (17, 19, 29) and the bottom
    // centre is (40, 44, 66).
    for (int i = 0; i < c.cw; ++i) {
        const int x = c.cx0 + i;
        if (x < 0 || x >= c.W) continue;
        double s = 1.0;
        // A one-column body would divide by zero here, so s stays 1.
        if (c.cw > 1) {
            const double q = 2.0 * i / (c.cw - 1) - 1.0;
            s = (1.0 - q * q) * 0.5 + 0.5;
        }
        for (int j = 0; j < c.H; ++j) {
            const double v = 0.88 + 0.12 * j / std::max(1, c.H - 1);
            pixels[size_t(j) * size_t(c.W) + size_t(x)] =
                pack_rgb(int(40 * s * v), int(44 * s * v), int(66 * s * v));
        }
    }
}

// The coloured bands at the body's edges and the trims inside them.
void draw_sides(uint32_t* pixels, const Cabinet& c) {
    // Trims need 7w >= 260, a game at least 38 wide. They sit 7w/60 inside each body edge, which
    // is 26 pixels for w 224. The left light and dark columns start at e and e + 3t, and the right
    // ones at r - t and r - 4t, so both sides mirror each other.
    const int w = c.game.w, t = c.t;
    const bool trims = 7 * w >= 260;
    const int e = c.cx0 + 7 * w / 60, r = c.cx0 + c.cw - 7 * w / 60;
    const uint32_t band = pack_rgb(200, 80, 36), band_edge = pack_rgb(240, 150, 90);
    const uint32_t light = pack_rgb(70, 90, 150), dark = pack_rgb(52, 66, 110);
    // Each band is bw wide with a lighter one-pixel outer edge drawn over it; the trims come later
    // and cover any overlap.
    if (c.bands) {
        fill_columns(pixels, c, c.cx0, c.bw, band);
        fill_columns(pixels, c, c.cx0, 1, band_edge);
    }
    if (trims) {
        fill_columns(pixels, c, e, t, light);
        fill_columns(pixels, c, e + 3 * t, t, dark);
    }
    if (c.bands) {
        fill_columns(pixels, c, c.cx0 + c.cw - c.bw, c.bw, band);
        fill_columns(pixels, c, c.cx0 + c.cw - 1, 1, band_edge);
    }
    if (trims) {
        fill_columns(pixels, c, r - t, t, light);
        fill_columns(pixels, c, r - 4 * t, t, dark);
    }
}

// Each character advances six cells (five of glyph, one gap), and every '1' becomes a cell x cell
// square.
void draw_text(uint32_t* pixels, const Cabinet& c, int x, int y, int cell, uint32_t colour) {
    for (int n = 0; product_name[n]; ++n) {
        const char* g = glyph5x7(product_name[n]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row * 5 + col] == '1')
                    fill_rect(pixels, c.W, c.H, {x + 6 * cell * n + col * cell, y + row * cell, cell, cell}, colour);
    }
}

// Plots every point within radius of the centre one by one, each clipped by fill_rect.
void draw_disc(uint32_t* pixels, const Cabinet& c, int cx, int cy, int radius, uint32_t colour) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) fill_rect(pixels, c.W, c.H, {cx + dx, cy + dy, 1, 1}, colour);
}

// The lit marquee above the frame, with the product name and two lamps.
void draw_marquee(uint32_t* pixels, const Cabinet& c) {
    const SDL_Rect& m = c.marquee_rect;
    fill_rect(pixels, c.W, c.H, m, pack_rgb(210, 160, 50));
    // The gold border is h/14 on a marquee taller than 41, else 2; a 40-high marquee leaves a 236
    // x 36 inside.
    const int g = m.h > 41 ? m.h / 14 : 2;
    const int ix = m.x + g, iy = m.y + g, iw = m.w - 2 * g, ih = m.h - 2 * g;
    // One line per row, fading from (70, 14, 96) at the top to (30, 20, 66) at the bottom.
    for (int n = 0; n < ih; ++n) {
        const double f = double(n) / std::max(1, ih - 1);
        fill_rect(pixels, c.W, c.H, {ix, iy + n, iw, 1},
                  pack_rgb(int(70 - 40 * f), int(14 + 6 * f), int(96 - 30 * f)));
    }
    // Six cells per character less the last gap, e.g. 41 for seven characters.
    const int cells = 6 * int(std::strlen(product_name)) - 1;
    // Keeps the text within 55% of the inner height and 70% of its width; 36 x 236 gives min(2, 4)
    // = 2.
    int cell = std::min(ih * 55 / 700, iw * 70 / (100 * cells));
    // Turns a size of 0 or 1 into 1 so the text is always drawn.
    if (cell < 2) cell = 1;
    const int tx = ix + (iw - cells * cell) / 2, ty = iy + (ih - 7 * cell) / 2;
    // The dark shadow sits one cell right and down and goes first, so the gold text covers it.
    draw_text(pixels, c, tx + cell, ty + cell, cell, pack_rgb(40, 8, 20));
    draw_text(pixels, c, tx, ty, cell, pack_rgb(255, 205, 60));
    // With ih 36 the lamps have radius 4, and each sits ih/2 in from its side.
    const int radius = ih < 24 ? 2 : ih / 8;
    const uint32_t lamp = pack_rgb(255, 235, 150);
    draw_disc(pixels, c, ix + ih / 2, iy + ih / 2, radius, lamp);
    draw_disc(pixels, c, ix + iw - ih / 2, iy + ih / 2, radius, lamp);
}

// The control panel below the frame: a dark plate with rows of slots.
void draw_panel(uint32_t* pixels, const Cabinet& c) {
    const SDL_Rect& p = c.panel_rect;
    fill_rect(pixels, c.W, c.H, p, pack_rgb(60, 62, 84));
    const SDL_Rect inner{p.x + 2, p.y + 2, p.w - 4, p.h - 4};
    fill_rect(pixels, c.W, c.H, inner, pack_rgb(12, 12, 18));
    // Slots are 3k by k, every 4k across and every 2k down. For a 25-high panel the inner height
    // is 21 and k is 2, which gives rows at offsets 2, 6, 10, 14 and 18.
    const bool large = inner.h >= 24;
    const int k = large ? inner.h / 8 : 2;
    const int offset = large ? -(k / 2) : -1;
    const uint32_t slot = pack_rgb(30, 32, 44);
    for (int y = inner.y + k; y + k <= inner.y + inner.h + offset; y += 2 * k)
        for (int x = inner.x + k; x + 2 * k <= inner.x + inner.w - k; x += 4 * k)
            fill_rect(pixels, c.W, c.H, {x, y, 3 * k, k}, slot);
}

// The frame around the game rectangle, lit from the top left, a dark line
// and the black game area.
void draw_frame(uint32_t* pixels, const Cabinet& c) {
    // Drawn last in draw_cabinet, so it covers the body, the bands and the trims wherever they
    // overlap it.
    const uint32_t lit = pack_rgb(154, 154, 184);
    fill_rect(pixels, c.W, c.H, {c.fx0, c.fy0, c.fw, c.fh}, pack_rgb(90, 90, 120));
    fill_rect(pixels, c.W, c.H, {c.fx0, c.fy0, c.fw, 1}, lit);
    fill_rect(pixels, c.W, c.H, {c.fx0, c.fy0, 1, c.fh}, lit);
    const SDL_Rect& g = c.game;
    fill_rect(pixels, c.W, c.H, {g.x - 1, g.y - 1, g.w + 2, g.h + 2}, pack_rgb(20, 20, 30));
    fill_rect(pixels, c.W, c.H, g, pack_rgb(0, 0, 0));
}

}  // namespace

// Alpha is always 0xFF, and out-of-range channels saturate instead of spilling into their
// neighbours.
uint32_t pack_rgb(int r, int g, int b) {
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}

// The 64-bit sums keep x + w from overflowing int; a negative or empty size leaves an empty range.
void fill_rect(uint32_t* pixels, int W, int H, const SDL_Rect& rect, uint32_t colour) {
    const int64_t x0 = std::max<int64_t>(0, rect.x), y0 = std::max<int64_t>(0, rect.y);
    const int64_t x1 = std::min<int64_t>(W, int64_t(rect.x) + rect.w);
    const int64_t y1 = std::min<int64_t>(H, int64_t(rect.y) + rect.h);
    for (int64_t y = y0; y < y1; ++y)
        std::fill(pixels + y * W + x0, pixels + y * W + std::max(x0, x1), colour);
}

// A linear scan of glyphs that returns blank_glyph when nothing matches.
const char* glyph5x7(char c) {
    for (const Glyph& g : glyphs)
        if (g.c == c) return g.rows;
    return blank_glyph;
}

void block_average(const uint32_t* src, int stride, int src_w, int src_h, int out_w, int out_h, uint32_t* out) {
    for (int j = 0; j < out_h; ++j) {
        // Blocks split the source evenly, e.g. 288 rows into 36 gives 8 rows each. When the source
        // is smaller than the output, each block still takes at least one row or column, and min
        // keeps it inside the source.
        const int64_t y0 = int64_t(j) * src_h / out_h;
        const int64_t y1 = std::min<int64_t>(src_h, std::max(y0 + 1, int64_t(j + 1) * src_h / out_h));
        for (int i = 0; i < out_w; ++i) {
            const int64_t x0 = int64_t(i) * src_w / out_w;
            const int64_t x1 = std::min<int64_t>(src_w, std::max(x0 + 1, int64_t(i + 1) * src_w / out_w));
            uint64_t r = 0, g = 0, b = 0;
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x) {
                    const uint32_t p = src[y * stride + x];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            // This guards against division by zero; a zero-area block is replaced by opaque black
            // just below.
            const int64_t count = std::max<int64_t>(1, (y1 - y0) * (x1 - x0));
            // The average is scaled by 155/255, so white becomes 155.
            const auto scaled = [count](uint64_t sum) { return int(sum * 155 / uint64_t(count * 255)); };
            out[size_t(j) * size_t(out_w) + size_t(i)] =
                y1 > y0 && x1 > x0 ? pack_rgb(scaled(r), scaled(g), scaled(b)) : 0xFF000000u;
        }
    }
}

void centre_crop(SDL_Rect& out, int src_w, int src_h, int target_w, int target_h) {
    if (src_w <= 0 || src_h <= 0 || target_w <= 0 || target_h <= 0) {
        out = {0, 0, src_w, src_h};
        return;
    }
    // Compares the two aspects by cross-multiplying in 64 bits. A 224 x 288 source and a 1920 x
    // 1080 target give h = 126, so the crop is {0, 81, 224, 126}.
    if (int64_t(target_h) * src_w < int64_t(target_w) * src_h) {
        const int h = int(int64_t(target_h) * src_w / target_w);  // the source is relatively taller
        // max keeps at least one row or column for an extreme target aspect.
        out = {0, (src_h - h) / 2, src_w, std::max(1, h)};
    } else {
        const int w = int(int64_t(target_w) * src_h / target_h);
        out = {(src_w - w) / 2, 0, std::max(1, w), src_h};
    }
}

// Layers go from back to front: the background, body, sides, marquee, panel and frame each
// overwrite what came before. The game rectangle is not checked, since every layer clips to the
// buffer.
void draw_cabinet(uint32_t* pixels, int W, int H, const SDL_Rect& game) {
    if (!pixels || W <= 0 || H <= 0) return;
    std::fill(pixels, pixels + size_t(W) * size_t(H), pack_rgb(10, 10, 14));
    const Cabinet c = measure(W, H, game);
    draw_body(pixels, c);
    draw_sides(pixels, c);
    if (c.marquee) draw_marquee(pixels, c);
    if (c.panel) draw_panel(pixels, c);
    draw_frame(pixels, c);
}

}  // namespace vorblix::surround

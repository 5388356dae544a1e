// The overlay canvas and its drawing primitives.
#include "video/canvas.h"

#include <algorithm>
#include <cstring>

namespace vorblix::overlay {

Canvas canvas;

namespace {

constexpr uint32_t dark_blue = 0x000028;
constexpr uint32_t yellow = 0xFFFF00;
constexpr uint32_t white = 0xFFFFFF;

void put_pixel(Canvas& c, int x, int y, uint32_t colour) {
    if (x >= 0 && x < canvas_width && y >= 0 && y < canvas_height) c.pixels[y * canvas_width + x] = colour;
}

// One character cell; lower case was folded to upper case already.
void draw_char(const GraphicsTable& font, Canvas& c, int x, int y, char ch, uint32_t colour) {
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) {
        // The same quarter turn as the tile layer: tile row r is a column
        // counted from the cell's right, tile pixel b a row.
        const uint8_t* tile = font.tiles[static_cast<uint8_t>(ch)];
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (tile[r * 8 + b] != 0) put_pixel(c, x + 7 - r, y + b, colour);
    } else if (ch == '-') {
        fill_rect(c, x + 1, y + 3, 5, 2, colour);
    }
}

// Every pixel of columns 0..width-1 becomes (p >> shift) & keep.
void dim_columns(Canvas& c, int width, int shift, uint32_t keep) {
    for (int y = 0; y < canvas_height; ++y) {
        uint32_t* row = c.pixels + y * canvas_width;
        for (int x = 0; x < width; ++x) row[x] = (row[x] >> shift) & keep;
    }
}

}  // namespace

void fill_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    // Clipped in 64 bits so that no position or size can overflow.
    const int x0 = static_cast<int>(std::max<int64_t>(x, 0));
    const int y0 = static_cast<int>(std::max<int64_t>(y, 0));
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, canvas_width));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, canvas_height));
    for (int row = y0; row < y1; ++row)
        std::fill(c.pixels + row * canvas_width + x0, c.pixels + row * canvas_width + std::max(x0, x1), colour);
}

void draw_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    fill_rect(c, x, y, w, 1, colour);
    fill_rect(c, x, y + h - 1, w, 1, colour);
    fill_rect(c, x, y, 1, h, colour);
    fill_rect(c, x + w - 1, y, 1, h, colour);
}

void draw_text(const GraphicsTable& font, Canvas& c, int x, int y, const char* text, uint32_t colour) {
    if (!text) return;
    for (int64_t cell_x = x; *text; ++text, cell_x += 8) {
        if (cell_x >= canvas_width) return;  // the rest lies right of the canvas
        char ch = *text;
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (cell_x > -8) draw_char(font, c, static_cast<int>(cell_x), y, ch, colour);
    }
}

std::string fit_label(const std::string& label, size_t max) {
    if (label.size() <= max) return label;
    // With no room at all even the dash does not fit.
    if (max == 0) return std::string();
    return label.substr(0, max - 1) + "-";
}

int key_cap_width(const std::string& label) {
    if (label == "UP" || label == "DOWN" || label == "LEFT" || label == "RIGHT") return 15;
    return 8 * static_cast<int>(label.size()) + 6;
}

void halve_game_area(Canvas& c) { dim_columns(c, canvas_game_width, 1, 0x7F7F7F); }

void quarter_canvas(Canvas& c) { dim_columns(c, canvas_width, 2, 0x3F3F3F); }

void draw_paused_page(const GraphicsTable& font, Canvas& c) {
    halve_game_area(c);
    fill_rect(c, 32, 122, 160, 44, dark_blue);
    draw_rect(c, 32, 122, 160, 44, yellow);
    draw_text(font, c, 88, 132, "PAUSED", white);
    draw_text(font, c, 60, 148, "PRESS ANY KEY", yellow);
}

void copy_machine_picture(const MachinePicture& picture, Canvas& c) {
    for (int y = 0; y < canvas_height; ++y)
        std::memcpy(c.pixels + y * canvas_width, picture.pixels + y * picture_width,
                    sizeof(uint32_t) * picture_width);
}

}  // namespace vorblix::overlay

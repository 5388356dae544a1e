// The eight hardware sprites, drawn at their places or between two ticks.
#include <algorithm>
#include <cmath>

#include "video/picture.h"

namespace vorblix::video {
namespace {

constexpr int width = picture_width;

// The rows the board shows sprites in. With the board's own sprite timing a
// sprite below row 271 is cut there and shows again 256 rows higher.
struct RowWindow {
    int first, last;
    bool holds(int row) const { return row >= first && row <= last; }
};
RowWindow row_window(bool board_sprites) { return board_sprites ? RowWindow{16, 271} : RowWindow{0, 287}; }

// One sprite's look, from its attribute and colour bytes.
struct SpriteLook {
    const uint8_t* pixels;  // decoded sprite, k*16 + l
    bool flip_k, flip_l;
    uint32_t colour[4];  // picture word per pixel value
    bool opaque[4];      // per pixel value
};

SpriteLook sprite_look(const GraphicsTable& g, std::span<const uint8_t, 256> prom, uint8_t attr,
                       uint8_t colour, bool board_sprites) {
    SpriteLook s;
    s.pixels = g.sprites[attr >> 2];
    s.flip_k = attr & 2;
    s.flip_l = attr & 1;
    const int base = (colour & 31) * 4;
    for (int v = 0; v < 4; ++v) {
        s.colour[v] = lookup_colour(g, base + v);
        s.opaque[v] = board_sprites ? (prom[base + v] & 15) != 0 : v != 0;
    }
    return s;
}

uint8_t value_at(const SpriteLook& s, int k, int l) {
    return s.pixels[(s.flip_k ? 15 - k : k) * 16 + (s.flip_l ? 15 - l : l)];
}

// The sprite's x before the picture's mirror: the board starts sprites 0-2
// one pixel later than the others.
int sprite_x(uint8_t x, int n, bool board_sprites) { return x - 31 + (board_sprites && n < 3 ? 1 : 0); }
int sprite_top(uint8_t y) { return 272 - y; }

// Sprite pixel (k, l) goes to column 223 - (x + k), row top + l.
void put_sprite(const SpriteLook& s, int x, int top, RowWindow rows, MachinePicture& out) {
    for (int k = 0; k < 16; ++k) {
        const int xk = x + k;
        if (xk < 0 || xk >= width) continue;
        uint32_t* column = out.pixels + (width - 1 - xk);
        for (int l = 0; l < 16; ++l) {
            const int row = top + l;
            if (!rows.holds(row)) continue;
            const uint8_t v = value_at(s, k, l);
            if (s.opaque[v]) column[row * width] = s.colour[v];
        }
    }
}

// >>moved sprites

// A sprite spread over the picture by four bilinear weights: cell (row,
// column) of the sprite's own grid; 17 x 17 cells are used.
struct Cell {
    float r, g, b, w;
};
using Grid = Cell[18][18];

// Whole part and fraction of a position; fractions within 1/512 of a whole
// pixel snap to it so that a sprite at rest is drawn sharp.
void split(float p, int& whole, float& fraction) {
    const float f = std::floor(p);
    whole = static_cast<int>(f);
    fraction = p - f;
    if (fraction < 1.0f / 512.0f) {
        fraction = 0.0f;
    } else if (fraction > 0.998046875f) {
        whole += 1;
        fraction = 0.0f;
    }
}

void fill_grid(const SpriteLook& s, float fx, float fy, Grid& grid) {
    for (auto& row : grid)
        for (Cell& c : row) c = Cell{0, 0, 0, 0};
    const struct {
        float w;
        int dr, dc;
    } weights[4] = {
        {(1 - fy) * (1 - fx), 0, 0},
        {fy * (1 - fx), 1, 0},
        {fx * (1 - fy), 0, 1},
        {fx * fy, 1, 1},
    };
    for (int k = 0; k < 16; ++k) {
        for (int l = 0; l < 16; ++l) {
            const uint8_t v = value_at(s, k, l);
            if (!s.opaque[v]) continue;
            const uint32_t c = s.colour[v];
            const float r = float((c >> 16) & 255), g = float((c >> 8) & 255), b = float(c & 255);
            for (const auto& wt : weights) {
                if (wt.w <= 0) continue;
                Cell& cell = grid[l + wt.dr][k + wt.dc];
                cell.r += r * wt.w;
                cell.g += g * wt.w;
                cell.b += b * wt.w;
                cell.w += wt.w;
            }
        }
    }
}

// A cell fully covered (W above 1 only by rounding) takes the mean colour;
// a partly covered one lays its colour over the old pixel.
uint32_t blend_channel(uint32_t old, float acc, float w, int shift) {
    const float v = w > 1 ? acc / w : float((old >> shift) & 255) * (1 - w) + acc;
    return static_cast<uint32_t>(std::min(static_cast<int>(v + 0.5f), 255)) << shift;
}

void blend_grid(const Grid& grid, int ix, int iy, RowWindow rows, MachinePicture& out) {
    for (int u = 0; u <= 16; ++u) {
        const int row = iy + u;
        if (!rows.holds(row)) continue;
        for (int v = 0; v <= 16; ++v) {
            const Cell& c = grid[u][v];
            const int xv = ix + v;
            if (c.w <= 0 || xv < 0 || xv >= width) continue;
            uint32_t& p = out.pixels[row * width + (width - 1 - xv)];
            p = blend_channel(p, c.r, c.w, 16) | blend_channel(p, c.g, c.w, 8) | blend_channel(p, c.b, c.w, 0);
        }
    }
}

}  // namespace

void draw_sprites(const GraphicsTable& g, std::span<const uint8_t, 256> lookup_prom,
                  std::span<const uint8_t, 16> attributes, std::span<const uint8_t, 16> coordinates,
                  MachinePicture& out, bool board_sprites) {
    const RowWindow rows = row_window(board_sprites);
    for (int n = 7; n >= 0; --n) {
        const SpriteLook s = sprite_look(g, lookup_prom, attributes[2 * n], attributes[2 * n + 1], board_sprites);
        const int x = sprite_x(coordinates[2 * n], n, board_sprites);
        const int top = sprite_top(coordinates[2 * n + 1]);
        put_sprite(s, x, top, rows, out);
        if (board_sprites) put_sprite(s, x, top - 256, rows, out);
    }
}

void draw_sprites_moved(const GraphicsTable& g, std::span<const uint8_t, 256> lookup_prom,
                        std::span<const uint8_t, 16> previous_attributes,
                        std::span<const uint8_t, 16> previous_coordinates,
                        std::span<const uint8_t, 16> current_attributes,
                        std::span<const uint8_t, 16> current_coordinates, float blend,
                        MachinePicture& out, bool board_sprites) {
    blend = blend > 0 ? std::min(blend, 1.0f) : 0.0f;  // also a NaN to 0
    const RowWindow rows = row_window(board_sprites);
    Grid grid;
    for (int n = 7; n >= 0; --n) {
        const uint8_t attr = current_attributes[2 * n], colour = current_attributes[2 * n + 1];
        const SpriteLook s = sprite_look(g, lookup_prom, attr, colour, board_sprites);
        const int x_cur = current_coordinates[2 * n], y_cur = current_coordinates[2 * n + 1];
        const int x_prev = previous_coordinates[2 * n], y_prev = previous_coordinates[2 * n + 1];
        float x = float(sprite_x(uint8_t(x_cur), n, board_sprites));
        float y = float(sprite_top(uint8_t(y_cur)));
        // Only a small step of the same sprite glides; a new sprite or a jump
        // (a tunnel, a reset) is drawn where it now is.
        if (previous_attributes[2 * n] == attr && previous_attributes[2 * n + 1] == colour &&
            std::abs(y_prev - y_cur) <= 8 && std::abs(x_cur - x_prev) <= 8) {
            y = float(sprite_top(uint8_t(y_prev))) + float(y_prev - y_cur) * blend;
            x = float(sprite_x(uint8_t(x_prev), n, board_sprites)) + float(x_cur - x_prev) * blend;
        }
        int ix, iy;
        float fx, fy;
        split(x, ix, fx);
        split(y, iy, fy);
        fill_grid(s, fx, fy, grid);
        blend_grid(grid, ix, iy, rows, out);
        if (board_sprites) blend_grid(grid, ix, iy - 256, rows, out);
    }
}

}  // namespace vorblix::video

// The tile layer and the composition of the machine picture.
#include <algorithm>

#include "video/picture.h"

namespace vorblix::video {

MachinePicture machine_picture;
MachinePicture tile_picture;

namespace {

constexpr int width = picture_width;

// The cell of tile column i (2..29) and row j (-2..33) in video and colour
// RAM. The play field's rows 0..31 run down the columns of RAM; the two rows
// above and the two below it are stored row-wise at the end and the start.
int cell_offset(int i, int j) { return j >= 0 && j <= 31 ? 32 * i + j : 32 * (j & 31) + i; }

// A set that decode_graphics refused never reaches the drawing; the size
// check keeps any other set from being read past its end.
bool has_lookup_prom(const RomSet& roms) { return roms.regions[romset::lookup_prom].size() == 256; }

std::span<const uint8_t, 256> lookup_prom_of(const RomSet& roms) {
    return std::span<const uint8_t, 256>(roms.regions[romset::lookup_prom].data(), 256);
}

}  // namespace

// Column 2 is the rightmost, column 29 the leftmost. Tile row r becomes a
// picture column counted from the right, tile pixel b a picture row.
void draw_tiles(const GraphicsTable& g, std::span<const uint8_t, 1024> video_ram,
                std::span<const uint8_t, 1024> colour_ram, MachinePicture& out) {
    for (int j = -2; j <= 33; ++j) {
        const int y0 = 8 * (j + 2);
        for (int i = 2; i <= 29; ++i) {
            const int offset = cell_offset(i, j);
            const uint8_t* tile = g.tiles[video_ram[offset]];
            const int base = (colour_ram[offset] & 31) * 4;
            const uint32_t colour[4] = {lookup_colour(g, base), lookup_colour(g, base + 1),
                                        lookup_colour(g, base + 2), lookup_colour(g, base + 3)};
            const int x0 = 8 * (29 - i);
            for (int b = 0; b < 8; ++b) {
                uint32_t* row = out.pixels + (y0 + b) * width + x0 + 7;
                for (int r = 0; r < 8; ++r) row[-r] = colour[tile[r * 8 + b]];
            }
        }
    }
}

void draw_machine_picture(const RomSet& roms, const Machine& m, bool tiles_only, bool board_sprites) {
    draw_tiles(graphics, m.board.video, m.board.colour, machine_picture);
    if (tiles_only || !has_lookup_prom(roms)) return;
    draw_sprites(graphics, lookup_prom_of(roms), m.board.sprite_attr, m.board.sprite_xy, machine_picture,
                 board_sprites);
}

bool compose_picture(const RomSet& roms, const Machine& m, const SpriteHistory& history,
                     DrawFlags& flags, const ComposePass& pass) {
    if (pass.moved_sprites) {
        // The tile layer is the costly part: redrawn only after a tick, while
        // the sprites are drawn afresh over a copy of it every pass.
        flags.redraw = false;
        flags.new_tick = false;
        if (flags.tile_cache_stale) {
            draw_tiles(graphics, m.board.video, m.board.colour, tile_picture);
            flags.tile_cache_stale = false;
        }
        machine_picture = tile_picture;
        if (!pass.tiles_only && has_lookup_prom(roms))
            draw_sprites_moved(graphics, lookup_prom_of(roms), history.previous_attr, history.previous_xy,
                               history.current_attr, history.current_xy, pass.blend, machine_picture,
                               pass.board_sprites);
        return true;
    }
    if (!flags.new_tick && !flags.redraw && !pass.menu_open) return false;
    flags.new_tick = false;
    flags.redraw = false;
    draw_machine_picture(roms, m, pass.tiles_only, pass.board_sprites);
    flags.tile_cache_stale = true;
    return true;
}

float sprite_blend(double tick_deadline, double now, double tick_period) {
    const double b = 1.0 - (tick_deadline - now) / tick_period;
    return static_cast<float>(b > 0 ? std::min(b, 1.0) : 0.0);
}

}  // namespace vorblix::video

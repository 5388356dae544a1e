#pragma once
// The machine picture: the 224 x 288 portrait picture composed from video
// RAM, colour RAM and the sprite registers. The monitor stands on its side,
// so every ROM graphic is drawn turned by a quarter.
#include <cstdint>
#include <span>

#include "machine/machine.h"
#include "romset/romset.h"
#include "video/graphics.h"

namespace vorblix {

constexpr int picture_width = 224;
constexpr int picture_height = 288;

// Pixels 0x00RRGGBB, rows of 224 words from the top.
struct MachinePicture {
    uint32_t pixels[picture_width * picture_height] = {};
};

// The sprite registers of the previous and the latest machine tick. Sprite n
// uses attribute bytes 2n (code*4 + flips) and 2n+1 (colour) and coordinate
// bytes 2n (x) and 2n+1 (y).
struct SpriteHistory {
    uint8_t previous_attr[16] = {};
    uint8_t current_attr[16] = {};  // RAM 0x4FF0-0x4FFF
    uint8_t previous_xy[16] = {};
    uint8_t current_xy[16] = {};  // registers 0x5060-0x506F
};

// The drawing pass's flags. The start values make the first pass compose.
struct DrawFlags {
    bool new_tick = true;          // a pass ran a machine tick since the last composed picture
    bool tile_cache_stale = true;  // video::tile_picture may not show the current tiles
    bool redraw = false;           // something changed what is shown
};

// What one drawing pass asks of the composition.
struct ComposePass {
    // Sprites drawn between two ticks: motion on, and no --fast, pause,
    // rewind, menu, BINDINGS page or focus pause.
    bool moved_sprites = false;
    bool menu_open = false;
    float blend = 1.0f;  // video::sprite_blend of the pass
    bool tiles_only = false;
    bool board_sprites = true;
};

namespace video {

// The composed picture (tiles, then sprites).
extern MachinePicture machine_picture;
// The tile layer alone, kept while sprites are drawn between two ticks.
extern MachinePicture tile_picture;

// Draws all 28 x 36 tiles; every pixel of out is written.
void draw_tiles(const GraphicsTable& g, std::span<const uint8_t, 1024> video_ram,
                std::span<const uint8_t, 1024> colour_ram, MachinePicture& out);

// Draws the eight sprites, 7 first, over what out holds. board_sprites moves
// sprites 0-2 one pixel left, takes transparency from the lookup PROM, keeps
// sprites within rows 16-271 and shows what is cut off at the bottom again
// 256 rows higher; without it value 0 is transparent and all rows are used.
void draw_sprites(const GraphicsTable& g, std::span<const uint8_t, 256> lookup_prom,
                  std::span<const uint8_t, 16> attributes, std::span<const uint8_t, 16> coordinates,
                  MachinePicture& out, bool board_sprites);

// Draws the eight sprites part of the way (blend, clamped to 0..1) from
// their previous to their current places. A sprite whose attribute or colour
// byte changed, or that moved more than 8 pixels on an axis, is drawn at its
// current place.
void draw_sprites_moved(const GraphicsTable& g, std::span<const uint8_t, 256> lookup_prom,
                        std::span<const uint8_t, 16> previous_attributes,
                        std::span<const uint8_t, 16> previous_coordinates,
                        std::span<const uint8_t, 16> current_attributes,
                        std::span<const uint8_t, 16> current_coordinates, float blend,
                        MachinePicture& out, bool board_sprites);

// The tiles of m into video::machine_picture, then unless tiles_only its
// sprites with the lookup PROM of roms (left out when that region is not
// 256 bytes).
void draw_machine_picture(const RomSet& roms, const Machine& m, bool tiles_only, bool board_sprites);
// The same with the flags of the run's options record (tiles_only, board_sprites).
template <class Options>
void draw_machine_picture(const RomSet& roms, const Machine& m, const Options& options) {
    draw_machine_picture(roms, m, options.tiles_only != 0, options.board_sprites != 0);
}

// Composes video::machine_picture for one drawing pass, with sprites between
// two ticks or as a whole picture, and updates the flags. False when the
// picture of the previous pass was kept.
bool compose_picture(const RomSet& roms, const Machine& m, const SpriteHistory& history,
                     DrawFlags& flags, const ComposePass& pass);

// How far the sprites are from the previous tick to the latest one:
// 1 - (deadline - now) / period, clamped to 0..1 (0 when not a number).
float sprite_blend(double tick_deadline, double now, double tick_period);

}  // namespace video
}  // namespace vorblix

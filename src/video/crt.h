#pragma once
// The CRT look as plain pictures and numbers: the glow around bright pixels,
// the shadow mask, the darkened edge (vignette), the mesh that bends the
// picture like the glass of a tube, the scanline sizes and the CRT LOOK
// presets. crt_sdl.h draws them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/layout.h"

namespace vorblix::crt {

// A CRT LOOK preset: levels 0 off, 1 light, 2 strong.
struct Look {
    const char* name;
    int32_t mask;
    int32_t glow;
    int32_t curve;
    uint8_t scanlines;
};

inline constexpr std::array<Look, 4> looks = {{
    {"OFF", 0, 0, 0, 0},
    {"SUBTLE", 1, 1, 0, 0},
    {"ARCADE MONITOR", 1, 1, 0, 1},
    {"OLD TV", 2, 2, 2, 0},
}};

// The glow picture of width x height pixels of source (rows source_stride
// pixels apart) into out (width x height, 0xFFRRGGBB): each channel above 96
// stretched to 0..255, blurred by two rounds of a box (5 wide at level 1,
// 9 at level 2) across and down, then scaled by 0.3 or 0.6. Any other level,
// or a size that is not positive, gives opaque black. Keeps its scratch
// buffers between calls (the main thread alone draws).
void apply_glow(const uint32_t* source, int source_stride_pixels, int width, int height, int level,
                uint32_t* out);

// The shadow-mask colour of a pixel column (0xFFRRGGBB): red, green and blue
// stripes by column mod 3, the two other channels at 215 (level 1) or 150
// (level 2); any other level leaves the picture as it is (white).
uint32_t mask_colour(int column, int level);
// The mask picture, every row the same.
void mask_pixels(int width, int height, int level, uint32_t* out);
// The vignette picture for a curve level: a grey that falls from the centre
// to 0.75 (level 1) or 0.5 (level 2) in the corners; white at other levels.
void vignette_pixels(int width, int height, int curve_level, uint32_t* out);

// The curve mesh: 29 x 37 vertices row after row, two triangles per quad.
inline constexpr int curve_columns = 29;
inline constexpr int curve_rows = 37;
inline constexpr int curve_vertex_count = curve_columns * curve_rows;                // 1,073
inline constexpr int curve_index_count = (curve_columns - 1) * (curve_rows - 1) * 6;  // 6,048
// The glow texture holds the game columns only: the mesh's u, made for the
// 352-wide canvas, is stretched by 352 / 224 when it draws the glow.
inline constexpr float glow_u_scale = 1.5714285f;

struct CurveVertex {
    float x = 0, y = 0;  // window pixels
    float u = 0, v = 0;  // texture coordinates in the 352-wide canvas
};

// The curve level and game area {x, y, game_width, height} that a mesh or
// map was built for.
struct CurveArea {
    bool built = false;
    int32_t level = 0;
    int32_t game_width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Records the level and area in built_for; false when it held them already.
bool change_area(CurveArea& built_for, int level, int game_width, int height, int x, int y);

struct CurveMesh {
    CurveArea area;
    std::array<CurveVertex, curve_vertex_count> vertices{};
    std::array<int32_t, curve_index_count> indices{};
};

// Rebuilds the mesh over the game area {x, y, game_width, height} when it
// was not built for exactly that area and level; true when it did.
bool update_curve_mesh(CurveMesh& mesh, int level, int game_width, int height, int x, int y);

// Where each window pixel of the bent game area takes its colour from: the
// point of the texture that the mesh puts at the pixel's centre, sampled
// smooth, as a filtering texture unit samples it (the blend of the four
// texels around that point, by their centres). Per pixel, row after row:
// the top-left one of the four texels (an index into rows of
// curve_texels_wide texels: the 224 game columns of the canvas and the
// first column of the side panel, which the smooth canvas blends in at the
// right edge), -1 where the mesh does not cover the pixel; the four texels'
// weights as bytes that add up to 255 (top-left in the low byte, then
// top-right, bottom-left, bottom-right); and the vignette's grey. At the
// texture's edges the weights of the texels past it go to the edge texel,
// so that no sample leaves the texture. The glow picture is sampled at the
// same point (the mesh's u stretched by glow_u_scale lands within 1/10,000
// of a texel of it) and repeats its last column where the canvas goes on
// into the side panel.
inline constexpr int curve_texels_wide = 225;
struct CurveMap {
    CurveArea area;
    std::vector<int32_t> picture;
    std::vector<uint32_t> weights;
    std::vector<uint8_t> vignette;
};

// Makes map for the mesh's game area {layout.x, layout.y, game_width,
// layout.height} at the curve level (rebuilding the mesh first when the area
// or level changed), unless it was made for exactly that already. Each
// triangle of the mesh is filled pixel by pixel: a pixel whose centre lies
// in it takes the texture coordinate that the triangle's corners give there.
// False when the area is empty.
bool update_curve_map(CurveMap& map, CurveMesh& mesh, int curve_level, int game_width, const Layout& layout);

// The texel coordinate in the canvas (x across, y down, texel centres at
// .5) that the map's weights at pixel index i stand for; false where the
// mesh does not cover the pixel.
bool curve_map_texel(const CurveMap& map, size_t i, double& x, double& y);

// The bent game area as the renderer draws it, pixel for pixel: the canvas
// (rows of 352 pixels) sampled through the map, the glow picture (rows of
// 224) sampled the same way and added, saturating (glow null: none), then
// the mask (level 0: none) and the vignette multiplied in as modulating
// textures do (c * m / 255, rounded down). A pixel the mesh does not cover
// gets uncovered. out has rows of out_stride pixels. Keeps a scratch
// texture between calls (the main thread alone draws).
void compose_curved_picture(const CurveMap& map, const uint32_t* canvas, const uint32_t* glow, int mask_level,
                            uint32_t uncovered, uint32_t* out, int out_stride);

// The width in window pixels of the dark line at the right edge of each of
// the 224 game columns: max(1, int(scale * 0.25)).
int scanline_thickness(double scale);
// The left edge of the scanline of game column i (1..224).
int scanline_x(const Layout& layout, int i);

}  // namespace vorblix::crt

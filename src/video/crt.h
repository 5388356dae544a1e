#pragma once
// The CRT look as plain pictures and numbers: the glow around bright pixels,
// the shadow mask, the darkened edge (vignette), the mesh that bends the
// picture like the glass of a tube, the scanline sizes and the CRT LOOK
// presets. crt_sdl.h draws them.
#include <array>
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

// Where each window pixel of the bent game area takes its colour from, for
// bending the picture on the CPU the way the renderer bends it through the
// mesh: an index into the canvas (rows of 352 pixels) and one into the glow
// picture (rows of 224), -1 where the mesh does not cover the pixel; and the
// vignette's grey of each pixel.
struct CurveMap {
    CurveArea area;
    std::vector<int32_t> picture;
    std::vector<int32_t> glow;
    std::vector<uint8_t> vignette;
};

// The bent game area as the renderer draws it, pixel for pixel: the canvas
// through the map, the glow added (saturating; glow null: none), then the
// mask (level 0: none) and the vignette multiplied in as modulating
// textures do (c * m / 255, rounded down). A pixel the mesh does not cover
// gets uncovered. out has rows of out_stride pixels.
void compose_curved_picture(const CurveMap& map, const uint32_t* canvas, const uint32_t* glow, int mask_level,
                            uint32_t uncovered, uint32_t* out, int out_stride);

// The width in window pixels of the dark line at the right edge of each of
// the 224 game columns: max(1, int(scale * 0.25)).
int scanline_thickness(double scale);
// The left edge of the scanline of game column i (1..224).
int scanline_x(const Layout& layout, int i);

}  // namespace vorblix::crt

#include "video/crt_sdl.h"

#include <SDL.h>

#include <array>
#include <vector>

#include "video/canvas.h"

namespace vorblix::crt {
namespace {

constexpr uint8_t scanline_alpha = 110;
constexpr float glow_u_scale = 1.5714285f;  // 352 / 224: the glow texture holds the game columns only

using MakePixels = void (*)(int width, int height, int level, uint32_t* out);

// The cached texture for this size and level, made (static, linear,
// modulating) from make when it is missing or they changed; null when it
// cannot be made.
SDL_Texture* cached_texture(SDL_Renderer* renderer, CachedTexture& cached, int width, int height, int level,
                            MakePixels make) {
    if (cached.tried && cached.width == width && cached.height == height && cached.level == level)
        return cached.texture;
    destroy(cached);
    cached.tried = true;
    cached.width = width;
    cached.height = height;
    cached.level = level;
    if (width <= 0 || height <= 0) return nullptr;
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "linear", SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return nullptr;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    make(width, height, level, pixels.data());
    if (SDL_UpdateTexture(t, nullptr, pixels.data(), width * 4) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_MOD);
    cached.texture = t;
    return t;
}

// The cached picture of the game area's size drawn over it.
void draw_over_game_area(SDL_Renderer* renderer, CachedTexture& cached, int level, int game_width,
                         const Layout& layout, MakePixels make) {
    SDL_Texture* t = cached_texture(renderer, cached, game_width, layout.height, level, make);
    if (!t) return;
    const SDL_Rect to{layout.x, layout.y, game_width, layout.height};
    SDL_RenderCopy(renderer, t, nullptr, &to);
}

// The mesh drawn with texture, colour opaque white; u stretched for the
// 224-wide glow texture.
void draw_mesh(SDL_Renderer* renderer, const CurveMesh& mesh, SDL_Texture* texture, bool glow_texture) {
    const float u_scale = glow_texture ? glow_u_scale : 1.0f;
    std::array<SDL_Vertex, curve_vertex_count> vertices;
    for (int i = 0; i < curve_vertex_count; ++i) {
        const CurveVertex& m = mesh.vertices[i];
        vertices[i] = SDL_Vertex{{m.x, m.y}, {255, 255, 255, 255}, {m.u * u_scale, m.v}};
    }
    SDL_RenderGeometry(renderer, texture, vertices.data(), curve_vertex_count, mesh.indices.data(),
                       curve_index_count);
}

// Texels carry their own position: x in the low 9 bits, y in the 9 above.
constexpr uint32_t position_bits = 9;
constexpr uint32_t not_drawn = 0xFFFFFF;  // a position no texture has

// Which texel of the canvas (glow_texture: of the glow picture) the renderer
// puts at each pixel of area when it draws the mesh: a texture of the same
// size, sampled nearest, whose texels hold their own positions, drawn through
// the mesh over a cleared area and read back. False when a pixel holds no
// position the texture has (the renderer blends texels), or a step fails.
bool map_texels(SDL_Renderer* renderer, const CurveMesh& mesh, const SDL_Rect& area, bool glow_texture,
                std::vector<int32_t>& out) {
    const int width = glow_texture ? canvas_game_width : canvas_width;
    // Nearest texels: a renderer that filters (OpenGL) then gives positions too.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, canvas_height);
    if (!t) return false;
    std::vector<uint32_t> pixels(size_t(width) * canvas_height);
    for (int y = 0; y < canvas_height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(y) << position_bits | x;
    bool ok = SDL_UpdateTexture(t, nullptr, pixels.data(), width * 4) == 0 &&
              SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE) == 0;
    std::vector<uint32_t> drawn(size_t(area.w) * size_t(area.h));
    if (ok) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0xFF, 0xFF, 0xFF, 0xFF);
        SDL_RenderFillRect(renderer, &area);
        draw_mesh(renderer, mesh, t, glow_texture);
        ok = SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, drawn.data(), area.w * 4) == 0;
    }
    SDL_DestroyTexture(t);
    if (!ok) return false;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const uint32_t p = drawn[i] & 0xFFFFFF;
        const uint32_t x = p & ((1u << position_bits) - 1), y = p >> position_bits;
        if (p == not_drawn) {
            out[i] = -1;
        } else if (x < uint32_t(width) && y < uint32_t(canvas_height)) {
            out[i] = int32_t(y * uint32_t(width) + x);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void destroy(CachedTexture& cached) {
    if (cached.texture) SDL_DestroyTexture(cached.texture);
    cached = CachedTexture{};
}

void draw_curved_picture(SDL_Renderer* renderer, CurveMesh& mesh, SDL_Texture* texture, bool glow_texture,
                         int curve_level, int game_width, const Layout& layout) {
    update_curve_mesh(mesh, curve_level, game_width, layout.height, layout.x, layout.y);
    draw_mesh(renderer, mesh, texture, glow_texture);
}

bool update_curve_map(SDL_Renderer* renderer, CurveMap& map, CurveMesh& mesh, int curve_level, int game_width,
                      const Layout& layout) {
    update_curve_mesh(mesh, curve_level, game_width, layout.height, layout.x, layout.y);
    if (!change_area(map.area, curve_level, game_width, layout.height, layout.x, layout.y))
        return !map.picture.empty();
    map.picture.clear();
    map.glow.clear();
    map.vignette.clear();
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(renderer, &output_w, &output_h);
    const SDL_Rect area{layout.x, layout.y, game_width, layout.height};
    if (game_width <= 0 || layout.height <= 0 || area.x < 0 || area.y < 0 || area.x + area.w > output_w ||
        area.y + area.h > output_h)
        return false;
    const size_t n = size_t(game_width) * size_t(layout.height);
    std::vector<int32_t> picture(n), glow(n);
    if (!map_texels(renderer, mesh, area, false, picture) || !map_texels(renderer, mesh, area, true, glow)) return false;
    std::vector<uint32_t> grey(n);
    vignette_pixels(game_width, layout.height, curve_level, grey.data());
    map.vignette.resize(n);
    for (size_t i = 0; i < n; ++i) map.vignette[i] = static_cast<uint8_t>(grey[i]);
    map.picture = std::move(picture);
    map.glow = std::move(glow);
    return true;
}

void draw_scanlines(SDL_Renderer* renderer, const Layout& layout) {
    const int t = scanline_thickness(layout.scale);
    std::array<SDL_Rect, canvas_game_width> rects;
    for (int i = 1; i <= canvas_game_width; ++i) rects[i - 1] = SDL_Rect{scanline_x(layout, i), layout.y, t, layout.height};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, scanline_alpha);
    SDL_RenderFillRects(renderer, rects.data(), canvas_game_width);
}

void draw_mask(SDL_Renderer* renderer, CachedTexture& mask, int level, int game_width, const Layout& layout) {
    draw_over_game_area(renderer, mask, level, game_width, layout, mask_pixels);
}

void draw_vignette(SDL_Renderer* renderer, CachedTexture& vignette, int curve_level, int game_width,
                   const Layout& layout) {
    draw_over_game_area(renderer, vignette, curve_level, game_width, layout, vignette_pixels);
}

}  // namespace vorblix::crt

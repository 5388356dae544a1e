/*
 * Draws the CRT effects through SDL's 2D renderer from the pictures and the mesh that crt.h
 * computes. The mask and vignette go through cached_texture, which rebuilds a caller-owned
 * CachedTexture only when its size or level changes. The bent picture is drawn by first refreshing
 * the caller's CurveMesh and then copying its vertices into SDL vertices on every call. Scanlines
 * are plain blended rectangles, so they need no cached state.
 */
#include "video/crt_sdl.h"

#include <SDL.h>

#include <array>
#include <vector>

#include "video/canvas.h"

namespace vorblix::crt {
namespace {

// Black at this alpha keeps 145/255, about 57%, of the colour beneath each line.
constexpr uint8_t scanline_alpha = 110;

using MakePixels = void (*)(int width, int height, int level, uint32_t* out);

// The cached texture for this size and level, made (static, linear,
// modulating) from make when it is missing or they changed; null when it
// cannot be made.
SDL_Texture* cached_texture(SDL_Renderer* renderer, CachedTexture& cached, int width, int height, int level,
                            MakePixels make) {
    // A hit returns even a null texture, so a failed build is not retried until the size or level
    // changes.
    if (cached.tried && cached.width == width && cached.height == height && cached.level == level)
        return cached.texture;
    // The old texture goes first, and the new size and level are recorded before any failure, so
    // that failure is remembered.
    destroy(cached);
    cached.tried = true;
    cached.width = width;
    cached.height = height;
    cached.level = level;
    if (width <= 0 || height <= 0) return nullptr;
    // SDL reads the scale quality when a texture is created, so the hint must be set before
    // SDL_CreateTexture.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "linear", SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return nullptr;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    make(width, height, level, pixels.data());
    // ARGB8888 is 4 bytes a pixel, so the pitch is width * 4.
    if (SDL_UpdateTexture(t, nullptr, pixels.data(), width * 4) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    // MOD multiplies what is drawn by the texture's colour, so white leaves it unchanged and grey
    // darkens it.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_MOD);
    cached.texture = t;
    return t;
}

// The cached picture of the game area's size drawn over it.
void draw_over_game_area(SDL_Renderer* renderer, CachedTexture& cached, int level, int game_width,
                         const Layout& layout, MakePixels make) {
    // The texture is exactly the game area's size, so it maps one to one onto it with no
    // stretching.
    SDL_Texture* t = cached_texture(renderer, cached, game_width, layout.height, level, make);
    if (!t) return;
    const SDL_Rect to{layout.x, layout.y, game_width, layout.height};
    SDL_RenderCopy(renderer, t, nullptr, &to);
}

// The mesh drawn with texture, colour opaque white; u stretched for the
// 224-wide glow texture.
void draw_mesh(SDL_Renderer* renderer, const CurveMesh& mesh, SDL_Texture* texture, bool glow_texture) {
    // With u = 224/352 ≈ 0.636, the canvas's last game column, scaling by 1.5714 gives about 1.0,
    // the glow texture's right edge.
    const float u_scale = glow_texture ? glow_u_scale : 1.0f;
    std::array<SDL_Vertex, curve_vertex_count> vertices;
    for (int i = 0; i < curve_vertex_count; ++i) {
        const CurveVertex& m = mesh.vertices[i];
        // White vertex colour leaves the texture's colours untinted.
        vertices[i] = SDL_Vertex{{m.x, m.y}, {255, 255, 255, 255}, {m.u * u_scale, m.v}};
    }
    SDL_RenderGeometry(renderer, texture, vertices.data(), curve_vertex_count, mesh.indices.data(),
                       curve_index_count);
}

}  // namespace

void destroy(CachedTexture& cached) {
    if (cached.texture) SDL_DestroyTexture(cached.texture);
    // Resetting tried makes the next cached_texture call build again.
    cached = CachedTexture{};
}

void draw_curved_picture(SDL_Renderer* renderer, CurveMesh& mesh, SDL_Texture* texture, bool glow_texture,
                         int curve_level, int game_width, const Layout& layout) {
    update_curve_mesh(mesh, curve_level, game_width, layout.height, layout.x, layout.y);
    draw_mesh(renderer, mesh, texture, glow_texture);
}

void draw_scanlines(SDL_Renderer* renderer, const Layout& layout) {
    const int t = scanline_thickness(layout.scale);
    std::array<SDL_Rect, canvas_game_width> rects;
    // Rects are indexed from 0 while game columns count from 1, and each rect spans the full
    // game-area height.
    for (int i = 1; i <= canvas_game_width; ++i) rects[i - 1] = SDL_Rect{scanline_x(layout, i), layout.y, t, layout.height};
    // Without the blend mode, the alpha would be ignored and the lines would be solid black.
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

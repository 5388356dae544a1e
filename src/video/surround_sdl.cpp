/*
 * Draws the surround around the game in one of three forms: the user's picture, a cabinet
 * generated for the current window and game rectangle, or a small ambient picture averaged from
 * the canvas and stretched over the window. compose fills the ambient pixels each pass, and draw
 * uploads and renders them; every texture lives in SurroundState and is made on first use. A
 * texture that cannot be made is not retried: the ambient one until destroy_textures, the cabinet
 * one until the window or rectangle changes, and the picture one never, since the picture is
 * dropped. draw falls back from the picture to the generated cabinet in the same call.
 */
#include "video/surround_sdl.h"

#include <SDL.h>

#include "log/log.h"

namespace vorblix::surround {
namespace {

// Bytes per row of the ambient pixels, four per ARGB8888 pixel.
constexpr int ambient_pitch = ambient_width * 4;

// Made while "linear" is in effect: the surround is stretched, never shown
// pixel for pixel.
SDL_Texture* make_texture(SDL_Renderer* renderer, int access, int width, int height) {
    // The hint is set before creation because SDL reads it when the texture is made; the scale
    // mode is then also set on the texture itself.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "linear", SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (t) {
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        // No blending: the texture replaces whatever is under it.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    }
    return t;
}

void destroy_texture(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    // Nulled so a second destroy, or a later make on first use, sees no texture.
    t = nullptr;
}

// The part of a source_w x source_h texture with the window's aspect, over
// the whole window.
void copy_over_window(SDL_Renderer* renderer, SDL_Texture* texture, int source_w, int source_h, int window_w,
                      int window_h) {
    SDL_Rect from;
    centre_crop(from, source_w, source_h, window_w, window_h);
    SDL_RenderCopy(renderer, texture, &from, nullptr);
}

bool draw_ambient(SDL_Renderer* renderer, SurroundState& s, const Layout& l, int window_w, int window_h) {
    // A game rectangle covering the whole window leaves no border, so nothing is drawn.
    if (l.width >= window_w && l.height >= window_h) return false;
    if (!s.ambient_texture && !s.ambient_tried) {
        s.ambient_tried = true;
        s.ambient_texture = make_texture(renderer, SDL_TEXTUREACCESS_STREAMING, ambient_width, ambient_height);
    }
    if (!s.ambient_texture) return false;
    // Uploaded on every draw because compose rewrites the pixels each pass.
    SDL_UpdateTexture(s.ambient_texture, nullptr, s.ambient.data(), ambient_pitch);
    copy_over_window(renderer, s.ambient_texture, ambient_width, ambient_height, window_w, window_h);
    return true;
}

// The user's picture; false (and the picture dropped for the rest of the
// run) when the graphics card cannot hold it.
bool draw_picture(SDL_Renderer* renderer, SurroundState& s, int window_w, int window_h) {
    SurroundPicture& p = s.picture;
    if (!s.picture_texture) {
        s.picture_texture = make_texture(renderer, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
        if (!s.picture_texture ||
            SDL_UpdateTexture(s.picture_texture, nullptr, p.pixels.data(), p.width * 4) != 0) {
            destroy_texture(s.picture_texture);
            // Clearing the picture sets width 0, which stops draw from trying it again.
            p = SurroundPicture{};
            log::write_line("Surround: the picture could not be used on this graphics card (too large); using "
                            "the generated cabinet");
            return false;
        }
    }
    copy_over_window(renderer, s.picture_texture, p.width, p.height, window_w, window_h);
    return true;
}

bool same_place(const Layout& a, const Layout& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool draw_generated_cabinet(SDL_Renderer* renderer, SurroundState& s, const Layout& l, int window_w,
                            int window_h) {
    // Remade only when the window or the rectangle changed, so a texture
    // that failed is not tried again before then.
    if (s.cabinet_w != window_w || s.cabinet_h != window_h || !same_place(s.cabinet_for, l)) {
        destroy_texture(s.cabinet_texture);
        s.cabinet_w = window_w;
        s.cabinet_h = window_h;
        s.cabinet_for = l;
        s.cabinet_texture = make_texture(renderer, SDL_TEXTUREACCESS_STATIC, window_w, window_h);
        if (s.cabinet_texture) {
            // Zeroed before draw_cabinet paints it.
            s.cabinet_pixels.assign(size_t(window_w) * size_t(window_h), 0);
            draw_cabinet(s.cabinet_pixels.data(), window_w, window_h, {l.x, l.y, l.width, l.height});
            if (SDL_UpdateTexture(s.cabinet_texture, nullptr, s.cabinet_pixels.data(), window_w * 4) != 0)
                destroy_texture(s.cabinet_texture);
            s.cabinet_pixels = {};  // the texture holds it
        }
    }
    if (!s.cabinet_texture) return false;
    SDL_RenderCopy(renderer, s.cabinet_texture, nullptr, nullptr);
    return true;
}

}  // namespace

void compose(SurroundState& state, int32_t mode, const Canvas& canvas) {
    if (mode != ambient) return;
    block_average(canvas.pixels, canvas_width, canvas_game_width, canvas_height, ambient_width, ambient_height,
                  state.ambient.data());
}

bool draw(SDL_Renderer* renderer, SurroundState& state, int32_t mode, const Layout& layout, int window_w,
          int window_h) {
    // A window with no area draws nothing.
    if (window_w <= 0 || window_h <= 0) return false;
    if (mode == ambient) return draw_ambient(renderer, state, layout, window_w, window_h);
    if (mode != cabinet) return false;
    if (state.picture.width > 0 && draw_picture(renderer, state, window_w, window_h)) return true;
    return draw_generated_cabinet(renderer, state, layout, window_w, window_h);
}

void destroy_textures(SurroundState& state) {
    destroy_texture(state.picture_texture);
    destroy_texture(state.ambient_texture);
    destroy_texture(state.cabinet_texture);
    // Reset so each texture can be made again after this: a zero cabinet size never matches a
    // drawn window, whose sides draw requires to be positive.
    state.ambient_tried = false;
    state.cabinet_w = state.cabinet_h = 0;
}

}  // namespace vorblix::surround

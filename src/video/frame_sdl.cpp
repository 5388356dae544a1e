#include "video/frame_sdl.h"

#include <SDL.h>

#include <vector>

#include "log/log.h"
#include "video/crt.h"
#include "video/png_file.h"

namespace vorblix::video {
namespace {

constexpr int glow_pitch = canvas_game_width * 4;

// A texture keeps the filtering that the scale-quality hint had when it was made.
SDL_Texture* streaming_texture(SDL_Renderer* renderer, int width, int height, const char* quality,
                               SDL_BlendMode blend) {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, quality, SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // The canvas keeps its top byte 0: the pictures are copied, never blended.
    if (t) SDL_SetTextureBlendMode(t, blend);
    return t;
}

void destroy_texture(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

// Uploads the new canvas and makes its glow.
void upload(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan,
            const Canvas& canvas, const SurroundSteps& surround) {
    FrameTextures& t = state.textures;
    if (t.sharp) SDL_UpdateTexture(t.sharp, nullptr, canvas.pixels, canvas_pitch);
    if (t.smooth) SDL_UpdateTexture(t.smooth, nullptr, canvas.pixels, canvas_pitch);
    if (plan.surround && surround.compose) surround.compose(canvas);
    if (!plan.glow) return;
    if (!t.glow)
        t.glow = streaming_texture(renderer, canvas_game_width, canvas_height, "linear", SDL_BLENDMODE_ADD);
    if (!t.glow) return;
    crt::apply_glow(canvas.pixels, canvas_width, canvas_game_width, canvas_height, settings.glow,
                    state.glow_pixels.data());
    SDL_UpdateTexture(t.glow, nullptr, state.glow_pixels.data(), glow_pitch);
}

void draw_flat(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan) {
    const Layout& l = plan.layout;
    FrameTextures& t = state.textures;
    const SDL_Rect from{0, 0, plan.picture_w, canvas_height};
    const SDL_Rect to{l.x, l.y, l.width, l.height};
    SDL_RenderCopy(renderer, l.whole ? t.sharp : t.smooth, &from, &to);
    if (plan.glow && t.glow) {
        const SDL_Rect glow_to{l.x, l.y, plan.game_width, l.height};
        SDL_RenderCopy(renderer, t.glow, nullptr, &glow_to);
    }
    if (plan.scanlines) crt::draw_scanlines(renderer, l);
    if (plan.mask) crt::draw_mask(renderer, t.mask, settings.mask, plan.game_width, l);
}

void draw_curved(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan) {
    const Layout& l = plan.layout;
    FrameTextures& t = state.textures;
    crt::draw_curved_picture(renderer, state.mesh, t.smooth, false, settings.curve, plan.game_width, l);
    if (plan.picture_w == canvas_width) {
        // The side panel is never bent.
        const SDL_Rect from{canvas_game_width, 0, canvas_width - canvas_game_width, canvas_height};
        const SDL_Rect to{l.x + plan.game_width, l.y, l.width - plan.game_width, l.height};
        SDL_RenderCopy(renderer, t.smooth, &from, &to);
    }
    if (plan.glow && t.glow)
        crt::draw_curved_picture(renderer, state.mesh, t.glow, true, settings.curve, plan.game_width, l);
    if (plan.mask) crt::draw_mask(renderer, t.mask, settings.mask, plan.game_width, l);
    crt::draw_vignette(renderer, t.vignette, settings.curve, plan.game_width, l);
}

}  // namespace

bool make_picture_textures(SDL_Renderer* renderer, FrameTextures& textures, std::string& error) {
    textures.sharp = streaming_texture(renderer, canvas_width, canvas_height, "nearest", SDL_BLENDMODE_NONE);
    if (textures.sharp)
        textures.smooth = streaming_texture(renderer, canvas_width, canvas_height, "linear", SDL_BLENDMODE_NONE);
    if (textures.sharp && textures.smooth) return true;
    error = SDL_GetError();
    destroy_textures(textures);
    return false;
}

void destroy_textures(FrameTextures& textures) {
    destroy_texture(textures.sharp);
    destroy_texture(textures.smooth);
    destroy_texture(textures.glow);
    crt::destroy(textures.mask);
    crt::destroy(textures.vignette);
}

FramePlan draw_frame(SDL_Renderer* renderer, SDL_Window* window, FrameState& state, const FrameSettings& settings,
                     bool composed, const Canvas& canvas, const SurroundSteps& surround) {
    int window_w = 0, window_h = 0;
    SDL_GetWindowSize(window, &window_w, &window_h);
    const FramePlan plan = plan_frame(settings, window_w, window_h);
    if (composed) upload(renderer, state, settings, plan, canvas, surround);

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    log_layout(state.log, window_w, window_h, plan.layout);
    if (plan.surround && surround.draw) surround.draw(plan.layout, window_w, window_h);
    log_curve(state.log, settings);
    if (plan.curved)
        draw_curved(renderer, state, settings, plan);
    else
        draw_flat(renderer, state, settings, plan);
    return plan;
}

bool take_shot(SDL_Renderer* renderer, std::string& path) {
    int width = 0, height = 0;
    bool ok = SDL_GetRendererOutputSize(renderer, &width, &height) == 0 && width > 0 && height > 0;
    std::vector<uint32_t> pixels;
    if (ok) {
        pixels.resize(size_t(width) * size_t(height));
        ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    }
    std::string error = ok ? "" : std::string("the picture could not be read back (") + SDL_GetError() + ")";
    ok = ok && write_png_file(path, pixels.data(), width, height, &error);
    log::write_line(ok ? "Shot: wrote " + path + " (" + std::to_string(width) + "x" + std::to_string(height) + ")"
                       : "Shot: could not write " + path + " (" + error + ")");
    path.clear();
    return ok;
}

}  // namespace vorblix::video

/*
 * Draws one frame through SDL. The new canvas is uploaded to a sharp and a smooth streaming
 * texture, and its glow is made. Then the window is cleared, the surround draws, and the picture
 * is drawn flat or curved. On the curved path a GPU renderer uses the mesh; a renderer that draws
 * on the CPU gets a texture bent in software instead, cached in state.bent and redone only when
 * its inputs change. state.cpu_renderer is asked once, lazily, and is shared by upload and
 * draw_frame. The file also destroys the textures and reads back the drawn picture for a PNG shot.
 */
#include "video/frame_sdl.h"

#include <SDL.h>

#include <vector>

#include "log/log.h"
#include "video/crt.h"
#include "video/png_file.h"

namespace vorblix::video {
namespace {

// Bytes per row of the glow buffer: only the game area's canvas_game_width columns, 4 bytes each
// for ARGB8888, because the glow never covers the side panel.
constexpr int glow_pitch = canvas_game_width * 4;

// A texture keeps the filtering that the scale-quality hint had when it was made.
SDL_Texture* streaming_texture(SDL_Renderer* renderer, int width, int height, const char* quality,
                               SDL_BlendMode blend) {
    // Override priority makes this value win over a hint set anywhere else, so each texture gets
    // exactly the filtering its caller asked for.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, quality, SDL_HINT_OVERRIDE);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // The canvas keeps its top byte 0: the pictures are copied, never blended.
    if (t) SDL_SetTextureBlendMode(t, blend);
    // Null when SDL cannot make the texture; callers test for it and read SDL_GetError themselves.
    return t;
}

// Taking the pointer by reference and nulling it lets later `if (t.glow)` style tests see the
// texture as gone, and lets destroy_textures run again without destroying anything twice.
void destroy_texture(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

// The OpenGL driver's renderer name, empty when the renderer is not OpenGL
// or the name cannot be read (the renderer's context is the current one).
std::string gl_renderer_name(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // Only renderer names starting with "opengl" pass; the 6-character compare also accepts longer
    // names such as "opengles2".
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
        return "";
    // glGetString needs a current context; without one the name is reported as empty, which counts
    // as a hardware driver.
    if (!SDL_GL_GetCurrentContext()) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    // The function is fetched through SDL at run time, so this file needs no OpenGL header or
    // link-time library.
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
    // A null answer from the driver also gives an empty name.
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Case-insensitive substring test: "LLVMPIPE" is lowered to "llvmpipe" and matches. An empty name
// matches no word, so a non-OpenGL renderer gives false here.
bool software_gl_driver(const std::string& name) {
    std::string lower = name;
    // The cast to unsigned char keeps bytes above 127 from reaching SDL_tolower as negative
    // values.
    for (char& c : lower) c = static_cast<char>(SDL_tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool software_renderer(SDL_Renderer* renderer, FrameState& state) {
    // -1 means not asked yet. The first call asks without logging; later calls reuse the recorded
    // 0 or 1.
    if (state.cpu_renderer < 0) check_cpu_renderer(renderer, state, false);
    return state.cpu_renderer == 1;
}

// Uploads the new canvas and makes its glow.
void upload(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan,
            const Canvas& canvas, const SurroundSteps& surround) {
    FrameTextures& t = state.textures;
    // Both picture textures get every new canvas: draw_flat picks one by the layout, and the curve
    // and the side panel read the smooth one.
    if (t.sharp) SDL_UpdateTexture(t.sharp, nullptr, canvas.pixels, canvas_pitch);
    if (t.smooth) SDL_UpdateTexture(t.smooth, nullptr, canvas.pixels, canvas_pitch);
    // The CPU bend reads its own copy of the canvas, so the copy is kept only when that path can
    // be taken. Invalidating the held bend makes the next curved pass bend the new picture.
    if (state.bend_on_cpu && software_renderer(renderer, state)) {
        state.shown_canvas.assign(std::begin(canvas.pixels), std::end(canvas.pixels));
        state.bent.valid = false;
    }
    if (plan.surround && surround.compose) surround.compose(canvas);
    if (!plan.glow) return;
    // Made on the first pass that wants a glow, with additive blending so it brightens the picture
    // under it.
    if (!t.glow)
        t.glow = streaming_texture(renderer, canvas_game_width, canvas_height, "linear", SDL_BLENDMODE_ADD);
    // If the glow texture cannot be made, the glow is skipped; the draw paths test t.glow as well.
    if (!t.glow) return;
    // Gets the canvas's full width and the game width, and writes into glow_pixels, which
    // FrameState sizes canvas_game_width x canvas_height. The CPU bend also reads this buffer.
    crt::apply_glow(canvas.pixels, canvas_width, canvas_game_width, canvas_height, settings.glow,
                    state.glow_pixels.data());
    SDL_UpdateTexture(t.glow, nullptr, state.glow_pixels.data(), glow_pitch);
}

void draw_flat(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan) {
    const Layout& l = plan.layout;
    FrameTextures& t = state.textures;
    // picture_w decides whether the side panel's columns are taken from the canvas along with the
    // game area.
    const SDL_Rect from{0, 0, plan.picture_w, canvas_height};
    const SDL_Rect to{l.x, l.y, l.width, l.height};
    // A whole-number scale uses the nearest-filtered texture, keeping pixels crisp; any other
    // scale uses the linear one.
    SDL_RenderCopy(renderer, l.whole ? t.sharp : t.smooth, &from, &to);
    if (plan.glow && t.glow) {
        // The glow is stretched over the game area's width only, not over the panel.
        const SDL_Rect glow_to{l.x, l.y, plan.game_width, l.height};
        SDL_RenderCopy(renderer, t.glow, nullptr, &glow_to);
    }
    if (plan.scanlines) crt::draw_scanlines(renderer, l);
    if (plan.mask) crt::draw_mask(renderer, t.mask, settings.mask, plan.game_width, l);
}

// The side panel, when shown, beside the curved game area: it is never bent.
void draw_side_panel(SDL_Renderer* renderer, FrameTextures& t, const FramePlan& plan) {
    // The panel is drawn only when the plan's picture is the whole canvas width.
    if (plan.picture_w != canvas_width) return;
    const Layout& l = plan.layout;
    // The source is the columns from canvas_game_width to canvas_width. The destination starts
    // right after the game area and takes the rest of the layout's width.
    const SDL_Rect from{canvas_game_width, 0, canvas_width - canvas_game_width, canvas_height};
    const SDL_Rect to{l.x + plan.game_width, l.y, l.width - plan.game_width, l.height};
    SDL_RenderCopy(renderer, t.smooth, &from, &to);
}

// The bent game area's texture for this pass's size; null when it cannot be made.
SDL_Texture* bent_texture(SDL_Renderer* renderer, FrameTextures& t, int width, int height) {
    // The texture is reused only at the same size; any other size destroys it and makes a new one.
    if (t.bent && t.bent_width == width && t.bent_height == height) return t.bent;
    destroy_texture(t.bent);
    // Nearest filtering, because the bent pixels are copied to the window one to one.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    t.bent = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // The size is stored even when creation fails; the null pointer alone makes the next call try
    // again.
    t.bent_width = width;
    t.bent_height = height;
    return t.bent;
}

// The curved game area bent on the CPU, as the mesh, glow, mask and
// vignette would draw it, copied to the window pixel for pixel. With a
// surround under the game area, the mask and the vignette darken it first
// and the pixels outside the mesh let it through; else they are black.
// False when the texture cannot be had: the mesh is drawn instead.
bool draw_bent_on_cpu(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings,
                      const FramePlan& plan, bool under_surround) {
    const Layout& l = plan.layout;
    FrameTextures& t = state.textures;
    // Nothing has been uploaded for the CPU to bend yet, so the caller falls back to the mesh.
    if (state.shown_canvas.empty()) return false;
    // Checked before bent_texture: a size change replaces the texture, whose new contents must
    // then be bent again.
    const bool same_size = t.bent && t.bent_width == plan.game_width && t.bent_height == l.height;
    SDL_Texture* bent = bent_texture(renderer, t, plan.game_width, l.height);
    if (!bent) return false;
    const bool glow = plan.glow && t.glow;
    // A mask that is off counts as 0, so the cache comparison below sees one value for every off
    // state.
    const int32_t mask = plan.mask ? settings.mask : 0;
    FrameState::Bent& held = state.bent;
    const crt::CurveArea& area = state.curve_map.area;
    // The held picture is reused only when every input matches: validity, texture size, mask,
    // glow, surround and the curve area's level, size and position.
    const bool same = held.valid && same_size && held.mask == mask && held.glow == glow &&
                      held.under_surround == under_surround && held.area.level == area.level &&
                      held.area.game_width == area.game_width && held.area.height == area.height &&
                      held.area.x == area.x && held.area.y == area.y;
    if (!same) {
        void* pixels = nullptr;
        int pitch = 0;
        // Cleared before locking, so a failed lock leaves the held bend marked stale.
        held.valid = false;
        if (SDL_LockTexture(bent, nullptr, &pixels, &pitch) != 0) return false;
        // Pixels outside the mesh get 0 (fully transparent) under a surround and opaque black
        // otherwise; pitch / 4 turns the byte pitch into 32-bit words.
        crt::compose_curved_picture(state.curve_map, state.shown_canvas.data(),
                                    glow ? state.glow_pixels.data() : nullptr, mask,
                                    under_surround ? 0u : 0xFF000000u, static_cast<uint32_t*>(pixels), pitch / 4);
        SDL_UnlockTexture(bent);
        held = FrameState::Bent{true, area, mask, glow, under_surround};
    }
    if (under_surround) {
        if (plan.mask) crt::draw_mask(renderer, t.mask, settings.mask, plan.game_width, l);
        crt::draw_vignette(renderer, t.vignette, settings.curve, plan.game_width, l);
    }
    // BLEND lets transparent pixels show the surround drawn before; NONE copies every pixel as it
    // is.
    SDL_SetTextureBlendMode(bent, under_surround ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_Rect to{l.x, l.y, plan.game_width, l.height};
    SDL_RenderCopy(renderer, bent, nullptr, &to);
    return true;
}

void draw_curved(SDL_Renderer* renderer, FrameState& state, const FrameSettings& settings, const FramePlan& plan,
                 bool on_cpu, bool under_surround) {
    const Layout& l = plan.layout;
    FrameTextures& t = state.textures;
    // If the CPU bend cannot be made, the pass falls through to the mesh path below.
    if (on_cpu && draw_bent_on_cpu(renderer, state, settings, plan, under_surround)) {
        draw_side_panel(renderer, t, plan);
        return;
    }
    // Mesh order: the smooth picture, the flat side panel, the glow over the picture, then the
    // mask and the vignette on top.
    crt::draw_curved_picture(renderer, state.mesh, t.smooth, false, settings.curve, plan.game_width, l);
    draw_side_panel(renderer, t, plan);
    if (plan.glow && t.glow)
        crt::draw_curved_picture(renderer, state.mesh, t.glow, true, settings.curve, plan.game_width, l);
    if (plan.mask) crt::draw_mask(renderer, t.mask, settings.mask, plan.game_width, l);
    crt::draw_vignette(renderer, t.vignette, settings.curve, plan.game_width, l);
}

}  // namespace

bool make_picture_textures(SDL_Renderer* renderer, FrameTextures& textures, std::string& error) {
    // smooth is tried only after sharp exists. On any failure SDL's error text is read before
    // destroy_textures, which could replace it, and both textures are destroyed so no half set
    // remains.
    textures.sharp = streaming_texture(renderer, canvas_width, canvas_height, "nearest", SDL_BLENDMODE_NONE);
    if (textures.sharp)
        textures.smooth = streaming_texture(renderer, canvas_width, canvas_height, "linear", SDL_BLENDMODE_NONE);
    if (textures.sharp && textures.smooth) return true;
    error = SDL_GetError();
    destroy_textures(textures);
    return false;
}

bool check_cpu_renderer(SDL_Renderer* renderer, FrameState& state, bool log_driver) {
    SDL_RendererInfo info;
    // SDL's software renderer counts as CPU at once; only a renderer without that flag has its
    // OpenGL driver name read.
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    const std::string gl = software ? "" : gl_renderer_name(renderer);
    const bool on_cpu = software || software_gl_driver(gl);
    state.cpu_renderer = on_cpu ? 1 : 0;
    // The answer may switch between the CPU and mesh paths, so any held bend is discarded.
    state.bent.valid = false;
    // Logged only when an OpenGL name was read; a software SDL renderer logs nothing here.
    if (log_driver && !gl.empty())
        log::write_line("Renderer: OpenGL driver " + gl +
                        (on_cpu ? ", a software one: the CRT look is drawn on the CPU" : ""));
    return on_cpu;
}

std::string software_gl_driver_of(SDL_Renderer* renderer) {
    std::string gl = gl_renderer_name(renderer);
    return software_gl_driver(gl) ? gl : "";
}

void destroy_textures(FrameTextures& textures) {
    destroy_texture(textures.sharp);
    destroy_texture(textures.smooth);
    destroy_texture(textures.glow);
    destroy_texture(textures.bent);
    crt::destroy(textures.mask);
    crt::destroy(textures.vignette);
}

FramePlan draw_frame(SDL_Renderer* renderer, SDL_Window* window, FrameState& state, const FrameSettings& settings,
                     bool composed, const Canvas& canvas, const SurroundSteps& surround) {
    int window_w = 0, window_h = 0;
    SDL_GetWindowSize(window, &window_w, &window_h);
    // The plan is remade from the current window size each pass, so resizes take effect on the
    // next frame.
    const FramePlan plan = plan_frame(settings, window_w, window_h);
    // Without a new picture, the textures and glow keep the last uploaded canvas.
    if (composed) upload(renderer, state, settings, plan, canvas, surround);
    // Short-circuit order: the curve map is updated only when the pass is curved, CPU bending is
    // allowed and the renderer draws on the CPU.
    const bool on_cpu = plan.curved && state.bend_on_cpu && software_renderer(renderer, state) &&
                        crt::update_curve_map(state.curve_map, state.mesh, settings.curve, plan.game_width,
                                              plan.layout);

    // Blending off with opaque black, so the clear fully replaces the previous frame.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    log_layout(state.log, window_w, window_h, plan.layout);
    // The surround draws after the clear and before the picture; whether it drew decides if the
    // CPU-bent picture is blended over it.
    const bool surround_drawn = plan.surround && surround.draw && surround.draw(plan.layout, window_w, window_h);
    log_curve(state.log, settings);
    if (plan.curved)
        draw_curved(renderer, state, settings, plan, on_cpu, surround_drawn);
    else
        draw_flat(renderer, state, settings, plan);
    return plan;
}

bool take_shot(SDL_Renderer* renderer, std::string& path) {
    int width = 0, height = 0;
    // The renderer's output size is in real pixels, which can differ from the window size on
    // high-DPI displays; a zero size means nothing is read.
    bool ok = SDL_GetRendererOutputSize(renderer, &width, &height) == 0 && width > 0 && height > 0;
    std::vector<uint32_t> pixels;
    if (ok) {
        // The size_t product avoids int overflow for large outputs.
        pixels.resize(size_t(width) * size_t(height));
        ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    }
    // A read failure fills the error here; otherwise write_png_file may fill it with its own text.
    std::string error = ok ? "" : std::string("the picture could not be read back (") + SDL_GetError() + ")";
    ok = ok && write_png_file(path, pixels.data(), width, height, &error);
    log::write_line(ok ? "Shot: wrote " + path + " (" + std::to_string(width) + "x" + std::to_string(height) + ")"
                       : "Shot: could not write " + path + " (" + error + ")");
    // Cleared whether or not the write worked, so the shot is attempted only once.
    path.clear();
    return ok;
}

}  // namespace vorblix::video

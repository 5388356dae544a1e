#pragma once
// One drawing pass: the canvas uploaded to the window's textures, the window
// cleared, the surround, the picture flat or through the curve mesh, the
// glow, scanlines, mask and vignette; and the --shot screenshot. The caller
// presents afterwards.
//
// In a pass that composes a picture the caller first composes the machine
// picture, copies it into the canvas and draws the pages
// (overlay::copy_machine_picture, overlay::draw_pages), then calls
// draw_frame with composed set, counts pictures_drawn, and after draw_frame
// takes the shot when shot_due says so, then presents.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video/canvas.h"
#include "video/crt_sdl.h"
#include "video/frame_plan.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace vorblix::video {

struct FrameTextures {
    SDL_Texture* sharp = nullptr;   // 352 x 288 streaming, nearest: whole-number scales
    SDL_Texture* smooth = nullptr;  // 352 x 288 streaming, linear: other scales and the curve
    SDL_Texture* glow = nullptr;    // 224 x 288 streaming, linear, additive; made on first use
    crt::CachedTexture mask;
    crt::CachedTexture vignette;
    // The game area bent on the CPU (software renderers): streaming, the
    // game area's size, made when missing or that size changed.
    SDL_Texture* bent = nullptr;
    int bent_width = 0;
    int bent_height = 0;
};

// What the drawing pass keeps from one pass to the next.
struct FrameState {
    FrameTextures textures;
    crt::CurveMesh mesh;
    // A renderer that draws on the CPU bends the curved picture through
    // this map, made from the mesh and sampled smooth as a graphics card
    // samples the mesh: SDL's software renderer fills the mesh's triangles
    // leaving texel columns out and samples nearest. Cleared, the mesh is
    // drawn whatever the renderer.
    bool bend_on_cpu = true;
    // The renderer draws on the CPU (SDL's software renderer, or OpenGL
    // through a software driver): 1 yes, 0 no, -1 not asked yet.
    int cpu_renderer = -1;
    crt::CurveMap curve_map;
    std::vector<uint32_t> shown_canvas;  // the canvas last uploaded, which the CPU bends
    // What the bent texture holds, so that a pass with nothing new shows it
    // again instead of bending the same picture once more.
    struct Bent {
        bool valid = false;
        crt::CurveArea area;
        int32_t mask = 0;
        bool glow = false;
        bool under_surround = false;
    } bent;
    FrameLog log;
    std::vector<uint32_t> glow_pixels = std::vector<uint32_t>(canvas_game_width * canvas_height);
};

// The surround's two steps (ambient picture from the canvas in a composing
// pass; drawing after the clear, true when it drew anything). An empty step
// draws nothing: the window stays black around the picture.
struct SurroundSteps {
    std::function<void(const Canvas& canvas)> compose;
    std::function<bool(const Layout& layout, int window_w, int window_h)> draw;
};

// Start-up: the sharp and the smooth picture texture. False (with SDL's
// error text in error) when either cannot be made.
bool make_picture_textures(SDL_Renderer* renderer, FrameTextures& textures, std::string& error);
// Whether the renderer draws on the CPU (recorded in state.cpu_renderer):
// SDL's software renderer, or OpenGL whose driver is a software one (its
// renderer name says llvmpipe, softpipe, swrast, Software Rasterizer or
// SwiftShader); the CRT look is then bent on the CPU. Logs the OpenGL
// driver's name when log_driver is set.
bool check_cpu_renderer(SDL_Renderer* renderer, FrameState& state, bool log_driver);
// The OpenGL driver's name when the renderer is OpenGL on a software driver
// (as check_cpu_renderer tells them), else empty.
std::string software_gl_driver_of(SDL_Renderer* renderer);
// Destroys every texture that exists.
void destroy_textures(FrameTextures& textures);

// The drawing pass up to the present. composed: the canvas holds a new
// picture (uploaded, and its glow made). Returns the plan it drew by.
FramePlan draw_frame(SDL_Renderer* renderer, SDL_Window* window, FrameState& state, const FrameSettings& settings,
                     bool composed, const Canvas& canvas, const SurroundSteps& surround);

// Reads back what the renderer drew (before the present) and writes it as
// a PNG file at path; logs "Shot: wrote P (WxH)" or "Shot: could not write
// P" and clears path, so that the shot is taken once. True when written.
bool take_shot(SDL_Renderer* renderer, std::string& path);

}  // namespace vorblix::video

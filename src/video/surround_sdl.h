#pragma once
// The surround on the screen: the ambient picture made from the canvas in a
// composing pass, and after the window is cleared the user's picture, the
// generated cabinet or the ambient picture stretched over the whole window.
#include <cstdint>
#include <vector>

#include "video/canvas.h"
#include "video/layout.h"
#include "video/surround.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vorblix::surround {

enum Mode : int32_t { black = 0, cabinet = 1, ambient = 2 };

// What the surround keeps from one pass to the next.
struct SurroundState {
    SurroundPicture picture;  // the user's "surround.png"; width 0: none (or dropped)
    std::vector<uint32_t> ambient = std::vector<uint32_t>(ambient_width * ambient_height, 0xFF000000u);
    SDL_Texture* picture_texture = nullptr;  // static, made on first use
    SDL_Texture* ambient_texture = nullptr;  // streaming 28 x 36, made on first use
    bool ambient_tried = false;              // a failed ambient texture is not tried again
    // The cabinet: static, window-sized, made for this window and rectangle
    // (a failed one is not tried again until they change).
    SDL_Texture* cabinet_texture = nullptr;
    int cabinet_w = 0, cabinet_h = 0;
    Layout cabinet_for;
    std::vector<uint32_t> cabinet_pixels;
};

// A composing pass: the ambient picture from the canvas's game area (in
// ambient mode only).
void compose(SurroundState& state, int32_t mode, const Canvas& canvas);

// Draws the surround of mode over the whole window_w x window_h window
// around layout. Purist mode is the caller's: it draws no surround at all.
// True when something was drawn.
bool draw(SDL_Renderer* renderer, SurroundState& state, int32_t mode, const Layout& layout, int window_w,
          int window_h);

// Destroys the textures that exist.
void destroy_textures(SurroundState& state);

}  // namespace vorblix::surround

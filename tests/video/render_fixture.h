#pragma once
// A window with its renderer and picture textures on an SDL video driver, the
// pixels it drew read back, and the canvas of the synthetic ROM set's picture
// with blocks of known colour where the drawing tests look.
#include <SDL.h>

#include <string>
#include <vector>

#include "video/canvas.h"
#include "video/frame_sdl.h"
#include "video_fixture.h"

namespace vorblix::test {

struct RenderWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    video::FrameState frame;
    std::string error;  // what failed, empty when the window is ready

    // driver null keeps what SDL_VIDEODRIVER says; flags go to SDL_CreateRenderer
    // (0: what the driver offers first).
    RenderWindow(int width, int height, const char* driver, uint32_t renderer_flags, int x = 0, int y = 0) {
        if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("video: ") + SDL_GetError();
            return;
        }
        window = SDL_CreateWindow("Vorblix", x, y, width, height, 0);
        if (window) renderer = SDL_CreateRenderer(window, -1, renderer_flags);
        if (!renderer) renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!renderer) {
            error = std::string("window: ") + SDL_GetError();
            return;
        }
        if (!video::make_picture_textures(renderer, frame.textures, error)) error = "textures: " + error;
    }
    ~RenderWindow() {
        video::destroy_textures(frame.textures);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    void resize(int width, int height) { SDL_SetWindowSize(window, width, height); }

    // One pass over canvas that composes.
    video::FramePlan draw(const video::FrameSettings& settings, const Canvas& canvas) {
        return video::draw_frame(renderer, window, frame, settings, true, canvas, {});
    }

    // What the renderer drew so far (before the present), 0x00RRGGBB.
    std::vector<uint32_t> read_back(int& width, int& height) const {
        SDL_GetRendererOutputSize(renderer, &width, &height);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }
};

// The known blocks of the synthetic canvas.
inline constexpr uint32_t centre_colour = 0x3060C0;  // 48 x 48 around the game area's centre
inline constexpr int centre_x = 88, centre_y = 120, centre_size = 48;
inline constexpr uint32_t corner_colour = 0x50A050;  // 16 x 16 in each corner of the game area
inline constexpr uint32_t panel_colour = 0x602040;   // the side panel, under its text

// The synthetic ROM set's picture (text in every row band) in the game
// columns, the blocks above over it, and a side panel with text.
inline void synthetic_canvas(Canvas& c) {
    RomSet roms = picture_rom_set();
    for (char ch = 'A'; ch <= 'Z'; ++ch) put_tile(roms, ch, font_glyph(ch, 3));
    for (char ch = '0'; ch <= '9'; ++ch) put_tile(roms, ch, font_glyph(ch, 2));
    video::decode_graphics(roms, video::graphics);
    Machine m = machine_with_program({});
    for (uint8_t& v : m.board.video) v = ' ';
    put_text(m.board, 1, -2, "SCORE 0123456789", 1);
    put_text(m.board, 1, -1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2);
    for (int row = 0; row < 32; row += 3) put_text(m.board, 1, row, "THE QUICK BROWN FOX 123", uint8_t(3 + row % 5));
    put_text(m.board, 1, 33, "JUMPS OVER 456789", 6);
    video::draw_machine_picture(roms, m, false, true);
    overlay::copy_machine_picture(video::machine_picture, c);

    overlay::fill_rect(c, centre_x, centre_y, centre_size, centre_size, centre_colour);
    for (int x : {0, canvas_game_width - 16})
        for (int y : {0, canvas_height - 16}) overlay::fill_rect(c, x, y, 16, 16, corner_colour);
    overlay::fill_rect(c, canvas_game_width, 0, canvas_width - canvas_game_width, canvas_height, panel_colour);
    overlay::draw_text(video::graphics, c, 232, 40, "SIDE PANEL", 0xFFFF00);
}

}  // namespace vorblix::test

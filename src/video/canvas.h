#pragma once
// The overlay canvas: one 352 x 288 software picture that holds a copy of the
// machine picture in its left 224 columns and the side panel in the right
// 128, and the primitives every front-end page draws with (rectangles, text
// in the game's own tile font, dimming). Every primitive clips each pixel to
// the canvas. Plain C++: the drawing pass uploads the canvas to the window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "video/graphics.h"
#include "video/picture.h"

namespace vorblix {

constexpr int canvas_width = 352;
constexpr int canvas_height = 288;
constexpr int canvas_game_width = 224;  // columns 0..223; 224..351 are the side panel
constexpr int canvas_pitch = canvas_width * 4;

// Pixels 0x00RRGGBB, rows of 352 words from the top.
struct Canvas {
    uint32_t pixels[canvas_width * canvas_height] = {};
};

namespace overlay {

// The canvas the drawing pass shows.
extern Canvas canvas;

// Every pixel of columns x..x+w-1, rows y..y+h-1; nothing when w or h is 0 or less.
void fill_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour);
// A one-pixel outline of the same rectangle.
void draw_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour);
// text from (x, y), 8 pixels a character, in the tile font (tiles by
// character code): letters (lower case as upper case) and digits from their
// tiles, '-' as a bar, anything else leaves its cell untouched.
void draw_text(const GraphicsTable& font, Canvas& c, int x, int y, const char* text, uint32_t colour);
// The label when it has at most max characters, else its first max - 1 and
// a "-". A max of 0 gives the empty text.
std::string fit_label(const std::string& label, size_t max);
// The width of a key cap: 15 for the arrow caps UP, DOWN, LEFT and RIGHT,
// else 8 per character + 6.
int key_cap_width(const std::string& label);
// Half brightness over the game columns 0..223 (the side panel is kept).
void halve_game_area(Canvas& c);
// Quarter brightness over the whole canvas.
void quarter_canvas(Canvas& c);
// The page shown while the window's focus loss pauses the game.
void draw_paused_page(const GraphicsTable& font, Canvas& c);
// The machine picture into the game columns 0..223.
void copy_machine_picture(const MachinePicture& picture, Canvas& c);

}  // namespace overlay
}  // namespace vorblix

#pragma once
// The pictures around the game picture when the window is larger than it:
// the user's own "surround.png" (read by the program's own PNG reader), the
// cabinet the program draws when there is none, and the ambient picture, a
// dimmed block average of the game picture. Plain C++ (SDL_Rect is a plain
// record); the drawing pass puts them on the screen (video/surround_sdl.h).
#include <SDL_rect.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorblix {

// A decoded "surround.png": pixels 0xFFRRGGBB in rows from the top, each
// colour already multiplied by its pixel's alpha (a transparent pixel is
// black). Width 0: none.
struct SurroundPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

namespace surround {

constexpr uint64_t max_file_bytes = 16777216;  // of the file, and of its compressed picture data
constexpr int ambient_width = 28;
constexpr int ambient_height = 36;

// Decodes an 8-bit PNG of size bytes into out. Empty on success, else the
// reason in words for the user; out is emptied first and filled only on
// success.
std::string read_png(const uint8_t* bytes, uint64_t size, SurroundPicture& out);

// Reads path (a regular file of at most max_file_bytes) and decodes it into
// out. Empty on success, else the reason; opened is false when there is no
// file at all.
std::string load_png_file(const std::string& path, SurroundPicture& out, bool& opened);

// The start-up's loading of "surround.png" from the program's folder (its
// trailing separator included), with its log line. out stays empty when
// the file is missing or refused: the generated cabinet is used.
void load_surround_picture(const std::string& program_folder, SurroundPicture& out);

// Each out pixel the area average of its block of the src_w x src_h source
// (stride pixels a row, top byte ignored), times 155/255, opaque; an empty
// block gives opaque black.
void block_average(const uint32_t* src, int stride, int src_w, int src_h, int out_w, int out_h, uint32_t* out);

// The centred part of a src_w x src_h source with the aspect of a target_w x
// target_h target; the whole source when any size is 0 or less.
void centre_crop(SDL_Rect& out, int src_w, int src_h, int target_w, int target_h);

// Draws the whole W x H cabinet picture (opaque 0xFFRRGGBB) around the game
// rectangle: body, bands, trims, the marquee with the product name, the
// bottom panel, the frame and the black game area.
void draw_cabinet(uint32_t* pixels, int W, int H, const SDL_Rect& game);

// 0xFF000000 | r << 16 | g << 8 | b, each channel clamped to 0..255.
uint32_t pack_rgb(int r, int g, int b);
// Fills rect clipped to the W x H buffer.
void fill_rect(uint32_t* pixels, int W, int H, const SDL_Rect& rect, uint32_t colour);
// The 5 x 7 glyph of c: 35 characters '0' or '1', seven rows of five from
// the top; blank (all '0') for a character without one.
const char* glyph5x7(char c);

}  // namespace surround
}  // namespace vorblix

#pragma once
// Where the picture goes in the window: its rectangle and scale. The drawing
// pass places the textures with it and the main loop maps the mouse with it.
#include <cstdint>

namespace vorblix {

struct Layout {
    int32_t x = 0;  // the picture's rectangle in window pixels
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    double scale = 1.0;  // window pixels per picture pixel
    bool whole = true;   // the scale is a whole number
};

namespace video {

// Fits a picture_w x picture_h picture into the window, centred. Without fill
// a scale of 1 or more is rounded down to a whole number; below 1 (a window
// smaller than the picture) it never is. Window sizes below 1 count as 1.
void compute_layout(Layout& out, int window_w, int window_h, int picture_w, int picture_h, bool fill);

}  // namespace video
}  // namespace vorblix

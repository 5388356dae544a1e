#pragma once
// Key caps on the overlay canvas: a grey cap with the key's label, or an
// arrow for the four direction keys.
#include <string>

#include "video/canvas.h"
#include "video/graphics.h"

namespace vorblix::controls {

// Draws a key cap from (x, y), ten rows high, and returns its width
// (overlay::key_cap_width of the label).
int draw_key_cap(const GraphicsTable& font, Canvas& c, int x, int y, const std::string& label);

}  // namespace vorblix::controls

#pragma once
// Pictures of pads and pad buttons on the overlay canvas: the pad icon in
// the colour of its kind, the connected/removed banner, and the button
// symbols in the style of the pad in use (Xbox letters in coloured discs,
// PlayStation shapes, boxed names). Plain C++ without SDL.
#include <string>

#include "controls/pad.h"
#include "video/canvas.h"
#include "video/graphics.h"

namespace vorblix {
namespace pads {

// The 16 x 10 pad icon with its top left corner at (x, y).
void draw_pad_icon(Canvas& c, int x, int y, int kind);
// The banner centred over the game columns: the icon and the kind name with
// " CONNECTED" or " REMOVED".
void draw_pad_banner(const GraphicsTable& font, Canvas& c, int kind, bool connected);

}  // namespace pads

namespace controls {

// The text on a pad button symbol in a style (a PadKind): the style's name
// for the button, empty for the PlayStation shapes, else pad_button_label.
std::string pad_symbol_text(int style, int code);
// The width in pixels of a pad button symbol.
int pad_symbol_width(int style, int code);
// Draws one pad button symbol whose text starts at (x, y) (a box or shape
// reaches one row above) within max_width pixels; returns the width used.
int draw_pad_button(const GraphicsTable& font, Canvas& c, int x, int y, int style, int code, int max_width);

}  // namespace controls
}  // namespace vorblix

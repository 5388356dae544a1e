// Key caps with labels or arrows.
#include "controls/key_cap.h"

namespace vorblix::controls {
namespace {

constexpr uint32_t cap_edge = 0x7A7A92;
constexpr uint32_t cap_face = 0x3A3A52;
constexpr uint32_t cap_shadow = 0x20203A;
constexpr uint32_t white = 0xFFFFFF;

// Four strokes of widths 1, 3, 5, 7 (or the reverse), centred on the cap:
// rows for up and down, columns for left and right.
void draw_arrow(Canvas& c, int x, int y, int w, const std::string& label) {
    const int centre = x + w / 2;
    const bool vertical = label == "UP" || label == "DOWN";
    const bool growing = label == "UP" || label == "LEFT";
    for (int k = 0; k < 4; ++k) {
        const int half = growing ? k : 3 - k;
        if (vertical)
            overlay::fill_rect(c, centre - half, y + 2 + k, 2 * half + 1, 1, white);
        else
            overlay::fill_rect(c, centre - 2 + k, y + 4 - half, 1, 2 * half + 1, white);
    }
}

}  // namespace

int draw_key_cap(const GraphicsTable& font, Canvas& c, int x, int y, const std::string& label) {
    const int w = overlay::key_cap_width(label);
    overlay::fill_rect(c, x, y, w, 10, cap_edge);
    overlay::fill_rect(c, x + 1, y + 1, w - 2, 7, cap_face);
    overlay::fill_rect(c, x + 1, y + 8, w - 2, 1, cap_shadow);
    if (w == 15 && (label == "UP" || label == "DOWN" || label == "LEFT" || label == "RIGHT"))
        draw_arrow(c, x, y, w, label);
    else
        overlay::draw_text(font, c, x + 3, y + 1, label.c_str(), white);
    return w;
}

}  // namespace vorblix::controls

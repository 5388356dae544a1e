/*
 * Computes the centred rectangle and scale that fit a picture in the window, preferring
 * whole-number scales unless fill is set.
 */
#include "video/layout.h"

#include <algorithm>
#include <cmath>

namespace vorblix::video {

void compute_layout(Layout& out, int window_w, int window_h, int picture_w, int picture_h, bool fill) {
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    double scale = std::min(static_cast<double>(window_h) / picture_h,
                            static_cast<double>(window_w) / picture_w);
    bool whole;
    // Example: a 352x288 picture in a 1280x720 window gives scale min(2.5, 3.64) = 2.5, floored to
    // 2: 704x576 at x 288, y 72.
    if (!fill && scale >= 1.0) {
        scale = std::floor(scale);
        whole = true;
    } else {
        whole = std::fabs(scale - std::round(scale)) < 1e-9;
    }
    out.scale = scale;
    out.whole = whole;
    out.width = static_cast<int32_t>(std::lround(picture_w * scale));
    out.height = static_cast<int32_t>(std::lround(picture_h * scale));
    // Integer division rounds towards zero, as the centring wants.
    out.x = (window_w - out.width) / 2;
    out.y = (window_h - out.height) / 2;
}

}  // namespace vorblix::video

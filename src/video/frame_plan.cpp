// The plan of a drawing pass and its log lines.
#include "video/frame_plan.h"

#include "log/log.h"
#include "video/canvas.h"

namespace vorblix::video {

FramePlan plan_frame(const FrameSettings& s, int window_w, int window_h) {
    FramePlan p;
    // The side panel makes the picture 352 wide, while the game alone is 224.
    p.picture_w = s.menu_open || s.help_panel ? canvas_width : canvas_game_width;
    compute_layout(p.layout, window_w, window_h, p.picture_w, canvas_height, s.fill && !s.purist);
    // Scaling rounds down; for example, a width of 1056 over 352 gives 1056 * 224 / 352 = 672.
    p.game_width = p.layout.width * canvas_game_width / p.picture_w;
    const bool look = !s.purist;
    // The picture stays flat while the menu is open, which is what log_curve reports.
    p.curved = look && s.curve != 0 && !s.menu_open;
    p.glow = look && s.glow != 0;
    // Lines one pixel wide and one apart would darken the whole picture.
    p.scanlines = look && !p.curved && s.scanlines && p.layout.scale >= 2;
    p.mask = look && s.mask != 0;
    p.vignette = p.curved;
    p.surround = look;
    return p;
}

void log_layout(FrameLog& log, int window_w, int window_h, const Layout& l) {
    const Layout& last = log.layout;
    // Only the position and size are compared, so a change in scale alone writes no line.
    if (log.layout_logged && log.window_w == window_w && log.window_h == window_h && last.x == l.x &&
        last.y == l.y && last.width == l.width && last.height == l.height)
        return;
    log.layout_logged = true;
    log.window_w = window_w;
    log.window_h = window_h;
    log.layout = l;
    log::write_line("Layout: window " + std::to_string(window_w) + "x" + std::to_string(window_h) + ", picture " +
                    std::to_string(l.x) + "," + std::to_string(l.y) + " " + std::to_string(l.width) + "x" +
                    std::to_string(l.height));
}

void log_curve(FrameLog& log, const FrameSettings& s) {
    // Returning leaves curve_state as it is, so turning the curve back on logs only a state that
    // differs from the last one logged.
    if (s.curve == 0 || s.purist) return;
    const int state = s.menu_open ? 0 : 1;
    if (state == log.curve_state) return;
    log.curve_state = state;
    log::write_line(state ? "Curve: on (picture bent)" : "Curve: flat while the menu is open");
}

bool shot_due(const std::string& shot_path, int32_t tick_limit, uint64_t tick_count) {
    // A tick limit of zero or less means no shot is taken.
    return !shot_path.empty() && tick_limit > 0 && tick_count >= uint64_t(tick_limit);
}

}  // namespace vorblix::video

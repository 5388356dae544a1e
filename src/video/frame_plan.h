#pragma once
// What one drawing pass draws, decided in plain C++ from the settings and the
// window size: the picture width (with or without the side panel), the
// layout, flat or curved, and which CRT effects go on top. Also the two log
// lines the pass writes when the layout or the curve state changes.
#include <cstdint>
#include <string>

#include "video/layout.h"

namespace vorblix::video {

// The display choices a pass reads (settings with the options applied).
struct FrameSettings {
    bool purist = false;      // no surround and no CRT look at all
    bool menu_open = false;
    bool help_panel = false;  // the HELP PANEL setting
    bool fill = false;        // the SCALING setting: fill the window
    int32_t mask = 0;         // 0 off, 1 light, 2 strong
    int32_t glow = 0;
    int32_t curve = 0;
    bool scanlines = false;
};

struct FramePlan {
    int picture_w = 224;   // 352 with the side panel
    Layout layout;         // the picture's place in the window
    int game_width = 0;    // window pixels of the 224 game columns
    bool curved = false;   // the game area is bent (the side panel never is)
    bool glow = false;     // the glow is made and drawn
    bool scanlines = false;
    bool mask = false;
    bool vignette = false;
    bool surround = false;
};

// The plan of a pass for a window of window_w x window_h.
FramePlan plan_frame(const FrameSettings& settings, int window_w, int window_h);

// The layout and curve state last logged.
struct FrameLog {
    bool layout_logged = false;
    int window_w = 0;
    int window_h = 0;
    Layout layout;
    int curve_state = -1;  // -1 none yet, 0 flat while the menu is open, 1 bent
};

// Logs "Layout: window WxH, picture X,Y WxH" when the window size or the
// layout differs from what was logged last (or nothing was).
void log_layout(FrameLog& log, int window_w, int window_h, const Layout& layout);
// With the curve on and no Purist mode, logs "Curve: on (picture bent)" or
// "Curve: flat while the menu is open" when that state changed.
void log_curve(FrameLog& log, const FrameSettings& settings);

// True in the pass that takes the --shot picture: a path is set and the
// --ticks limit is given and reached.
bool shot_due(const std::string& shot_path, int32_t tick_limit, uint64_t tick_count);

}  // namespace vorblix::video

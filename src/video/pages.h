#pragma once
// The order in which a composing pass draws the front-end pages onto the
// canvas, after the machine picture has been copied in. The pages themselves
// belong to the menu, the BINDINGS page, the achievements, the statistics and
// the pads; they come in as closures, and a page whose closure is empty is
// not drawn.
#include <cstdint>
#include <functional>
#include <vector>

#include "video/canvas.h"

namespace vorblix::overlay {

// Unlocked achievements waiting to be shown, and the one on the screen.
struct ToastQueue {
    std::vector<int32_t> ids;  // oldest first
    int32_t showing = -1;      // the id on the screen, -1 for none
    uint32_t shown_ms = 0;     // how long it has been shown
};

// The time since the previous composing pass, which the toast counts.
struct PageClock {
    uint32_t previous_ms = 0;  // SDL_GetTicks of the previous composing pass
};

// What a composing pass knows about the run.
struct PageView {
    bool menu_open = false;
    bool bindings_shown = false;  // the BINDINGS page is open inside the menu
    bool help_panel = false;      // the HELP PANEL setting
    bool paused = false;
    bool focus_paused = false;    // paused because the window lost the focus
    bool game_in_play = false;    // RAM 0x4E00 and 0x4E04 both 3
    uint32_t now_ms = 0;          // SDL_GetTicks of this pass
    uint64_t now_ms64 = 0;        // SDL_GetTicks64 of this pass, for the banner
    uint64_t banner_until = 0;    // the pad banner's deadline on the 64-bit clock, 0 = none
};

// The pages of the other parts of the program.
struct PageHooks {
    std::function<void(Canvas&)> bindings_page;
    std::function<void()> refresh_ui_view;
    std::function<void(Canvas&)> menu_page;
    std::function<void(Canvas&)> help_panel;
    std::function<void(Canvas&, int32_t id)> toast;
    std::function<void(Canvas&)> summary_page;
    std::function<void(Canvas&)> pad_banner;
};

// A toast stays this long (while toasts may count).
inline constexpr uint32_t toast_ms = 3000;
// The most one composing pass adds to a toast's time.
inline constexpr uint32_t toast_step_cap_ms = 200;

// Draws the pages of one composing pass in order: the menu (or the BINDINGS
// page) with the help panel, or the help panel alone; the PAUSED page; the
// achievement toast; the run summary page until summary_until (cleared once
// passed); the pad banner.
void draw_pages(const GraphicsTable& font, Canvas& c, const PageView& view, const PageHooks& hooks,
                PageClock& clock, ToastQueue& toasts, uint32_t& summary_until);

}  // namespace vorblix::overlay

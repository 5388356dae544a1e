// The order of the front-end pages on the canvas.
#include "video/pages.h"

#include <algorithm>

namespace vorblix::overlay {
namespace {

void call(const std::function<void(Canvas&)>& page, Canvas& c) {
    if (page) page(c);
}

// Takes the next toast when none is showing, else adds the step; draws the
// showing toast until its time is up.
void toast_step(ToastQueue& toasts, uint32_t step, const PageHooks& hooks, Canvas& c) {
    if (toasts.showing < 0) {
        if (toasts.ids.empty()) return;
        toasts.showing = toasts.ids.front();
        toasts.ids.erase(toasts.ids.begin());
        toasts.shown_ms = step;
    } else {
        toasts.shown_ms += step;
    }
    if (toasts.shown_ms < toast_ms) {
        if (hooks.toast) hooks.toast(c, toasts.showing);
    } else {
        toasts.showing = -1;
        toasts.shown_ms = 0;
    }
}

}  // namespace

void draw_pages(const GraphicsTable& font, Canvas& c, const PageView& view, const PageHooks& hooks,
                PageClock& clock, ToastQueue& toasts, uint32_t& summary_until) {
    const uint32_t step = std::min(view.now_ms - clock.previous_ms, toast_step_cap_ms);
    clock.previous_ms = view.now_ms;

    if (view.menu_open) {
        if (view.bindings_shown) {
            call(hooks.bindings_page, c);
        } else {
            if (hooks.refresh_ui_view) hooks.refresh_ui_view();
            call(hooks.menu_page, c);
            call(hooks.help_panel, c);
        }
        // Toasts do not count while the menu is open, and the summary page
        // and the banner are hidden (their times still run).
        return;
    }
    if (view.help_panel) {
        if (hooks.refresh_ui_view) hooks.refresh_ui_view();
        call(hooks.help_panel, c);
    }
    if (view.focus_paused) draw_paused_page(font, c);
    if (!view.paused && !view.focus_paused && view.game_in_play) toast_step(toasts, step, hooks, c);
    if (summary_until != 0) {
        if (view.now_ms < summary_until)
            call(hooks.summary_page, c);
        else
            summary_until = 0;
    }
    if (view.banner_until != 0 && view.now_ms64 < view.banner_until) call(hooks.pad_banner, c);
}

}  // namespace vorblix::overlay

// Keys, pad buttons and the mouse of the open menu; its pages on the canvas.
#include "app/menu_events.h"

#include <string>

#include "app/bindings_events.h"
#include "app/menu_commands.h"
#include "app/menu_draw.h"
#include "controls/pad_symbols.h"
#include "log/log.h"
#include "video/graphics.h"
#include "video/layout.h"

namespace vorblix::menu {
namespace {

using app::Run;

std::string where(const Run& r) {
    // The page is clamped only to index the row array; the log prints the raw page number.
    const int page = r.menu.page >= 0 && r.menu.page < menu_page_count ? r.menu.page : page_main;
    return std::to_string(r.menu.row[size_t(page)]) + " of page " + std::to_string(r.menu.page);
}

void left_click(Run& r, int x, int y) {
    // A click on the PIN label toggles the panel before any row hit-test, so the header never
    // counts as a menu row.
    if (x >= pin_x0 && x <= pin_x1 && y >= pin_y0 && y <= pin_y1) {
        refresh_ui_view(r);
        run_command(r, cmd_help_panel, 1);
        log::write_line(std::string("Menu: mouse click on the key panel header: panel ") +
                        (r.flags.help_panel ? "pinned" : "unpinned"));
        return;
    }
    refresh_ui_view(r);
    // The hit row is taken before click() moves the selection; the log below only needs to know
    // that a row was hit.
    const int row = hit_test(r.menu, x, y, nullptr);
    const Action action = click(r.menu, x, y, r.flags.purist);
    if (row >= 0)
        log::write_line("Menu: mouse click on item " + std::to_string(r.menu.row[size_t(r.menu.page)]) + " (page " +
                        std::to_string(r.menu.page) + ")");
    // Only actions carrying a real command run; navigation inside the menu returns no command.
    if (action_command(action) != cmd_none) run_command(r, action_command(action), action_argument(action));
}

}  // namespace

void install_pages(Run& r) {
    // Every lambda captures the Run by reference, so the Run must outlive the installed pages.
    r.pages.refresh_ui_view = [&r] { refresh_ui_view(r); };
    r.pages.menu_page = [&r](Canvas& c) { draw_menu(r.menu, video::graphics, c, r.ui); };
    r.pages.help_panel = [&r](Canvas& c) { draw_help_panel(video::graphics, c, r.ui); };
    r.pages.bindings_page = [&r](Canvas& c) {
        const Pad& pad = r.pads.pad;
        // The page is told whether any controller or joystick is open, with the kind used for its
        // symbols.
        controls::draw_bindings_page(video::graphics, c, r.bindings_page, pad.controller || pad.joystick,
                                     pads::pad_kind(pad, r.pads.pad_symbols));
    };
    r.pages.pad_banner = [&r](Canvas& c) {
        pads::draw_pad_banner(video::graphics, c, r.pads.banner.kind, r.pads.banner.connected);
    };
}

bool menu_key(Run& r, SDL_Keycode key) {
    int32_t k = -1;
    switch (key) {
        case SDLK_UP: case SDLK_w: k = key_menu_up; break;
        case SDLK_DOWN: case SDLK_s: k = key_menu_down; break;
        case SDLK_LEFT: case SDLK_a: k = key_menu_left; break;
        case SDLK_RIGHT: case SDLK_d: k = key_menu_right; break;
        case SDLK_RETURN: case SDLK_SPACE: case SDLK_KP_ENTER: k = key_activate; break;
        case SDLK_ESCAPE: k = key_back; break;
        // Keys outside the list are returned unhandled, without reaching handle_key.
        default: return false;
    }
    handle_key(r, k);
    return true;
}

void menu_pad_button(Run& r, int button) {
    // A button bound to front-end command 1 resumes, and this check runs before the fixed mapping
    // below, so that binding wins over the A, B and D-pad meanings.
    if (controls::pad_front_end_command(r.bindings, button) == 1) return run_command(r, cmd_resume, 1);
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return handle_key(r, key_activate);
        case SDL_CONTROLLER_BUTTON_B: return handle_key(r, key_back);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return handle_key(r, key_menu_up);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return handle_key(r, key_menu_down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return handle_key(r, key_menu_left);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return handle_key(r, key_menu_right);
        default: return;
    }
}

bool canvas_position(const Run& r, int mouse_x, int mouse_y, int window_w, int window_h, int& x, int& y) {
    Layout l;
    video::compute_layout(l, window_w, window_h, canvas_width, canvas_height,
                          r.display.frame.fill && !r.flags.purist);
    // A zero-size layout is rejected so the scaling below never divides by zero.
    if (l.width <= 0 || l.height <= 0) return false;
    if (mouse_x < l.x || mouse_y < l.y || mouse_x >= l.x + l.width || mouse_y >= l.y + l.height) return false;
    // The product is taken on 64 bits before dividing. For example, with the picture at x 100 and
    // 704 px wide (twice 352), mouse x 452 maps to 352 * 352 / 704 = 176.
    x = int(int64_t{mouse_x - l.x} * canvas_width / l.width);
    y = int(int64_t{mouse_y - l.y} * canvas_height / l.height);
    return true;
}

void menu_mouse(Run& r, const SDL_Event& e, int mouse_x, int mouse_y, int window_w, int window_h) {
    int x = 0, y = 0;
    const bool inside = canvas_position(r, mouse_x, mouse_y, window_w, window_h, x, y);
    // While the BINDINGS page is open, it gets every mouse event, even outside the picture.
    if (r.bindings_page.open) return bindings_mouse(r, e, inside, x, y);
    switch (e.type) {
        case SDL_MOUSEWHEEL: {
            const int d = wheel_step(e.wheel);
            // A wheel step of 0 changes nothing, so there is no redraw or log.
            if (d == 0) return;
            handle_key(r, d < 0 ? key_menu_up : key_menu_down);
            log::write_line("Menu: mouse wheel to item " + where(r));
            r.flags.redraw = 1;
            return;
        }
        case SDL_MOUSEMOTION:
            // A redraw happens only when hover actually moved the selection.
            if (inside && hover(r.menu, x, y)) {
                r.flags.redraw = 1;
                log::write_line("Menu: mouse on item " + where(r));
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && inside) {
                left_click(r, x, y);
                r.flags.redraw = 1;
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                log::write_line("Menu: mouse right click (back)");
                handle_key(r, key_back);
                r.flags.redraw = 1;
            }
            return;
        default:
            return;
    }
}

}  // namespace vorblix::menu

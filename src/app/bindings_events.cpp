// The BINDINGS page inside the menu: opening it, and the keys, pad buttons
// and mouse that go to it alone while it is open.
#include "app/bindings_events.h"

#include <string>

#include "app/main_loop.h"
#include "app/menu_commands.h"
#include "app/menu_model.h"
#include "app/settings_store.h"
#include "log/log.h"

namespace vorblix::menu {
namespace {

using app::Run;

// A mouse hit counts only for canvas x from 12 to 339 inclusive; bindings_mouse checks this range
// before it asks the page's hit test.
constexpr int mouse_x_min = 12, mouse_x_max = 339;

// An accepted change: the live record takes the page's copy whole, and
// "controls.cfg" is written at once.
void commit(Run& r) {
    // The live bindings take the page's copy before save_controls is called with the run, so the
    // save comes after the change is in the record.
    r.bindings = r.bindings_page.bindings;
    settings::save_controls(r);
}

// The page closed: back to the menu, or back to the game when it was opened
// from play.
void closed(Run& r) {
    // bindings_from_play is set by open_bindings_page when the menu was closed at the moment the
    // page opened.
    if (r.bindings_from_play)
        close(r);
    else
        app::set_title(r, "Vorblix - MENU");
}

// What follows every key and pad button the page took.
void after_input(Run& r, bool changed, bool closed_now) {
    // The commit comes before the close, so a change made by the same input that closes the page
    // is still taken and saved.
    if (changed) commit(r);
    if (closed_now) closed(r);
    if (!r.bindings_page.message.empty()) log::write_line("Controls: " + r.bindings_page.message);
    r.flags.redraw = 1;
}

}  // namespace

int wheel_step(const SDL_MouseWheelEvent& wheel) {
    // Only the sign of y counts: y = 3 gives -1 (one row up), and y = -2 gives +1. A flipped wheel
    // then turns -1 into +1.
    int d = wheel.y > 0 ? -1 : wheel.y < 0 ? 1 : 0;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) d = -d;
    return d;
}

void open_bindings_page(Run& r, int32_t command) {
    // Even after CHANGE PAD, the page starts on the keys when no controller is open.
    const bool pad_first = command == cmd_change_pad && r.pads.pad.controller;
    if (command == cmd_change_pad && !pad_first)
        log::write_line("Controls: no standard gamepad is connected (the screen opens on the keys)");
    r.bindings_from_play = !r.menu.open;
    if (!r.menu.open) {
        r.menu.message.clear();
        r.menu.open = 1;
        r.menu.page = page_main;
        r.menu.row[page_main] = 0;
        r.flags.paused = 1;
    }
    // With a pad, the cursor starts at row 4 in the pad column; otherwise it starts at row 0 in
    // the first key column.
    controls::bindings_page_open(r.bindings_page, r.bindings, pad_first ? 4 : 0,
                                 pad_first ? controls::column_pad : controls::column_key1);
    r.flags.redraw = 1;
    app::set_title(r, "Vorblix - BINDINGS");
    log::write_line("Controls: bindings screen opened");
}

void bindings_key(Run& r, const SDL_Keysym& key) {
    BindingsPage& p = r.bindings_page;
    bool changed = false, closed_now = false;
    switch (key.sym) {
        // Escape, Backspace and Delete are matched before the capture check, so none of them can
        // be captured as a binding.
        case SDLK_ESCAPE: closed_now = controls::bindings_page_escape(p); break;
        case SDLK_BACKSPACE:
        case SDLK_DELETE: changed = controls::bindings_page_clear(p); break;
        default:
            // While a capture is waiting, every other key goes to the page by scancode, W, arrows
            // and Enter included, and is never used to move.
            if (p.capturing) {
                changed = controls::bindings_page_key(p, key.scancode);
                break;
            }
            switch (key.sym) {
                case SDLK_w: case SDLK_UP: controls::bindings_page_move(p, -1, 0); break;
                case SDLK_s: case SDLK_DOWN: controls::bindings_page_move(p, 1, 0); break;
                case SDLK_a: case SDLK_LEFT: controls::bindings_page_move(p, 0, -1); break;
                case SDLK_d: case SDLK_RIGHT: controls::bindings_page_move(p, 0, 1); break;
                case SDLK_RETURN: case SDLK_SPACE: case SDLK_KP_ENTER: controls::bindings_page_activate(p); break;
                default: break;
            }
    }
    after_input(r, changed, closed_now);
}

void bindings_pad_button(Run& r, int button) {
    BindingsPage& p = r.bindings_page;
    bool changed = false, closed_now = false;
    if (p.capturing) {
        // While capturing, a pad button binds only when the pad column is selected. During a key
        // capture, buttons are ignored, and so is B, which would otherwise close the page.
        if (p.column == controls::column_pad) changed = controls::bindings_page_pad_button(p, button);
    } else {
        switch (button) {
            case SDL_CONTROLLER_BUTTON_A: controls::bindings_page_activate(p); break;
            case SDL_CONTROLLER_BUTTON_B: closed_now = controls::bindings_page_escape(p); break;
            case SDL_CONTROLLER_BUTTON_X: changed = controls::bindings_page_clear(p); break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: controls::bindings_page_move(p, -1, 0); break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: controls::bindings_page_move(p, 1, 0); break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: controls::bindings_page_move(p, 0, -1); break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: controls::bindings_page_move(p, 0, 1); break;
            default: break;
        }
    }
    after_input(r, changed, closed_now);
}

void bindings_mouse(Run& r, const SDL_Event& e, bool inside, int x, int y) {
    BindingsPage& p = r.bindings_page;
    int row = 0, column = 0;
    // Thanks to short-circuiting, the hit test runs only when the pointer is inside and in range.
    // Otherwise hit is false, and row and column stay 0.
    const bool hit = inside && x >= mouse_x_min && x <= mouse_x_max &&
                     controls::bindings_page_hit_test(x, y, &row, &column);
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // The pointer moves the selection only outside a capture, and only when it enters a
            // different cell. This keeps motion within one cell from asking for redraws.
            if (!p.capturing && hit && (row != p.row || column != p.column)) {
                controls::bindings_page_select(p, row, column);
                r.flags.redraw = 1;
            }
            return;
        case SDL_MOUSEWHEEL: {
            const int d = wheel_step(e.wheel);
            // The wheel does nothing while a capture is waiting, or when wheel_step gives 0.
            if (p.capturing || d == 0) return;
            controls::bindings_page_move(p, d, 0);
            log::write_line("Controls: mouse wheel to row " + std::to_string(p.row));
            r.flags.redraw = 1;
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && hit) {
                controls::bindings_page_click(p, row, column);
                log::write_line("Controls: mouse click on row " + std::to_string(p.row) + ", column " +
                                std::to_string(p.column) + (p.capturing ? " (waiting for a key)" : ""));
                r.flags.redraw = 1;
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                log::write_line(p.capturing ? "Controls: mouse right click (cancelled)"
                                            : "Controls: mouse right click (back)");
                if (controls::bindings_page_escape(p)) closed(r);
                r.flags.redraw = 1;
            }
            return;
        default:
            return;
    }
}

}  // namespace vorblix::menu

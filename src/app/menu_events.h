#pragma once
// What the main loop hands to the menu: the keys and pad buttons of the open
// menu, the mouse inside it, and the menu's pages on the canvas.
#include <SDL_events.h>

#include "app/run.h"

namespace vorblix::menu {

// The menu page, the help panel, the BINDINGS page and the pad banner join
// the drawing pass's pages.
void install_pages(app::Run& run);

// A key of the open menu (arrows, W A S D, Enter, Space, keypad Enter,
// Escape); false for any other key, which the front end handles as usual.
bool menu_key(app::Run& run, SDL_Keycode key);
// A pad button while the menu is open: MENU resumes, A, B and the D-pad move.
void menu_pad_button(app::Run& run, int button);

// The window position of the pointer in canvas pixels, through the layout of
// the 352 x 288 picture in a window of window_w x window_h; false when the
// pointer lies outside the picture.
bool canvas_position(const app::Run& run, int mouse_x, int mouse_y, int window_w, int window_h, int& x, int& y);
// A mouse event while the menu is open, with the pointer at (mouse_x,
// mouse_y) of a window_w x window_h window: the wheel, hovering, the left
// click on a row or the panel's PIN label, the right click that goes back;
// the BINDINGS page takes them all while it is open.
void menu_mouse(app::Run& run, const SDL_Event& event, int mouse_x, int mouse_y, int window_w, int window_h);

}  // namespace vorblix::menu

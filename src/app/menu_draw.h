#pragma once
// The open menu drawn over the dimmed game picture and the key help panel in
// the side columns 224..351 of the canvas, both in the game's tile font,
// from the menu state and the UI view alone. Plain C++ without SDL.
#include <string>
#include <vector>

#include "app/menu_model.h"
#include "app/ui_view.h"
#include "video/canvas.h"
#include "video/graphics.h"

namespace vorblix::menu {

// One row of the help panel: the key, what it does, whether Purist mode
// switches it off, and its front-end pad command (0 MENU .. 4 REWIND, -1 none).
struct HelpRow {
    const char* key;
    const char* action;
    uint8_t grey;
    int32_t pad;
};
constexpr int help_row_count = 13;
const HelpRow* help_rows();

// The click area of the panel's PIN label, in canvas pixels.
constexpr int pin_x0 = 224, pin_x1 = 351, pin_y0 = 4, pin_y1 = 19;

// The title of a page ("PAUSED" for the main page, empty for page 6).
const char* page_title(int32_t page);
// The text of each row of the current page, value texts padded to 24 columns.
std::vector<std::string> page_lines(const MenuState& state, const UiView& view);
// Splits an achievement's description into at most three lines of at most
// 24 characters, breaking at spaces.
std::vector<std::string> wrap_description(const std::string& text);

// The open menu page.
void draw_menu(const MenuState& state, const GraphicsTable& font, Canvas& c, const UiView& view);
// The side panel with the front-end keys and the player's controls.
void draw_help_panel(const GraphicsTable& font, Canvas& c, const UiView& view);

}  // namespace vorblix::menu

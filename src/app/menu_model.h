#pragma once
// The in-game menu's pages of rows, the record of which page and row are
// selected, the navigation by keys and mouse (which turns a key or a click
// into a command with an argument), the Purist lock and the value text each
// row shows on its right. Plain C++ without SDL.
#include <array>
#include <cstdint>
#include <string>

#include "app/ui_view.h"

namespace vorblix {

// One row of a page.
struct MenuItem {
    const char* label;  // empty for the slot rows (their text is the slot label)
    int32_t id;         // MenuCommand; 0 for BACK and rows that only open a page
    int32_t target;     // the page the row opens, -1 none, -2 an inert row
};

enum MenuPage : int32_t {
    page_main = 0,
    page_game_options = 1,
    page_controls = 2,
    page_display = 3,
    page_save_state = 4,
    page_load_state = 5,
    page_achievements = 7,
    page_cheats = 8,
};
constexpr int menu_page_count = 9;

enum MenuCommand : int32_t {
    cmd_none = 0,
    cmd_resume = 1,
    cmd_bindings = 2,
    cmd_save_state = 3,
    cmd_load_state = 4,
    cmd_lives = 5,
    cmd_bonus_life = 6,
    cmd_difficulty = 7,
    cmd_ghost_names = 8,
    cmd_restart = 9,
    cmd_change_keys = 10,
    cmd_change_pad = 11,
    cmd_reset_keys = 12,
    cmd_one_button_start = 13,
    cmd_frame_rate = 14,
    cmd_scanlines = 15,
    cmd_smooth_pacing = 16,
    cmd_window_frame = 17,
    cmd_scaling = 18,
    cmd_full_screen = 19,
    cmd_help_panel = 20,
    cmd_display_reset = 21,
    cmd_game_options_reset = 22,
    cmd_quit = 23,
    cmd_vibration = 24,
    cmd_pad_symbols = 25,
    cmd_focus_pause = 26,
    cmd_hints = 27,
    cmd_light_bar = 28,
    cmd_run_summary = 29,
    cmd_crt_mask = 30,
    cmd_glow = 31,
    cmd_curve = 32,
    cmd_crt_look = 33,
    cmd_surround = 34,
    cmd_save_slot = 35,
    cmd_load_slot = 36,
    cmd_rules = 37,
    cmd_invincible = 38,
    cmd_write_rules_file = 39,
    cmd_locked_notice = 40,
};

struct MenuState {
    std::string message;  // the message line
    uint8_t open = 0;
    int32_t page = page_main;
    std::array<int32_t, menu_page_count> row{};  // each page remembers its row
};

// The navigation keys.
enum MenuKey : int32_t { key_menu_up, key_menu_down, key_menu_left, key_menu_right, key_activate, key_back };

// A title and a description of an achievement, as its table gives them.
struct AchievementText {
    const char* title;
    const char* description;
};

namespace menu {

// A navigation result: the command in the low 32 bits (0 = nothing), the
// argument as a signed value in the high 32 bits.
using Action = uint64_t;
Action make_action(int32_t command, int32_t argument);
int32_t action_command(Action a);
int32_t action_argument(Action a);

// The rows of a page (the main page's for 0, 6 and any number outside 1-5, 7, 8).
const MenuItem* page_items(int32_t page, int& count);
// The 23 ACHIEVEMENTS rows: the 22 titles of the achievement table (empty
// labels while there is none), then BACK.
const MenuItem* achievement_items(int& count);
// Gives the achievement table (22 rows) whose titles and descriptions the
// page shows, or takes it away with null.
void set_achievement_table(const AchievementText* table);
// The description of achievement i, empty without a table.
const char* achievement_description(int i);

// The id's bit of the Purist lock (false above 38).
bool locked_by_purist(uint32_t id);
// Whether left and right step the id's value (false above 38).
bool is_value_item(uint32_t id);

// Turns a key into an action on the state; purist is the Purist flag.
Action navigate(MenuState& state, int32_t key, const uint8_t& purist);
// The row under canvas position (x, y), or -1; *right_half (when given) tells
// whether x lies in the right half of the box.
int hit_test(const MenuState& state, int x, int y, uint8_t* right_half);
// True when the row under the pointer became the selected row.
bool hover(MenuState& state, int x, int y);
// Selects the row under the pointer and acts on it: value rows step back on
// the left half and forward on the right half, other rows activate.
Action click(MenuState& state, int x, int y, const uint8_t& purist);
// The text at the right of the row of id.
std::string value_text(int32_t id, const UiView& view);

// The row height of a page of n rows.
int row_height(int rows);

// The name of each CRT look preset and its mask, glow, curve and scanlines.
struct CrtLook {
    const char* name;
    int32_t mask, glow, curve;
    uint8_t scanlines;
};
const std::array<CrtLook, 4>& crt_looks();
// The preset that the four values match (first in order), or -1.
int crt_look_index(int32_t mask, int32_t glow, int32_t curve, bool scanlines);

}  // namespace menu
}  // namespace vorblix

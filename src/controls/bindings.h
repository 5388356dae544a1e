#pragma once
// Which keys and pad buttons play the game and drive the front end: the
// bindings record with its standard values, the twelve rows the BINDINGS page
// shows, the names written in "controls.cfg", the short on-screen labels and
// the help-panel texts built from them.
#include <array>
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace vorblix {

// The seven keyboard commands, in Bindings order.
enum KeyCommand : int32_t {
    key_up,
    key_down,
    key_left,
    key_right,
    key_coin,
    key_start1,
    key_start2,
};
constexpr int key_command_count = 7;

// The eight pad commands, in Bindings order. MENU to REWIND are front-end
// commands 1 to 5.
enum PadCommand : int32_t {
    pad_coin,
    pad_start1,
    pad_start2,
    pad_menu,
    pad_pause,
    pad_save,
    pad_load,
    pad_rewind,
};
constexpr int pad_command_count = 8;

// Two scancodes for one key command; 0 is no key.
struct KeyBinding {
    int32_t key1 = 0;
    int32_t key2 = 0;
    bool operator==(const KeyBinding&) const = default;
};

// A default-constructed record holds the standard bindings.
struct Bindings {
    // SDL scancodes: Up/W, Down/S, Left/A, Right/D, 5/Keypad 5, 1/Keypad 1, 2/Keypad 2.
    KeyBinding keys[key_command_count] = {{82, 26}, {81, 22}, {80, 4}, {79, 7},
                                          {34, 93}, {30, 89}, {31, 90}};
    // Pad button codes: COIN back, START 1 start, MENU rightstick, the rest none.
    int32_t pad[pad_command_count] = {4, 6, -1, 8, -1, -1, -1, -1};
    uint8_t one_button_start = 1;
    bool operator==(const Bindings&) const = default;
};

namespace controls {

// Pad button codes beyond SDL's controller buttons 0-20.
constexpr int32_t left_trigger_code = 100;
constexpr int32_t right_trigger_code = 101;
constexpr int32_t no_button = -1;

// One of the twelve rows of the bindings. Rows 0-6 are the key commands,
// rows 4-11 the pad commands (pad index = row - 4).
struct BindingRow {
    const char* name;       // as the BINDINGS page and its messages name the row
    const char* help_name;  // help-panel name of a key command; null for rows 7-11
    const char* keys_key;   // "controls.cfg" key of the two keys; null for rows 7-11
    const char* pad_key;    // "controls.cfg" key of the pad button; null for rows 0-3
    const char* fixed_key;  // label of the front-end key that rows 7-11 always have
    int32_t input;          // machine input index of rows 0-6; -1 otherwise
};
constexpr int binding_row_count = 12;

inline constexpr BindingRow binding_rows[binding_row_count] = {
    //  name       help      keys      pad           fixed key    input
    {"UP",      "UP",     "up",     nullptr,      nullptr,     machine::input_up},
    {"DOWN",    "DOWN",   "down",   nullptr,      nullptr,     machine::input_down},
    {"LEFT",    "LEFT",   "left",   nullptr,      nullptr,     machine::input_left},
    {"RIGHT",   "RIGHT",  "right",  nullptr,      nullptr,     machine::input_right},
    {"COIN",    "COIN",   "coin",   "pad_coin",   nullptr,     machine::input_coin},
    {"START 1", "START1", "start1", "pad_start1", nullptr,     machine::input_start1},
    {"START 2", "START2", "start2", "pad_start2", nullptr,     machine::input_start2},
    {"MENU",    nullptr,  nullptr,  "pad_menu",   "ESC",       -1},
    {"PAUSE",   nullptr,  nullptr,  "pad_pause",  "F1",        -1},
    {"SAVE",    nullptr,  nullptr,  "pad_save",   "F2",        -1},
    {"LOAD",    nullptr,  nullptr,  "pad_load",   "F4",        -1},
    {"REWIND",  nullptr,  nullptr,  "pad_rewind", "BACKSPACE", -1},
};

// The BINDINGS page's columns.
constexpr int column_key1 = 0;
constexpr int column_key2 = 1;
constexpr int column_pad = 2;

// What the fixed PAD cells of rows 0-3 show.
inline constexpr const char* fixed_pad_label = "DPAD+STICK";

// Writes the standard bindings.
void default_bindings(Bindings& out);

// True for a cell no binding can change: the PAD cells of rows 0-3 (the D-pad
// and left stick) and the KEY cells of rows 7-11 (the front-end keys). False
// for every other cell, also outside the 12 x 3 table.
bool is_fixed_cell(int row, int column);

// True for the keys no key command can take: Escape, F1-F12 and F13-F24.
bool is_reserved_key(int scancode);

// The name of a scancode as "controls.cfg" writes it; "none" for 0 or less
// and for codes SDL has no name for.
std::string key_name(int scancode);
// The scancode of a name (any case, blanks around it ignored); 0 for an empty
// text, "none" and names SDL does not know.
int parse_key_name(const std::string& text);
// The name of a pad button code: SDL's name, "lefttrigger", "righttrigger",
// or "none" below 0 and for codes without a name.
std::string pad_button_name(int code);
// The code of a pad button name (any case, blanks ignored): -1 with *ok true
// for an empty text or "none"; -1 with *ok false for an unknown name.
int parse_pad_button_name(const std::string& text, bool* ok);

// The short on-screen label of a key: "-" for none, else the upper-cased name
// with punctuation spelled out ("LEFT BRACKET").
std::string key_label(int scancode);
// The short on-screen label of a pad button: "-" below 0, else the
// upper-cased name with a few readable replacements ("L2/LT", "D-PAD UP").
std::string pad_button_label(int code);

// The front-end command (1 MENU, 2 PAUSE, 3 SAVE, 4 LOAD, 5 REWIND) whose pad
// binding holds button, first match in that order; 0 when none does.
int pad_front_end_command(const Bindings& b, int button);

// One help-panel line per key command ("UP     UP,W").
std::array<std::string, key_command_count> help_key_lines(const Bindings& b);
// For each key command key1 then key2: its label fitted to 7 characters, or
// an empty text for no key.
std::array<std::string, 2 * key_command_count> help_key_labels(const Bindings& b);
// For pad MENU, PAUSE, SAVE, LOAD and REWIND: the button label, or an empty
// text for no button.
std::array<std::string, 5> help_pad_labels(const Bindings& b);

}  // namespace controls
}  // namespace vorblix

#pragma once
// The menu over a run: opening and closing it, the UI view it reads, the
// keys it takes, and the dispatcher that carries out a menu command (from a
// row, a function key, the mouse or the pad) with its log and message lines.
#include <array>
#include <cstdint>
#include <span>

#include "app/run.h"

namespace vorblix::menu {

// Fills run.ui from the run's records; the slot labels are read afresh from
// the slot files while the menu shows page 4 or a later one.
void refresh_ui_view(app::Run& run);
// Pauses the game and shows the main page (a pending confirmation is
// forgotten).
void open(app::Run& run);
// Closes the menu and lets the game run on; the page and rows are kept.
void close(app::Run& run);
// Carries out command with its argument (negative: step back; 35 and 36:
// the slot 1-8).
void run_command(app::Run& run, int32_t command, int32_t argument);
// A navigation key (MenuKey) of the open menu.
void handle_key(app::Run& run, int32_t key);
// F5 SCANLINES, F6 SMOOTH PACING, F7 WINDOW FRAME, F8 SCALING, F11 FULL
// SCREEN; any other key code does nothing.
void function_key_shortcut(app::Run& run, int32_t key_code);

// Where a stepped setting lives in the run: the settings are kept in fields
// of three widths, and exactly one of the pointers is set.
struct SettingField {
    bool* flag = nullptr;
    uint8_t* byte = nullptr;
    int32_t* number = nullptr;

    SettingField(bool* p) : flag(p) {}
    SettingField(uint8_t* p) : byte(p) {}
    SettingField(int32_t* p) : number(p) {}
    int32_t get() const;
    void set(int32_t value) const;
};

enum class SaveTo : uint8_t { settings, controls, nothing };

// A command that steps one setting through its values, saves it and says
// the new value in one log line: prefix + word + suffix.
struct SettingRow {
    int32_t command;
    SettingField (*field)(app::Run&);
    int32_t count;          // the values 0 .. count-1; 2 is an on/off toggle
    bool forward_only;      // steps forward whatever the argument's sign
    int32_t out_of_range;   // what a value outside 0 .. count-1 is read as before the step
    SaveTo save;
    void (*after)(app::Run&);  // what else the new value needs before it is saved; may be null
    bool refresh;           // the UI view is read afresh before the log line
    const char* prefix;
    std::array<const char*, 4> words;  // the word for each value; none: the row's menu value text
    const char* suffix;
};

// The stepped-setting commands, in command order.
std::span<const SettingRow> setting_rows();

// The "rules.cfg" that WRITE RULES FILE makes: in the settings folder (the
// folder of the controls path), else in the current folder.
std::string rules_file_target(const std::string& controls_path);

}  // namespace vorblix::menu

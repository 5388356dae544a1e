/*
 * Checks the conversions between key scancodes, pad codes, the names used in the controls file and
 * the labels drawn on screen, in both directions. It also checks the standard bindings, the
 * reserved keys, the table of binding rows with their fixed cells, and the lookup of a pad
 * button's front-end command. The last test builds the help text lines and labels from the
 * bindings, whose 16-character limit decides what is dropped or cut.
 */
#include <gtest/gtest.h>

#include "controls/bindings.h"

namespace vorblix {
namespace {

TEST(KeyNames, BothWays) {
    const struct {
        int code;
        const char* name;
    } names[] = {
        {0, "none"}, {-5, "none"}, {1, "none"},  // 1 has no SDL name
        {600, "none"}, {82, "Up"}, {26, "W"}, {93, "Keypad 5"}, {225, "Left Shift"},
    };
    // Codes with no SDL name all give "none": 0, negatives, 1 and 600.
    for (const auto& c : names) EXPECT_EQ(controls::key_name(c.code), c.name) << c.code;

    const struct {
        const char* text;
        int code;
    } parses[] = {
        {" NoNe\t", 0}, {"", 0},          {"   ", 0},     {"w", 26},       {"W", 26},
        {"UP", 82},     {" keypad 5 ", 93}, {"LEFT SHIFT", 225}, {"Nosuchkey", 0}, {"nonex", 0},
    };
    // Parsing ignores case and the blanks around a name. Empty, blank, "none" and unknown names
    // all give 0, and "nonex" shows that a longer word is not taken as "none".
    for (const auto& c : parses) EXPECT_EQ(controls::parse_key_name(c.text), c.code) << c.text;

    // Every standard key reads back from its own name.
    const Bindings b;
    // A round trip through key_name gives back each standard key.
    for (const KeyBinding& k : b.keys) {
        EXPECT_EQ(controls::parse_key_name(controls::key_name(k.key1)), k.key1);
        EXPECT_EQ(controls::parse_key_name(controls::key_name(k.key2)), k.key2);
    }
}

TEST(PadButtonNames, BothWaysWithTriggerCodes) {
    const struct {
        int code;
        const char* name;
    } names[] = {
        {-1, "none"}, {-7, "none"}, {0, "a"},     {4, "back"},          {11, "dpup"},
        {20, "touchpad"}, {21, "none"}, {50, "none"}, {99, "none"}, {100, "lefttrigger"},
        {101, "righttrigger"}, {102, "none"},
    };
    for (const auto& c : names) EXPECT_EQ(controls::pad_button_name(c.code), c.name) << c.code;

    const struct {
        const char* text;
        int code;
        bool ok;
    } parses[] = {
        {"  LeftTrigger ", 100, true}, {"RIGHTTRIGGER", 101, true}, {"", -1, true},
        {" None ", -1, true},          {"dpup", 11, true},          {"DpRight", 14, true},
        {"Back", 4, true},             {"paddle4", 19, true},       {"bogus", -1, false},
        {"trigger", -1, false},
    };
    for (const auto& c : parses) {
        // ok starts as the opposite of the expected value, so the check shows that the call wrote
        // it.
        bool ok = !c.ok;
        EXPECT_EQ(controls::parse_pad_button_name(c.text, &ok), c.code) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }

    // An earlier failure does not stick: ok is set again on every call.
    bool ok = false;
    controls::parse_pad_button_name("a", &ok);
    EXPECT_TRUE(ok);
    // Walks the codes 0 to 20 and then 100 and 101, since 20 jumps to 100: 23 names, each read
    // back to its own code.
    for (int code = 0; code <= 101; code = code == 20 ? 100 : code + 1)
        EXPECT_EQ(controls::parse_pad_button_name(controls::pad_button_name(code), &ok), code);
}

TEST(Labels, KeysAndPadButtons) {
    const struct {
        int code;
        const char* label;
    } keys[] = {
        {0, "-"},         {-1, "-"},     {1, "-"},         {47, "LEFT BRACKET"}, {48, "RIGHT BRACKET"},
        {49, "BACKSLASH"}, {54, "COMMA"}, {55, "PERIOD"},   {51, "SEMICOLON"},    {52, "APOSTROPHE"},
        {56, "SLASH"},    {46, "EQUALS"}, {53, "GRAVE"},    {45, "-"},            {93, "KEYPAD 5"},
        {26, "W"},        {82, "UP"},    {225, "LEFT SHIFT"},
    };
    // Punctuation keys are spelled out as words; codes with no name give "-".
    for (const auto& c : keys) EXPECT_EQ(controls::key_label(c.code), c.label) << c.code;

    const struct {
        int code;
        const char* label;
    } pads[] = {
        {-1, "-"},         {0, "A"},           {4, "BACK"},       {50, "NONE"},     {100, "L2/LT"},
        {101, "R2/RT"},    {15, "SHARE/MIC"},  {16, "PADDLE 1"},  {19, "PADDLE 4"}, {9, "LB"},
        {10, "RB"},        {7, "L3"},          {8, "R3"},         {11, "D-PAD UP"}, {12, "D-PAD DOWN"},
        {13, "D-PAD LEFT"}, {14, "D-PAD RIGHT"}, {20, "TOUCHPAD"},
    };
    // Unlike the names, an unknown code such as 50 gives "NONE" here, while -1 gives "-".
    for (const auto& c : pads) EXPECT_EQ(controls::pad_button_label(c.code), c.label) << c.code;
}

TEST(StandardBindings, AsNamedInTheControlsFile) {
    const char* keys[key_command_count][2] = {
        {"Up", "W"}, {"Down", "S"}, {"Left", "A"}, {"Right", "D"},
        {"5", "Keypad 5"}, {"1", "Keypad 1"}, {"2", "Keypad 2"},
    };
    const char* pads[pad_command_count] = {"back", "start", "none", "rightstick",
                                           "none", "none",  "none", "none"};
    Bindings b;
    // Keys, a pad button and one_button_start are each changed, to show that default_bindings
    // resets all three kinds.
    b.keys[key_left] = {0, 0};
    b.pad[pad_save] = 3;
    b.one_button_start = 0;
    controls::default_bindings(b);
    // Equal to a default-built Bindings, so the constructor and default_bindings agree.
    EXPECT_EQ(b, Bindings{});
    for (int i = 0; i < key_command_count; ++i) {
        EXPECT_EQ(controls::key_name(b.keys[i].key1), keys[i][0]) << i;
        EXPECT_EQ(controls::key_name(b.keys[i].key2), keys[i][1]) << i;
        EXPECT_FALSE(controls::is_reserved_key(b.keys[i].key1));
        EXPECT_FALSE(controls::is_reserved_key(b.keys[i].key2));
    }
    // Three of the eight pad commands have a standard button; the rest read back as "none".
    for (int i = 0; i < pad_command_count; ++i)
        EXPECT_EQ(controls::pad_button_name(b.pad[i]), pads[i]) << i;
    EXPECT_EQ(b.one_button_start, 1);
}

TEST(ReservedKeys, EscapeAndEveryFunctionKey) {
    for (const char* name : {"Escape", "F1", "F5", "F12", "F13", "F24"})
        EXPECT_TRUE(controls::is_reserved_key(controls::parse_key_name(name))) << name;
    for (const char* name : {"Return", "Backspace", "CapsLock", "PrintScreen", "Keypad =", "Execute", "W"})
        EXPECT_FALSE(controls::is_reserved_key(controls::parse_key_name(name))) << name;
    // Code 0, meaning no key, is not reserved, so empty slots never count as reserved.
    EXPECT_FALSE(controls::is_reserved_key(0));
}

TEST(BindingRows, NamesAndFixedCells) {
    const char* names[controls::binding_row_count] = {"UP",    "DOWN",   "LEFT", "RIGHT", "COIN", "START 1",
                                            "START 2", "MENU", "PAUSE", "SAVE", "LOAD", "REWIND"};
    const char* fixed[controls::binding_row_count] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, "ESC",   "F1",    "F2",    "F4",    "BACKSPACE"};
    // Fixed cells by row: KEY 1, KEY 2, PAD BUTTON.
    const char* grid[controls::binding_row_count] = {"..X", "..X", "..X", "..X", "...", "...",
                                           "...", "XX.", "XX.", "XX.", "XX.", "XX."};
    // Rows 0 to 3 have a fixed pad cell, and rows 7 to 11 have both key cells fixed under the
    // names in fixed_key.
    for (int row = 0; row < controls::binding_row_count; ++row) {
        EXPECT_STREQ(controls::binding_rows[row].name, names[row]);
        if (fixed[row]) EXPECT_STREQ(controls::binding_rows[row].fixed_key, fixed[row]);
        else EXPECT_EQ(controls::binding_rows[row].fixed_key, nullptr);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(controls::is_fixed_cell(row, column), grid[row][column] == 'X') << row << "," << column;
    }
    // Out of range is not fixed: row 12, row -1 and column 3.
    EXPECT_FALSE(controls::is_fixed_cell(12, 0));
    EXPECT_FALSE(controls::is_fixed_cell(-1, 2));
    EXPECT_FALSE(controls::is_fixed_cell(8, 3));
}

TEST(PadFrontEndCommand, FirstRowHoldingTheButton) {
    const Bindings standard;
    // Per these cases, 1 is MENU, 2 is PAUSE and 4 is LOAD; 0 means a game input or no row at all.
    EXPECT_EQ(controls::pad_front_end_command(standard, 8), 1);   // rightstick: MENU
    EXPECT_EQ(controls::pad_front_end_command(standard, 4), 0);   // back is COIN, a game input
    EXPECT_EQ(controls::pad_front_end_command(standard, 0), 0);
    // -1 marks an unbound row, but asking about -1 matches no row.
    EXPECT_EQ(controls::pad_front_end_command(standard, -1), 0);  // not the unbound PAUSE

    Bindings b;
    b.pad[pad_pause] = 2;
    b.pad[pad_rewind] = 2;
    b.pad[pad_load] = controls::right_trigger_code;
    // PAUSE and REWIND both hold 2; PAUSE, the earlier row, is the one returned.
    EXPECT_EQ(controls::pad_front_end_command(b, 2), 2);
    EXPECT_EQ(controls::pad_front_end_command(b, 101), 4);
    // The left trigger, 100, is bound to nothing in b.
    EXPECT_EQ(controls::pad_front_end_command(b, 100), 0);
}

TEST(HelpTexts, LinesLabelsAndPadLabels) {
    Bindings b;
    const std::array<std::string, key_command_count> standard = {
        "UP     UP,W",   "DOWN   DOWN,S", "LEFT   LEFT,A", "RIGHT  RIGHT,D",
        "COIN   5",      "START1 1",      "START2 2",  // ",KEYPAD n" would pass 16 characters
    };
    // Each line is the row name padded to 7 columns, then the labels joined by a comma; a whole
    // line is at most 16 characters.
    EXPECT_EQ(controls::help_key_lines(b), standard);

    b.keys[key_up] = {82, 40};     // ",RETURN" just fits in 16
    // The label is cut to 9 characters, 7 + 9 = 16, and its last character becomes "-".
    b.keys[key_down] = {88, 22};   // Keypad Enter: 12 characters, cut to 9; no room for S
    b.keys[key_left] = {0, 4};     // no key 1
    b.keys[key_right] = {79, 0};   // no key 2
    // 7 + 2 + 8 = 17 is over 16, so NUMLOCK is dropped.
    b.keys[key_coin] = {82, 83};   // ",NUMLOCK" would make 17
    const auto lines = controls::help_key_lines(b);
    EXPECT_EQ(lines[key_up], "UP     UP,RETURN");
    EXPECT_EQ(lines[key_down], "DOWN   KEYPAD E-");
    EXPECT_EQ(lines[key_left], "LEFT   -,A");
    EXPECT_EQ(lines[key_right], "RIGHT  RIGHT");
    EXPECT_EQ(lines[key_coin], "COIN   UP");

    // Key 1 then key 2 for each command; an empty slot gives "". KEYPAD ENTER, KEYPAD 1 and KEYPAD
    // 2 come out as "KEYPAD-", while COIN keeps NUMLOCK here although its line dropped it.
    const std::array<std::string, 2 * key_command_count> labels = {
        "UP", "RETURN", "KEYPAD-", "S", "", "A", "RIGHT", "", "UP", "NUMLOCK",
        "1", "KEYPAD-", "2", "KEYPAD-",
    };
    EXPECT_EQ(controls::help_key_labels(b), labels);

    // The first label is MENU's, the second PAUSE's and the fifth REWIND's.
    EXPECT_EQ(controls::help_pad_labels(Bindings{}), (std::array<std::string, 5>{"R3", "", "", "", ""}));
    b.pad[pad_menu] = -1;
    b.pad[pad_pause] = 100;
    b.pad[pad_rewind] = 50;
    // Here -1 gives "", not the "-" of pad_button_label, while the unknown 50 still gives "NONE".
    EXPECT_EQ(controls::help_pad_labels(b), (std::array<std::string, 5>{"", "L2/LT", "", "", "NONE"}));
}

}  // namespace
}  // namespace vorblix

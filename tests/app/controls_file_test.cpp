// "controls.cfg": its exact text, round trips, the forgiving reader's
// messages with line numbers, Windows line ends, and the saver's log lines.
#include "app/controls_file.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "log/files.h"
#include "log/log.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

constexpr const char* standard_text =
    "# Gulpo port controls. You can edit this file with Notepad, or change the controls in the game (F9 keys, "
    "F10 pad, F12 reset).\n"
    "# Keys are named as in SDL (Up, W, Space, Keypad 5, Left Shift ...). \"none\" = not used.\n"
    "up = Up, W\n"
    "down = Down, S\n"
    "left = Left, A\n"
    "right = Right, D\n"
    "coin = 5, Keypad 5\n"
    "start1 = 1, Keypad 1\n"
    "start2 = 2, Keypad 2\n"
    "pad_coin = back\n"
    "pad_start1 = start\n"
    "pad_start2 = none\n"
    "pad_menu = rightstick\n"
    "pad_pause = none\n"
    "pad_save = none\n"
    "pad_load = none\n"
    "pad_rewind = none\n"
    "one_button_start = on\n";

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(ControlsFile, TextRoundTripsAndCrlfReadsTheSame) {
    EXPECT_EQ(settings::controls_file_text(Bindings{}), standard_text);

    Bindings changed;
    changed.keys[key_up] = {26, 0};         // W alone
    changed.keys[key_coin] = {44, 225};     // Space, Left Shift
    changed.pad[pad_menu] = controls::right_trigger_code;
    changed.pad[pad_rewind] = 0;            // the A button
    changed.pad[pad_coin] = controls::no_button;
    changed.one_button_start = 0;
    changed.keys[key_start1] = {50, 204};  // "#" and "Keypad #" are key names, not comments
    for (const Bindings& b : {Bindings{}, changed}) {
        const std::string text = settings::controls_file_text(b);
        for (const std::string& form : {text, with_crlf(text)}) {
            Bindings read;
            read.keys[key_down] = {1, 1};  // the reader starts from the standard bindings
            std::string messages;
            settings::parse_controls_text(form, &read, &messages);
            EXPECT_EQ(read, b) << form;
            EXPECT_EQ(messages, "");
        }
    }
    EXPECT_NE(settings::controls_file_text(changed).find("coin = Space, Left Shift\n"), std::string::npos);
    EXPECT_NE(settings::controls_file_text(changed).find("pad_menu = righttrigger\n"), std::string::npos);
}

// Every key SDL names, the comma and "Keypad ," among them, in either slot
// of a command beside another key, reads back as written. Escape and the F
// keys are never bound. SDL names two keys "Return": the file keeps the
// name, which reads as the main Return key.
TEST(ControlsFile, EveryNamedKeyReadsBackInEitherSlot) {
    const int others[] = {SDL_SCANCODE_W, SDL_SCANCODE_COMMA, SDL_SCANCODE_KP_COMMA, 0};
    int named = 0;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        if (!*name || controls::is_reserved_key(code)) continue;
        ++named;
        const int32_t want = code == SDL_SCANCODE_RETURN2 ? SDL_SCANCODE_RETURN : code;
        const int command = code % key_command_count;
        for (const int other : others) {
            for (const bool first : {true, false}) {
                Bindings b;
                b.keys[command] = first ? KeyBinding{code, other} : KeyBinding{other, code};
                Bindings read;
                std::string messages;
                settings::parse_controls_text(settings::controls_file_text(b), &read, &messages);
                b.keys[command] = first ? KeyBinding{want, other} : KeyBinding{other, want};
                EXPECT_EQ(read, b) << "'" << name << "' beside '" << controls::key_name(other) << "'";
                EXPECT_EQ(messages, "") << name;
            }
        }
    }
    EXPECT_GT(named, 200);
}

TEST(ControlsFile, BadLinesAreReportedWithTheirNumbersAndChangeNothing) {
    const std::string text =
        "# my keys\n"                      // 1
        "up = W\n"                         // 2 W and no second key
        "coin = F5, Keypad 7\n"            // 3 key1 stays, key2 set
        "DOWN = keypad 2\n"                // 4 keys and names in any case
        "pad_menu = RightStick\n"          // 5
        "pad_pause = bogus\n"              // 6
        "up\n"                             // 7
        "left = Left # the arrow\n"        // 8 a comment after the value
        "one_button_start = maybe\n"       // 9
        "right = Nokey, none\n"            // 10
        "volume = 3\n"                     // 11
        "start2 = , 3\n"                   // 12 an empty part is no key
        "\n"                               // 13
        "pad_save = lefttrigger\n"         // 14
        "one_button_start = OFF\n"         // 15
        "pad_start1 =\n"                   // 16
        "start1 = Escape, F13\n"           // 17
        // A NUL byte inside a part: the whole part is the name, and the
        // other key of the line still counts.
        + std::string("start1 = 1\0x, 2\n", 16)   // 18
        + std::string("pad_pause = a\0x\n", 16);  // 19
    Bindings b;
    std::string messages;
    settings::parse_controls_text(text, &b, &messages);
    EXPECT_EQ(messages,
              "line 3: key 'F5' is reserved (Esc and F keys)\n"
              "line 6: unknown pad button 'bogus'\n"
              "line 7: no '=' found\n"
              "line 9: one_button_start must be on or off\n"
              "line 10: unknown key 'Nokey'\n"
              "line 11: unknown setting 'volume'\n"
              "line 17: key 'Escape' is reserved (Esc and F keys)\n"
              "line 17: key 'F13' is reserved (Esc and F keys)\n"
              "line 18: unknown key '1\\x00x'\n"
              "line 19: unknown pad button 'a\\x00x'\n");

    Bindings want;
    want.keys[key_up] = {26, 0};
    want.keys[key_coin] = {34, 95};
    want.keys[key_down] = {90, 0};
    want.pad[pad_menu] = 8;
    want.keys[key_left] = {80, 0};
    want.keys[key_right] = {79, 0};
    want.keys[key_start2] = {0, 32};
    want.pad[pad_save] = controls::left_trigger_code;
    want.one_button_start = 0;
    want.pad[pad_start1] = controls::no_button;
    want.keys[key_start1].key2 = 31;  // "2"
    EXPECT_EQ(b, want);
    EXPECT_EQ(b.pad[pad_pause], controls::no_button);  // the bad line left the standard value

    // A comment in place of the value leaves no key.
    messages.clear();
    settings::parse_controls_text("coin = # none for now\n", &b, &messages);
    EXPECT_EQ(b.keys[key_coin], (KeyBinding{0, 0}));
    EXPECT_EQ(messages, "");
}

TEST(ControlsFile, LoadSaveAndTheirLogLines) {
    test::TempDir dir;
    const std::string path = dir.file("gulpo-port/controls.cfg");
    Bindings b;
    b.keys[key_up].key1 = 1;
    EXPECT_FALSE(settings::load_controls_file(path, &b, nullptr));
    EXPECT_EQ(b, Bindings{});  // a missing file gives the standard bindings

    log::text.clear();
    settings::SaveLog read_log;
    settings::load_controls_logged(path, &b, read_log);
    settings::load_controls_logged("", &b, read_log);
    EXPECT_EQ(log::text, "Controls: no settings file yet (" + path + "), using the standard controls\n"
                         "Controls: no settings file yet (no settings folder), using the standard controls\n");

    Bindings changed;
    changed.one_button_start = 0;
    settings::SaveLog save_log;
    log::text.clear();
    settings::write_controls_logged(path, changed, save_log);  // makes the folder
    EXPECT_EQ(log::text, "Controls: saved to " + path + "\n");
    EXPECT_EQ(test::read_file(path), settings::controls_file_text(changed));

    test::write_file(path, "up = W\r\nfire = Space\r\n");
    log::text.clear();
    settings::load_controls_logged(path, &b, read_log);
    EXPECT_FALSE(read_log.left_alone);
    EXPECT_EQ(b.keys[key_up], (KeyBinding{26, 0}));
    EXPECT_EQ(log::text, "Controls: loaded " + path + "\n"
                         "Controls: some lines of the settings file were ignored:\n"
                         "line 2: unknown setting 'fire'\n");

    // A file that cannot be written is said once, not at every change, and
    // again after a save that worked.
    log::text.clear();
    for (int i = 0; i < 3; ++i) settings::write_controls_logged("", changed, save_log);
    settings::write_controls_logged(path, changed, save_log);
    settings::write_controls_logged("", changed, save_log);
    EXPECT_EQ(log::text, "Controls: could not save (no settings folder found)\n"
                         "Controls: saved to " + path + "\n"
                         "Controls: could not save (no settings folder found)\n");
}

}  // namespace
}  // namespace vorblix

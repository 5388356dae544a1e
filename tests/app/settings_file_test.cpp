// "settings.cfg": the text in the writer's order, round trips, the reader's
// fallbacks and its notes on ignored lines, Windows line ends, and the
// writers of the settings folder keeping the old file on a failed rename.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/controls_file.h"
#include "support/failing_rename.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// This is the exact text the writer gives for a default Settings: a header note, then one "name
// value" line per setting in writer order. The later file check looks for "\nlives 3\nbonus
// 10000\n" from this same order.
constexpr const char* standard_text =
    "# Gulpo port settings (the menu writes this file; you may also edit it with Notepad)\n"
    "frame_rate 60\nscanlines off\nfill off\nsmooth off\nwindow_frame on\nhelp_panel off\nlives 3\n"
    "bonus 10000\ndifficulty normal\nghost_names normal\nvibration full\npad_symbols auto\n"
    "pause_on_focus_loss on\nhints auto\nlightbar on\nrun_summary on\nsurround black\ncurve off\nglow off\n"
    "crt_mask off\nrules original\n";

// Gives every field a value other than its default, so a round trip that drops or mixes up any
// field fails. The stored numbers are indexes, not the shown words: lives 3 is written "lives 5",
// bonus 3 "bonus none" and frame_rate 6 "frame_rate unlocked".
Settings every_field_changed() {
    Settings s;
    s.scanlines = s.fill = s.smooth = s.help_panel = 1;
    s.window_frame = s.pause_on_focus_loss = s.lightbar = s.run_summary = 0;
    s.frame_rate = 6;
    s.lives = 3;
    s.bonus = 3;
    s.difficulty = s.ghost_names = 0;
    s.vibration = 1;
    s.hints = 2;
    s.crt_mask = 2;
    s.glow = 1;
    s.curve = 2;
    s.surround = 2;
    s.pad_symbols = 3;
    s.rules = 1;
    return s;
}

TEST(SettingsFile, TextRoundTripsAndCrlfReadsTheSame) {
    EXPECT_EQ(settings::settings_file_text(Settings{}), standard_text);
    const Settings changed = every_field_changed();
    EXPECT_EQ(settings::settings_file_text(changed),
              "# Gulpo port settings (the menu writes this file; you may also edit it with Notepad)\n"
              "frame_rate unlocked\nscanlines on\nfill on\nsmooth on\nwindow_frame off\nhelp_panel on\nlives 5\n"
              "bonus none\ndifficulty hard\nghost_names alternate\nvibration light\npad_symbols ps5\n"
              "pause_on_focus_loss off\nhints pad\nlightbar off\nrun_summary off\nsurround ambient\n"
              "curve strong\nglow light\ncrt_mask strong\nrules readable\n");

    test::TempDir dir;
    const std::string path = dir.file("gulpo-port/settings.cfg");
    // Each record is written, then read back twice: once as written and once after the line ends
    // are turned into CRLF.
    for (const Settings& s : {Settings{}, changed}) {
        std::string error;
        ASSERT_TRUE(settings::write_settings_file(path, s, &error)) << error;
        // A successful write leaves no ".tmp" file behind.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        for (bool crlf : {false, true}) {
            if (crlf) {
                std::string text;
                // Every '\n' becomes "\r\n". Because the loop runs in place, the second read gets
                // the CRLF form of the same file.
                for (char c : test::read_file(path)) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
                test::write_file(path, text);
            }
            // The reader starts from what the record had: the opposite record.
            Settings read = s == changed ? Settings{} : changed;
            std::string messages;
            ASSERT_TRUE(settings::read_settings_file(path, &read, &messages));
            EXPECT_EQ(read, s);
            EXPECT_EQ(messages, "");
        }
    }
}

TEST(SettingsFile, ReaderFallbacksAndIgnoredLines) {
    struct Case {
        const char* line;
        // Exactly one of number and byte is set per case, and the check picks whichever is
        // non-null. value is the field's content after parsing the single line into a default
        // Settings.
        int32_t Settings::*number;
        uint8_t Settings::*byte;
        int32_t value;
    };
    using S = Settings;
    const Case cases[] = {
        {"lives 4", &S::lives, nullptr, 2},  // no DIP setting has 4 lives: 3
        {"lives 0", &S::lives, nullptr, 2},
        {"lives seven", &S::lives, nullptr, 2},
        {"lives 1", &S::lives, nullptr, 0},
        {"lives 5", &S::lives, nullptr, 3},
        {"frame_rate 90", &S::frame_rate, nullptr, 1},
        {"frame_rate unlocked", &S::frame_rate, nullptr, 6},
        {"frame_rate 144", &S::frame_rate, nullptr, 5},
        {"bonus 10000", &S::bonus, nullptr, 0},
        {"bonus 20000", &S::bonus, nullptr, 2},
        {"bonus lots", &S::bonus, nullptr, 0},
        {"bonus none", &S::bonus, nullptr, 3},
        {"scanlines On", nullptr, &S::scanlines, 0},  // case matters
        {"scanlines yes", nullptr, &S::scanlines, 1},
        {"window_frame", nullptr, &S::window_frame, 0},  // no value is no "on"
        {"difficulty Hard", nullptr, &S::difficulty, 1},
        {"vibration none", &S::vibration, nullptr, 2},
        {"curve light extra words", &S::curve, nullptr, 1},
        {"  glow strong", &S::glow, nullptr, 2},
        {"rules readable", nullptr, &S::rules, 1},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string messages;
        settings::parse_settings_text(c.line, &s, &messages);
        EXPECT_EQ(c.number ? s.*c.number : s.*c.byte, c.value) << c.line;
        // None of these lines adds a note, not even those whose value is unknown ("lives seven",
        // "bonus lots"). Those keep the default instead.
        EXPECT_EQ(messages, "") << c.line;
    }

    Settings s;
    std::string messages;
    // Only "purist on" and "volume 7" get notes. The comment line, the blank line, "overlay 1" and
    // "hdr on" pass silently. The note prints "volume 7" without its '\r', so CRLF is stripped
    // before the note is written.
    settings::parse_settings_text("# a note\npurist on\noverlay 1\nhdr on\n\nvolume 7\r\nfill on\n", &s, &messages);
    Settings want;
    want.fill = 1;
    EXPECT_EQ(s, want);
    EXPECT_EQ(messages,
              "  ignored: purist on   (there is no Purist setting any more: use RESET TO DEFAULTS on the DISPLAY or "
              "GAME OPTIONS page)\n"
              "  ignored: volume 7\n");

    test::TempDir dir;
    // A file that cannot be opened returns false and leaves both s and the messages from the
    // previous parse unchanged.
    EXPECT_FALSE(settings::read_settings_file(dir.file("settings.cfg"), &s, &messages));
    EXPECT_EQ(s, want) << "a file that does not open leaves the record";
}

// Every file of the settings folder goes through the atomic writer: a rename
// that fails leaves the old file whole, and an empty path is no folder.
TEST(SettingsFile, WritersKeepTheOldFileWhenTheRenameFails) {
    test::TempDir dir;
    const std::string settings_path = dir.file("settings.cfg"), controls_path = dir.file("controls.cfg");
    test::write_file(settings_path, "old settings");
    test::write_file(controls_path, "old controls");
    std::string settings_error, controls_error;
    {
        // Renames fail only while this object is in scope. The block ends before the empty-path
        // writes below.
        const test::FailingRename failing;
        EXPECT_FALSE(settings::write_settings_file(settings_path, Settings{}, &settings_error));
        EXPECT_FALSE(settings::write_controls_file(controls_path, Bindings{}, &controls_error));
    }
    // The error text is "cannot replace", the target path, then the system's text for the failure.
    EXPECT_EQ(settings_error, "cannot replace " + settings_path + ": Input/output error");
    EXPECT_EQ(controls_error, "cannot replace " + controls_path + ": Input/output error");
    EXPECT_EQ(test::read_file(settings_path), "old settings");
    EXPECT_EQ(test::read_file(controls_path), "old controls");

    // Given an empty path, both writers refuse, but their error texts differ: "no settings folder"
    // versus "no settings folder found".
    EXPECT_FALSE(settings::write_settings_file("", Settings{}, &settings_error));
    EXPECT_EQ(settings_error, "no settings folder");
    EXPECT_FALSE(settings::write_controls_file("", Bindings{}, &controls_error));
    EXPECT_EQ(controls_error, "no settings folder found");
}

}  // namespace
}  // namespace vorblix

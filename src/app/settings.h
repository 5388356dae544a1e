#pragma once
// The user's choices of the display, the game options and the controls, and
// where the per-user settings folder lies. Plain C++ without SDL.
#include <cstdint>
#include <string>

#include "log/file_read.h"

namespace vorblix {

// A default-constructed record holds the standard settings.
struct Settings {
    uint8_t scanlines = 0;
    uint8_t fill = 0;
    uint8_t smooth = 0;
    uint8_t window_frame = 1;
    uint8_t help_panel = 0;
    int32_t frame_rate = 1;  // index of 30, 60, 75, 100, 120, 144, unlocked
    int32_t lives = 2;       // index of 1, 2, 3, 5 lives
    int32_t bonus = 0;       // index of an extra life at 10000, 15000, 20000, none
    uint8_t difficulty = 1;  // 1 normal, 0 hard
    uint8_t ghost_names = 1; // 1 normal, 0 alternate
    int32_t vibration = 2;   // 0 off, 1 light, 2 full
    uint8_t pause_on_focus_loss = 1;
    int32_t hints = 0;       // 0 auto, 1 keyboard, 2 pad
    uint8_t lightbar = 1;
    uint8_t run_summary = 1;
    int32_t crt_mask = 0;    // 0 off, 1 light, 2 strong
    int32_t glow = 0;
    int32_t curve = 0;
    int32_t surround = 0;    // 0 black, 1 cabinet, 2 ambient
    int32_t pad_symbols = 0; // 0 auto, 1 xbox, 2 ps4, 3 ps5
    uint8_t rules = 0;       // 0 original, 1 readable

    friend bool operator==(const Settings&, const Settings&) = default;
};

namespace settings {

// "controls.cfg" in the settings folder: under "APPDATA" in "GulpoPort",
// else under "XDG_CONFIG_HOME" in "gulpo-port", else under "HOME" in
// ".config/gulpo-port" (the first variable that is set and not empty;
// XDG_CONFIG_HOME and HOME count only when they hold an absolute path).
// Empty when none is: then there is no settings folder.
std::string default_controls_path();

// The folder of a controls path: the settings folder. Empty for an empty
// path; the current folder (".") for a bare file name.
std::string folder_of(const std::string& controls_path);

// A file of the settings folder: the folder joined with name, or empty when
// there is no settings folder (then that file is not kept).
std::string file_in_folder(const std::string& folder, const std::string& name);

// The text of "settings.cfg" for s: a comment line, then one "key value"
// line per field in the file's order.
std::string settings_file_text(const Settings& s);

// Reads "settings.cfg" over *out: the keys in the file set their fields, the
// others keep what *out had. Lines that mean nothing are appended to
// *messages. False when the file does not open (*out untouched).
bool read_settings_file(const std::string& path, Settings* out, std::string* messages);
// The same with the reader's status: missing, read, or there but not read
// (*why says why).
files::ReadStatus read_settings_file(const std::string& path, Settings* out, std::string* messages,
                                     std::string* why);
// The lines of a settings text over *out, as the reader takes them.
void parse_settings_text(const std::string& text, Settings* out, std::string* messages);

// Writes the text for s through a temporary file that replaces the old file
// only when it is complete. False with "no settings folder" for an empty
// path, else with the writer's message, in *error.
bool write_settings_file(const std::string& path, const Settings& s, std::string* error);

// A settings-folder file that is rewritten after each change: what its saver
// last logged, so that a file that cannot be written is said once and not at
// every change.
struct SaveLog {
    std::string failure;    // the failure line logged last; empty after a success
    uint8_t left_alone = 0; // the file was there but could not be read: never replaced in this run
};

// Reads path over *out at start-up and logs what came of it: the file loaded
// with the lines that were ignored, or the standard settings. A file that is
// there but could not be read marks save_log so that it is never replaced.
void read_settings_logged(const std::string& path, Settings* out, SaveLog& save_log);

// The log text for a settings-folder file that is there but could not be
// read: "could not read PATH (why); it is left as it is ...".
std::string unread_line(const std::string& path, const std::string& why);
// After a write: ok logs ok_line (when not empty) and forgets the failure;
// a failure logs failure_line unless it is the line logged last time.
void log_save(SaveLog& log, bool ok, const std::string& ok_line, const std::string& failure_line);
// Writes text as the whole file at path away from the game loop (the
// saver) and then logs the outcome with log_save: ok_line, or area + ":
// could not save (" + the reason + ")".
void save_text_logged(const std::string& path, std::string text, SaveLog& save_log, const std::string& ok_line,
                      const std::string& area);

}  // namespace settings
}  // namespace vorblix

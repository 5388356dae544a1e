/*
 * Turns the Settings record into the text of "settings.cfg" and back, and finds the per-user
 * settings folder and the files in it. One table of fields drives both directions: each entry has
 * a key, a kind and a member pointer into Settings. settings_file_text walks the table writing one
 * word per field, and parse_settings_text looks each key up in it and turns the word back into a
 * stored value. Saves go through the shared saver, away from the game loop. A SaveLog per file
 * keeps a lasting write failure from being logged at every change.
 */
#include "app/settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "log/file_start.h"
#include "log/files.h"
#include "log/log.h"
#include "log/paths.h"
#include "log/saver.h"

namespace vorblix::settings {
namespace {

// Nobody edits a settings file this large by hand; more is not read.

constexpr const char* comment_line =
    "# Gulpo port settings (the menu writes this file; you may also edit it with Notepad)\n";

// >>the fields of the file

enum class Kind {
    on_off,  // "on" / "off"; read with files::parse_bool
    choice,  // one word per index; any other word (or index) is the fallback
    lives,   // the number of lives 1, 2, 3 or 5
    bonus,   // the extra-life score 10000, 15000, 20000 or "none"
};

// Each table entry sets exactly one of byte and number; get and set use byte whenever it is
// non-null. fallback is the index a choice field takes for an unknown word when read, and for an
// out-of-range value when written; the lives and bonus kinds do not use it.
struct Field {
    const char* key;
    Kind kind;
    uint8_t Settings::*byte;    // the field when it is a byte
    int32_t Settings::*number;  // the field when it is a number
    std::vector<const char*> words;
    int32_t fallback = 0;
};

// In the order the file has them.
const std::vector<Field>& fields() {
    using S = Settings;
    // Built once, on first use; the entries' order is the order of the lines settings_file_text
    // writes, and a field added here is both written and read.
    static const std::vector<Field> table = {
        {"frame_rate", Kind::choice, nullptr, &S::frame_rate, {"30", "60", "75", "100", "120", "144", "unlocked"}, 1},
        {"scanlines", Kind::on_off, &S::scanlines, nullptr, {}},
        {"fill", Kind::on_off, &S::fill, nullptr, {}},
        {"smooth", Kind::on_off, &S::smooth, nullptr, {}},
        {"window_frame", Kind::on_off, &S::window_frame, nullptr, {}},
        {"help_panel", Kind::on_off, &S::help_panel, nullptr, {}},
        {"lives", Kind::lives, nullptr, &S::lives, {"1", "2", "3", "5"}},
        {"bonus", Kind::bonus, nullptr, &S::bonus, {"10000", "15000", "20000", "none"}},
        {"difficulty", Kind::choice, &S::difficulty, nullptr, {"hard", "normal"}, 1},
        {"ghost_names", Kind::choice, &S::ghost_names, nullptr, {"alternate", "normal"}, 1},
        {"vibration", Kind::choice, nullptr, &S::vibration, {"off", "light", "full"}, 2},
        {"pad_symbols", Kind::choice, nullptr, &S::pad_symbols, {"auto", "xbox", "ps4", "ps5"}, 0},
        {"pause_on_focus_loss", Kind::on_off, &S::pause_on_focus_loss, nullptr, {}},
        {"hints", Kind::choice, nullptr, &S::hints, {"auto", "keyboard", "pad"}, 0},
        {"lightbar", Kind::on_off, &S::lightbar, nullptr, {}},
        {"run_summary", Kind::on_off, &S::run_summary, nullptr, {}},
        {"surround", Kind::choice, nullptr, &S::surround, {"black", "cabinet", "ambient"}, 0},
        {"curve", Kind::choice, nullptr, &S::curve, {"off", "light", "strong"}, 0},
        {"glow", Kind::choice, nullptr, &S::glow, {"off", "light", "strong"}, 0},
        {"crt_mask", Kind::choice, nullptr, &S::crt_mask, {"off", "light", "strong"}, 0},
        {"rules", Kind::choice, &S::rules, nullptr, {"original", "readable"}, 0},
    };
    return table;
}

int32_t get(const Settings& s, const Field& f) { return f.byte ? s.*f.byte : s.*f.number; }

// Only the low 8 bits are kept for a byte field; the byte fields in the table only ever receive 0
// or 1 from value_of.
void set(Settings& s, const Field& f, int32_t value) {
    if (f.byte) s.*f.byte = static_cast<uint8_t>(value);
    else s.*f.number = value;
}

// C's atoi without its undefined overflow: the leading whole number, 0 when
// there is none, held to the int range.
long whole_number(const std::string& text) {
    // strtol reads the leading digits and gives 0 for text without any, so "3 lives" reads as 3
    // and "x" as 0; the clamp makes "99999999999" read as INT_MAX.
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n;
}

std::string word_for(const Field& f, int32_t value) {
    switch (f.kind) {
        case Kind::on_off: return value ? "on" : "off";
        case Kind::lives:
        // Masking with 3 keeps the index within the four words whatever the stored value; a lives
        // value of 6, for example, writes words[2], "3".
        case Kind::bonus: return f.words[size_t(value & 3)];
        case Kind::choice: break;
    }
    // A choice value outside its words is written as the fallback word; frame_rate 9, for example,
    // is past the 7 words and writes words[1], "60".
    const bool known = value >= 0 && size_t(value) < f.words.size();
    return f.words[size_t(known ? value : f.fallback)];
}

int32_t value_of(const Field& f, const std::string& word) {
    switch (f.kind) {
        case Kind::on_off: return files::parse_bool(word) ? 1 : 0;
        case Kind::lives: {
            // 4 lives is no DIP setting: it reads as 3.
            const long n = whole_number(word);
            // Indexed by the count read: 1 gives 0, 2 gives 1, 3 and 4 give 2, and 5 gives 3. Any
            // other number, including 0 for a word without digits, gives 2, three lives.
            constexpr int32_t by_count[] = {0, 0, 1, 2, 2, 3};
            return n >= 1 && n <= 5 ? by_count[n] : 2;
        }
        case Kind::bonus: {
            // Only "none" and the exact numbers 15000 and 20000 pick their entries; every other
            // word, "10000" or not, reads as index 0.
            if (word == "none") return 3;
            const long n = whole_number(word);
            return n == 15000 ? 1 : n == 20000 ? 2 : 0;
        }
        case Kind::choice: break;
    }
    // A word must match exactly, case included; an unknown or missing word gives the fallback, so
    // "difficulty easy" reads as 1, normal.
    for (size_t i = 0; i < f.words.size(); ++i)
        if (word == f.words[i]) return static_cast<int32_t>(i);
    return f.fallback;
}

}  // namespace

// >>the settings folder

std::string default_controls_path() {
    using files::fs_path, files::utf8_path;
    // APPDATA is used as it is set, without the root-directory check the two variables below get.
    const std::string appdata = files::environment("APPDATA");
    if (!appdata.empty()) return utf8_path(fs_path(appdata) / "GulpoPort" / "controls.cfg");
    // A relative value would put the settings folder under whatever folder
    // the program was started from: it is ignored, as the XDG base
    // directory rules say. (A path from the root counts on Windows too,
    // where it has no drive letter and so is not "absolute" there.)
    const auto absolute = [](const std::string& name) {
        const std::string value = files::environment(name.c_str());
        return !value.empty() && fs_path(value).has_root_directory() ? value : std::string();
    };
    const std::string xdg = absolute("XDG_CONFIG_HOME");
    if (!xdg.empty()) return utf8_path(fs_path(xdg) / "gulpo-port" / "controls.cfg");
    const std::string home = absolute("HOME");
    if (!home.empty()) return utf8_path(fs_path(home) / ".config" / "gulpo-port" / "controls.cfg");
    // When no variable can be used, the path is empty; folder_of then gives an empty folder and
    // file_in_folder empty file paths, so no settings file is kept.
    return "";
}

std::string folder_of(const std::string& controls_path) {
    const std::string folder = files::utf8_path(files::fs_path(controls_path).parent_path());
    // "--config my.cfg" keeps its files where "--config ./my.cfg" does.
    return folder.empty() && !controls_path.empty() ? "." : folder;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return "";
    return files::utf8_path(files::fs_path(folder) / name);
}

// >>"settings.cfg"

std::string settings_file_text(const Settings& s) {
    // Every table field is written whatever its value, so the file lists all keys in table order.
    std::string text = comment_line;
    for (const Field& f : fields()) text += std::string(f.key) + " " + word_for(f, get(s, f)) + "\n";
    return text;
}

void parse_settings_text(const std::string& file_text, Settings* out, std::string* messages) {
    const std::string text = files::without_byte_order_mark(file_text);
    std::string ignored;
    size_t at = 0;
    while (at < text.size()) {
        // On a last line without a break, find returns npos; min turns that into the text's end,
        // and at then moves past size, which ends the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Dropping a final carriage return lets files with Windows line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key, value;
        // Only the first two words count: anything after the value is dropped, and a key with no
        // value reaches value_of as an empty word.
        words >> key >> value;
        if (key.empty()) continue;  // white space only
        if (key == "purist") {
            ignored += "  ignored: " + files::printable(line) +
                       "   (there is no Purist setting any more: use RESET TO DEFAULTS on the DISPLAY or GAME "
                       "OPTIONS page)\n";
            continue;
        }
        // Keys of older versions, dropped without a word.
        if (key == "overlay" || key == "hdr" || key == "hdr_intensity") continue;
        bool known = false;
        // Every line of a key is applied in turn, so when a key appears twice the later line wins.
        for (const Field& f : fields())
            if (key == f.key) {
                set(*out, f, value_of(f, value));
                known = true;
                break;
            }
        if (!known) ignored += "  ignored: " + files::printable(line) + "\n";
    }
    // The ignored lines are appended only after the whole text is read, each ending in a newline,
    // after whatever *messages already held.
    if (messages) *messages += ignored;
}

bool read_settings_file(const std::string& path, Settings* out, std::string* messages) {
    return read_settings_file(path, out, messages, nullptr) == files::ReadStatus::read;
}

files::ReadStatus read_settings_file(const std::string& path, Settings* out, std::string* messages,
                                     std::string* why) {
    std::string text;
    const files::ReadStatus status = files::read_whole_file(path, files::small_text_cap, text, why);
    // Only a fully read file is parsed; for any other status *out keeps all its values.
    if (status == files::ReadStatus::read) parse_settings_text(text, out, messages);
    return status;
}

std::string unread_line(const std::string& path, const std::string& why) {
    return "could not read " + path + " (" + why + "); it is left as it is and changes are kept for this run only";
}

void read_settings_logged(const std::string& path, Settings* out, SaveLog& save_log) {
    std::string messages, why;
    const files::ReadStatus status = read_settings_file(path, out, &messages, &why);
    if (status == files::ReadStatus::missing) {
        log::write_line("Settings: no settings file yet (" + (path.empty() ? "no settings folder" : path) +
                        "), using the standard settings");
        return;
    }
    if (status != files::ReadStatus::read) {
        // Never replaced unread: the user's choices may be in it.
        save_log.left_alone = 1;
        log::write_line("Settings: " + unread_line(path, why) + ", using the standard settings");
        return;
    }
    log::write_line("Settings: loaded " + path);
    // Each message ends its own line: the log line ends with the last one.
    if (!messages.empty())
        log::write_line("Settings: some lines were ignored:\n" + messages.substr(0, messages.size() - 1));
}

bool write_settings_file(const std::string& path, const Settings& s, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no settings folder";
        return false;
    }
    return files::write_atomically(path, settings_file_text(s), error);
}

void save_text_logged(const std::string& path, std::string text, SaveLog& save_log, const std::string& ok_line,
                      const std::string& area) {
    struct Outcome {
        bool ok = false;
        std::string error;
    };
    // The write runs later on the saver and the logging after it, so both callbacks share the
    // outcome through a shared_ptr. save_log is captured by reference and must outlive the queued
    // save.
    const auto out = std::make_shared<Outcome>();
    files::queue_save(
        path, files::SaveKind::other,
        [out, path, text = std::move(text)] { out->ok = files::write_atomically(path, text, &out->error); },
        [&save_log, out, ok_line, area] {
            log_save(save_log, out->ok, ok_line, area + ": could not save (" + out->error + ")");
        },
        [area](const files::SaveLoss& loss) {
            // A save the saver lost is logged directly, not through log_save, so save_log.failure
            // is left as it was.
            log::write_line(area + (loss.maybe ? ": may not have been saved (" : ": could not save (") + loss.reason +
                            ")");
        });
}

void log_save(SaveLog& save_log, bool ok, const std::string& ok_line, const std::string& failure_line) {
    if (ok) {
        save_log.failure.clear();
        if (!ok_line.empty()) log::write_line(ok_line);
        return;
    }
    // Two saves that fail with the same line log it once. A success in between clears the
    // remembered failure, so the next failure is logged again.
    if (failure_line == save_log.failure) return;
    save_log.failure = failure_line;
    log::write_line(failure_line);
}

}  // namespace vorblix::settings

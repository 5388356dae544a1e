#include "app/controls_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "log/file_read.h"
#include "log/files.h"
#include "log/log.h"

namespace vorblix::settings {
namespace {

constexpr const char* comment_lines =
    "# Gulpo port controls. You can edit this file with Notepad, or change the controls in the game (F9 keys, "
    "F10 pad, F12 reset).\n"
    "# Keys are named as in SDL (Up, W, Space, Keypad 5, Left Shift ...). \"none\" = not used.\n";

// The file's keys are those of the bindings' rows, in Bindings order: rows
// 0-6 name the key commands, rows 4-11 the pad commands.
constexpr int first_pad_row = controls::binding_row_count - pad_command_count;
static_assert(controls::binding_rows[first_pad_row - 1].pad_key == nullptr &&
              controls::binding_rows[first_pad_row].pad_key != nullptr);
const char* key_key(int k) { return controls::binding_rows[k].keys_key; }
const char* pad_key(int p) { return controls::binding_rows[first_pad_row + p].pad_key; }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The index of the command whose file key is key among count; -1 for none.
int index_of(const char* (*key_of)(int), int count, const std::string& key) {
    for (int i = 0; i < count; ++i)
        if (key == key_of(i)) return i;
    return -1;
}

// An empty part or "none": no key in that slot.
bool is_no_key(const std::string& part) { return part.empty() || lower(part) == "none"; }

// The two key parts of a key command's value, trimmed. The separator is a
// comma, but "," and "Keypad ," are key names too: a value that is one key
// name is that key alone, else it is split at the first comma that leaves a
// key name or no key on both sides. A value that no comma splits so (a part
// that is no key, reported as such) is split at its first comma, as always.
std::array<std::string, 2> key_parts(const std::string& value) {
    if (controls::parse_key_name(value) > 0) return {value, "none"};
    const auto reads = [](const std::string& part) {
        return controls::parse_key_name(part) > 0 || is_no_key(files::trim(part));
    };
    size_t comma = value.find(',');
    for (size_t at = comma; at != std::string::npos; at = value.find(',', at + 1))
        if (reads(value.substr(0, at)) && reads(value.substr(at + 1))) {
            comma = at;
            break;
        }
    if (comma == std::string::npos) return {value, "none"};
    return {files::trim(value.substr(0, comma)), files::trim(value.substr(comma + 1))};
}

// One key part of a key command's value into slot; false with the problem
// in why, the slot unchanged.
bool set_key(const std::string& part, int32_t& slot, std::string& why) {
    const int code = controls::parse_key_name(part);
    if (code > 0 && controls::is_reserved_key(code)) {
        why = ": key '" + files::printable(part) + "' is reserved (Esc and F keys)\n";
        return false;
    }
    if (code > 0) {
        slot = code;
        return true;
    }
    if (is_no_key(part)) {
        slot = 0;
        return true;
    }
    why = ": unknown key '" + files::printable(part) + "'\n";
    return false;
}

// The problems of one line (each text after "line N"), the bindings changed
// by what the line says.
std::vector<std::string> read_line(const std::string& line, Bindings& b) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {": no '=' found\n"};
    const std::string key = lower(files::trim(line.substr(0, equals)));
    const std::string value = files::trim(line.substr(equals + 1));

    if (const int k = index_of(key_key, key_command_count, key); k >= 0) {
        const std::array<std::string, 2> parts = key_parts(value);
        int32_t* slots[2] = {&b.keys[k].key1, &b.keys[k].key2};
        std::vector<std::string> problems;
        for (int i = 0; i < 2; ++i) {
            std::string why;
            if (!set_key(parts[i], *slots[i], why)) problems.push_back(why);
        }
        return problems;
    }
    if (const int p = index_of(pad_key, pad_command_count, key); p >= 0) {
        bool ok = false;
        const int code = controls::parse_pad_button_name(value, &ok);
        if (!ok) return {": unknown pad button '" + files::printable(value) + "'\n"};
        b.pad[p] = code;
        return {};
    }
    if (key == "one_button_start") {
        const std::string word = lower(value);
        if (word == "on" || word == "yes" || word == "1" || word == "true") b.one_button_start = 1;
        else if (word == "off" || word == "no" || word == "0" || word == "false") b.one_button_start = 0;
        else return {": one_button_start must be on or off\n"};
        return {};
    }
    return {": unknown setting '" + files::printable(key) + "'\n"};
}

// Where the comment of a line begins (npos for none): at its first "#",
// except a "#" that is a whole key name ("#" and "Keypad #" are SDL's names
// of two keys), so that a file the program wrote reads back the same.
size_t comment_start(const std::string& line) {
    for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
        // The value part the "#" stands in: after the "=" or "," before it,
        // up to the next ",". Before any "=" it is a comment line.
        const size_t separator = line.find_last_of("=,", at);
        if (separator == std::string::npos) return at;
        const size_t end = line.find(',', at);
        const std::string part = lower(files::trim(
            line.substr(separator + 1, end == std::string::npos ? std::string::npos : end - separator - 1)));
        if (part != "#" && part != "keypad #") return at;
    }
    return std::string::npos;
}

}  // namespace

std::string controls_file_text(const Bindings& b) {
    std::string text = comment_lines;
    for (int i = 0; i < key_command_count; ++i)
        text += std::string(key_key(i)) + " = " + controls::key_name(b.keys[i].key1) + ", " +
                controls::key_name(b.keys[i].key2) + "\n";
    for (int i = 0; i < pad_command_count; ++i)
        text += std::string(pad_key(i)) + " = " + controls::pad_button_name(b.pad[i]) + "\n";
    text += std::string("one_button_start = ") + (b.one_button_start ? "on" : "off") + "\n";
    return text;
}

void parse_controls_text(const std::string& file_text, Bindings* out, std::string* messages) {
    controls::default_bindings(*out);
    const std::string text = files::without_byte_order_mark(file_text);
    size_t at = 0;
    for (int number = 1; at <= text.size(); ++number) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // A comment runs to the end of the line; a trailing "\r" goes with the trim.
        line = files::trim(line.substr(0, comment_start(line)));
        if (line.empty()) continue;
        for (const std::string& problem : read_line(line, *out))
            if (messages) *messages += "line " + std::to_string(number) + problem;
    }
}

bool load_controls_file(const std::string& path, Bindings* out, std::string* messages) {
    return load_controls_file(path, out, messages, nullptr) == files::ReadStatus::read;
}

files::ReadStatus load_controls_file(const std::string& path, Bindings* out, std::string* messages,
                                     std::string* why) {
    controls::default_bindings(*out);
    std::string text;
    const files::ReadStatus status = files::read_whole_file(path, files::small_text_cap, text, why);
    if (status == files::ReadStatus::read) parse_controls_text(text, out, messages);
    return status;
}

bool write_controls_file(const std::string& path, const Bindings& b, std::string* error) {
    return files::write_atomically(path, controls_file_text(b), error);
}

void load_controls_logged(const std::string& path, Bindings* out, SaveLog& save_log) {
    std::string messages, why;
    const files::ReadStatus status = load_controls_file(path, out, &messages, &why);
    if (status == files::ReadStatus::read) {
        log::write_line("Controls: loaded " + path);
    } else if (status == files::ReadStatus::missing) {
        log::write_line("Controls: no settings file yet (" + (path.empty() ? "no settings folder" : path) +
                        "), using the standard controls");
    } else {
        // Never replaced unread: the user's bindings may be in it.
        save_log.left_alone = 1;
        log::write_line("Controls: " + unread_line(path, why) + ", using the standard controls");
    }
    // Each message ends its own line: the log line ends with the last one.
    if (!messages.empty())
        log::write_line("Controls: some lines of the settings file were ignored:\n" +
                        messages.substr(0, messages.size() - 1));
}

void write_controls_logged(const std::string& path, const Bindings& b, SaveLog& save_log) {
    if (save_log.left_alone) {
        log_save(save_log, false, "", "Controls: not saved: " + path + " could not be read when the run began");
        return;
    }
    save_text_logged(path, controls_file_text(b), save_log, "Controls: saved to " + path, "Controls");
}

}  // namespace vorblix::settings

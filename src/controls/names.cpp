// Names and labels of keys and pad buttons. The names are SDL's own, so that
// "controls.cfg" reads like SDL's documentation; SDL's name tables need no
// SDL_Init.
#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include <cctype>

#include "controls/bindings.h"
#include "log/files.h"

namespace vorblix::controls {

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool equals_none(const std::string& text) {
    return lower(text) == "none";
}

struct Relabel {
    const char* from;
    const char* to;
};

// SDL key names that read badly as labels.
constexpr Relabel key_relabels[] = {
    {",", "COMMA"},         {".", "PERIOD"},        {";", "SEMICOLON"},
    {"'", "APOSTROPHE"},    {"/", "SLASH"},         {"\\", "BACKSLASH"},
    {"[", "LEFT BRACKET"},  {"]", "RIGHT BRACKET"}, {"=", "EQUALS"},
    {"`", "GRAVE"},
};

// Upper-cased SDL button names with a label that says more.
constexpr Relabel pad_relabels[] = {
    {"LEFTTRIGGER", "L2/LT"},   {"RIGHTTRIGGER", "R2/RT"},     {"MISC1", "SHARE/MIC"},
    {"PADDLE1", "PADDLE 1"},    {"PADDLE2", "PADDLE 2"},       {"PADDLE3", "PADDLE 3"},
    {"PADDLE4", "PADDLE 4"},    {"LEFTSHOULDER", "LB"},        {"RIGHTSHOULDER", "RB"},
    {"LEFTSTICK", "L3"},        {"RIGHTSTICK", "R3"},          {"DPUP", "D-PAD UP"},
    {"DPDOWN", "D-PAD DOWN"},   {"DPLEFT", "D-PAD LEFT"},      {"DPRIGHT", "D-PAD RIGHT"},
};

template <size_t N>
std::string relabel(const Relabel (&table)[N], std::string name) {
    for (const Relabel& r : table)
        if (name == r.from) return r.to;
    return name;
}

}  // namespace

std::string key_name(int scancode) {
    // Codes outside SDL's range are not valid SDL_Scancode values: never cast them.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return "none";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (!name || !*name) return "none";
    return name;
}

int parse_key_name(const std::string& text) {
    const std::string name = files::trim(text);
    // SDL reads a name up to its first NUL byte; the whole text must be the
    // name, so a part with a NUL in it names no key.
    if (name.empty() || equals_none(name) || name.find('\0') != std::string::npos) return 0;
    return static_cast<int>(SDL_GetScancodeFromName(name.c_str()));
}

std::string pad_button_name(int code) {
    if (code < 0) return "none";
    if (code == left_trigger_code) return "lefttrigger";
    if (code == right_trigger_code) return "righttrigger";
    if (code >= SDL_CONTROLLER_BUTTON_MAX) return "none";
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
    if (!name || !*name) return "none";
    return name;
}

int parse_pad_button_name(const std::string& text, bool* ok) {
    *ok = true;
    const std::string name = lower(files::trim(text));
    if (name.empty() || name == "none") return no_button;
    if (name == "lefttrigger") return left_trigger_code;
    if (name == "righttrigger") return right_trigger_code;
    // As for keys: the whole text is the name, not the part before a NUL.
    const int code = name.find('\0') == std::string::npos ? SDL_GameControllerGetButtonFromString(name.c_str()) : -1;
    if (code < 0) {
        *ok = false;
        return no_button;
    }
    return code;
}

std::string key_label(int scancode) {
    if (scancode <= 0) return "-";
    const std::string name = key_name(scancode);
    if (name == "none") return "-";
    return upper(relabel(key_relabels, name));
}

std::string pad_button_label(int code) {
    if (code < 0) return "-";
    return relabel(pad_relabels, upper(pad_button_name(code)));
}

}  // namespace vorblix::controls

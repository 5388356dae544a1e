#include "app/scripts.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

#include "app/menu_commands.h"
#include "app/run.h"
#include "controls/bindings.h"
#include "log/log.h"

namespace vorblix::app {
namespace {

// The items of a list, split at every comma; empty items are dropped here
// since no list has a use for them.
std::vector<std::string> items_of(const std::string& text) {
    std::vector<std::string> items;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return items;
}

// A number as atoi reads it, from position at; beyond the int32 range it
// gives the nearer bound instead of overflowing.
int32_t number_at(const std::string& item, size_t at) {
    return at >= item.size() ? 0 : to_int(item.substr(at), INT32_MIN, INT32_MAX);
}

int32_t function_key(const std::string& name) {
    struct Key {
        const char* name;
        int32_t code;
    };
    static constexpr Key keys[] = {
        {"F5", SDLK_F5}, {"F6", SDLK_F6}, {"F7", SDLK_F7}, {"F8", SDLK_F8}, {"F11", SDLK_F11},
    };
    for (const Key& k : keys)
        if (name == k.name) return k.code;
    return 0;
}

// tick (or ms) ':' rest, the tick read from the start of the item.
bool split_colon(const std::string& item, int32_t& number, std::string& rest) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    number = number_at(item, 0);
    rest = item.substr(colon + 1);
    return true;
}

void parse_keys(const std::string& text, TestScripts& s) {
    for (const std::string& item : items_of(text)) {
        const size_t at = item.find('@');
        if (at == std::string::npos) continue;
        const int32_t key = function_key(item.substr(0, at));
        if (key != 0) s.keys.push_back({number_at(item, at + 1), key, 0});
    }
}

void parse_commands(const std::string& text, TestScripts& s) {
    for (const std::string& item : items_of(text)) {
        int32_t tick = 0;
        std::string word;
        if (!split_colon(item, tick, word)) continue;
        const int32_t command = script_command(word);
        if (command != 0) s.commands.push_back({tick, command, 0});
    }
}

void parse_freezes(const std::string& text, TestScripts& s) {
    for (const std::string& item : items_of(text)) {
        int32_t tick = 0;
        std::string ms;
        if (split_colon(item, tick, ms)) s.freezes.push_back({tick, number_at(ms, 0), 0});
    }
}

void parse_pad_buttons(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        int32_t ms = 0;
        std::string name;
        if (!split_colon(item, ms, name)) continue;
        const bool release = !name.empty() && name[0] == '-';
        if (release) name.erase(0, 1);
        bool ok = false;
        const int code = controls::parse_pad_button_name(name, &ok);
        if (!ok) {
            // An unknown name must not become a button that SDL's event
            // field would turn into 255.
            messages.push_back("Test: the --pad-buttons item \"" + item + "\" names no pad button (such as a, b, "
                               "start, dpup or lefttrigger); it is skipped");
            continue;
        }
        if (code >= 0) s.pad_buttons.push_back({ms, code, static_cast<uint8_t>(!release), 0});
    }
}

void parse_virtual_pad(const std::string& text, TestScripts& s) {
    for (const std::string& item : items_of(text)) {
        const size_t colon = item.find(':');
        const size_t equals = item.find('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon + 3) continue;
        const char kind = item[colon + 1];
        if (kind != 'a' && kind != 'b') continue;
        s.virtual_pad.push_back(
            {number_at(item, 0), static_cast<uint8_t>(kind == 'a'), number_at(item, colon + 2),
             number_at(item, equals + 1), 0});
    }
}

void parse_burst(const std::string& text, TestScripts& s) {
    int32_t tick = 0;
    std::string ms;
    if (!split_colon(text, tick, ms)) return;
    s.burst_tick = tick;
    s.burst_ms = number_at(ms, 0);
}

int64_t script_ms(const TestScripts& s) { return static_cast<int64_t>(SDL_GetTicks64() - s.clock); }

// Each entry not done whose time has come is marked done and handed to fire.
template <typename Entry, typename Due, typename Fire>
void fire_due(std::vector<Entry>& entries, Due due, Fire fire) {
    for (Entry& e : entries) {
        if (e.done || !due(e)) continue;
        e.done = 1;
        fire(e);
    }
}

}  // namespace

int32_t script_command(const std::string& word) {
    struct Word {
        const char* word;
        int32_t command;
    };
    static constexpr Word words[] = {
        {"resetdisplay", cmd_display_reset}, {"resetgame", cmd_game_options_reset},
        {"lives", cmd_lives},                {"bonus", cmd_bonus_life},
        {"difficulty", cmd_difficulty},      {"names", cmd_ghost_names},
        {"scanlines", cmd_scanlines},        {"rules", cmd_rules},
        {"surround", cmd_surround},          {"restart", cmd_restart},
    };
    for (const Word& w : words)
        if (word == w.word) return w.command;
    return 0;
}

TestScripts parse_scripts(const Options& o, std::vector<std::string>& messages) {
    TestScripts s;
    parse_keys(o.keys, s);
    parse_commands(o.cmd_at, s);
    parse_freezes(o.stall, s);
    parse_pad_buttons(o.pad_buttons, s, messages);
    parse_virtual_pad(o.pad_virtual, s);
    parse_burst(o.burst, s);
    return s;
}

void run_scripts(Run& r) {
    TestScripts& s = r.scripts;
    const int64_t ticks = static_cast<int64_t>(r.pacing.tick_count);
    const auto tick_due = [ticks](const auto& e) { return e.tick <= ticks; };
    const auto ms_due = [&s](const auto& e) { return e.ms <= script_ms(s); };

    fire_due(s.freezes, tick_due, [&](const FreezeEntry& e) {
        log::write_line("Test: freezing for " + std::to_string(e.ms) + " ms at tick " + std::to_string(ticks));
        // A negative time would be an endless wait for SDL_Delay's unsigned count.
        SDL_Delay(static_cast<uint32_t>(std::max(e.ms, 0)));
    });
    fire_due(s.keys, tick_due, [&](const FunctionKeyEntry& e) { menu::function_key_shortcut(r, e.key); });
    fire_due(s.commands, tick_due, [&](const MenuCommandEntry& e) {
        log::write_line("Test: menu command at tick " + std::to_string(ticks));
        menu::run_command(r, e.command, 1);
    });
    fire_due(s.virtual_pad, ms_due, [&](const VirtualPadEntry& e) {
        SDL_Joystick* joystick = r.pads.pad.controller ? SDL_GameControllerGetJoystick(r.pads.pad.controller)
                                                       : nullptr;
        if (!joystick) return;  // no controller: the entry is used up
        if (e.axis)
            SDL_JoystickSetVirtualAxis(joystick, e.index, static_cast<Sint16>(std::clamp(e.value, -32768, 32767)));
        else
            SDL_JoystickSetVirtualButton(joystick, e.index, static_cast<Uint8>(std::clamp(e.value, 0, 255)));
    });
    fire_due(s.pad_buttons, ms_due, [](const PadButtonEntry& e) {
        SDL_Event event{};
        event.type = e.pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.which = 0;
        event.cbutton.button = static_cast<Uint8>(e.button);
        event.cbutton.state = e.pressed ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    });
}

}  // namespace vorblix::app

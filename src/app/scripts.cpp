/*
 * Turns the test-script option texts into entry lists and fires those entries from the main loop.
 * parse_scripts hands each option's text to its own parser. Each parser splits the text at commas,
 * reads the numbers through ItemNumbers, and appends an entry only when every number reads.
 * run_scripts then fires the entries whose tick has been reached or whose milliseconds since
 * TestScripts::clock have passed, and marks each one done so that it fires once. next_script_tick
 * tells the caller where the next tick-timed entry falls. Function keys and menu commands go
 * through the menu code, and pad entries go through SDL.
 */
#include "app/scripts.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

#include "app/interrupt.h"
#include "app/menu_commands.h"
#include "app/run.h"
#include "controls/bindings.h"
#include "log/files.h"
#include "log/log.h"
#include "log/numbers.h"

namespace vorblix::app {
namespace {

// The items of a list, split at every comma; empty items are dropped here
// since no list has a use for them.
std::vector<std::string> items_of(const std::string& text) {
    std::vector<std::string> items;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // For "a,,b" the items are "a", "" and "b"; the empty one is dropped, as is an empty item
        // after a final comma.
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return items;
}

int32_t function_key(const std::string& name) {
    struct Key {
        const char* name;
        int32_t code;
    };
    static constexpr Key keys[] = {
        {"F5", SDLK_F5}, {"F6", SDLK_F6}, {"F7", SDLK_F7}, {"F8", SDLK_F8}, {"F11", SDLK_F11},
    };
    // An unknown name gives 0, which parse_keys treats as no key.
    for (const Key& k : keys)
        if (name == k.name) return k.code;
    return 0;
}

// The numbers of one item, each read whole and within its range. The first
// that does not read marks the item bad and says so once, naming the option
// and what the number must be; the caller then skips the item.
struct ItemNumbers {
    const char* option;
    const std::string& item;
    std::vector<std::string>& messages;
    bool ok = true;

    // A failed read returns 0 and clears ok, so later numbers of the same item are still read, but
    // the item is dropped.
    int32_t read(std::string_view text, const char* what, int64_t lo, int64_t hi) {
        const auto n = files::whole_number_in(text, lo, hi);
        if (n) return static_cast<int32_t>(*n);
        if (ok) {
            messages.push_back(std::string("Test: the ") + option + " item \"" + files::printable(item) +
                               "\" is skipped: its " + what + " must be a whole number from " + std::to_string(lo) +
                               " to " + std::to_string(hi));
        }
        ok = false;
        return 0;
    }
    int32_t tick(std::string_view text) { return read(text, "frame", 0, INT32_MAX); }
    int32_t ms(std::string_view text, const char* what = "time in ms") { return read(text, what, 0, INT32_MAX); }
};

void parse_keys(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        const size_t at = item.find('@');
        // Items without '@' or naming no listed key are skipped without a message; only a bad
        // frame number is reported.
        if (at == std::string::npos) continue;
        const int32_t key = function_key(item.substr(0, at));
        if (key == 0) continue;
        ItemNumbers n{"--keys", item, messages};
        // "F5@300" gives the F5 key code at tick 300.
        const int32_t tick = n.tick(std::string_view(item).substr(at + 1));
        if (n.ok) s.keys.push_back({tick, key, 0});
    }
}

// tick (or ms) ':' rest; false without a ':'.
bool split_colon(const std::string& item, std::string_view& number, std::string& rest) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    number = std::string_view(item).substr(0, colon);
    rest = item.substr(colon + 1);
    return true;
}

void parse_commands(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        std::string_view tick_text;
        std::string word;
        // "1200:restart" gives the restart command at tick 1200; an unknown word is dropped
        // without a message.
        if (!split_colon(item, tick_text, word)) continue;
        const int32_t command = script_command(word);
        if (command == 0) continue;
        ItemNumbers n{"--cmd-at", item, messages};
        const int32_t tick = n.tick(tick_text);
        if (n.ok) s.commands.push_back({tick, command, 0});
    }
}

void parse_freezes(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        std::string_view tick_text;
        std::string ms_text;
        if (!split_colon(item, tick_text, ms_text)) continue;
        ItemNumbers n{"--stall", item, messages};
        const int32_t tick = n.tick(tick_text);
        // Both numbers are read even when the first one fails, but only the first failure is
        // reported.
        const int32_t ms = n.read(ms_text, "freeze in ms", 0, max_stall_ms);
        if (n.ok) s.freezes.push_back({tick, ms, 0});
    }
}

void parse_pad_buttons(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        std::string_view ms_text;
        std::string name;
        if (!split_colon(item, ms_text, name)) continue;
        // A leading '-' makes the item a release, so "500:-a" releases button a at 500 ms.
        const bool release = !name.empty() && name[0] == '-';
        if (release) name.erase(0, 1);
        bool ok = false;
        const int code = controls::parse_pad_button_name(name, &ok);
        if (!ok) {
            // An unknown name must not become a button that SDL's event
            // field would turn into 255.
            messages.push_back("Test: the --pad-buttons item \"" + files::printable(item) +
                               "\" names no pad button (such as a, b, start, dpup or lefttrigger); it is skipped");
            continue;
        }
        // A known name with a negative code gets no entry and no message.
        if (code < 0) continue;
        ItemNumbers n{"--pad-buttons", item, messages};
        const int32_t ms = n.ms(ms_text);
        if (n.ok) s.pad_buttons.push_back({ms, code, static_cast<uint8_t>(!release), 0});
    }
}

void parse_virtual_pad(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    for (const std::string& item : items_of(text)) {
        const size_t colon = item.find(':');
        const size_t equals = item.find('=');
        // The colon must be followed by the kind letter and at least one index character before
        // '='; "500:a=1" is skipped and "500:a3=100" is kept.
        if (colon == std::string::npos || equals == std::string::npos || equals < colon + 3) continue;
        const char kind = item[colon + 1];
        if (kind != 'a' && kind != 'b') continue;
        const std::string_view view = item;
        ItemNumbers n{"--pad-virtual", item, messages};
        const int32_t ms = n.ms(view.substr(0, colon));
        // For "500:a3=100" the index text starts two characters past the colon and ends before
        // '=', giving 3; the value is 100.
        const int32_t index = n.read(view.substr(colon + 2, equals - colon - 2), "axis or button number", 0, 255);
        const int32_t value = kind == 'a' ? n.read(view.substr(equals + 1), "axis value", -32768, 32767)
                                          : n.read(view.substr(equals + 1), "button value", 0, 1);
        if (n.ok) s.virtual_pad.push_back({ms, static_cast<uint8_t>(kind == 'a'), index, value, 0});
    }
}

// --burst is a single item, not a list; the burst is set only when both numbers read, and
// otherwise burst_tick keeps its -1.
void parse_burst(const std::string& text, TestScripts& s, std::vector<std::string>& messages) {
    std::string_view tick_text;
    std::string ms_text;
    if (!split_colon(text, tick_text, ms_text)) return;
    ItemNumbers n{"--burst", text, messages};
    const int32_t tick = n.tick(tick_text);
    const int32_t ms = n.ms(ms_text, "length in ms");
    if (!n.ok) return;
    s.burst_tick = tick;
    s.burst_ms = ms;
}

// The main thread stands still for ms milliseconds, as a stalled program
// would; only a quit request (Ctrl+C, SIGTERM, a closed window) ends the
// freeze early, and the main loop then ends the run.
void freeze(int32_t ms) {
    // Sleeping in steps of at most 10 ms lets a quit request end the freeze within about one step;
    // a 25 ms freeze sleeps 10, 10 and 5 ms.
    constexpr uint32_t step_ms = 10;
    // A negative length counts as zero, so the loop does not run.
    const uint64_t end = SDL_GetTicks64() + static_cast<uint64_t>(std::max(ms, 0));
    for (uint64_t now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
        if (stop_requested()) return;
        SDL_Delay(static_cast<uint32_t>(std::min<uint64_t>(end - now, step_ms)));
    }
}

// Milliseconds since clock; the ms entries are compared with this value.
int64_t script_ms(const TestScripts& s) { return static_cast<int64_t>(SDL_GetTicks64() - s.clock); }

// Each entry not done whose time has come is marked done and handed to fire.
template <typename Entry, typename Due, typename Fire>
void fire_due(std::vector<Entry>& entries, Due due, Fire fire) {
    for (Entry& e : entries) {
        if (e.done || !due(e)) continue;
        // The entry is marked done before fire runs, so it is used up even when fire does nothing
        // with it.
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
    // A word that is not in the table gives 0, which parse_commands skips.
    for (const Word& w : words)
        if (word == w.word) return w.command;
    return 0;
}

TestScripts parse_scripts(const Options& o, std::vector<std::string>& messages) {
    TestScripts s;
    parse_keys(o.keys, s, messages);
    parse_commands(o.cmd_at, s, messages);
    parse_freezes(o.stall, s, messages);
    parse_pad_buttons(o.pad_buttons, s, messages);
    parse_virtual_pad(o.pad_virtual, s, messages);
    parse_burst(o.burst, s, messages);
    return s;
}

uint64_t next_script_tick(const TestScripts& s, uint64_t tick_count) {
    uint64_t next = 0;
    // Only entries still waiting after tick_count count; an entry that is already due but not yet
    // done is left to run_scripts. With tick_count 100 and waiting ticks 90, 150 and 120, the
    // answer is 120.
    const auto consider = [&](const auto& entries) {
        for (const auto& e : entries) {
            // A tick of 0 is never after tick_count, so 0 stays free to mean none.
            const uint64_t tick = static_cast<uint64_t>(std::max(e.tick, 0));
            if (!e.done && tick > tick_count && (next == 0 || tick < next)) next = tick;
        }
    };
    // Only the tick-timed lists count; the pad entries go by milliseconds.
    consider(s.freezes);
    consider(s.keys);
    consider(s.commands);
    return next;
}

void run_scripts(Run& r) {
    TestScripts& s = r.scripts;
    // The tick count is read once, so every entry of this pass is judged, and logged, against the
    // same tick even after a freeze.
    const int64_t ticks = static_cast<int64_t>(r.pacing.tick_count);
    const auto tick_due = [ticks](const auto& e) { return e.tick <= ticks; };
    // The clock is read anew for each entry, so a freeze earlier in this pass counts toward the ms
    // entries.
    const auto ms_due = [&s](const auto& e) { return e.ms <= script_ms(s); };

    fire_due(s.freezes, tick_due, [&](const FreezeEntry& e) {
        log::write_line("Test: freezing for " + std::to_string(e.ms) + " ms at tick " + std::to_string(ticks));
        freeze(e.ms);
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
        // An axis value is narrowed to 16 bits and a button value to 8, both within the ranges
        // parse_virtual_pad allowed.
        if (e.axis)
            SDL_JoystickSetVirtualAxis(joystick, e.index, static_cast<Sint16>(e.value));
        else
            SDL_JoystickSetVirtualButton(joystick, e.index, static_cast<Uint8>(e.value));
    });
    fire_due(s.pad_buttons, ms_due, [](const PadButtonEntry& e) {
        // The event is zeroed first, so every field not set here, such as the timestamp, is 0.
        SDL_Event event{};
        event.type = e.pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // which is the joystick instance id; 0 is used for every pushed event.
        event.cbutton.which = 0;
        event.cbutton.button = static_cast<Uint8>(e.button);
        event.cbutton.state = e.pressed ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    });
}

}  // namespace vorblix::app

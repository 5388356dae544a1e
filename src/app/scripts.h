#pragma once
// The test scripts of an interactive run: at given machine ticks function
// keys, menu commands and freezes; at given milliseconds values for the
// virtual test pad and pushed pad button events. The option texts become
// entry lists once, at the end of the start-up; each pass of the main loop
// then fires the entries that are due, each once.
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

namespace vorblix::app {

struct Run;

struct FreezeEntry {
    int32_t tick = 0;
    int32_t ms = 0;
    uint8_t done = 0;
};

struct FunctionKeyEntry {
    int32_t tick = 0;
    int32_t key = 0;  // SDL key code
    uint8_t done = 0;
};

struct MenuCommandEntry {
    int32_t tick = 0;
    int32_t command = 0;  // MenuCommand
    uint8_t done = 0;
};

struct VirtualPadEntry {
    int32_t ms = 0;
    uint8_t axis = 0;  // 1 an axis, 0 a button
    int32_t index = 0;
    int32_t value = 0;  // -32768..32767 for an axis, 0 or 1 for a button
    uint8_t done = 0;
};

struct PadButtonEntry {
    int32_t ms = 0;
    int32_t button = 0;  // 0-255: an SDL button, or 100 and 101 for the triggers
    uint8_t pressed = 0;
    uint8_t done = 0;
};

struct TestScripts {
    std::vector<FreezeEntry> freezes;
    std::vector<FunctionKeyEntry> keys;
    std::vector<MenuCommandEntry> commands;
    std::vector<VirtualPadEntry> virtual_pad;
    std::vector<PadButtonEntry> pad_buttons;
    uint64_t clock = 0;  // SDL_GetTicks64 when the scripts were read: the zero of the ms times
    int32_t burst_tick = -1;  // -1: no burst
    int32_t burst_ms = 0;
};

// The longest freeze a --stall item may ask for.
inline constexpr int32_t max_stall_ms = 60'000;

// Reads the script texts of options into lists (the clock is left to the
// caller). Items without their separator, with an unknown name or empty are
// skipped. Every number of an item must read whole and lie in its range
// (frames and milliseconds 0 to 2147483647, a freeze at most max_stall_ms);
// an item with one that does not, and a --pad-buttons item whose button
// name is not known, adds a line to messages and no entry.
TestScripts parse_scripts(const Options& options, std::vector<std::string>& messages);

// The menu command of a --cmd-at word, 0 for a word that is not one.
int32_t script_command(const std::string& word);

// Fires the due entries, in the order freezes, function keys, menu
// commands, virtual pad values, pad button events.
void run_scripts(Run& run);

// The earliest tick after tick_count at which a freeze, function-key or
// menu-command entry not yet done comes due; 0 when none will. The pass's
// ticks stop there, so that the entry fires at its own tick.
uint64_t next_script_tick(const TestScripts& scripts, uint64_t tick_count);

}  // namespace vorblix::app

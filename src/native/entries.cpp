#include "native/entries.h"

#include <algorithm>
#include <vector>

#include "machine/decoded_program.h"

namespace vorblix::native {

std::span<const TranslatedEntry> translated_routines() {
    // Every group's list, one after another, in the order of their
    // addresses, built once.
    static const std::vector<TranslatedEntry> all = [] {
        std::vector<TranslatedEntry> out;
        const std::span<const TranslatedEntry> groups[] = {
            restarts_entries(),
            interrupt_entries(),
            timers_entries(),
            coins_entries(),
            dispatch_entries(),
            maze_entries(),
            random_digits_entries(),
            sprite_lists_entries(),
            game_logic_entries(),
            fills_entries(),
            text_entries(),
            levels_entries(),
            hybrids_level_entries(),
            movement_entries(),
        };
        for (auto g : groups) out.insert(out.end(), g.begin(), g.end());
        std::ranges::sort(out, {}, &TranslatedEntry::address);
        return out;
    }();
    return all;
}

std::span<const uint16_t> translated_addresses() {
    static const std::vector<uint16_t> addresses = [] {
        std::vector<uint16_t> out;
        for (const TranslatedEntry& e : translated_routines()) out.push_back(e.address);
        return out;
    }();
    return addresses;
}

namespace {

// A run of the generic steps stops at every translated entry, since a table
// may hold the translated routine there. The stops are marked as the
// program starts (this file is in every program that has the translated
// routines), so that no run sees the decoded program without them, whatever
// ran first.
[[maybe_unused]] const bool entry_stops_marked = (mark_bounded_stops(translated_addresses()), true);

}  // namespace

}  // namespace vorblix::native

#include "native/entries.h"

#include <array>
#include <vector>

namespace vorblix::native {

std::span<const TranslatedEntry> translated_routines() {
    // Every group's list, one after another, built once.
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
        return out;
    }();
    return all;
}

}  // namespace vorblix::native

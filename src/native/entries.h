#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses. A group that has no
// translated routine yet gives an empty list.
// (Groups add their lists here and in entries.cpp.)
std::span<const TranslatedEntry> interrupt_entries();  // 0x008D-0x01D4
std::span<const TranslatedEntry> timers_entries();     // 0x01DC, 0x0221, 0x025B
std::span<const TranslatedEntry> coins_entries();      // 0x0267-0x02FD, 0x039D

}  // namespace vorblix::native

#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses. A group that has no
// translated routine yet gives an empty list.
// (Groups add their lists here and in entries.cpp.)
std::span<const TranslatedEntry> maze_entries();           // 0x0065, 0x2000-0x205A, 0x24C9
std::span<const TranslatedEntry> random_digits_entries();  // 0x2A23, 0x2A89, 0x2ACE, 0x2B0B

}  // namespace vorblix::native

#pragma once
// The translated entries of each group of routines, gathered into the one
// list that the routine table stores.
#include <span>

#include "machine/routine_table.h"

namespace vorblix::native {

// Each group's entries, in the order of their addresses. A group that has no
// translated routine yet gives an empty list.
// (Groups add their lists here and in entries.cpp.)

}  // namespace vorblix::native

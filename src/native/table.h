#pragma once
// The routine table as the program uses it: the machine's table of generic
// steps with the translated routines put in. This is where the machine and
// the translated routines meet, so neither needs the other's library.
#include <span>
#include <string>

#include "machine/routine_table.h"

namespace vorblix::native {

// The translated routines that exist (entries.cpp), in the order of their
// addresses; an entry address without one keeps the ordinary generic step.
std::span<const TranslatedEntry> translated_routines();
// Their entry addresses, ascending: 132, the 17 resume addresses of the
// dot-clearing loop among them.
std::span<const uint16_t> translated_addresses();
// Builds the table with every translated routine from the installed decoded
// program; false with a message as machine's build_routine_table.
bool build_routine_table(std::string& error);
// The table, built on the first call; null when the installed program cannot
// make one.
const NativeRoutine* routine_table();
// The same table with a generic step at every translated address, to compare
// translated routines against.
const NativeRoutine* generic_routine_table();
// logic::choose_rules_mode, then the routine table for the machine to store
// (the same table in both modes: the mode only picks the record the game
// reads).
const NativeRoutine* set_rules_mode(const bool& purist, const bool& readable);

}  // namespace vorblix::native

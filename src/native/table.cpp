/*
 * Builds the routine table from the translated routines on first demand and hands it out,
 * returning null when the build fails; the generic table and the rules-mode switch both go through
 * that build.
 */
#include "native/table.h"

#include "logic/rules.h"

namespace vorblix::native {

bool build_routine_table(std::string& error) { return build_routine_table(translated_routines(), error); }

const NativeRoutine* routine_table() {
    if (!routines_built) {
        std::string error;
        // The build's message is dropped here, so callers see only the null.
        if (!build_routine_table(error)) return nullptr;
    }
    return routines;
}

// Null unless the routine table could be built, so both tables come from one successful build.
const NativeRoutine* generic_routine_table() { return routine_table() ? generic_routines : nullptr; }

const NativeRoutine* set_rules_mode(const bool& purist, const bool& readable) {
    logic::choose_rules_mode(purist, readable);
    return routine_table();
}

}  // namespace vorblix::native

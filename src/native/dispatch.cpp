// The state dispatch: at each of the four dispatch points the game loads a
// state byte into A and runs RST 0x20, the table jump, whose table of
// handler addresses follows the RST byte. The entries perform the load and
// the restart; the table jump itself is the entry at 0x0020.
#include "native/entries.h"

#include "machine/ram_map.h"
#include "native/contract.h"

namespace vorblix::native {
namespace {

// LD A,(state); RST 0x20 at entry: A := the state byte (F and the rest
// unchanged), the address after the RST byte (the table) pushed, PC = WZ =
// 0x0020. 13 + 11 T-states, 2 fetches.
void dispatch_on(Machine& m, uint16_t entry, uint16_t state) {
    if (over_bound(m, 400)) return fallback(m);
    m.af = static_cast<uint16_t>(machine::read_byte(m.board, state) << 8 | (m.af & 0xFF));
    call_exit(m, static_cast<uint16_t>(entry + 4), 0x0020, 24, 2);
}

}  // namespace

void at_03C8(Machine& m, uint16_t) { dispatch_on(m, 0x03C8, ram::main_state); }  // main state
void at_03D4(Machine& m, uint16_t) { dispatch_on(m, 0x03D4, ram::state_1); }
void at_05E5(Machine& m, uint16_t) { dispatch_on(m, 0x05E5, ram::attract_step); }
void at_06BE(Machine& m, uint16_t) { dispatch_on(m, 0x06BE, ram::sub_state); }  // play sub-state

std::span<const TranslatedEntry> dispatch_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x03C8, at_03C8, inline_entry, fixed, 400},
        {0x03D4, at_03D4, inline_entry, fixed, 400},
        {0x05E5, at_05E5, inline_entry, fixed, 400},
        {0x06BE, at_06BE, inline_entry, fixed, 400},
    };
    return entries;
}

}  // namespace vorblix::native

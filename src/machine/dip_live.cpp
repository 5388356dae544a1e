#include "machine/dip_live.h"

#include <cstring>
#include <memory>

#include "machine/ram_map.h"

namespace vorblix::machine {

bool apply_dip_live(Machine& m, uint8_t dip) {
    const NativeRoutine* table = m.routines;
    if (!table) return false;
    // A machine is about 20 KB: the copy lives on the heap, and the call is rare.
    auto copy = std::make_unique<Machine>(m);
    Machine& c = *copy;
    // The routine's final RET pops 0x0000 from the copy's sprite attributes.
    write_byte(c.board, ram::sprite_attributes, 0);
    write_byte(c.board, ram::sprite_attributes + 1, 0);
    c.sp = ram::sprite_attributes;
    c.pc = dip_setup_routine;
    c.routines = table;
    c.frame_cycles = 0;
    c.board.dip = dip;

    // A program whose set-up routine runs into an address without a routine
    // (another program than the game's, or a damaged one) cannot take the
    // change: that is a failure like a routine that never returns, and the
    // running game goes on as it was.
    begin_trial();
    bool returned = false;
    for (int n = 0; n < dip_setup_dispatches && !returned; ++n) {
        dispatch(c);
        returned = c.pc == 0x0000;
    }
    if (!end_trial(nullptr) || !returned) return false;
    // 0x4FE8-0x4FEF were the copy's stack: the machine keeps its own.
    constexpr size_t kept = ram::stack_top_bytes - ram::work_first;
    std::memcpy(m.board.ram, c.board.ram, kept);
    m.board.dip = dip;
    return true;
}

}  // namespace vorblix::machine

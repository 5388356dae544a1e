#pragma once
// The entry of a register-record routine around its body: the bound check,
// the context filled from the machine, the body, the copy out and the exit.
// SP goes to the body by reference; bodies that push and pop in place bring
// it back to its entry value, bodies that hand back an ExecResult leave it
// where their pops and pushes put it.
#include <type_traits>

#include "native/contract.h"

namespace vorblix::native {

// The exit of a body that hands back an ExecResult: registers, SP and WZ
// from the context, the IFF that a DI or EI inside the routine left, then a
// jump to the next PC that the body chose.
inline void finish_result(Machine& m, const ExecResult& r, const ExecState& s, uint16_t sp) {
    write_main_registers(m, s);
    m.sp = sp;
    if (r.iff == 0 || r.iff == 1) m.iff1 = m.iff2 = static_cast<uint8_t>(r.iff);
    return_to(m, r.next_pc, s.t_states, s.m1);
    m.wz = s.wz;
}

// The body comes as a template argument (a function or a lambda), and the
// runners are flattened: the body is inlined into the entry, so that the
// record stays in host registers instead of going through memory.

// body(ExecResult&, ExecState&, uint16_t& sp).
template <auto body>
[[gnu::flatten]] void run_result_body(Machine& m, uint32_t bound) {
    if (over_bound(m, bound)) {
        fallback(m);
        return;
    }
    ExecState s = exec_state_of(m);
    uint16_t sp = m.sp;
    ExecResult r;
    body(r, s, sp);
    finish_result(m, r, s, sp);
}

// body(RoutineExit&, ExecState&, uint16_t& sp), or body(RoutineExit&,
// ExecState&) for a body that neither pops nor pushes; the exit is the
// body's kind.
template <auto body>
[[gnu::flatten]] void run_exit_body(Machine& m, uint32_t bound) {
    if (over_bound(m, bound)) {
        fallback(m);
        return;
    }
    ExecState s = exec_state_of(m);
    uint16_t sp = m.sp;
    RoutineExit x;
    if constexpr (std::is_invocable_v<decltype(body), RoutineExit&, ExecState&, uint16_t&>)
        body(x, s, sp);
    else
        body(x, s);
    write_main_registers(m, s);
    finish_exit(m, x, s);
}

}  // namespace vorblix::native

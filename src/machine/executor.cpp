#include "machine/executor.h"

#include <algorithm>
#include <bit>

#include "machine/alu.h"
#include "machine/decoded_program.h"
#include "machine/idle_loops.h"
#include "machine/program_layout.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "machine/run_context.h"
#include "machine/steps.h"

namespace vorblix::native {
namespace {

using namespace run_context;

inline void leave(ExecResult& out, uint16_t next_pc) { out.next_pc = next_pc; }

// How far one run goes.
enum class RunMode {
    // To the first taken absolute transfer, stop address or the budget's end.
    step,
    // As step, but through taken jumps and calls into the program's ordinary
    // steps: a target at which the routine table holds anything else (a stop
    // of either kind) ends the run there, as does every taken return. The
    // run then ends exactly where the same instructions split at their
    // transfers would have led the table, with the same state.
    step_through,
    // Without a budget through taken jumps, calls and returns (see run).
    following,
};

// >>idle loops

// The pass of an idle loop under way in a run: the head it began at (none:
// above 0xFFFF) and the tally then.
struct IdlePass {
    uint32_t head = 0x10000;
    uint32_t t_states = 0;
    uint32_t m1 = 0;
};

// At a jump of an idle loop's body (slot_idle_jump), taken or not. Taken
// back to the head of the pass under way, it ends a whole pass, and every
// further pass costs the same and leaves the registers as they are: all but
// the last two that the budget lets start are counted at once, so that the
// ordinary steps still end the budget on its exact instruction. A taken
// jump to a head begins a pass there; any other way out ends the pass.
[[gnu::always_inline]] inline void idle_jump(IdlePass& pass, auto& s, const uint32_t* slots, bool taken,
                                             uint16_t target, uint32_t budget) {
    if (!taken) {
        if (target == pass.head) pass.head = 0x10000;  // the end of the loop: it has been left
        return;
    }
    if (!(slots[target] & slot_idle_head)) {
        pass.head = 0x10000;
        return;
    }
    if (pass.head == target && idle_loops_on && budget != UINT32_MAX && s.t_states < budget) {
        const uint32_t t = s.t_states - pass.t_states;
        const uint32_t passes = (budget - s.t_states) / t;
        if (passes > 2) {
            s.t_states += (passes - 2) * t;
            s.m1 += (passes - 2) * (s.m1 - pass.m1);
        }
    }
    pass = {target, s.t_states, s.m1};
}

// The loop of execute on its own copies of the context.
// A taken jump or call to target: following and step_through go on there
// (unless target is one of the stops), else the call ends with the target as
// the next PC. Used as a statement inside the op switch, whose case it ends.
#define VORBLIX_TAKE(target)                                                   \
    {                                                                          \
        const uint16_t to_ = (target);                                         \
        if constexpr (mode == RunMode::step_through) {                         \
            if (slot & slot_idle_jump) [[unlikely]]                            \
                idle_jump(idle, s, slots, true, to_, budget);                  \
        }                                                                      \
        if constexpr (mode == RunMode::following) {                            \
            if (static_cast<uint16_t>(to_ - window.first) >= window.size) {    \
                next = to_;                                                    \
                out.low_sp = std::min(out.low_sp, sp);                         \
                break;                                                         \
            }                                                                  \
        } else if constexpr (mode == RunMode::step_through) {                  \
            slot = slots[to_];                                                 \
            if (!(slot & slot_transfer_stop)) {                                \
                pc = to_;                                                      \
                goto count;                                                    \
            }                                                                  \
        }                                                                      \
        out.next_pc = to_;                                                     \
        return;                                                                \
    }

// A taken return to target: a run that follows transfers goes on there
// unless SP passes ret_floor; every other run ends.
#define VORBLIX_RETURN(target)                                                 \
    {                                                                          \
        if constexpr (mode == RunMode::following) {                            \
            if (sp > ret_floor) return leave(out, (target));                   \
            VORBLIX_TAKE(target)                                               \
        }                                                                      \
        out.next_pc = (target);                                                \
        return;                                                                \
    }

// The addresses into which a run that follows transfers does not follow
// one, and an address at which it hands back however it gets there (none
// when above 0xFFFF).
struct NoFollow {
    uint16_t first = 0;
    uint16_t size = 0;
    uint32_t stop_at = 0x10000;
};

// stops: the slot bits at which the run hands back to the routine table.
// following: the run goes on through taken jumps, calls and returns, except a
// return that takes SP above ret_floor and a transfer into window.
template <RunMode mode, class State>
[[gnu::always_inline]] inline void run(ExecResult& out, State& s, uint16_t& sp, uint16_t pc, uint32_t budget,
                                       bool prefix_done, uint32_t stops, uint32_t ret_floor = 0xFFFF,
                                       NoFollow window = {}) {
    // One lookup per address gives both the record and the stop flag: the
    // lookup that tests an instruction's successor for a stop also finds the
    // record that runs next.
    if (!installed_tables.slots) [[unlikely]]
        instruction_slots();
    const uint32_t* const slots = installed_tables.slots;
    const uint16_t* const operands = installed_tables.operands;
    uint32_t countdown = instruction_cap;
    uint32_t slot = slots[pc];
    uint16_t next = 0;
    // Only the ordinary step counts idle passes: the table goes on with it
    // wherever its run ends, so a run that counts passes ends as a sequence
    // of runs that did not.
    [[maybe_unused]] IdlePass idle;
    if constexpr (mode == RunMode::step_through) {
        if (slot & slot_idle_head) idle = {pc, s.t_states, s.m1};
    }

    // The collision routine is a stop of every run, so a run meets it only
    // where it starts.
    if (invincible_patch_on != 0 && pc == collision_routine) [[unlikely]] {
        if (s.t_states >= budget) {
            out.next_pc = pc;
            return;
        }
        out.ei = 0;
        if (!invincible_block(s, sp, out)) return;
        pc = 0x177A;
        slot = slots[pc];
        goto count;
    }

    for (;;) {
        // The budget and the prefix cut in one test: both only matter with
        // fewer than 5 T-states left (never on a run that follows
        // transfers, which has no budget).
        if (mode != RunMode::following && s.t_states + 4 >= budget) [[unlikely]] {
            if (s.t_states >= budget) break;
            if (!prefix_done && (slot & slot_record)) {
                // A frame may end between a DD/FD prefix and its opcode; the
                // routine table finishes the instruction in the next frame.
                // Only an instruction start can be cut: any other address
                // costs nothing.
                const uint8_t first = read_mem(s, pc);
                if (first == 0xDD || first == 0xFD) {
                    charge(s, 4, 1);
                    out.next_pc = static_cast<uint16_t>(pc + 1);
                    out.prefix_exit = first == 0xDD ? 1 : 2;
                    return;
                }
            }
        }
        out.ei = 0;
        {
            // The slot gives the op kind (slot_op_none where no instruction
            // starts) and the length, the operand table the operand; the
            // forms taken from it are made where they are used, so that an
            // instruction pays only for its own.
            const uint16_t nn = operands[pc];
            const uint8_t n = static_cast<uint8_t>(nn);
            const int8_t d = static_cast<int8_t>(nn);  // plain (IX+d) / (IY+d)
            next = static_cast<uint16_t>(pc + ((slot >> slot_length_shift) & slot_length_mask));

            switch ((slot >> slot_op_shift) & 0xFF) {
                // >>loads
                case op::ld_c_n: s.c = n; charge_op<op::ld_c_n>(s); break;
                case op::ld_b_n: s.b = n; charge_op<op::ld_b_n>(s); break;
                case op::ld_a_n: s.a = n; charge_op<op::ld_a_n>(s); break;
                case op::ld_d_n: s.d = n; charge_op<op::ld_d_n>(s); break;
                case op::ld_e_n: s.e = n; charge_op<op::ld_e_n>(s); break;
                case op::ld_h_n: s.h = n; charge_op<op::ld_h_n>(s); break;
                case op::ld_l_n: s.l = n; charge_op<op::ld_l_n>(s); break;
                case op::ld_hl_nn: s.set_hl(nn); charge_op<op::ld_hl_nn>(s); break;
                case op::ld_de_nn: s.set_de(nn); charge_op<op::ld_de_nn>(s); break;
                case op::ld_bc_nn: s.set_bc(nn); charge_op<op::ld_bc_nn>(s); break;
                case op::ld_sp_nn: sp = nn; charge_op<op::ld_sp_nn>(s); break;
                case op::ld_ix_nn: s.ix = nn; charge_op<op::ld_ix_nn>(s); break;
                case op::ld_iy_nn: s.iy = nn; charge_op<op::ld_iy_nn>(s); break;
                case op::ld_a_mnn: load_a_abs(s, nn); break;
                case op::ld_mnn_a: store_a_abs(s, nn); break;
                case op::ld_hl_mnn: load_pair_abs(s, s.h, s.l, nn, op_cost<op::ld_hl_mnn>); break;
                case op::ld_mnn_hl: store_pair_abs(s, s.h, s.l, nn, op_cost<op::ld_mnn_hl>); break;
                case op::ld_de_mnn: load_pair_abs(s, s.d, s.e, nn, op_cost<op::ld_de_mnn>); break;
                case op::ld_mnn_de: store_pair_abs(s, s.d, s.e, nn, op_cost<op::ld_mnn_de>); break;
                case op::ld_bc_mnn: load_pair_abs(s, s.b, s.c, nn, op_cost<op::ld_bc_mnn>); break;
                case op::ld_mnn_bc: store_pair_abs(s, s.b, s.c, nn, op_cost<op::ld_mnn_bc>); break;
                case op::ld_a_mbc: load_a_via(s, s.bc()); break;
                case op::ld_a_mde: load_a_via(s, s.de()); break;
                case op::ld_mbc_a: store_a_via(s, s.bc()); break;
                case op::ld_mde_a: store_a_via(s, s.de()); break;
                case op::ld_a_mhl: s.a = read_mem(s, s.hl()); charge_op<op::ld_a_mhl>(s); break;
                case op::ld_b_mhl: s.b = read_mem(s, s.hl()); charge_op<op::ld_b_mhl>(s); break;
                case op::ld_c_mhl: s.c = read_mem(s, s.hl()); charge_op<op::ld_c_mhl>(s); break;
                case op::ld_d_mhl: s.d = read_mem(s, s.hl()); charge_op<op::ld_d_mhl>(s); break;
                case op::ld_e_mhl: s.e = read_mem(s, s.hl()); charge_op<op::ld_e_mhl>(s); break;
                case op::ld_mhl_n: write_mem(s, s.hl(), n); charge_op<op::ld_mhl_n>(s); break;
                case op::ld_mhl_a: store_mem(s, s.hl(), s.a); break;
                case op::ld_mhl_b: store_mem(s, s.hl(), s.b); break;
                case op::ld_mhl_c: store_mem(s, s.hl(), s.c); break;
                case op::ld_mhl_d: store_mem(s, s.hl(), s.d); break;
                case op::ld_a_b: load(s, s.a, s.b); break;
                case op::ld_a_c: load(s, s.a, s.c); break;
                case op::ld_a_d: load(s, s.a, s.d); break;
                case op::ld_a_e: load(s, s.a, s.e); break;
                case op::ld_a_h: load(s, s.a, s.h); break;
                case op::ld_a_l: load(s, s.a, s.l); break;
                case op::ld_b_a: load(s, s.b, s.a); break;
                case op::ld_b_h: load(s, s.b, s.h); break;
                case op::ld_c_a: load(s, s.c, s.a); break;
                case op::ld_c_b: load(s, s.c, s.b); break;
                case op::ld_c_h: load(s, s.c, s.h); break;
                case op::ld_d_a: load(s, s.d, s.a); break;
                case op::ld_d_h: load(s, s.d, s.h); break;
                case op::ld_d_l: load(s, s.d, s.l); break;
                case op::ld_e_a: load(s, s.e, s.a); break;
                case op::ld_e_b: load(s, s.e, s.b); break;
                case op::ld_e_l: load(s, s.e, s.l); break;
                case op::ld_h_a: load(s, s.h, s.a); break;
                case op::ld_h_d: load(s, s.h, s.d); break;
                case op::ld_l_a: load(s, s.l, s.a); break;
                case op::ld_l_e: load(s, s.l, s.e); break;
                case op::ld_i_a:
                    set_control(s, out, &ExecResult::i, s.a, [&](Machine& m) { m.i = s.a; });
                    charge_op<op::ld_i_a>(s);
                    break;

                // >>indexed loads and stores
                case op::ld_a_ixd: load_indexed(s, s.a, s.ix, d); break;
                case op::ld_b_ixd: load_indexed(s, s.b, s.ix, d); break;
                case op::ld_c_ixd: load_indexed(s, s.c, s.ix, d); break;
                case op::ld_d_ixd: load_indexed(s, s.d, s.ix, d); break;
                case op::ld_e_ixd: load_indexed(s, s.e, s.ix, d); break;
                case op::ld_h_ixd: load_indexed(s, s.h, s.ix, d); break;
                case op::ld_l_ixd: load_indexed(s, s.l, s.ix, d); break;
                case op::ld_a_iyd: load_indexed(s, s.a, s.iy, d); break;
                case op::ld_b_iyd: load_indexed(s, s.b, s.iy, d); break;
                case op::ld_e_iyd: load_indexed(s, s.e, s.iy, d); break;
                case op::ld_h_iyd: load_indexed(s, s.h, s.iy, d); break;
                case op::ld_l_iyd: load_indexed(s, s.l, s.iy, d); break;
                case op::ld_ixd_a: store_index(s, d, s.a); break;
                case op::ld_ixd_b: store_index(s, d, s.b); break;
                case op::ld_ixd_c: store_index(s, d, s.c); break;
                case op::ld_ixd_d: store_index(s, d, s.d); break;
                case op::ld_ixd_e: store_index(s, d, s.e); break;
                case op::ld_ixd_h: store_index(s, d, s.h); break;
                case op::ld_ixd_l: store_index(s, d, s.l); break;
                case op::ld_ixd_n: store_index(s, high_d(nn), n); break;
                case op::ld_iyd_a: store_indexed(s, s.iy, d, s.a); break;
                case op::ld_iyd_d: store_indexed(s, s.iy, d, s.d); break;
                case op::ld_iyd_h: store_indexed(s, s.iy, d, s.h); break;
                case op::ld_iyd_l: store_indexed(s, s.iy, d, s.l); break;
                case op::ld_iyd_n: store_indexed(s, s.iy, high_d(nn), n); break;

                // >>exchanges and stack
                case op::ex_de_hl: {
                    const uint16_t de = s.de();
                    s.set_de(s.hl());
                    s.set_hl(de);
                    charge_op<op::ex_de_hl>(s);
                    break;
                }
                case op::exx: {
                    const uint16_t bc = s.bc(), de = s.de(), hl = s.hl();
                    s.set_bc(s.bc_alt);
                    s.set_de(s.de_alt);
                    s.set_hl(s.hl_alt);
                    s.bc_alt = bc;
                    s.de_alt = de;
                    s.hl_alt = hl;
                    charge_op<op::exx>(s);
                    break;
                }
                case op::push_af: push_word(s, sp, s.af()); charge_op<op::push_af>(s); break;
                case op::push_bc: push_word(s, sp, s.bc()); charge_op<op::push_bc>(s); break;
                case op::push_de: push_word(s, sp, s.de()); charge_op<op::push_de>(s); break;
                case op::push_hl: push_word(s, sp, s.hl()); charge_op<op::push_hl>(s); break;
                case op::push_ix: push_word(s, sp, s.ix); charge_op<op::push_ix>(s); break;
                case op::push_iy: push_word(s, sp, s.iy); charge_op<op::push_iy>(s); break;
                case op::pop_af: s.set_af(pop_word(s, sp)); charge_op<op::pop_af>(s); break;
                case op::pop_bc: s.set_bc(pop_word(s, sp)); charge_op<op::pop_bc>(s); break;
                case op::pop_de: s.set_de(pop_word(s, sp)); charge_op<op::pop_de>(s); break;
                case op::pop_hl: s.set_hl(pop_word(s, sp)); charge_op<op::pop_hl>(s); break;
                case op::pop_ix: s.ix = pop_word(s, sp); charge_op<op::pop_ix>(s); break;
                case op::pop_iy: s.iy = pop_word(s, sp); charge_op<op::pop_iy>(s); break;

                // >>8-bit arithmetic and logic
                case op::add_a_a: add_a(s, s.a, op_cost<op::add_a_a>.t_states); break;
                case op::add_a_b: add_a(s, s.b, op_cost<op::add_a_b>.t_states); break;
                case op::add_a_c: add_a(s, s.c, op_cost<op::add_a_c>.t_states); break;
                case op::add_a_d: add_a(s, s.d, op_cost<op::add_a_d>.t_states); break;
                case op::add_a_e: add_a(s, s.e, op_cost<op::add_a_e>.t_states); break;
                case op::add_a_h: add_a(s, s.h, op_cost<op::add_a_h>.t_states); break;
                case op::add_a_l: add_a(s, s.l, op_cost<op::add_a_l>.t_states); break;
                case op::add_a_n: add_a(s, n, op_cost<op::add_a_n>.t_states); break;
                case op::add_a_mhl: add_a_mem(s, s.hl()); break;
                case op::add_a_ixd:
                    s.f = add8(s.a, read_mem(s, indexed(s, s.ix, d)), 0, s.a);
                    charge_op<op::add_a_ixd>(s);
                    break;
                case op::adc_a_n: s.f = add8(s.a, n, s.f & flag::c, s.a); charge_op<op::adc_a_n>(s); break;
                case op::adc_a_h: s.f = add8(s.a, s.h, s.f & flag::c, s.a); charge_op<op::adc_a_h>(s); break;
                case op::adc_a_mhl:
                    s.f = add8(s.a, read_mem(s, s.hl()), s.f & flag::c, s.a);
                    charge_op<op::adc_a_mhl>(s);
                    break;
                case op::sub_b: sub_a(s, s.b, op_cost<op::sub_b>); break;
                case op::sub_c: sub_a(s, s.c, op_cost<op::sub_c>); break;
                case op::sub_n: subtract_a_imm(s, n); break;
                case op::sub_mhl: sub_a(s, read_mem(s, s.hl()), op_cost<op::sub_mhl>); break;
                case op::sub_ixd: sub_a(s, read_mem(s, indexed(s, s.ix, d)), op_cost<op::sub_ixd>); break;
                case op::neg: s.f = sub8(0, s.a, s.a); charge_op<op::neg>(s); break;
                case op::and_a: and_a_self(s); break;
                case op::and_b: and_a(s, s.b); break;
                case op::and_c: and_a(s, s.c); break;
                case op::and_e: and_a(s, s.e); break;
                case op::and_n: and_a_imm(s, n); break;
                case op::and_mhl: and_a_imm(s, read_mem(s, s.hl())); break;
                case op::and_ixd:
                    s.a &= read_mem(s, indexed(s, s.ix, d));
                    s.f = flags_logic(s.a, 1);
                    charge_op<op::and_ixd>(s);
                    break;
                case op::or_b: or_a(s, s.b); break;
                case op::or_c: or_a(s, s.c); break;
                case op::or_l: or_a(s, s.l); break;
                case op::or_ixd:
                    s.a |= read_mem(s, indexed(s, s.ix, d));
                    s.f = flags_logic(s.a, 0);
                    charge_op<op::or_ixd>(s);
                    break;
                case op::xor_a: xor_a(s, s.a); break;
                case op::xor_c: xor_a(s, s.c); break;
                case op::xor_n: s.a ^= n; s.f = flags_logic(s.a, 0); charge_op<op::xor_n>(s); break;
                case op::cp_c: cp_reg(s, s.c); break;
                case op::cp_h: cp_reg(s, s.h); break;
                case op::cp_n: cp_a(s, n); break;
                case op::cp_mhl: cp_a(s, read_mem(s, s.hl())); break;
                case op::cp_ixd:
                    s.f = flags_cp(s.a, read_mem(s, indexed(s, s.ix, d)));
                    charge_op<op::cp_ixd>(s);
                    break;
                case op::cp_iyd:
                    s.f = flags_cp(s.a, read_mem(s, indexed(s, s.iy, d)));
                    charge_op<op::cp_iyd>(s);
                    break;
                case op::inc_a: inc_reg(s, s.a); break;
                case op::inc_b: inc_reg(s, s.b); break;
                case op::inc_c: inc_reg(s, s.c); break;
                case op::inc_d: inc_reg(s, s.d); break;
                case op::inc_e: inc_reg(s, s.e); break;
                case op::inc_h: inc_reg(s, s.h); break;
                case op::inc_l: inc_reg(s, s.l); break;
                case op::dec_a: dec_reg(s, s.a); break;
                case op::dec_b: dec_reg(s, s.b); break;
                case op::dec_c: dec_reg(s, s.c); break;
                case op::dec_d: dec_reg(s, s.d); break;
                case op::dec_e: dec_reg(s, s.e); break;
                case op::dec_h: dec_reg(s, s.h); break;
                case op::dec_l: dec_reg(s, s.l); break;
                case op::inc_mhl: inc_mem(s, s.hl()); break;
                case op::dec_mhl: dec_at(s, s.hl(), op_cost<op::dec_mhl>); break;
                case op::inc_ixd: {
                    const uint16_t address = indexed(s, s.ix, d);
                    const uint8_t v = read_mem(s, address);
                    s.f = flags_inc(v, s.f);
                    write_mem(s, address, static_cast<uint8_t>(v + 1));
                    charge_op<op::inc_ixd>(s);
                    break;
                }
                case op::dec_ixd: dec_at(s, indexed(s, s.ix, d), op_cost<op::dec_ixd>); break;
                case op::dec_iyd: dec_at(s, indexed(s, s.iy, d), op_cost<op::dec_iyd>); break;
                case op::daa: s.f = daa(s.a, s.f); charge_op<op::daa>(s); break;
                case op::cpl: s.a = static_cast<uint8_t>(~s.a); s.f = flags_cpl(s.f, s.a); charge_op<op::cpl>(s); break;
                case op::scf: s.f = flags_scf(s.f, s.a); charge_op<op::scf>(s); break;
                case op::ccf: s.f = flags_ccf(s.f, s.a); charge_op<op::ccf>(s); break;

                // >>16-bit arithmetic
                case op::add_hl_bc: add_hl(s, s.bc()); break;
                case op::add_hl_de: add_hl(s, s.de()); break;
                case op::add_hl_hl: add_hl(s, s.hl()); break;
                case op::add_ix_de: add16(s, s.ix, s.de(), op_cost<op::add_ix_de>.t_states); break;
                case op::add_iy_de: add16(s, s.iy, s.de(), op_cost<op::add_iy_de>.t_states); break;
                case op::sbc_hl_bc: hl_with_carry<sbc16>(s, s.bc()); break;
                case op::sbc_hl_de: hl_with_carry<sbc16>(s, s.de()); break;
                case op::adc_hl_hl: hl_with_carry<adc16>(s, s.hl()); break;
                case op::inc_bc: s.set_bc(static_cast<uint16_t>(s.bc() + 1)); charge_op<op::inc_bc>(s); break;
                case op::inc_de: s.set_de(static_cast<uint16_t>(s.de() + 1)); charge_op<op::inc_de>(s); break;
                case op::inc_hl: s.set_hl(static_cast<uint16_t>(s.hl() + 1)); charge_op<op::inc_hl>(s); break;
                case op::inc_ix: ++s.ix; charge_op<op::inc_ix>(s); break;
                case op::inc_iy: ++s.iy; charge_op<op::inc_iy>(s); break;
                case op::dec_de: s.set_de(static_cast<uint16_t>(s.de() - 1)); charge_op<op::dec_de>(s); break;
                case op::dec_hl: s.set_hl(static_cast<uint16_t>(s.hl() - 1)); charge_op<op::dec_hl>(s); break;
                case op::dec_sp: --sp; charge_op<op::dec_sp>(s); break;

                // >>rotates and shifts
                case op::rlca: rotate_a(s, static_cast<uint8_t>(s.a << 1 | s.a >> 7), s.a >> 7); break;
                case op::rrca: rotate_a(s, static_cast<uint8_t>(s.a >> 1 | s.a << 7), s.a & 1); break;
                case op::rla: rotate_a(s, static_cast<uint8_t>(s.a << 1 | (s.f & flag::c)), s.a >> 7); break;
                case op::rra: rotate_a(s, static_cast<uint8_t>(s.a >> 1 | (s.f & flag::c) << 7), s.a & 1); break;
                case op::rlc_b: shift_reg<rlc>(s, s.b); break;
                case op::rlc_e: shift_reg<rlc>(s, s.e); break;
                case op::rl_b: shift_reg<rl>(s, s.b); break;
                case op::sla_h: shift_reg<sla>(s, s.h); break;
                case op::srl_a: shift_reg<srl>(s, s.a); break;
                case op::srl_c: shift_reg<srl>(s, s.c); break;
                case op::srl_e: shift_reg<srl>(s, s.e); break;
                case op::rl_ixd: {
                    const uint16_t address = indexed(s, s.ix, d);
                    write_mem(s, address, rl(read_mem(s, address), s.f));
                    charge_op<op::rl_ixd>(s);
                    break;
                }

                // >>bit operations
                case op::bit_b_a: bit_test(s, bit_of(nn), s.a); break;
                case op::bit_b_d: bit_test(s, bit_of(nn), s.d); break;
                case op::bit_b_mhl:
                    s.f = flags_bit(s.f, bit_of(nn), read_mem(s, s.hl()), static_cast<uint8_t>(s.wz >> 8));
                    charge_op<op::bit_b_mhl>(s);
                    break;
                case op::bit_b_ixd: {
                    const uint16_t address = indexed(s, s.ix, high_d(nn));
                    s.f = flags_bit(s.f, bit_of(nn), read_mem(s, address), static_cast<uint8_t>(address >> 8));
                    charge_op<op::bit_b_ixd>(s);
                    break;
                }
                case op::set_b_a: set_bit(s, s.a, bit_of(nn)); break;
                case op::set_b_b: set_bit(s, s.b, bit_of(nn)); break;
                case op::set_b_e: set_bit(s, s.e, bit_of(nn)); break;
                case op::set_b_mhl:
                    write_mem(s, s.hl(), static_cast<uint8_t>(read_mem(s, s.hl()) | 1u << bit_of(nn)));
                    charge_op<op::set_b_mhl>(s);
                    break;
                case op::res_b_mhl:
                    write_mem(s, s.hl(), static_cast<uint8_t>(read_mem(s, s.hl()) & ~(1u << bit_of(nn))));
                    charge_op<op::res_b_mhl>(s);
                    break;
                case op::set_b_ixd: {
                    const uint16_t address = indexed(s, s.ix, high_d(nn));
                    write_mem(s, address, static_cast<uint8_t>(read_mem(s, address) | 1u << bit_of(nn)));
                    charge_op<op::set_b_ixd>(s);
                    break;
                }
                case op::res_b_ixd: {
                    const uint16_t address = indexed(s, s.ix, high_d(nn));
                    write_mem(s, address, static_cast<uint8_t>(read_mem(s, address) & ~(1u << bit_of(nn))));
                    charge_op<op::res_b_ixd>(s);
                    break;
                }

                // >>block instructions: a repeating step leaves pc on the instruction
                case op::ldi: block_load(s); charge_op<op::ldi>(s); break;
                case op::ldir:
                    if (block_load(s) != 0) {
                        s.wz = static_cast<uint16_t>(pc + 1);
                        charge_op<op::ldir>(s);
                        goto count;
                    }
                    charge_op_short<op::ldir>(s);
                    break;
                case op::cpir: {
                    const uint8_t v = read_mem(s, s.hl());
                    s.set_hl(static_cast<uint16_t>(s.hl() + 1));
                    const uint16_t bc = static_cast<uint16_t>(s.bc() - 1);
                    s.set_bc(bc);
                    s.f = flags_block_compare(s.f, s.a, v, bc);
                    if (bc != 0 && v != s.a) {
                        s.wz = static_cast<uint16_t>(pc + 1);
                        charge_op<op::cpir>(s);
                        goto count;
                    }
                    ++s.wz;
                    charge_op_short<op::cpir>(s);
                    break;
                }

                // >>relative jumps: taken ones continue at the target unless it is a stop
                case op::jr_e: jump_relative(s, true, nn, next); break;
                case op::jr_z_e: jump_relative(s, s.f & flag::z, nn, next); break;
                case op::jr_nz_e: jump_relative(s, !(s.f & flag::z), nn, next); break;
                case op::jr_c_e: jump_relative(s, s.f & flag::c, nn, next); break;
                case op::jr_nc_e: jump_relative(s, !(s.f & flag::c), nn, next); break;
                case op::djnz_e:
                    if (--s.b != 0) {
                        s.wz = nn;
                        charge_op<op::djnz_e>(s);
                        next = nn;
                    } else {
                        charge_op_short<op::djnz_e>(s);
                    }
                    break;

                // >>absolute jumps, calls, returns: a taken one ends the call
                case op::jp_nn: s.wz = nn; charge_op<op::jp_nn>(s); VORBLIX_TAKE(nn)
                case op::jp_mhl:
                    // A computed jump (the state dispatch's table jump among
                    // them) hands its target back to the table.
                    charge_op<op::jp_mhl>(s);
                    if constexpr (mode == RunMode::step_through) {
                        out.next_pc = s.hl();
                        return;
                    }
                    VORBLIX_TAKE(s.hl())
                case op::jp_z_nn: if (jp_if(s, s.f & flag::z, nn)) VORBLIX_TAKE(nn) break;
                case op::jp_nz_nn: if (jp_if(s, !(s.f & flag::z), nn)) VORBLIX_TAKE(nn) break;
                case op::jp_c_nn: if (jp_if(s, s.f & flag::c, nn)) VORBLIX_TAKE(nn) break;
                case op::jp_nc_nn: if (jp_if(s, !(s.f & flag::c), nn)) VORBLIX_TAKE(nn) break;
                case op::jp_m_nn: if (jp_if(s, s.f & flag::s, nn)) VORBLIX_TAKE(nn) break;
                case op::call_nn:
                    s.wz = nn;
                    push_word(s, sp, next);
                    charge_op<op::call_nn>(s);
                    VORBLIX_TAKE(nn)
                case op::call_z_nn: if (call_if(s, sp, s.f & flag::z, nn, next)) VORBLIX_TAKE(nn) break;
                case op::call_nz_nn: if (call_if(s, sp, !(s.f & flag::z), nn, next)) VORBLIX_TAKE(nn) break;
                case op::call_c_nn: if (call_if(s, sp, s.f & flag::c, nn, next)) VORBLIX_TAKE(nn) break;
                case op::rst_p:
                    s.wz = nn;
                    push_word(s, sp, next);
                    charge_op<op::rst_p>(s);
                    VORBLIX_TAKE(nn)
                case op::ret:
                    s.wz = pop_word(s, sp);
                    charge_op<op::ret>(s);
                    VORBLIX_RETURN(s.wz)
                case op::ret_z: if (ret_if(s, sp, s.f & flag::z)) VORBLIX_RETURN(s.wz) break;
                case op::ret_nz: if (ret_if(s, sp, !(s.f & flag::z))) VORBLIX_RETURN(s.wz) break;
                case op::ret_c: if (ret_if(s, sp, s.f & flag::c)) VORBLIX_RETURN(s.wz) break;
                case op::ret_nc: if (ret_if(s, sp, !(s.f & flag::c))) VORBLIX_RETURN(s.wz) break;
                case op::ret_m: if (ret_if(s, sp, s.f & flag::s)) VORBLIX_RETURN(s.wz) break;

                // >>processor control
                case op::di:
                    set_control(s, out, &ExecResult::iff, 0, [](Machine& m) { m.iff1 = m.iff2 = 0; });
                    charge_op<op::di>(s);
                    break;
                case op::ei:
                    set_control(s, out, &ExecResult::iff, 1, [](Machine& m) { m.iff1 = m.iff2 = 1; });
                    out.ei = 1;
                    charge_op<op::ei>(s);
                    break;
                case op::halt:
                    charge_op<op::halt>(s);
                    set_control(s, out, &ExecResult::halted, 1, [](Machine& m) { m.halted = 1; });
                    out.next_pc = next;
                    return;
                case op::im_2:
                    set_control(s, out, &ExecResult::im, 2, [](Machine& m) { m.im = 2; });
                    charge_op<op::im_2>(s);
                    break;
                case op::out_port_a:
                    // Only port 0 (the interrupt vector latch) is wired.
                    if (n == 0)
                        set_control(s, out, &ExecResult::vector, s.a,
                                    [&](Machine& m) { machine::write_port(m.board, 0, s.a); });
                    s.wz = static_cast<uint16_t>(s.a << 8 | ((n + 1) & 0xFF));
                    charge_op<op::out_port_a>(s);
                    break;

                case slot_op_none:  // no instruction starts here
                    goto no_instruction;
                default:  // a slot holds op kinds and slot_op_none only (install_decoded_program)
                    __builtin_unreachable();
            }
        }
        if constexpr (mode == RunMode::step_through) {
            if (slot & slot_idle_jump) [[unlikely]] {
                const uint16_t target = operands[pc];
                idle_jump(idle, s, slots, next == target, target, budget);
            }
        }
        slot = slots[next];
        // (A run that had a write refused is worth nothing to its caller,
        // which looks at strayed when the run ends.)
        if ((slot & stops) || (mode == RunMode::following && next == window.stop_at)) {
            out.next_pc = next;
            return;
        }
        pc = next;
    count:
        if (--countdown == 0) [[unlikely]]
            break;
    }
no_instruction:
    out.next_pc = pc;
}

#undef VORBLIX_TAKE
#undef VORBLIX_RETURN

// A run on the machine's own registers: PC (the next one to dispatch),
// frame_cycles and R advanced by the run's T-states and fetches; with
// control, processor control applied (irq_blocked set when the run ended
// on EI or a prefix cut, else cleared), without it irq_blocked cleared.
template <bool control>
[[gnu::always_inline]] inline void run_on_machine(Machine& m, uint32_t budget) {
    auto s = registers_of<control>(m);
    ExecResult result;
    // The ordinary step goes on through transfers; the unbounded one ends at
    // the first, so that a frame it overruns ends where its run ends.
    run<control ? RunMode::step_through : RunMode::step>(result, s, m.sp, m.pc, budget, false, slot_stop);
    m.af = s.af();
    m.hl = s.hl();
    m.pc = result.next_pc;
    m.frame_cycles += s.t_states;
    machine::advance_r(m, s.m1);
    m.irq_blocked = control ? result.ei : 0;
    if constexpr (control) {
        if (result.prefix_exit) [[unlikely]] {
            m.irq_blocked = 1;
            m.prefix_stop = result.prefix_exit;
        }
    }
}

}  // namespace

// flatten: every helper is inlined, so that the run's locals never leave
// these functions; the compiler then keeps them and the counters in machine
// registers or its own stack slots for the whole run. The two generic steps
// of the routine table live here, each one function with its run, so that a
// dispatch pays one call.
[[gnu::flatten]] void exec_step(Machine& m, uint16_t pc) {
    if (m.halted) {
        machine::idle_halt(m);
        return;
    }
    const uint32_t budget = m.frame_cycles < machine::frame_tstates
                                ? machine::frame_tstates - m.frame_cycles
                                : UINT32_MAX;  // outside a frame (the live DIP change)
    m.pc = pc;
    run_on_machine<true>(m, budget);
}

[[gnu::flatten]] void exec_step_unbounded(Machine& m, uint16_t pc) {
    if (m.frame_cycles + unbounded_room > machine::frame_tstates - 1) {
        fallback(m);
        return;
    }
    // None of DI, EI, HALT, IM, LD I,A, OUT or EXX lies on these runs, so
    // there are no processor-control results to apply.
    m.pc = pc;
    run_on_machine<false>(m, UINT32_MAX);
}

[[gnu::flatten]] void execute_following(ExecResult& out, ExecState& state, uint16_t& sp, uint16_t pc,
                                        uint16_t ret_floor, uint16_t window_first, uint16_t window_end,
                                        uint32_t stop_at) {
    auto s = registers_of(state, WorkRamOnly{});
    uint16_t stack = sp;
    // The run fills out itself: a copy of a local result, whose fields the
    // run has just stored one by one, would be read back in wide loads that
    // wait for those stores.
    out = ExecResult{};
    run<RunMode::following>(out, s, stack, pc, UINT32_MAX, false, slot_stop_following, ret_floor,
                            {window_first, static_cast<uint16_t>(window_end - window_first), stop_at});
    store_back(state, s);
    sp = stack;
}

[[gnu::flatten]] void execute(ExecResult& out, ExecState& state, uint16_t& sp, uint16_t pc, uint32_t budget,
                              bool prefix_done) {
    auto s = registers_of(state);
    uint16_t stack = sp;
    out = ExecResult{};  // filled by the run itself, as in execute_following
    run<RunMode::step>(out, s, stack, pc, budget, prefix_done, slot_stop);
    store_back(state, s);
    sp = stack;
}

}  // namespace vorblix::native

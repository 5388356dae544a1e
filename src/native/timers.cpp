#include "native/timers.h"

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/entry_run.h"
#include "native/steps.h"

namespace vorblix::native {

using namespace step;

namespace {

constexpr uint32_t counters_bound = 1500;
constexpr uint32_t tasks_bound = 2500;

// The loops' jumps set WZ, but both routines leave by a RET or the restart,
// which set it again, so the jumps' targets are passed as 0.

constexpr uint16_t counter_limits = 0x0219;  // two limits per counter in program ROM
using ram::stages_advanced;
constexpr uint16_t first_slot = ram::timed_tasks;
constexpr uint16_t task_return = 0x025B;
constexpr uint16_t task_table = 0x0247;  // follows the RST 0x20 at 0x0246
constexpr uint16_t table_jump = 0x0020;

// One slot of the task loop from its head at 0x022A; true when its task is
// due, with the pushes done and the restart taken.
bool run_slot(ExecState& s, uint16_t& sp) {
    load_a_mem(s, s.hl());  // LD A,(HL); AND A; JR Z,skip
    and_a_self(s);
    jr_if(s, s.a == 0, 0);
    if (s.a == 0) return false;
    and_a_imm(s, 0xC0);  // the unit: AND 0xC0; RLCA; RLCA; CP C; JR NC,skip
    rlca(s);
    rlca(s);
    cp_reg(s, s.c);
    const bool slow = !(s.f & flag::c);
    jr_if(s, slow, 0);
    if (slow) return false;
    dec_mem(s, s.hl());  // DEC (HL); LD A,(HL); AND 0x3F; JR NZ,skip
    load_a_mem(s, s.hl());
    and_a_imm(s, 0x3F);
    jr_if(s, s.a != 0, 0);
    if (s.a != 0) return false;
    store_mem(s, s.hl(), s.a);  // LD (HL),A: the slot is free again
    push(s, sp, s.bc());   // PUSH BC; PUSH HL
    push(s, sp, s.hl());
    charge(s, 2 * 11, 2);
    inc_reg(s, s.l);  // INC L; LD A,(HL); INC L; LD B,(HL): task number and argument
    load_a_mem(s, s.hl());
    inc_reg(s, s.l);
    s.b = read_mem(s, s.hl());
    charge(s, 7, 1);
    s.set_hl(task_return);  // LD HL,0x025B; PUSH HL; RST 0x20
    charge(s, 10, 1);
    push(s, sp, s.hl());
    charge(s, 11, 1);
    push(s, sp, task_table);
    s.wz = table_jump;
    charge(s, 11, 1);
    return true;
}

}  // namespace

// >>0x01DC: counters and pseudo-random bytes

void body_01DC(RoutineExit& x, ExecState& s) {
    s.set_hl(ram::frame_counter);  // LD HL,0x4C84; INC (HL); INC L; DEC (HL)
    charge(s, 10, 1);
    inc_mem(s, s.hl());
    inc_reg(s, s.l);
    dec_mem(s, s.hl());
    inc_reg(s, s.l);  // INC L; LD DE,0x0219; LD BC,0x0401
    s.set_de(counter_limits);
    s.set_bc(0x0401);
    charge(s, 2 * 10, 2);

    // Per counter (HL the counter, DE its limits): INC (HL); LD A,(HL);
    // AND 0x0F; EX DE,HL; CP (HL); JR NZ,done; INC C; LD A,(DE); ADD A,0x10;
    // AND 0xF0; LD (DE),A; INC HL; CP (HL); JR NZ,done; INC C; XOR A;
    // LD (DE),A; INC HL; EX DE,HL; INC L; DJNZ.
    for (;;) {
        inc_mem(s, s.hl());
        load_a_mem(s, s.hl());
        and_a_imm(s, 0x0F);
        exchange_de_hl(s);
        cp_a(s, read_mem(s, s.hl()));
        bool stop = !(s.f & flag::z);
        jr_if(s, stop, 0);
        if (stop) break;
        inc_reg(s, s.c);
        load_a_mem(s, s.de());
        add_a(s, 0x10, 7);
        and_a_imm(s, 0xF0);
        write_mem(s, s.de(), s.a);
        charge(s, 7, 1);
        inc_hl(s);
        cp_a(s, read_mem(s, s.hl()));
        stop = !(s.f & flag::z);
        jr_if(s, stop, 0);
        if (stop) break;
        inc_reg(s, s.c);
        xor_a(s, s.a);
        write_mem(s, s.de(), s.a);
        charge(s, 7, 1);
        inc_hl(s);
        exchange_de_hl(s);
        inc_reg(s, s.l);
        --s.b;  // DJNZ
        if (s.b == 0) {
            charge(s, 8, 1);
            break;
        }
        s.wz = 0;
        charge(s, 13, 1);
    }

    s.set_hl(stages_advanced);  // LD HL,0x4C8A; LD (HL),C
    charge(s, 10, 1);
    store_mem(s, s.hl(), s.c);
    inc_reg(s, s.l);
    // INC L; (0x4C8B) * 5 + 1: LD A,(HL); ADD A,A; ADD A,A; ADD A,(HL); INC A;
    // LD (HL),A.
    load_a_mem(s, s.hl());
    add_a(s, s.a, 4);
    add_a(s, s.a, 4);
    add_a_mem(s, s.hl());
    inc_reg(s, s.a);
    store_mem(s, s.hl(), s.a);
    inc_reg(s, s.l);
    // INC L; (0x4C8C) * 13 + 1: LD A,(HL); ADD A,A; ADD A,(HL); ADD A,A;
    // ADD A,A; ADD A,(HL); INC A; LD (HL),A.
    load_a_mem(s, s.hl());
    add_a(s, s.a, 4);
    add_a_mem(s, s.hl());
    add_a(s, s.a, 4);
    add_a(s, s.a, 4);
    add_a_mem(s, s.hl());
    inc_reg(s, s.a);
    store_mem(s, s.hl(), s.a);
    charge(s, 10, 1);  // RET
    x.kind = exit_kind::ret;
}

void at_01DC(Machine& m, uint16_t) {
    run_exit_body<body_01DC>(m, counters_bound);
}

// >>0x0221, 0x025B: timed tasks

void body_0221(ExecResult& out, ExecState& s, uint16_t& sp, bool continuation) {
    if (continuation) {
        s.set_hl(pop(s, sp));  // POP HL; POP BC
        s.set_bc(pop(s, sp));
        charge(s, 2 * 10, 2);
    } else {
        s.set_hl(first_slot);  // LD HL,0x4C90; LD A,(0x4C8A); LD C,A; LD B,16
        charge(s, 10, 1);
        load_a_abs(s, stages_advanced);
        s.c = s.a;
        s.b = 16;
        charge(s, 4 + 7, 2);
        if (run_slot(s, sp)) {
            out.next_pc = table_jump;
            return;
        }
    }
    for (;;) {
        inc_reg_times(s, s.l, 3);  // INC L; INC L; INC L; DJNZ
        --s.b;
        if (s.b == 0) {
            charge(s, 8, 1);
            break;
        }
        s.wz = 0;
        charge(s, 13, 1);
        if (run_slot(s, sp)) {
            out.next_pc = table_jump;
            return;
        }
    }
    s.wz = pop(s, sp);  // RET
    charge(s, 10, 1);
    out.next_pc = s.wz;
}

void at_0221(Machine& m, uint16_t) {
    run_result_body<[](ExecResult& r, ExecState& s, uint16_t& sp) { body_0221(r, s, sp, false); }>(m, tasks_bound);
}
void at_025B(Machine& m, uint16_t) {
    // The loop counter comes back from the stack: the game pushed 1-16
    // there, but a loaded state can hold any byte, and a longer loop than
    // that could pass the bound. The ROM's own code then runs it.
    const uint8_t remaining = peek(m, static_cast<uint16_t>(m.sp + 3));
    if (remaining == 0 || remaining > 16) return fallback(m);
    run_result_body<[](ExecResult& r, ExecState& s, uint16_t& sp) { body_0221(r, s, sp, true); }>(m, tasks_bound);
}

std::span<const TranslatedEntry> timers_entries() {
    static const TranslatedEntry list[] = {
        {0x01DC, at_01DC, Form::register_record, BoundKind::fixed, counters_bound},
        {0x0221, at_0221, Form::register_record, BoundKind::fixed, tasks_bound},
        {0x025B, at_025B, Form::register_record, BoundKind::fixed, tasks_bound},
    };
    return list;
}

}  // namespace vorblix::native

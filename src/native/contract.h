#pragma once
// What every translated routine shares: the records that pass between an
// entry and its body, and the entry steps (bound check, copy in and out, the
// stack word, the exits). A translated entry performs a whole ROM routine in
// one dispatch with exactly the registers, flags, WZ, memory, stack bytes,
// T-states and opcode fetches that the ROM's instructions give one by one.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine/exec_state.h"
#include "machine/machine.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"

namespace vorblix::native {

// The last T-state at which a routine may end and let the frame go on.
constexpr uint32_t last_frame_cycle = machine::frame_tstates - 1;  // 50,687

// The eight 8-bit registers of the direct form; a pair is high then low.
struct RegisterBytes {
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
};

// The cost so far of what a body has performed: T-states and opcode fetches
// (a prefix byte counts as a fetch).
struct CycleTally {
    uint32_t t_states = 0;
    uint32_t m1 = 0;
    void add(uint32_t t, uint32_t fetches) {
        t_states += t;
        m1 += fetches;
    }
};

// How a register-record body leaves its routine.
namespace exit_kind {
constexpr uint32_t jump = 0;        // jump to target
constexpr uint32_t ret = 1;         // RET
constexpr uint32_t call = 2;        // push return_address, jump to target
constexpr uint32_t table_jump = 3;  // push 0x151C, push 0x1514, jump to 0x0020
}  // namespace exit_kind

struct RoutineExit {
    uint32_t kind = exit_kind::ret;
    uint16_t target = 0;
    uint16_t return_address = 0;
    // Not 0: the return address that an inner CALL left in the two bytes
    // below the routine's own return address (written at entry SP-2, SP-1).
    uint16_t stack_word = 0;
};

// The result of a resumable body: done, or how many whole passes of its loop
// ran and the WZ that the loop's last jump left.
struct ResumeResult {
    uint8_t done = 0;
    uint32_t passes = 0;
    uint16_t wz = 0;
};

// No member initializers: a context's log and journal are left unset, and
// only their used entries are read.
struct RamWrite {
    uint16_t address;
    uint8_t value;
};

// The RAM-copy form. The body works on the machine's own work RAM under a
// journal: every byte it writes there is noted with the value it had, and
// undo() puts them all back, so that when the body is done the machine is
// as it found it and the body's own writes have only served its own later
// reads. Pushes go to the log; anything outside work RAM, the two input
// ports and the memory below 0x4800 gives the run up (leave). What a run
// costs grows with what the routine touches, not with the size of work RAM.
struct RamCopyContext {
    static constexpr uint32_t log_capacity = 400;
    static constexpr uint32_t journal_capacity = 256;
    static constexpr uint16_t ram_first = ram::work_first;
    static constexpr uint16_t ram_end = ram::work_end;  // one past work RAM

    Machine* machine = nullptr;
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint16_t ix = 0, iy = 0;
    uint32_t t_states = 0;
    uint32_t m1 = 0;
    uint16_t sp = 0;
    // Only the first log_count entries are ever read: the arrays are left
    // unset, so that a context costs nothing to make.
    RamWrite log[log_capacity];
    int32_t log_count = 0;
    uint8_t leave = 0;
    // The work-RAM bytes the body wrote, each with its value before.
    RamWrite journal[journal_capacity];
    uint32_t journal_count = 0;

    uint8_t read(uint16_t address) {
        if (address >= ram_first && address < ram_end) return machine->board.ram[address - ram_first];
        if ((address & 0xFFBF) == 0x5000 || address < 0x4800) return machine::read_byte(machine->board, address);
        leave = 1;
        return 0;
    }
    // A write to work RAM, noted in the journal; a body that would write
    // more bytes than the journal holds is given up instead.
    void write(uint16_t address, uint8_t value) {
        if (address < ram_first || address >= ram_end || journal_count >= journal_capacity) {
            leave = 1;
            return;
        }
        uint8_t& byte = machine->board.ram[address - ram_first];
        journal[journal_count++] = {address, byte};
        byte = value;
    }
    // Puts back every work-RAM byte the body wrote, latest first.
    void undo() {
        while (journal_count > 0) {
            const RamWrite& w = journal[--journal_count];
            machine->board.ram[w.address - ram_first] = w.value;
        }
    }
    // PUSH: SP -= 2, the two bytes into the log (low byte at SP). A log that
    // would overflow gives the run up rather than drop a write.
    void push(uint16_t word) {
        sp = static_cast<uint16_t>(sp - 2);
        if (log_count < 0 || static_cast<uint32_t>(log_count) + 2 > log_capacity) {
            leave = 1;
            return;
        }
        log[log_count++] = {sp, static_cast<uint8_t>(word)};
        log[log_count++] = {static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(word >> 8)};
    }
    void charge(uint32_t t, uint32_t fetches) {
        t_states += t;
        m1 += fetches;
    }
};

// >>board memory as the routines reach it

inline uint8_t peek(const Machine& m, uint16_t address) { return machine::read_byte(m.board, address); }
inline void poke(Machine& m, uint16_t address, uint8_t v) { machine::write_byte(m.board, address, v); }
// A little-endian word: low byte at address, high byte at address + 1.
inline uint16_t peek_word(const Machine& m, uint16_t address) { return machine::read_word(m.board, address); }
inline uint16_t word(uint8_t h, uint8_t l) { return static_cast<uint16_t>(h << 8 | l); }

// >>entry steps

// The bound rule of an entry whose bound is the exact cost of the path it
// takes, known before it writes anything: that cost, from a run on a scratch
// copy at the start of a frame.
template <NativeRoutine routine>
uint32_t path_cost(const Machine& m) {
    Machine scratch = m;
    scratch.frame_cycles = 0;
    routine(scratch, scratch.pc);
    return scratch.frame_cycles;
}

// The T-states a resumable body may use: what is left of the frame (all of
// it outside a frame, as in the live DIP change).
inline uint32_t resume_budget(const Machine& m) {
    return m.frame_cycles < machine::frame_tstates ? machine::frame_tstates - m.frame_cycles : UINT32_MAX;
}

// Step 1: true when a routine of this bound could pass the frame's end; the
// entry then returns native::fallback(m) and changes nothing.
inline bool over_bound(const Machine& m, uint32_t bound) { return m.frame_cycles + bound > last_frame_cycle; }

inline RegisterBytes registers_of(const Machine& m) {
    return {static_cast<uint8_t>(m.af >> 8), static_cast<uint8_t>(m.af), static_cast<uint8_t>(m.bc >> 8),
            static_cast<uint8_t>(m.bc),      static_cast<uint8_t>(m.de >> 8), static_cast<uint8_t>(m.de),
            static_cast<uint8_t>(m.hl >> 8), static_cast<uint8_t>(m.hl)};
}

inline void write_registers(Machine& m, const RegisterBytes& r) {
    m.af = static_cast<uint16_t>(r.a << 8 | r.f);
    m.bc = static_cast<uint16_t>(r.b << 8 | r.c);
    m.de = static_cast<uint16_t>(r.d << 8 | r.e);
    m.hl = static_cast<uint16_t>(r.h << 8 | r.l);
}

// The register-record form's context: the machine's registers, the
// alternates 0 and the tally 0.
inline ExecState exec_state_of(Machine& m) {
    ExecState s = step_state_of(m);
    s.bc_alt = s.de_alt = s.hl_alt = 0;
    return s;
}

// A PUSH (or a CALL's return address) at sp: the high byte at sp-1, the low
// byte at sp-2. The caller lowers its own SP.
inline void push_at(Machine& m, uint16_t sp, uint16_t word) {
    machine::write_word(m.board, static_cast<uint16_t>(sp - 2), word);
}

// The return address an inner CALL left below the routine's own, SP not
// moved.
inline void write_stack_word(Machine& m, uint16_t word) { push_at(m, m.sp, word); }

// A call or restart exit: push return_address (high byte at SP-1, low at
// SP-2), SP -= 2, then continue at target as native::return_to does.
inline void call_exit(Machine& m, uint16_t return_address, uint16_t target, uint32_t t_states,
                      uint32_t fetches) {
    write_stack_word(m, return_address);
    m.sp = static_cast<uint16_t>(m.sp - 2);
    return_to(m, target, t_states, fetches);
}

// Carries out a register-record body's exit with the tally of s: the stack
// word first, then the exit of its kind. With kinds jump, call and table
// jump WZ ends as the ROM's last instruction left it in s; with RET it is the
// popped address.
inline void finish_exit(Machine& m, const RoutineExit& x, const ExecState& s) {
    if (x.stack_word != 0) write_stack_word(m, x.stack_word);
    switch (x.kind) {
        case exit_kind::jump:
            return_to(m, x.target, s.t_states, s.m1);
            m.wz = s.wz;
            break;
        case exit_kind::call:
            call_exit(m, x.return_address, x.target, s.t_states, s.m1);
            m.wz = s.wz;
            break;
        case exit_kind::table_jump:
            write_stack_word(m, 0x151C);
            m.sp = static_cast<uint16_t>(m.sp - 2);
            call_exit(m, 0x1514, 0x0020, s.t_states, s.m1);
            m.wz = s.wz;
            break;
        default:
            ret(m, s.t_states, s.m1);
            break;
    }
}

// >>resumable routines

// What a resumable entry does after its body.
enum class Resumed : uint8_t {
    done,      // the loop and the rest of the routine ran: the entry copies out and exits
    stopped,   // whole passes ran, then the frame's end: PC is the resume address
    handed_over,  // not one pass fitted: the generic handler ran the step instead
};

// Settles a resumable body's result. Not done with passes: the tally is
// charged, PC := resume_address and WZ := the loop's last jump target (the
// entry has copied its registers out before). No pass: handover runs the
// whole step at PC. Done: nothing yet, the entry exits as the routine does.
inline Resumed settle_resumable(Machine& m, const ResumeResult& r, const CycleTally& tally,
                                uint16_t resume_address, NativeRoutine handover) {
    if (r.done) return Resumed::done;
    if (r.passes == 0) {
        handover(m, m.pc);
        return Resumed::handed_over;
    }
    m.pc = resume_address;
    m.wz = r.wz;
    m.frame_cycles += tally.t_states;
    machine::advance_r(m, tally.m1);
    m.irq_blocked = 0;
    return Resumed::stopped;
}

// >>RAM-copy form

// The context of a RAM-copy run: the registers, IX, IY and SP from the
// machine, tally, log, journal and leave cleared.
inline void begin_ram_copy(RamCopyContext& c, Machine& m) {
    c.machine = &m;
    const RegisterBytes r = registers_of(m);
    c.a = r.a, c.f = r.f, c.b = r.b, c.c = r.c, c.d = r.d, c.e = r.e, c.h = r.h, c.l = r.l;
    c.ix = m.ix;
    c.iy = m.iy;
    c.sp = m.sp;
    c.t_states = 0;
    c.m1 = 0;
    c.log_count = 0;
    c.leave = 0;
    c.journal_count = 0;
}

// True when a finished RAM-copy run must be given up: it left work RAM or
// would pass the frame's end. Nothing of it may reach the machine then (the
// entry has undone the body's journal before it asks).
inline bool ram_copy_given_up(const Machine& m, const RamCopyContext& c) {
    return c.leave != 0 || m.frame_cycles + c.t_states > last_frame_cycle;
}

// How commit_ram_copy leaves the routine.
namespace ram_exit {
constexpr int ret = 0;           // RET
constexpr int to_19cd = 1;       // continue at 0x19CD
constexpr int to_0792 = 2;       // continue at 0x0792
}  // namespace ram_exit

// Writes a finished RAM-copy routine into the machine: work RAM := ram (the
// routine's effect, computed apart; an effect applied to the machine's own
// work RAM, after the body's journal was undone, is passed as it and not
// copied), then the logged stack bytes in order (they win over the copy),
// A-L, IX and IY from the context (SP stays: the routine left it as it
// found it), then the exit with the context's tally.
inline void commit_ram_copy(Machine& m, const RamCopyContext& c, int exit, const uint8_t* ram) {
    if (ram != m.board.ram) std::memcpy(m.board.ram, ram, sizeof m.board.ram);
    const int32_t logged = c.log_count < 0 ? 0 : std::min<int32_t>(c.log_count, RamCopyContext::log_capacity);
    for (int32_t i = 0; i < logged; ++i) machine::write_byte(m.board, c.log[i].address, c.log[i].value);
    write_registers(m, {c.a, c.f, c.b, c.c, c.d, c.e, c.h, c.l});
    m.ix = c.ix;
    m.iy = c.iy;
    if (exit == ram_exit::to_19cd)
        return_to(m, 0x19CD, c.t_states, c.m1);
    else if (exit == ram_exit::to_0792)
        return_to(m, 0x0792, c.t_states, c.m1);
    else
        ret(m, c.t_states, c.m1);
}

}  // namespace vorblix::native

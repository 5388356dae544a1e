// The screen fills and the maze colour fill. Each fill loads A (the value),
// HL (the start), B (bytes in the first pass, 0 meaning 256) and C (passes),
// then repeats RST 0x08; DEC C; JR NZ. The restart at 0x0008 is the ROM's
// fill loop: LD (HL),A; INC HL; DJNZ 0x0008; RET.
//
// A whole fill takes up to about 27,000 T-states, often more than is left of
// the frame, so the entries are resumable: they run whole passes while the
// frame's budget allows, then the call into the fill loop and as many single
// bytes as fit, and stop at the fill loop's head (PC = WZ = 0x0008, the
// restart's return address below SP), where the generic step goes on byte by
// byte exactly as a run without translated routines would.
#include "native/entries.h"

#include "machine/alu.h"
#include "native/contract.h"
#include "native/steps.h"

namespace vorblix::native {
namespace {

constexpr uint16_t fill_loop = 0x0008;

// The fill loop's costs: one byte (LD (HL),A 7, INC HL 6, DJNZ taken 13);
// the restart, the last DJNZ's 5 T-states fewer and the RET around a pass's
// bytes; DEC C with JR NZ taken (the loop goes on) or not (the last pass).
constexpr uint32_t byte_t = 26, byte_m1 = 3;
constexpr uint32_t rst_t = 11;
constexpr uint32_t last_byte_saving = 5, loop_ret_t = 10, loop_ret_m1 = 1;
constexpr uint32_t pass_frame_t = rst_t - last_byte_saving + loop_ret_t;
constexpr uint32_t next_pass_t = 4 + 12, last_pass_t = 4 + 7, loop_m1 = 2;
constexpr uint32_t routine_ret_t = 10, routine_ret_m1 = 1;

// B = 0 fills 256 bytes.
uint32_t bytes_of(uint8_t b) { return b ? b : 256u; }

using step::hl_of;
using step::set_hl;

}  // namespace

// The fill loop 0x0008 that RST 0x08 reaches: B bytes of A from HL on (B =
// 0 fills 256; HL advanced, B = 0, flags kept), then its RET, which takes
// the word at sp (SP at the loop's first instruction) back from the stack.
// Returns that word: the return address, unless the bytes were written
// over it. The tally gets the loop and the RET. The one model of the
// routine: the screen fills, the dot-memory refill and the new-game display
// all perform it through here.
uint16_t body_0008(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& tally) {
    const uint32_t n = bytes_of(r.b);
    const uint16_t hl = hl_of(r);
    machine::write_run(m.board, hl, n, r.a);
    set_hl(r, static_cast<uint16_t>(hl + n));
    r.b = 0;
    tally.add(byte_t * n - last_byte_saving + loop_ret_t, byte_m1 * n + loop_ret_m1);
    const uint8_t low = machine::read_byte(m.board, sp);
    const uint8_t high = machine::read_byte(m.board, static_cast<uint16_t>(sp + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

namespace {

// One call of the fill loop: the restart's push, then the loop and its RET.
// Returns the word the RET took.
uint16_t fill_call(Machine& m, RegisterBytes& r, uint16_t sp, uint16_t return_address, CycleTally& tally) {
    push_at(m, sp, return_address);
    tally.add(rst_t, 1);
    return body_0008(m, r, static_cast<uint16_t>(sp - 2), tally);
}

// The constants of one fill routine: what its set-up loads and costs, and
// the return address of its restart (the loop's head is the byte before).
struct FillRoutine {
    uint8_t value;
    uint16_t start;
    uint8_t b, c;
    uint32_t setup_t, setup_m1;
    uint16_t return_address;
    bool xor_a;  // A set by XOR A, which leaves F = 0x44
};

constexpr FillRoutine video_fill{0x40, 0x4000, 0x00, 4, 27, 3, 0x23FC, false};   // all of video RAM
constexpr FillRoutine maze_fill{0x40, 0x4040, 0x80, 4, 27, 3, 0x2409, false};    // the maze area
constexpr FillRoutine colour_fill{0x00, 0x4400, 0x00, 4, 24, 3, 0x2415, true};   // all of colour RAM

// The stop inside a pass: the restart's return address is below SP, PC =
// WZ = the fill loop's head.
void stop_in_fill_loop(Machine& m, const CycleTally& tally) {
    m.sp = static_cast<uint16_t>(m.sp - 2);
    return_to(m, fill_loop, tally.t_states, tally.m1);
}

}  // namespace

// >>passes

// Whole passes of RST 0x08; DEC C; JR NZ from the registers in r while the
// tally plus the next pass's cost stays below the budget (the last pass, C =
// 1, costs last_t and last_m1 more: the routine's own RET where one follows).
// done: the last pass ran; wz is where its RET went (the return address, or
// the word the bytes wrote over it, where the Z80 continues). Not done: the
// next pass did not fit, so its restart ran and as many single bytes as fit
// below the budget (at most B - 1), B and HL as the fill loop has them; wz
// is the fill loop's head, where the caller stops with SP - 2.
ResumeResult fill_passes(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& tally, uint32_t budget,
                         uint16_t return_address, uint32_t last_t, uint32_t last_m1) {
    ResumeResult out;
    for (;;) {
        const uint32_t n = bytes_of(r.b);
        const bool last = r.c == 1;
        const uint32_t cost = byte_t * n + pass_frame_t + (last ? last_pass_t + last_t : next_pass_t);
        if (tally.t_states + cost >= budget) break;
        const uint16_t back = fill_call(m, r, sp, return_address, tally);
        ++out.passes;
        if (back != return_address) {
            out.done = 1;
            out.wz = back;
            return out;
        }
        r.f = flags_dec(r.c, r.f);
        --r.c;
        if (last) {
            tally.add(last_pass_t + last_t, loop_m1 + last_m1);
            out.done = 1;
            out.wz = return_address;
            return out;
        }
        tally.add(next_pass_t, loop_m1);
    }
    // The restart always starts before the frame's end here (the tally is
    // below the budget), as the generic step would start it.
    push_at(m, sp, return_address);
    tally.add(rst_t, 1);
    const uint32_t n = bytes_of(r.b);
    uint16_t hl = hl_of(r);
    for (uint32_t i = 1; i < n && tally.t_states + byte_t < budget; ++i) {
        machine::write_byte(m.board, hl++, r.a);
        --r.b;
        tally.add(byte_t, byte_m1);
    }
    set_hl(r, hl);
    out.wz = fill_loop;
    return out;
}

// A screen fill at its first instruction (at_start: the set-up of f, which
// must be below the budget) or at its loop (the registers as they are).
void block_fill(Machine& m, const FillRoutine& f, bool at_start) {
    const uint32_t budget = resume_budget(m);
    RegisterBytes r = registers_of(m);
    CycleTally tally;
    if (at_start) {
        if (f.setup_t >= budget) return fallback(m);
        r.a = f.value;
        if (f.xor_a) r.f = flags_logic(0, 0);
        set_hl(r, f.start);
        r.b = f.b;
        r.c = f.c;
        tally.add(f.setup_t, f.setup_m1);
    }
    const ResumeResult res = fill_passes(m, r, m.sp, tally, budget, f.return_address, routine_ret_t, routine_ret_m1);
    write_registers(m, r);
    if (!res.done) return stop_in_fill_loop(m, tally);
    if (res.wz != f.return_address) return return_to(m, res.wz, tally.t_states, tally.m1);
    ret(m, tally.t_states, tally.m1);
}

void at_23F3(Machine& m, uint16_t) { block_fill(m, video_fill, true); }
void at_23FB(Machine& m, uint16_t) { block_fill(m, video_fill, false); }
void at_2400(Machine& m, uint16_t) { block_fill(m, maze_fill, true); }
void at_2408(Machine& m, uint16_t) { block_fill(m, maze_fill, false); }
void at_240D(Machine& m, uint16_t) { block_fill(m, colour_fill, true); }
void at_2414(Machine& m, uint16_t) { block_fill(m, colour_fill, false); }

// >>maze colour fill

namespace {

constexpr uint16_t colour_loop_return = 0x24E8;  // the loop's restart returns here
constexpr uint16_t colour_tail = 0x24EB;
constexpr uint16_t tail_return = 0x24F3;  // the tail's restart returns here
constexpr uint16_t after_ret_nz = 0x24F7;

// The tail: LD HL,0x47C0; LD A,0x0F; LD B,0x40 (24 T, 3 fetches), the fill
// of 64 bytes, LD A,E; CP 1; RET NZ (taken 11, else 5).
constexpr uint32_t tail_setup_t = 24, tail_setup_m1 = 3;
constexpr uint32_t tail_t(uint8_t e) {
    return tail_setup_t + byte_t * 0x40 + pass_frame_t + 4 + 7 + (e == 1 ? 5 : 11);
}

}  // namespace

// The maze colour fill's loop, then its tail when the whole tail fits below
// the budget: the last four rows of colour RAM 0x47C0-0x47FF := 0x0F by one
// more fill, A := E, CP 1. done: the routine ran to its RET NZ, or one of
// its fills wrote over its own return address on the stack (diverted; wz is
// the word that fill's RET took, where the Z80 continues). Not done: wz
// 0x0008 when stopped inside a pass (SP - 2 then), else the passes all ran
// and the tail did not fit (the routine goes on at 0x24EB).
ResumeResult body_24E7(Machine& m, RegisterBytes& r, uint16_t sp, CycleTally& tally, uint32_t budget,
                       bool& diverted) {
    ResumeResult res = fill_passes(m, r, sp, tally, budget, colour_loop_return, 0, 0);
    diverted = res.done && res.wz != colour_loop_return;
    if (!res.done || diverted) return res;
    if (tally.t_states + tail_t(r.e) >= budget) {
        res.done = 0;
        return res;
    }
    set_hl(r, 0x47C0);
    r.a = 0x0F;
    r.b = 0x40;
    tally.add(tail_setup_t, tail_setup_m1);
    res.wz = fill_call(m, r, sp, tail_return, tally);
    diverted = res.wz != tail_return;
    if (diverted) return res;
    r.a = r.e;
    r.f = flags_cp(r.a, 1);
    tally.add(4 + 7 + (r.e == 1 ? 5 : 11), 3);
    return res;
}

void at_24E7(Machine& m, uint16_t) {
    RegisterBytes r = registers_of(m);
    CycleTally tally;
    bool diverted = false;
    const ResumeResult res = body_24E7(m, r, m.sp, tally, resume_budget(m), diverted);
    write_registers(m, r);
    if (!res.done) {
        if (res.wz == fill_loop) return stop_in_fill_loop(m, tally);
        settle_resumable(m, res, tally, colour_tail, exec_step);  // passes ran: never a handover
        return;
    }
    if (diverted) return return_to(m, res.wz, tally.t_states, tally.m1);
    if (r.e != 1) return ret(m, tally.t_states, tally.m1);
    return_to(m, after_ret_nz, tally.t_states, tally.m1);
    m.wz = tail_return;  // RET NZ not taken leaves the fill's RET's WZ
}

std::span<const TranslatedEntry> fills_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x23F3, at_23F3, direct, budget, 0, true},       {0x23FB, at_23FB, direct, budget, 0, true},
        {0x2400, at_2400, direct, budget, 0, true},       {0x2408, at_2408, direct, budget, 0, true},
        {0x240D, at_240D, direct, budget, 0, true},       {0x2414, at_2414, direct, budget, 0, true},
        {0x2487, at_2487, direct, budget, 0, true},       {0x2498, at_2498, direct, budget, 0, true},
        {0x24E7, at_24E7, direct, budget, 0, true},       {0x2A35, at_2A35, direct, budget, 0, true},
        {0x2A38, resume_2A38, inline_entry, budget, 0, true}, {0x2A3B, resume_2A38, inline_entry, budget, 0, true},
        {0x2A3C, resume_2A38, inline_entry, budget, 0, true}, {0x2A3E, resume_2A38, inline_entry, budget, 0, true},
        {0x2A3F, resume_2A38, inline_entry, budget, 0, true}, {0x2A40, resume_2A38, inline_entry, budget, 0, true},
        {0x2A42, resume_2A38, inline_entry, budget, 0, true}, {0x2A45, resume_2A38, inline_entry, budget, 0, true},
        {0x2A47, resume_2A38, inline_entry, budget, 0, true}, {0x2A4A, resume_2A38, inline_entry, budget, 0, true},
        {0x2A4C, resume_2A38, inline_entry, budget, 0, true}, {0x2A4F, resume_2A38, inline_entry, budget, 0, true},
        {0x2A50, resume_2A38, inline_entry, budget, 0, true}, {0x2A53, resume_2A38, inline_entry, budget, 0, true},
        {0x2A55, resume_2A38, inline_entry, budget, 0, true}, {0x2A56, resume_2A38, inline_entry, budget, 0, true},
        {0x2A57, resume_2A38, inline_entry, budget, 0, true},
    };
    return entries;
}

}  // namespace vorblix::native

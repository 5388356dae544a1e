// The two scans over the maze's tiles in video RAM: the dot store, which
// keeps one bit per dot position in work RAM (and the four energizer
// tiles), and the dot-clearing loop, which replaces every dot tile by the
// empty tile. Both take thousands of T-states, so they are resumable: their
// bodies run whole loop passes while the frame's budget allows and stop at
// the loop's head; the next dispatch of that address goes on.
#include "native/entries.h"

#include <array>
#include <utility>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"

namespace vorblix::native {
namespace {

uint16_t pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

constexpr uint8_t dot_tile = 0x10;
constexpr uint8_t empty_tile = 0x40;

// Continue at next after the instructions of tally (WZ as they left it).
void continue_at(Machine& m, uint16_t next, uint32_t t_states, uint32_t fetches) {
    m.pc = next;
    m.frame_cycles += t_states;
    machine::advance_r(m, fetches);
    m.irq_blocked = 0;
}

// >>dot store constants

// 0x2487: LD HL,0x4000; LD IX,0x4E16; LD IY,0x35B5; LD D,0; LD B,30; LD C,8.
constexpr uint16_t store_loop = 0x2498;
constexpr uint16_t store_byte_loop = 0x2496;  // LD C,8, where DJNZ goes back to
constexpr uint32_t store_setup_t = 59, store_setup_m1 = 8;
using ram::dot_bitmap;
constexpr uint16_t dot_offsets = 0x35B5;  // one distance in video RAM per dot position
constexpr uint8_t bitmap_bytes = 30, positions_per_byte = 8;

// One position: LD E,(IY+0); INC IY; ADD HL,DE; LD A,(HL); CP 0x10; the
// carry set for a dot; RL (IX+0); DEC C; JR NZ. A dot costs one T-state more
// and one fetch fewer (its conditional jump is taken and skips the fix-up).
constexpr uint32_t position_t(bool dot) { return dot ? 109 : 108; }
constexpr uint32_t position_m1(bool dot) { return dot ? 13 : 14; }
// At a byte's end JR NZ falls through (5 fewer), INC IX, then DJNZ back to
// LD C,8; after the last byte DJNZ falls through instead.
constexpr uint32_t byte_end_t = 7 - 12 + 10 + 13 + 7, byte_end_m1 = 4;
constexpr uint32_t last_byte_end_t = 7 - 12 + 10 + 8, last_byte_end_m1 = 3;

// The tail: LD DE,0x4E34, then for each energizer place LD HL,place; LDI;
// then RET.
constexpr uint16_t energizer_places[] = {0x4064, 0x4078, 0x4384, 0x4398};
constexpr uint16_t energizer_copy = ram::energizer_tiles;
constexpr uint32_t store_tail_t = 10 + 4 * (10 + 16) + 10, store_tail_m1 = 1 + 4 * (1 + 2) + 1;

// >>dot clearing constants

constexpr uint16_t clear_loop = 0x2A38;
constexpr uint16_t maze_first = 0x4040, maze_end = 0x43C0;  // DE runs up to maze_end
constexpr uint16_t clear_write = 0x2A53;                    // LD A,0x40; LD (DE),A; INC DE; JP 0x2A38

// The tiles that the loop clears, compared in this order, with the cost of a
// pass that finds each (the write included).
struct ClearedTile {
    uint8_t code;
    uint32_t t_states, m1;
};
constexpr ClearedTile cleared_tiles[] = {{0x10, 88, 12}, {0x12, 105, 14}, {0x14, 122, 16}};
constexpr uint32_t other_tile_t = 108, other_tile_m1 = 14;
// LD HL,0x43C0; AND A; SBC HL,DE; RET Z taken.
constexpr uint32_t clear_end_t = 10 + 4 + 15 + 11, clear_end_m1 = 1 + 1 + 2 + 1;

}  // namespace

// >>dot store

// Whole positions of the dot store's loop from the registers in r, IX and
// IY, while the tally plus the next position's cost (with its byte's end and,
// after the last byte, the tail) stays below the budget. done: the loop and
// the tail ran up to the RET. Otherwise wz is what the last pass's jump left:
// 0x2498 inside a byte, 0x2496 at a byte's end.
// The registers and the tally live in locals over the loop (a byte store to
// the board would make the compiler reload them from memory). F is made only
// once at the end: RL (IX+0) sets every flag and DEC C then keeps only the
// carry, so the last position's carry and C before its DEC C are all it
// needs.
ResumeResult body_2498(Machine& m, RegisterBytes& r, uint16_t, CycleTally& tally, uint32_t budget, uint16_t& ix_io,
                       uint16_t& iy_io) {
    ResumeResult out;
    uint16_t hl = pair(r.h, r.l), ix = ix_io, iy = iy_io;
    uint8_t b = r.b, c = r.c, e = r.e, a = r.a;
    const uint16_t d = static_cast<uint16_t>(r.d << 8);
    uint32_t t_states = tally.t_states, m1s = tally.m1, passes = 0;
    uint16_t wz = 0;
    uint8_t carry = 0, c_before = 0;
    bool done = false;
    for (;;) {
        const uint8_t offset = peek(m, iy);
        const uint16_t at = static_cast<uint16_t>(hl + (d | offset));
        const uint8_t tile = peek(m, at);
        const bool dot = tile == dot_tile;
        const bool byte_end = c == 1;
        uint32_t t = position_t(dot), m1 = position_m1(dot);
        if (byte_end) [[unlikely]] {
            const bool last = b == 1;
            t += last ? last_byte_end_t + store_tail_t : byte_end_t;
            m1 += last ? last_byte_end_m1 + store_tail_m1 : byte_end_m1;
        }
        if (t_states + t >= budget) break;

        e = offset;
        ++iy;
        hl = at;
        a = tile;
        const uint8_t bits = peek(m, ix);
        carry = bits >> 7;
        poke(m, ix, static_cast<uint8_t>(bits << 1 | (dot ? 1 : 0)));
        c_before = c--;
        t_states += t;
        m1s += m1;
        ++passes;
        wz = store_loop;
        if (!byte_end) [[likely]]
            continue;
        ++ix;
        if (--b == 0) {
            done = true;
            break;
        }
        c = positions_per_byte;
        wz = store_byte_loop;
    }
    out.passes = passes;
    out.wz = wz;
    if (passes) r.f = flags_dec(c_before, carry);
    r.a = a, r.b = b, r.c = c, r.e = e;
    r.h = static_cast<uint8_t>(hl >> 8), r.l = static_cast<uint8_t>(hl);
    ix_io = ix;
    iy_io = iy;
    tally.t_states = t_states;
    tally.m1 = m1s;
    if (!done) return out;
    // The four energizer tiles, BC counting down from 0.
    uint16_t de = energizer_copy, bc = pair(r.b, r.c);
    for (uint16_t place : energizer_places) {
        const uint8_t v = peek(m, place);
        poke(m, de++, v);
        --bc;
        r.f = flags_block_load(r.f, r.a, v, bc);
    }
    const uint16_t hl_end = static_cast<uint16_t>(energizer_places[3] + 1);
    r.h = static_cast<uint8_t>(hl_end >> 8), r.l = static_cast<uint8_t>(hl_end);
    r.d = static_cast<uint8_t>(de >> 8), r.e = static_cast<uint8_t>(de);
    r.b = static_cast<uint8_t>(bc >> 8), r.c = static_cast<uint8_t>(bc);
    out.done = 1;
    return out;
}

namespace {

// The dot store from its set-up (at_start) or from its loop.
void store_dots(Machine& m, bool at_start) {
    const uint32_t budget = resume_budget(m);
    RegisterBytes r = registers_of(m);
    uint16_t ix = m.ix, iy = m.iy;
    CycleTally tally;
    if (at_start) {
        if (store_setup_t >= budget) return fallback(m);
        r.h = 0x40, r.l = 0x00;
        ix = dot_bitmap;
        iy = dot_offsets;
        r.d = 0;
        r.b = bitmap_bytes;
        r.c = positions_per_byte;
        tally.add(store_setup_t, store_setup_m1);
    }
    const ResumeResult res = body_2498(m, r, m.sp, tally, budget, ix, iy);
    // Not one position fitted: the loop goes on instruction by instruction.
    if (!at_start && !res.done && res.passes == 0) return fallback(m);
    write_registers(m, r);
    m.ix = ix;
    m.iy = iy;
    if (res.done) return ret(m, tally.t_states, tally.m1);
    // The set-up alone leaves WZ as it was.
    if (res.passes) m.wz = res.wz;
    continue_at(m, store_loop, tally.t_states, tally.m1);
}

}  // namespace

void at_2487(Machine& m, uint16_t) { store_dots(m, true); }
void at_2498(Machine& m, uint16_t) { store_dots(m, false); }

// >>dot clearing

// Whole passes of the dot-clearing loop from DE on while the tally plus the
// next pass's cost stays below the budget: each pass looks at the tile at DE
// and replaces 0x10, 0x12 and 0x14 by the empty tile, DE + 1; at DE = 0x43C0
// the loop's test returns. done: that return's cost is in the tally (the
// entry pops). Otherwise wz = 0x2A38, the loop's jump back.
ResumeResult body_2A38(Machine& m, RegisterBytes& r, uint16_t, CycleTally& tally, uint32_t budget) {
    ResumeResult out;
    for (;;) {
        const uint16_t de = pair(r.d, r.e);
        uint16_t hl = 0;
        if (de == maze_end) {
            if (tally.t_states + clear_end_t >= budget) return out;
            r.f = sbc16(maze_end, de, 0, hl);  // after AND A the carry is clear
            r.h = 0, r.l = 0;
            tally.add(clear_end_t, clear_end_m1);
            out.done = 1;
            return out;
        }
        const uint8_t tile = peek(m, de);
        const ClearedTile* found = nullptr;
        for (const ClearedTile& c : cleared_tiles)
            if (tile == c.code) {
                found = &c;
                break;
            }
        const uint32_t t = found ? found->t_states : other_tile_t;
        const uint32_t m1 = found ? found->m1 : other_tile_m1;
        if (tally.t_states + t >= budget) return out;

        sbc16(maze_end, de, 0, hl);
        r.h = static_cast<uint8_t>(hl >> 8), r.l = static_cast<uint8_t>(hl);
        r.f = flags_cp(tile, found ? found->code : cleared_tiles[2].code);
        r.a = tile;
        if (found) {
            r.a = empty_tile;
            poke(m, de, empty_tile);
        }
        const uint16_t next = static_cast<uint16_t>(de + 1);
        r.d = static_cast<uint8_t>(next >> 8), r.e = static_cast<uint8_t>(next);
        tally.add(t, m1);
        ++out.passes;
        out.wz = clear_loop;
    }
}

namespace {

// The loop's passes from the registers as they are after `tally`: done
// returns, passes stop at the loop's head. False when not one pass fitted
// (nothing changed).
bool clear_passes(Machine& m, RegisterBytes r, CycleTally tally) {
    const ResumeResult res = body_2A38(m, r, m.sp, tally, resume_budget(m));
    if (!res.done && res.passes == 0) return false;
    write_registers(m, r);
    if (settle_resumable(m, res, tally, clear_loop, exec_step) == Resumed::done) ret(m, tally.t_states, tally.m1);
    return true;
}

void set_a(Machine& m, uint8_t a) { m.af = static_cast<uint16_t>(a << 8 | (m.af & 0xFF)); }
void set_f(Machine& m, uint8_t f) { m.af = static_cast<uint16_t>((m.af & 0xFF00) | f); }
uint8_t f_of(const Machine& m) { return static_cast<uint8_t>(m.af); }

}  // namespace

// 0x2A35: LD DE,0x4040, then the loop.
void at_2A35(Machine& m, uint16_t) {
    if (10 >= resume_budget(m)) return fallback(m);
    RegisterBytes r = registers_of(m);
    r.d = static_cast<uint8_t>(maze_first >> 8), r.e = static_cast<uint8_t>(maze_first);
    if (!clear_passes(m, r, {10, 1})) fallback(m);
}

namespace {

// Every instruction start of the dot-clearing loop. At the head the passes
// run again (or, when none fits, LD HL,0x43C0 alone); anywhere else exactly
// the one instruction there runs, so that a loop left in the middle by the
// generic step is finished instruction by instruction up to the head.
//   2A38 LD HL,0x43C0   2A3B AND A      2A3C SBC HL,DE   2A3E RET Z
//   2A3F LD A,(DE)      2A40 CP 0x10    2A42 JP Z,2A53   2A45 CP 0x12
//   2A47 JP Z,2A53      2A4A CP 0x14    2A4C JP Z,2A53   2A4F INC DE
//   2A50 JP 2A38        2A53 LD A,0x40  2A55 LD (DE),A   2A56 INC DE
//   2A57 JP 2A38
template <uint16_t pc>
void resume_at(Machine& m) {
    const bool z = f_of(m) & flag::z;
    switch (pc) {
        case 0x2A38:
            if (clear_passes(m, registers_of(m), {})) return;
            m.hl = maze_end;
            return continue_at(m, 0x2A3B, 10, 1);
        case 0x2A3B:
            set_f(m, flags_and_self(static_cast<uint8_t>(m.af >> 8)));
            return continue_at(m, 0x2A3C, 4, 1);
        case 0x2A3C: {
            uint16_t hl = 0;
            set_f(m, sbc16(m.hl, m.de, f_of(m) & flag::c, hl));
            m.wz = static_cast<uint16_t>(m.hl + 1);
            m.hl = hl;
            return continue_at(m, 0x2A3E, 15, 2);
        }
        case 0x2A3E:
            if (z) return ret(m, 11, 1);
            return continue_at(m, 0x2A3F, 5, 1);
        case 0x2A3F:
            set_a(m, peek(m, m.de));
            m.wz = static_cast<uint16_t>(m.de + 1);
            return continue_at(m, 0x2A40, 7, 1);
        case 0x2A40:
        case 0x2A45:
        case 0x2A4A:
            set_f(m, flags_cp(static_cast<uint8_t>(m.af >> 8), cleared_tiles[(pc - 0x2A40) / 5].code));
            return continue_at(m, static_cast<uint16_t>(pc + 2), 7, 1);
        case 0x2A42:
        case 0x2A47:
        case 0x2A4C:
            m.wz = clear_write;  // JP cc,nn sets WZ taken or not
            return continue_at(m, z ? clear_write : static_cast<uint16_t>(pc + 3), 10, 1);
        case 0x2A4F:
        case 0x2A56:
            ++m.de;
            return continue_at(m, static_cast<uint16_t>(pc + 1), 6, 1);
        case 0x2A50:
        case 0x2A57:
            return return_to(m, clear_loop, 10, 1);
        case 0x2A53:
            set_a(m, empty_tile);
            return continue_at(m, 0x2A55, 7, 1);
        case 0x2A55: {
            const uint8_t a = static_cast<uint8_t>(m.af >> 8);
            poke(m, m.de, a);
            m.wz = static_cast<uint16_t>(a << 8 | ((m.de + 1) & 0xFF));
            return continue_at(m, 0x2A56, 7, 1);
        }
        default:
            return fallback(m);
    }
}

// One function per address from 0x2A38, each with only its own case (the
// addresses inside an instruction give the step to the generic one), so
// that the one entry of all of them dispatches with a single indexed jump
// instead of a chain of compares.
constexpr uint16_t loop_first = 0x2A38;
using Resume = void (*)(Machine&);
template <uint16_t... offsets>
constexpr std::array<Resume, sizeof...(offsets)> resume_table(std::integer_sequence<uint16_t, offsets...>) {
    return {resume_at<static_cast<uint16_t>(loop_first + offsets)>...};
}
constexpr auto resumes = resume_table(std::make_integer_sequence<uint16_t, 0x20>{});

}  // namespace

void resume_2A38(Machine& m, uint16_t pc) {
    const uint16_t i = static_cast<uint16_t>(pc - loop_first);
    if (i >= resumes.size()) return fallback(m);
    resumes[i](m);
}

}  // namespace vorblix::native

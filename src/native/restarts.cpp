// The restart routines that the game reaches with one-byte RST instructions
// (table byte, table jump, the task queue and the timed tasks), the routines
// that draw or blank a player label, and the counters that count a RAM byte
// up. All are inline entries: each performs its ROM instructions on the
// machine itself, in ROM order, with their flags, WZ, T-states and fetches.
#include "native/entries.h"

#include <array>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/routine_models.h"

namespace vorblix::native {
namespace {

uint8_t high(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t low(uint16_t v) { return static_cast<uint8_t>(v); }

}  // namespace

// The table byte 0x0010 on the direct form's registers: ADD A,L; LD L,A;
// LD A,0; ADC A,H; LD H,A; LD A,(HL); RET. HL += A with the carry into H, F
// from the ADC, A := the byte there. 40 T-states and 7 fetches with the RET.
// The one model of the routine: its entry, the table jump 0x0020 and the
// message table's restart 0x0018 (which call it) all run it.
void body_0010(Machine& m, RegisterBytes& r, CycleTally& t) {
    r.f = add8(r.a, r.l, 0, r.l);
    r.f = add8(0, r.h, r.f & flag::c, r.h);
    r.a = peek(m, word(r.h, r.l));
    t.add(40, 7);
}

namespace {

// >>task queue

// The task queue's one model (routine_models.h) on the board: the pair at
// the write pointer, HL := the new pointer. Its cost without a RET.
CycleTally queue_pair(Machine& m, uint8_t b, uint8_t c, uint8_t& f) {
    model::BoardMemory board{m};
    return model::queue_pair(board, b, c, f, m.hl);
}

void set_f(Machine& m, uint8_t f) { m.af = static_cast<uint16_t>((m.af & 0xFF00) | f); }

}  // namespace

// >>restarts

// RST 0x10: A := the byte at HL + A; HL keeps the sum. (flatten, here and
// below: the routine's model inlined, its registers kept in host registers.)
[[gnu::flatten]] void at_0010(Machine& m, uint16_t) {
    if (over_bound(m, 40)) return fallback(m);
    RegisterBytes r = registers_of(m);
    CycleTally t;
    body_0010(m, r, t);
    write_registers(m, r);
    ret(m, t.t_states, t.m1);
}

// RST 0x20: jump through the word table that follows the RST, indexed by A.
// ADD A,A; POP HL; RST 0x10; LD E,A; INC HL; LD D,(HL); EX DE,HL; JP (HL).
// The inner RST leaves its return address 0x0023 in the popped slot.
[[gnu::flatten]] void at_0020(Machine& m, uint16_t) {
    if (over_bound(m, 90)) return fallback(m);
    RegisterBytes r = registers_of(m);
    CycleTally t{4 + 10 + 11, 3};  // ADD A,A; POP HL; RST 0x10
    r.f = add8(r.a, r.a, 0, r.a);
    const uint16_t slot = m.sp;
    const uint16_t table = peek_word(m, slot);
    r.h = high(table), r.l = low(table);
    // The RST 0x10 pushes 0x0023 where the popped word was; its RET takes it back.
    poke(m, static_cast<uint16_t>(slot + 1), 0x00);
    poke(m, slot, 0x23);
    m.sp = static_cast<uint16_t>(slot + 2);
    body_0010(m, r, t);
    const uint16_t next = static_cast<uint16_t>(word(r.h, r.l) + 1);
    const uint16_t target = word(peek(m, next), r.a);
    r.d = high(next), r.e = low(next);  // LD E,A; INC HL; LD D,(HL); EX DE,HL; JP (HL)
    r.h = high(target), r.l = low(target);
    t.add(4 + 6 + 7 + 4 + 4, 5);
    write_registers(m, r);
    return_to(m, target, t.t_states, t.m1);
    m.wz = 0x0023;  // the inner RET's; JP (HL) leaves WZ
}

// RST 0x28: queue the task given by the two bytes after the RST and return
// past them. POP HL; LD B,(HL); INC HL; LD C,(HL); INC HL; PUSH HL; JR 0042.
[[gnu::flatten]] void at_0028(Machine& m, uint16_t) {
    if (over_bound(m, 137)) return fallback(m);
    const uint16_t r = peek_word(m, m.sp);
    const uint8_t b = peek(m, r), c = peek(m, static_cast<uint16_t>(r + 1));
    const uint16_t back = static_cast<uint16_t>(r + 2);
    poke(m, static_cast<uint16_t>(m.sp + 1), high(back));
    poke(m, m.sp, low(back));
    m.bc = word(b, c);
    uint8_t f = low(m.af);
    CycleTally t = queue_pair(m, b, c, f);
    set_f(m, f);
    t.add(model::queue_inline_cost.t_states, model::queue_inline_cost.m1);
    ret(m, t.t_states + 10, t.m1 + 1);
}

// RST 0x30: start a timed task: the three bytes after the RST go into the
// first free slot (first byte 0) of the 16 three-byte slots at 0x4C90, and
// the routine continues past them. With every slot taken nothing is copied
// and the routine returns to the bytes after the RST.
//   JP; LD DE,4C90; LD B,10
//   loop: LD A,(DE); AND A; JR Z,found; INC E; INC E; INC E; DJNZ loop; RET
//   found: POP HL; LD B,3
//   copy: LD A,(HL); LD (DE),A; INC HL; INC E; DJNZ copy; JP (HL)
void at_0030(Machine& m, uint16_t) {
    if (over_bound(m, 830)) return fallback(m);
    CycleTally t{10 + 10 + 7, 3};
    uint8_t e = 0x90, a = 0, f = low(m.af);
    for (int j = 0; j < 16; ++j) {
        a = peek(m, word(0x4C, e));
        f = flags_and_self(a);
        if (a == 0) {
            t.add(7 + 4 + 12, 3);
            uint16_t hl = peek_word(m, m.sp);
            m.sp = static_cast<uint16_t>(m.sp + 2);
            t.add(10 + 7, 2);
            for (int i = 0; i < 3; ++i) {
                a = peek(m, hl);
                poke(m, word(0x4C, e), a);
                m.wz = word(a, static_cast<uint8_t>(e + 1));
                hl = static_cast<uint16_t>(hl + 1);
                f = flags_inc(e, f);
                ++e;
                t.add(7 + 7 + 6 + 4 + (i < 2 ? 13 : 8), 5);
            }
            const uint16_t wz = m.wz;
            m.af = word(a, f);
            m.bc = static_cast<uint16_t>(m.bc & 0x00FF);
            m.de = word(0x4C, e);
            m.hl = hl;
            return_to(m, hl, t.t_states + 4, t.m1 + 1);
            m.wz = wz;  // the last LD (DE),A's; JP (HL) leaves WZ
            return;
        }
        for (int i = 0; i < 3; ++i) f = flags_inc(e++, f);
        t.add(7 + 4 + 7 + 12 + (j < 15 ? 13 : 8), 7);
    }
    m.af = word(a, f);
    m.bc = static_cast<uint16_t>(m.bc & 0x00FF);
    m.de = word(0x4C, e);
    ret(m, t.t_states + 10, t.m1 + 1);
}

// Queue the task B with the argument C.
[[gnu::flatten]] void at_0042(Machine& m, uint16_t) {
    if (over_bound(m, 78)) return fallback(m);
    uint8_t f = low(m.af);
    const CycleTally t = queue_pair(m, high(m.bc), low(m.bc), f);
    set_f(m, f);
    ret(m, t.t_states + 10, t.m1 + 1);
}

// >>player labels

// LD (X+0),t0; LD (X+1),t1; LD (X+2),t2; RET with X = IX (0x0369, 0x0383)
// or IY (0x0376, 0x0390): "PU1", "PU2" or three blanks; 67 T-states with the
// RET, 7 fetches, no register changed (WZ goes through X+d to the popped
// address). The one model of the four routines: their entries and the
// player-indicator routine 0x02FD, which calls them, both run it.
void body_label(Machine& m, uint16_t entry, uint16_t ix, uint16_t iy, CycleTally& t) {
    constexpr uint8_t tile_p = 0x50, tile_u = 0x55, tile_blank = 0x40;
    const bool second = entry == 0x0376 || entry == 0x0390;
    const bool blank = entry == 0x0383 || entry == 0x0390;
    const uint16_t base = second ? iy : ix;
    const std::array<uint8_t, 3> tiles = blank ? std::array<uint8_t, 3>{tile_blank, tile_blank, tile_blank}
                                               : std::array<uint8_t, 3>{tile_p, tile_u, second ? uint8_t{0x32} : uint8_t{0x31}};
    for (int d = 0; d < 3; ++d) poke(m, static_cast<uint16_t>(base + d), tiles[d]);
    t.add(3 * 19 + 10, 3 * 2 + 1);
}

namespace {

void label(Machine& m, uint16_t entry) {
    if (over_bound(m, 1500)) return fallback(m);
    CycleTally t;
    body_label(m, entry, m.ix, m.iy, t);
    ret(m, t.t_states, t.m1);
}

}  // namespace

void at_0369(Machine& m, uint16_t) { label(m, 0x0369); }
void at_0376(Machine& m, uint16_t) { label(m, 0x0376); }
void at_0383(Machine& m, uint16_t) { label(m, 0x0383); }
void at_0390(Machine& m, uint16_t) { label(m, 0x0390); }

// >>counters

namespace {

// LD HL,nn; INC (HL); RET: 31 T-states, 3 fetches.
void count_up(Machine& m, uint16_t address) {
    if (over_bound(m, 1500)) return fallback(m);
    m.hl = address;
    const uint8_t v = peek(m, address);
    set_f(m, flags_inc(v, low(m.af)));
    poke(m, address, static_cast<uint8_t>(v + 1));
    ret(m, 31, 3);
}

}  // namespace

void at_058E(Machine& m, uint16_t) { count_up(m, ram::reversal_mode); }
void at_06A3(Machine& m, uint16_t) { count_up(m, ram::attract_step); }
void at_0894(Machine& m, uint16_t) { count_up(m, ram::sub_state); }
void at_1272(Machine& m, uint16_t) { count_up(m, ram::sprite_swap_on); }

std::span<const TranslatedEntry> restarts_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x0010, at_0010, inline_entry, fixed, 40},   {0x0020, at_0020, inline_entry, fixed, 90},
        {0x0028, at_0028, inline_entry, fixed, 137},  {0x0030, at_0030, inline_entry, fixed, 830},
        {0x0042, at_0042, inline_entry, fixed, 78},   {0x0369, at_0369, inline_entry, fixed, 1500},
        {0x0376, at_0376, inline_entry, fixed, 1500}, {0x0383, at_0383, inline_entry, fixed, 1500},
        {0x0390, at_0390, inline_entry, fixed, 1500}, {0x058E, at_058E, inline_entry, fixed, 1500},
        {0x06A3, at_06A3, inline_entry, fixed, 1500}, {0x0894, at_0894, inline_entry, fixed, 1500},
        {0x1272, at_1272, inline_entry, fixed, 1500},
    };
    return entries;
}

}  // namespace vorblix::native

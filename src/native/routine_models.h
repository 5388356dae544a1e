#pragma once
// The small ROM routines that translated routines of different forms
// perform in place: one model of each, which every caller runs. A model
// works on the registers it is given and, where it touches memory, on a
// Memory of the caller's form (read(address) and write(address, value):
// the board itself, or a run that keeps the RAM-copy rule). Each adds the
// cost of its instructions without the final RET, which the caller's form
// performs (a RET of the entry, or the pop of an inner call).
#include <cstdint>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"

namespace vorblix::native::model {

// The board through its memory decoders.
struct BoardMemory {
    Machine& m;
    uint8_t read(uint16_t address) const { return peek(m, address); }
    void write(uint16_t address, uint8_t v) const { poke(m, address, v); }
};

// >>0x2000: the sum of two positions

// LD A,(IY+0); ADD A,(IX+0); LD L,A; LD A,(IY+1); ADD A,(IX+1); LD H,A.
// x and y are added apart, so x wraps without a carry into y; A and F are
// those of the y addition.
constexpr CycleTally position_sum_cost{19 + 19 + 4 + 19 + 19 + 4, 2 + 2 + 1 + 2 + 2 + 1};

template <class Memory>
void position_sum(ExecState& s, Memory& memory) {
    uint8_t x = 0;
    uint8_t y = 0;
    add8(memory.read(s.iy), memory.read(s.ix), 0, x);
    s.f = add8(memory.read(static_cast<uint16_t>(s.iy + 1)), memory.read(static_cast<uint16_t>(s.ix + 1)), 0, y);
    s.l = x;
    s.a = s.h = y;
    charge(s, position_sum_cost.t_states, position_sum_cost.m1);
}

// >>0x2018: a pixel position's tile pair

// LD A,L; SRL A (3x); ADD A,20; LD L,A; LD A,H; SRL A (3x); ADD A,1E;
// LD H,A: column x / 8 + 32 in L, row y / 8 + 30 in H; A and F of the row.
constexpr CycleTally pixel_to_tile_cost{4 + 24 + 7 + 4 + 4 + 24 + 7 + 4, 1 + 6 + 1 + 1 + 1 + 6 + 1 + 1};

inline void pixel_to_tile(uint8_t& a, uint8_t& f, uint8_t& h, uint8_t& l) {
    add8(static_cast<uint8_t>(l >> 3), 0x20, 0, l);
    f = add8(static_cast<uint8_t>(h >> 3), 0x1E, 0, h);
    a = h;
}

// >>0x0065, 0x200F, 0x2052, 0x205A: a position's tile and colour bytes

// Each performs its routine's instructions on s and sp (memory through s,
// the return addresses of its inner calls and the registers it saves pushed
// at sp and popped again, as on the Z80) and adds their cost without the
// final RET. The caller makes sure that those stack bytes read back what
// was written there.
// 0x0065: HL := the video RAM address of the tile pair in HL (L = column,
// H = row); AF and BC saved and restored through the stack.
void tile_address(ExecState& s, uint16_t& sp);
// 0x200F: the sum of the positions at IX and IY, its tile address, A := the
// tile code there, AND A.
void tile_ahead(ExecState& s, uint16_t& sp);
// 0x2052: HL := the colour RAM address of the tile pair in HL, DE := 0x0400.
void colour_address(ExecState& s, uint16_t& sp);
// 0x205A: (BC) := 1 when the colour byte of the tile pair in HL is the
// tunnel colour, else 0; A the same.
void tunnel_test(ExecState& s, uint16_t& sp);

// >>0x0042: the task queue

// LD HL,(4C80); LD (HL),B; INC L; LD (HL),C; INC L; JR NZ,+2; LD L,C0;
// LD (4C80),HL. The pair (B, C) goes to the queue's write pointer at
// 0x4C80, the second byte in the pointer's page; the pointer wraps from
// 0xFE to 0xC0. HL := the new pointer, F from the second INC L. Returns the
// cost (76 T-states with the RET, 78 on the wrap).
template <class Memory>
CycleTally queue_pair(Memory& memory, uint8_t b, uint8_t c, uint8_t& f, uint16_t& hl) {
    uint8_t l = memory.read(ram::task_queue_pointer);
    const uint8_t page = memory.read(ram::task_queue_pointer + 1);
    memory.write(word(page, l), b);
    ++l;  // the first INC L's flags never show: the second sets all but C, which INC keeps
    memory.write(word(page, l), c);
    f = flags_inc(l, f);
    ++l;
    CycleTally t{16 + 7 + 4 + 7 + 4, 5};
    if (l == 0) {
        t.add(7 + 7, 2);  // JR NZ not taken, LD L,C0
        l = 0xC0;
    } else {
        t.add(12, 1);  // JR NZ taken
    }
    memory.write(ram::task_queue_pointer, l);
    memory.write(ram::task_queue_pointer + 1, page);
    t.add(16, 1);
    hl = word(page, l);
    return t;
}

// RST 0x28's own instructions before it runs into 0x0042: POP HL;
// LD B,(HL); INC HL; LD C,(HL); INC HL; PUSH HL; JR 0042 (the pair after
// the RST, and the return address moved past it).
constexpr CycleTally queue_inline_cost{10 + 7 + 6 + 7 + 6 + 11 + 12, 7};

}  // namespace vorblix::native::model

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/routine_models.h"

namespace vorblix::native {

namespace {

// >>constants

// A position is y << 8 | x. Its tile lies at tile_origin + (y & 31) * 32 +
// ((x - 32) & 255) in video RAM, its colour byte colour_offset higher.
constexpr uint16_t tile_origin = 0x4040;
constexpr uint16_t colour_offset = 0x0400;
constexpr uint8_t tunnel_colour = 0x1B;

// The dot memory: one bit per dot, then the tiles under the four energizers.
using ram::dot_bitmap;
constexpr uint8_t dot_bitmap_bytes = 30;
using ram::energizer_tiles;
constexpr uint8_t energizer_count = 4;
constexpr uint8_t energizer_tile = 0x14;
constexpr uint16_t dot_memory_last = ram::energizer_tiles + 3;
// The second fill starts where the first ends.
static_assert(dot_bitmap + dot_bitmap_bytes == energizer_tiles);
static_assert(energizer_tiles + energizer_count - 1 == dot_memory_last);

// The return addresses that the inner calls leave on the stack.
constexpr uint16_t after_sum = 0x2012;             // 0x200F calls 0x2000
constexpr uint16_t after_tile_address = 0x2015;    // 0x200F calls 0x0065
constexpr uint16_t after_colour_tile = 0x2055;     // 0x2052 calls 0x0065
constexpr uint16_t after_colour_address = 0x205D;  // 0x205A calls 0x2052
constexpr uint16_t after_dot_fill = 0x24D1;        // 0x24C9 restarts into the fill loop
constexpr uint16_t after_energizer_fill = 0x24D6;

// Each routine's bound: its exact cost (0x205A: the dearer of its two paths).
namespace bound {
constexpr uint32_t tile_address = 198;    // 0x0065
constexpr uint32_t position_sum = 94;     // 0x2000
constexpr uint32_t tile_ahead = 347;      // 0x200F
constexpr uint32_t pixel_to_tile = 88;    // 0x2018
constexpr uint32_t colour_address = 246;  // 0x2052
constexpr uint32_t tunnel_test = 310;     // 0x205A
constexpr uint32_t dot_memory = 964;      // 0x24C9
}  // namespace bound

// >>costs (T-states, opcode fetches)

using Cost = CycleTally;  // T-states, opcode fetches
constexpr Cost call_cost{17, 1};
constexpr Cost restart_cost{11, 1};
constexpr Cost ret_cost{10, 1};
constexpr Cost load_pair_cost{10, 1};  // LD rr,nn
constexpr Cost load_byte_cost{7, 1};   // LD r,n / LD A,(HL) / LD (BC),A
constexpr Cost jr_taken_cost{12, 1};
constexpr Cost jr_not_taken_cost{7, 1};
// Everything but the final RET of 0x0065 (0x2000's and 0x2018's come with
// their models).
constexpr Cost tile_address_work{bound::tile_address - ret_cost.t_states, 32 - ret_cost.m1};
static_assert(model::position_sum_cost.t_states + ret_cost.t_states == bound::position_sum);
static_assert(model::pixel_to_tile_cost.t_states + ret_cost.t_states == bound::pixel_to_tile);

void charge(ExecState& s, Cost c) { native::charge(s, c.t_states, c.m1); }

// >>stack

// The board cell that an address reads and writes when both reach the same
// memory (video, colour and work RAM, the sprite attributes), else -1.
int32_t ram_cell(uint16_t address) {
    if (ram::in_rom(address)) return -1;
    const uint16_t a = ram::board_cell(address);
    return ram::reads_back(a) ? a : -1;
}

// True when the slots bytes below sp read back what is written there and lie
// outside the cells first-last that the routine writes, so that every inner
// RET pops the return address that its CALL pushed. Anywhere else a Z80
// would return into whatever the stack then holds; the entry leaves such a
// run to the generic step.
bool return_slots_hold(uint16_t sp, uint16_t slots, int32_t first, int32_t last) {
    for (uint16_t i = 1; i <= slots; ++i) {
        const int32_t cell = ram_cell(static_cast<uint16_t>(sp - i));
        if (cell < 0 || (cell >= first && cell <= last)) return false;
    }
    return true;
}

// A CALL (or restart) of a routine that returns to after: the push as a Z80
// makes it, the routine's work, then its RET. The entry has made sure with
// return_slots_hold that the word the RET pops is the one pushed.
template <auto work>
void call(ExecState& s, uint16_t& sp, uint16_t after, Cost cost) {
    push_word(s, sp, after);
    charge(s, cost);
    work(s, sp);
    sp = static_cast<uint16_t>(sp + 2);
    charge(s, ret_cost);
}

uint16_t tile_address(uint8_t y, uint8_t x) {
    return static_cast<uint16_t>(tile_origin + (y & 31) * 32 + ((x - 32) & 255));
}

// 0x2000: its one model (routine_models.h) on the board.
void position_sum_routine(ExecState& s, uint16_t&) {
    model::BoardMemory board{s.machine};
    model::position_sum(s, board);
}

// RST 0x08 into the ROM's fill loop (its own body): B bytes of A from HL
// up, then its RET. The entry has made sure that the bytes do not reach the
// return address.
void fill(ExecState& s, uint16_t& sp, uint16_t after) {
    push_word(s, sp, after);
    charge(s, restart_cost);
    RegisterBytes r{s.a, s.f, s.b, s.c, s.d, s.e, s.h, s.l};
    CycleTally t;
    body_0008(s.machine, r, sp, t);
    s.b = r.b;
    s.h = r.h;
    s.l = r.l;
    native::charge(s, t.t_states, t.m1);
    sp = static_cast<uint16_t>(sp + 2);
}

// 0x24C9: two fills, the dot bitmap and then the energizer tiles.
void dot_memory_routine(ExecState& s, uint16_t& sp) {
    s.set_hl(dot_bitmap);  // LD HL,nn; LD A,n; LD B,n
    s.a = 0xFF;
    s.b = dot_bitmap_bytes;
    charge(s, load_pair_cost);
    charge(s, load_byte_cost);
    charge(s, load_byte_cost);
    fill(s, sp, after_dot_fill);
    s.a = energizer_tile;  // LD A,n; LD B,n; HL already points at the energizer tiles
    s.b = energizer_count;
    charge(s, load_byte_cost);
    charge(s, load_byte_cost);
    fill(s, sp, after_energizer_fill);
}

}  // namespace

// >>the models of the tile and colour routines (without their final RET)

// 0x0065: AF and BC are saved on the stack and restored from it, so a stack
// outside RAM restores what the memory there gives, as on the Z80. No
// clamping: y & 31 and x up to 0x1F reach past video RAM into colour RAM.
void model::tile_address(ExecState& s, uint16_t& sp) {
    push_word(s, sp, s.af());
    push_word(s, sp, s.bc());
    s.set_hl(native::tile_address(s.h, s.l));
    s.set_bc(pop_word(s, sp));
    s.set_af(pop_word(s, sp));
    charge(s, tile_address_work);
}

// 0x2052: the tile address, then LD DE,0x0400 and ADD HL,DE.
void model::colour_address(ExecState& s, uint16_t& sp) {
    call<model::tile_address>(s, sp, after_colour_tile, call_cost);
    s.set_de(colour_offset);
    charge(s, load_pair_cost);
    uint16_t hl = s.hl();
    add16(s, hl, s.de(), 11);
    s.set_hl(hl);
}

// 0x200F: the sum of the positions at IX and IY, its tile address, the tile.
void model::tile_ahead(ExecState& s, uint16_t& sp) {
    call<position_sum_routine>(s, sp, after_sum, call_cost);
    call<model::tile_address>(s, sp, after_tile_address, call_cost);
    s.a = read_mem(s, s.hl());  // LD A,(HL)
    charge(s, load_byte_cost);
    and_a_self(s);
}

// 0x205A: the colour byte of position HL compared with the tunnel colour.
void model::tunnel_test(ExecState& s, uint16_t& sp) {
    call<model::colour_address>(s, sp, after_colour_address, call_cost);
    s.a = read_mem(s, s.hl());  // LD A,(HL)
    charge(s, load_byte_cost);
    cp_a(s, tunnel_colour);
    if (s.a == tunnel_colour) {  // JR NZ not taken; LD A,1
        charge(s, jr_not_taken_cost);
        s.a = 1;
        charge(s, load_byte_cost);
    } else {  // JR NZ taken; XOR A
        charge(s, jr_taken_cost);
        xor_a(s, s.a);
    }
    write_mem(s, s.bc(), s.a);  // LD (BC),A, whatever BC points at
    charge(s, load_byte_cost);
}

namespace {

// One whole routine on the machine: the bound, the return slots of its inner
// calls (none written by the routine in first-last), the work, its RET. The
// work is a template argument and the run is flattened, so that the record
// stays in host registers.
template <auto work>
[[gnu::flatten]] void run(Machine& m, uint32_t bound, uint16_t slots, int32_t first = 1, int32_t last = 0) {
    if (over_bound(m, bound) || !return_slots_hold(m.sp, slots, first, last)) return fallback(m);
    ExecState s = exec_state_of(m);
    uint16_t sp = m.sp;
    work(s, sp);
    write_main_registers(m, s);
    ret(m, s.t_states + ret_cost.t_states, s.m1 + ret_cost.m1);
}

}  // namespace

// >>entries

void at_0065(Machine& m, uint16_t) { run<model::tile_address>(m, bound::tile_address, 0); }
void at_2000(Machine& m, uint16_t) { run<position_sum_routine>(m, bound::position_sum, 0); }
void at_200F(Machine& m, uint16_t) { run<model::tile_ahead>(m, bound::tile_ahead, 2); }

void at_2018(Machine& m, uint16_t) {
    if (over_bound(m, bound::pixel_to_tile)) return fallback(m);
    RegisterBytes r = registers_of(m);
    model::pixel_to_tile(r.a, r.f, r.h, r.l);
    write_registers(m, r);
    ret(m, model::pixel_to_tile_cost.t_states + ret_cost.t_states, model::pixel_to_tile_cost.m1 + ret_cost.m1);
}

void at_2052(Machine& m, uint16_t) { run<model::colour_address>(m, bound::colour_address, 2); }
void at_205A(Machine& m, uint16_t) { run<model::tunnel_test>(m, bound::tunnel_test, 4); }
// The fills must not overwrite the return address they are called with.
void at_24C9(Machine& m, uint16_t) { run<dot_memory_routine>(m, bound::dot_memory, 2, dot_bitmap, dot_memory_last); }

std::span<const TranslatedEntry> maze_entries() {
    static constexpr TranslatedEntry entries[] = {
        {0x0065, at_0065, Form::inline_entry, BoundKind::fixed, bound::tile_address, false},
        {0x2000, at_2000, Form::inline_entry, BoundKind::fixed, bound::position_sum, false},
        {0x200F, at_200F, Form::inline_entry, BoundKind::fixed, bound::tile_ahead, false},
        {0x2018, at_2018, Form::inline_entry, BoundKind::fixed, bound::pixel_to_tile, false},
        {0x2052, at_2052, Form::inline_entry, BoundKind::fixed, bound::colour_address, false},
        {0x205A, at_205A, Form::inline_entry, BoundKind::fixed, bound::tunnel_test, false},
        {0x24C9, at_24C9, Form::inline_entry, BoundKind::fixed, bound::dot_memory, false},
    };
    return entries;
}

}  // namespace vorblix::native

// The direction chooser at 0x2966 (HL the position, DE the target, A the
// current direction) as a hybrid: the chooser rule step decides and writes
// its scratch bytes on a copy of work RAM, and a closed-form model of the
// ROM routine gives its cost, the stack bytes its calls and pushes leave and
// its exit registers. Anything the model does not cover (a direction above
// 3, a neighbour tile outside video RAM, the frame's end) is left to the
// generic step.
#include "native/movement.h"

#include <bit>
#include <cstring>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/entries.h"

namespace vorblix::native {

namespace {

using logic::direction_dx;
using logic::direction_dy;

// A stack byte the routine leaves at SP - below, SP not moved (the bytes of
// a call that its RET has taken back, or of a push below the current SP).
void leave_byte(RamCopyContext& c, uint16_t below, uint8_t v) {
    if (c.log_count < 0 || static_cast<uint32_t>(c.log_count) >= RamCopyContext::log_capacity) {
        c.leave = 1;
        return;
    }
    c.log[c.log_count++] = {static_cast<uint16_t>(c.sp - below), v};
}
void leave_word(RamCopyContext& c, uint16_t below, uint16_t v) {
    leave_byte(c, below, static_cast<uint8_t>(v));
    leave_byte(c, static_cast<uint16_t>(below - 1), static_cast<uint8_t>(v >> 8));
}

// The direction table the routine reads its vectors from.
constexpr uint16_t direction_table = 0x32FF;

}  // namespace

bool neighbours_in_video(uint16_t position, uint8_t direction) {
    for (uint8_t k = 0; k < 4; ++k) {
        if (k == (direction ^ 2)) continue;
        const auto x = static_cast<uint8_t>(position + direction_dx[k]);
        const auto y = static_cast<uint8_t>((position >> 8) + direction_dy[k]);
        if (logic::tile_index(x, y) + 64 > 1023) return false;
    }
    return true;
}

void commit_chooser(Machine& m, const RamCopyContext& cost, const ChooserRegisters& regs, const uint8_t* ram) {
    std::memcpy(m.board.ram, ram, sizeof m.board.ram);
    for (int32_t i = 0; i < cost.log_count; ++i) machine::write_byte(m.board, cost.log[i].address, cost.log[i].value);
    m.af = static_cast<uint16_t>(regs.a << 8 | regs.f);
    m.bc = regs.bc;
    m.de = regs.de;
    m.hl = regs.hl;
    m.ix = regs.ix;
    m.iy = regs.iy;
    ret(m, cost.t_states, cost.m1);
}

// >>cost models

uint32_t distance_cost(RamCopyContext& cost, uint16_t ret_address, uint16_t target, uint16_t tile) {
    cost.push(ret_address);
    cost.charge(17, 1);
    uint16_t squares[2] = {};
    for (int j = 0; j < 2; ++j) {
        const auto a = static_cast<uint8_t>(target >> (8 * j)), b = static_cast<uint8_t>(tile >> (8 * j));
        const uint32_t d = a >= b ? a - b : b - a;
        squares[j] = static_cast<uint16_t>(d * d);
        if (a >= b)
            cost.charge(52, 7);
        else
            cost.charge(79, 11);
        // The square routine's call, taken back by its RET.
        leave_word(cost, 2, j == 0 ? 0x29FC : 0x2A0F);
        const auto p = static_cast<uint32_t>(std::popcount(d));
        cost.charge(333 + 11 * p, 38 + p);
        if (j == 0) {
            cost.push(squares[0]);
            cost.charge(11, 1);
        }
    }
    cost.charge(31, 3);
    cost.sp = static_cast<uint16_t>(cost.sp + 4);
    return static_cast<uint32_t>(static_cast<uint16_t>(squares[0] + squares[1])) << 16 | squares[0];
}

ChooserRegisters chooser_cost(RamCopyContext& cost, uint8_t y, uint16_t target, uint16_t bc,
                              const logic::DirectionReport reports[4], uint8_t direction) {
    cost.charge(143, 14);
    for (uint8_t k = 0; k < 4; ++k) {
        const logic::DirectionReport& r = reports[k];
        if (r.reverse) {
            cost.charge(30, 3);
        } else {
            // The calls of the position sum (0x2992) and of the video address
            // (0x2998), which saves AF (the y sum and its flags) and BC.
            uint8_t sum = 0;
            const uint8_t sum_flags = add8(y, direction_dy[k], 0, sum);
            leave_word(cost, 2, 0x2992);
            leave_word(cost, 2, 0x2998);
            leave_word(cost, 4, static_cast<uint16_t>(sum << 8 | sum_flags));
            leave_word(cost, 6, bc);
            if (r.wall) {
                cost.charge(405, 53);
            } else {
                // PUSH IX (the direction's table entry), PUSH IY (0x4D3E),
                // then the distance to the target; both popped after it.
                cost.push(static_cast<uint16_t>(direction_table + 2 * k));
                cost.push(ram::chooser_from);
                cost.charge(458, 61);
                const uint32_t q = distance_cost(cost, 0x29AE, target, r.tile);
                cost.sp = static_cast<uint16_t>(cost.sp + 4);
                bc = static_cast<uint16_t>(q);
                if (r.best)
                    cost.charge(123, 14);
                else
                    cost.charge(77, 10);
            }
        }
        if (k < 3) cost.charge(65, 9);
    }
    cost.charge(178, 24);

    const uint8_t d = direction & 3;
    ChooserRegisters out;
    out.a = d;
    out.f = flags_sz53p(d);  // the flags of SRL A from 2d: no carry, H and N clear
    out.bc = bc;
    out.de = static_cast<uint16_t>(2 * d);
    out.hl = static_cast<uint16_t>(direction_dy[d] << 8 | direction_dx[d]);
    out.ix = static_cast<uint16_t>(direction_table + 2 * d);
    out.iy = ram::chooser_from;
    return out;
}

// >>the chooser entry

void at_2966(Machine& m, uint16_t pc) {
    const auto direction = static_cast<uint8_t>(m.af >> 8);
    if (direction > 3 || !neighbours_in_video(m.hl, direction)) return exec_step_unbounded(m, pc);
    uint8_t ram[sizeof m.board.ram];
    uint8_t video[sizeof m.board.video];
    std::memcpy(ram, m.board.ram, sizeof ram);
    std::memcpy(video, m.board.video, sizeof video);
    logic::DirectionReport reports[4];
    const uint32_t r = logic::choose_direction(ram, {video, nullptr}, m.hl, m.de, direction, reports);

    RamCopyContext cost;
    cost.machine = &m;
    cost.sp = m.sp;
    const ChooserRegisters regs =
        chooser_cost(cost, static_cast<uint8_t>(m.hl >> 8), m.de, m.bc, reports, static_cast<uint8_t>(r));
    if (cost.leave || m.frame_cycles + cost.t_states > last_frame_cycle) return exec_step_unbounded(m, pc);

    commit_chooser(m, cost, regs, ram);
}

std::span<const TranslatedEntry> movement_entries() {
    static constexpr TranslatedEntry entries[] = {
        {0x1806, at_1806, Form::hybrid, BoundKind::after, 0},
        {0x1B36, at_1B36, Form::hybrid, BoundKind::after, 0},
        {0x1C4B, at_1C4B, Form::hybrid, BoundKind::after, 0},
        {0x1D22, at_1D22, Form::hybrid, BoundKind::after, 0},
        {0x1DF9, at_1DF9, Form::hybrid, BoundKind::after, 0},
        {0x2730, at_2730, Form::hybrid, BoundKind::after, 0},
        {0x276C, at_276C, Form::hybrid, BoundKind::after, 0},
        {0x27A9, at_27A9, Form::hybrid, BoundKind::after, 0},
        {0x27F1, at_27F1, Form::hybrid, BoundKind::after, 0},
        {0x2966, at_2966, Form::hybrid, BoundKind::after, 0},
    };
    return entries;
}

}  // namespace vorblix::native

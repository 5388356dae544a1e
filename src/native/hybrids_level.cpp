// Three hybrid routines whose effect on work RAM comes from the readable
// rule steps: the level set-up (0x070E, registers and cost from its RAM-copy
// body), eating the dot under the hero (0x19CD) and adding points with the
// extra life (0x2A5A), both with a closed-form cost. The rules record in
// force decides, at 0x070E and 0x2A5A, whether a modded rules file changes
// the level's values and the points. A hybrid that cannot do its routine
// hands it to the generic step before anything is written.
#include <cstring>

#include "logic/dots.h"
#include "logic/level.h"
#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entries.h"
#include "native/levels.h"

namespace vorblix::native {

using logic::ram_at;

// >>level set-up

void at_070E(Machine& m, uint16_t) {
    RamCopyContext c;
    begin_ram_copy(c, m);
    const int row = body_070E(c);
    c.undo();
    if (row > 20 || ram_copy_given_up(m, c)) return fallback(m);
    // The rule steps work on the machine's work RAM as the body found it.
    uint8_t* fresh = m.board.ram;
    logic::level_setup(fresh, row);
    const RulesRecord& rules = logic::active_rules();
    if (rules.modded) logic::apply_rules(fresh, row, rules);
    commit_ram_copy(m, c, ram_exit::to_0792, fresh);
    // The routine falls through to 0x0792 after LD (4D95),HL, which leaves
    // WZ at 0x4D96; later instructions can show WZ in their flags.
    m.wz = ram::idle_limit + 1;
}

// >>eating a dot

namespace {

// The cost of the house counter that counted (none, shared, ghost 3's,
// ghost 2's, ghost 1's).
constexpr uint32_t counter_t[5] = {85, 88, 137, 164, 164};
constexpr uint32_t counter_m1[5] = {8, 8, 14, 17, 17};
// The dearest way through the routine: an energizer, the task queue
// wrapping, a ghost's own house counter, an odd count.
constexpr uint32_t dot_cost_most = 1018 + 2 + 164 + 5;

void push_byte(Machine& m, uint16_t offset, uint8_t v) {
    machine::write_byte(m.board, static_cast<uint16_t>(m.sp - offset), v);
}

// What the routine leaves in the registers and costs.
struct DotExit {
    uint8_t a, f;
    uint16_t bc, hl, ix, back;
    uint32_t t, m1;
};

// The rule step on ram and video (the machine's own or copies) for the
// tile at i, and the registers and cost of the routine's path.
DotExit eat_dot_at(const Machine& m, uint8_t* ram, uint8_t* video, uint32_t i) {
    const uint8_t tile = video[i + 64];
    const uint64_t r = logic::eat_dot(ram, {video, nullptr});
    if ((r & 0xFF) == 0)
        return {tile, flags_cp(tile, 0x14), m.bc, static_cast<uint16_t>(0x4040 + i), m.ix, 0x19D8, 290, 41};
    const uint8_t energizer = static_cast<uint8_t>(r >> 8);
    const uint32_t wrapped = (r >> 16 & 0xFF) != 0 ? 1 : 0;
    const uint32_t counter = static_cast<uint32_t>(r >> 32);  // one of the five (logic::eaten)
    const uint8_t count = ram_at(ram, ram::dots_eaten);
    const uint8_t high = energizer ? 0x44 : 0x80;
    const auto a = static_cast<uint8_t>(count >> 1 | count << 7);  // RRCA
    return {a,
            static_cast<uint8_t>((a & 0x28) | (count & 1) | high),
            static_cast<uint16_t>(0x1900 | energizer),
            ram::effect_bits_3,
            energizer ? ram::work_first : ram::dots_eaten,
            0x1A06,
            (energizer ? 1018 : 598) + 2 * wrapped + counter_t[counter] + 5 * (count & 1),
            (energizer ? 120 : 77) + wrapped + counter_m1[counter]};
}

}  // namespace

void at_19CD(Machine& m, uint16_t) {
    const uint8_t* work = m.board.ram;
    const uint32_t i = logic::tile_index(ram_at(work, ram::hero_tile), ram_at(work, ram::hero_tile + 1));
    if (i + 64 > 1023) return fallback(m);
    const uint8_t tile = m.board.video[i + 64];
    // A loaded state can hold any task-queue pointer: the rule step writes
    // only inside its copy, so a pointer whose slots lie outside it is left
    // to the ROM's own code.
    if ((tile == logic::tile_dot || tile == logic::tile_energizer) && !logic::task_slots_in_copy(work))
        return fallback(m);
    DotExit x;
    if (m.frame_cycles + dot_cost_most <= last_frame_cycle) {
        // No way through the routine can pass the frame's end: the rule step
        // works on the machine's own memory.
        x = eat_dot_at(m, m.board.ram, m.board.video, i);
    } else {
        // The run may have to be given up: the rule step works on copies.
        uint8_t ram[sizeof m.board.ram];
        uint8_t video[sizeof m.board.video];
        std::memcpy(ram, work, sizeof ram);
        std::memcpy(video, m.board.video, sizeof video);
        x = eat_dot_at(m, ram, video, i);
        if (m.frame_cycles + x.t > last_frame_cycle) return fallback(m);
        std::memcpy(m.board.ram, ram, sizeof ram);
        std::memcpy(m.board.video, video, sizeof video);
    }
    // The bytes the routine leaves below SP: its inner call's return address
    // and the pushed 0xFF, F, B and C as they were at entry.
    push_byte(m, 1, static_cast<uint8_t>(x.back >> 8));
    push_byte(m, 2, static_cast<uint8_t>(x.back));
    push_byte(m, 3, 0xFF);
    push_byte(m, 4, static_cast<uint8_t>(m.af));
    push_byte(m, 5, static_cast<uint8_t>(m.bc >> 8));
    push_byte(m, 6, static_cast<uint8_t>(m.bc));
    m.af = static_cast<uint16_t>(x.a << 8 | x.f);
    m.bc = x.bc;
    m.hl = x.hl;
    m.ix = x.ix;
    ret(m, x.t, x.m1);
}

// >>points

void at_2A5A(Machine& m, uint16_t) {
    if (ram_at(m.board.ram, ram::main_state) == 1) {
        // The attract mode scores nothing: LD A,(4E00); CP 1; RET Z.
        if (over_bound(m, 31)) return fallback(m);
        m.af = 0x0142;
        return ret(m, 31, 3);
    }
    const uint8_t index = static_cast<uint8_t>(m.bc >> 8);
    if (index > 13) return fallback(m);
    static constexpr uint32_t cost_t[3] = {363, 413, 496}, cost_m1[3] = {51, 58, 68};
    constexpr uint32_t second_t = 14, second_m1 = 2;  // the second player's score lies further on
    const RulesRecord& rules = logic::active_rules();
    const auto add = [&](uint8_t* ram) {
        return rules.modded ? logic::add_score_rules(ram, index, rules) : logic::add_score(ram, index);
    };
    const auto second_of = [](const uint8_t* ram) { return ram_at(ram, ram::current_player) != 0; };
    int life;
    if (m.frame_cycles + cost_t[2] + second_t <= last_frame_cycle) {
        // No way through the routine can pass the frame's end: the rule step
        // works on the machine's own work RAM.
        life = add(m.board.ram);
    } else {
        uint8_t ram[sizeof m.board.ram];
        std::memcpy(ram, m.board.ram, sizeof ram);
        life = add(ram);
        if (m.frame_cycles + cost_t[life] + (second_of(ram) ? second_t : 0) > last_frame_cycle) return fallback(m);
        std::memcpy(m.board.ram, ram, sizeof ram);
    }
    const uint8_t* ram = m.board.ram;
    const bool second = second_of(ram);
    const uint32_t t = cost_t[life] + (second ? second_t : 0);
    const uint32_t m1 = cost_m1[life] + (second ? second_m1 : 0);
    m.de = second ? ram::score_2 + 2 : ram::score_1 + 2;
    if (life == 2) {
        // The lives are drawn again: CALL 2B4A, which returns to 0x2A86.
        call_exit(m, 0x2A86, 0x2B4A, t, m1);
        m.bc = static_cast<uint16_t>(ram_at(ram, ram::lives_shown) << 8 | (m.bc & 0xFF));
    } else {
        return_to(m, 0x2A86, t, m1);
    }
}

std::span<const TranslatedEntry> hybrids_level_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x070E, at_070E, hybrid, after, 0},
        {0x19CD, at_19CD, hybrid, after, 0},
        {0x2A5A, at_2A5A, hybrid, after, 0},
    };
    return entries;
}

}  // namespace vorblix::native

// Game logic around the sprite lists: releasing the bonus item at 70 and
// 170 dots and removing it, the queued ghost-state code, the start of the
// frightened time, the choice of the hero's sprite routine, the three calls
// into the scene-figure builders and the flip bits of the ghosts' and the
// item's sprites. Each entry does its routine's work itself and leaves
// exactly the registers, flags, memory, stack bytes, T-states and fetches of
// the ROM's instructions.
#include "native/entries.h"

#include <array>
#include <cstring>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"

namespace vorblix::native {
namespace {

void set_af(Machine& m, uint8_t a, uint8_t f) { m.af = static_cast<uint16_t>(a << 8 | f); }

// Work RAM 0x4C00-0x4FEF as a plain array, for the entries that decide on
// a copy and write it back only when the routine fits in the frame.
struct WorkRam {
    uint8_t bytes[sizeof(Board::ram)];
    static bool holds(uint16_t address) {
        return address >= RamCopyContext::ram_first && address < RamCopyContext::ram_end;
    }
    uint8_t& at(uint16_t address) { return bytes[address - RamCopyContext::ram_first]; }
};
static_assert(sizeof(Board::ram) == 1008);

// >>bonus item

// The item of each level: sprite code, colour, and the index of its points
// (0x4E13 = 0, 1, 2-3, 4-5, 6-7, 8-9, 10-11, 12 and above).
struct BonusItem {
    uint8_t code, colour, points;
};
constexpr BonusItem bonus_items[] = {
    {0x00, 0x14, 6},   // level 0
    {0x01, 0x0F, 7},   // level 1
    {0x02, 0x15, 8},   // levels 2, 3
    {0x04, 0x14, 9},   // levels 4, 5
    {0x05, 0x17, 10},  // levels 6, 7
    {0x06, 0x09, 11},  // levels 8, 9
    {0x03, 0x16, 12},  // levels 10, 11
    {0x07, 0x16, 13},  // levels 12 and above
};

const BonusItem& bonus_item(uint8_t level) {
    if (level == 0) return bonus_items[0];
    if (level >= 12) return bonus_items[7];
    return bonus_items[(level + 2) / 2];
}

// The timed task that removes the item again, and the return address that
// the call which queues it leaves below SP (the task bytes follow the call).
constexpr std::array<uint8_t, 3> removal_task = {0x8A, 0x04, 0x00};
constexpr uint16_t task_return = 0x0EF9;
constexpr uint16_t after_task = 0x0EFC;
using ram::timed_tasks;
constexpr int timed_task_slots = 16;

// The dearest release: at 170 dots, from level 20 on, into the last slot.
constexpr uint32_t bonus_release_bound = 138 + 70 + 326 + 43 * (timed_task_slots - 1);

// A test that ends the routine with RET, A the byte tested and F as AND A or
// as CP 0xAA.
void bonus_returns(Machine& m, uint8_t a, uint8_t f, uint32_t t_states, uint32_t fetches) {
    if (over_bound(m, t_states)) return fallback(m);
    set_af(m, a, f);
    ret(m, t_states, fetches);
}

}  // namespace

// LD A,(4DA5); AND A; RET NZ; LD A,(4DD4); AND A; RET NZ; LD A,(4E0E);
// CP 70; JR Z,at70; CP 170; RET NZ; LD A,(4E0D); AND A; RET NZ; mark it,
// JR release; at70: LD A,(4E0C); AND A; RET NZ; mark it; release: the
// position, the level's item, and the call that queues the removal task,
// whose bytes follow it; RET.
void at_0EAD(Machine& m, uint16_t) {
    // The tests read the machine; only a release works on a copy.
    uint8_t a = peek(m, ram::hero_dying);
    if (a != 0) return bonus_returns(m, a, flags_and_self(a), 28, 3);
    a = peek(m, ram::bonus_code);
    if (a != 0) return bonus_returns(m, a, flags_and_self(a), 50, 6);
    const uint8_t dots = peek(m, ram::dots_eaten);
    uint16_t mark = 0;
    uint32_t t_states = 0, fetches = 0;
    if (dots == 70) {
        mark = ram::item_at_70;
        t_states = 119, fetches = 14;
        a = peek(m, mark);
        if (a != 0) return bonus_returns(m, a, flags_and_self(a), 104, 12);
    } else if (dots == 170) {
        mark = ram::item_at_170;
        t_states = 138, fetches = 17;
        a = peek(m, mark);
        if (a != 0) return bonus_returns(m, a, flags_and_self(a), 111, 14);
    } else {
        return bonus_returns(m, dots, flags_cp(dots, 0xAA), 89, 11);
    }

    WorkRam ram;
    std::memcpy(ram.bytes, m.board.ram, sizeof ram.bytes);
    // The release, in the ROM's order on the copy.
    ram.at(mark) = 1;
    ram.at(ram::bonus_shown) = 0x94;  // x
    ram.at(ram::bonus_shown + 1) = 0x80;  // y
    const uint8_t level = ram.at(ram::level);
    const BonusItem& item = bonus_item(level);
    ram.at(ram::bonus_sprite_code) = item.code;
    ram.at(ram::bonus_sprite_code + 1) = item.colour;
    ram.at(ram::bonus_code) = item.points;
    if (level < 20)
        t_states += 68, fetches += 6;
    else
        t_states += 70, fetches += 7;
    // The call pushes its return address before the slot is looked for, so
    // a stack inside the task table is seen as the ROM sees it. The queueing
    // routine pops that address to find the task bytes: a stack outside work
    // RAM, where it might not read back, is left to the generic step.
    const uint16_t below[2] = {static_cast<uint16_t>(m.sp - 2), static_cast<uint16_t>(m.sp - 1)};
    const uint8_t pushed[2] = {static_cast<uint8_t>(task_return), static_cast<uint8_t>(task_return >> 8)};
    if (!WorkRam::holds(below[0]) || !WorkRam::holds(below[1])) return fallback(m);
    for (int i = 0; i < 2; ++i) ram.at(below[i]) = pushed[i];
    int j = 0;
    while (j < timed_task_slots && ram.at(static_cast<uint16_t>(timed_tasks + 3 * j)) != 0) ++j;
    // With every slot taken the ROM's timed-task routine returns into the
    // task bytes; that is left to the generic step.
    if (j == timed_task_slots) return fallback(m);
    for (int i = 0; i < 3; ++i) ram.at(static_cast<uint16_t>(timed_tasks + 3 * j + i)) = removal_task[i];
    t_states += 326 + 43 * static_cast<uint32_t>(j);
    fetches += 44 + 7 * static_cast<uint32_t>(j);
    if (over_bound(m, t_states)) return fallback(m);

    std::memcpy(m.board.ram, ram.bytes, sizeof ram.bytes);
    // The last INC E of the slot copy sets F (C clear from its AND A).
    const uint8_t e = static_cast<uint8_t>(0x93 + 3 * j);
    set_af(m, 0x00, flags_inc(static_cast<uint8_t>(e - 1), 0));
    m.bc = static_cast<uint16_t>(m.bc & 0x00FF);
    m.de = static_cast<uint16_t>(ram::work_first | e);
    m.hl = after_task;
    ret(m, t_states, fetches);
}

// XOR A; LD (4DD4),A; then 0x1004.
void at_1000(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    set_af(m, 0x00, flags_logic(0, 0));
    poke(m, ram::bonus_code, 0);
    poke(m, ram::bonus_shown, 0);
    poke(m, ram::bonus_shown + 1, 0);
    m.hl = 0;
    ret(m, 53, 5);
}

// LD HL,0; LD (4DD2),HL; RET.
void at_1004(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    poke(m, ram::bonus_shown, 0);
    poke(m, ram::bonus_shown + 1, 0);
    m.hl = 0;
    ret(m, 36, 3);
}

// >>pending ghost-state code

// LD A,(4DAB); AND A; RET Z; then up to three times DEC A; JR NZ,next,
// where A reaches 0: LD (4DAB),A; INC A; LD (4DAC+k),A; RET. Past the
// third: LD (4DAF),A; DEC A; LD (4DAB),A; RET. A RAM-copy entry without a
// body: the result is worked out here and committed on a fresh copy.
void at_1066(Machine& m, uint16_t) {
    RamCopyContext c;
    begin_ram_copy(c, m);
    const uint8_t code = c.read(ram::pending_ghost_state);
    uint8_t a = code;
    uint8_t f = flags_and_self(a);
    c.charge(13 + 4, 2);
    uint16_t store = 0;  // the state byte written beside 0x4DAB
    uint8_t stored = 0;
    if (a == 0) {
        c.charge(11, 1);  // RET Z
    } else {
        c.charge(5, 1);
        int k = 0;
        for (; k < 3; ++k) {
            f = flags_dec(a, f);
            --a;
            c.charge(4 + (a != 0 ? 12 : 7), 2);
            if (a == 0) break;
        }
        if (k < 3) {
            f = flags_inc(a, f);
            ++a;
            store = static_cast<uint16_t>(ram::ghost_stop + k);
            stored = a;
        } else {
            store = ram::ghost_stop + 3;
            stored = a;
            f = flags_dec(a, f);
            --a;
        }
        c.charge(13 + 4 + 13 + 10, 4);
    }
    c.a = a;
    c.f = f;
    c.undo();
    if (ram_copy_given_up(m, c)) return fallback(m);
    if (code != 0) {
        poke(m, store, stored);
        poke(m, ram::pending_ghost_state, code >= 4 ? a : 0);
    }
    commit_ram_copy(m, c, ram_exit::ret, m.board.ram);
}

// >>sprite routines

// LD A,(4DA5); AND A; JP NZ,154B; LD A,(4DA4); AND A; JP NZ,15B4;
// LD HL,151C; PUSH HL; LD A,(4D30); RST 0x20 with the table of the hero's
// sprite routines at 0x1514, which return to 0x151C.
void at_14FE(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    uint8_t a = peek(m, ram::hero_dying);
    if (a != 0) {
        set_af(m, a, flags_and_self(a));
        return return_to(m, 0x154B, 27, 3);
    }
    a = peek(m, ram::sprite_swap_index);
    if (a != 0) {
        set_af(m, a, flags_and_self(a));
        return return_to(m, 0x15B4, 54, 6);
    }
    m.hl = 0x151C;
    write_stack_word(m, 0x151C);  // PUSH HL
    m.sp = static_cast<uint16_t>(m.sp - 2);
    a = peek(m, ram::hero_direction);  // after the push, as the ROM reads it
    set_af(m, a, flags_and_self(0));
    call_exit(m, 0x1514, 0x0020, 99, 10);
}

// CALL nn at 0x15B4, 0x15B7 and 0x15BA: one after another the three scene
// builders.
void at_15B4(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    call_exit(m, 0x15B7, 0x15E6, 17, 1);
}
void at_15B7(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    call_exit(m, 0x15BA, 0x162D, 17, 1);
}
void at_15BA(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    call_exit(m, 0x15BD, 0x1652, 17, 1);
}

// The flipped picture: LD A,B; AND A; RET Z; LD C,C0; then for each of the
// four ghosts' and the item's sprite codes LD A,(nn); OR C; LD (nn),A; RET.
void at_15BD(Machine& m, uint16_t) {
    if (over_bound(m, 1500)) return fallback(m);
    const uint8_t b = static_cast<uint8_t>(m.bc >> 8);
    if (b == 0) {
        set_af(m, 0, flags_and_self(0));
        return ret(m, 19, 3);
    }
    static constexpr uint16_t codes[] = {ram::sprite_codes, ram::sprite_codes + 2, ram::sprite_codes + 4, ram::sprite_codes + 6, ram::bonus_sprite_code};
    uint8_t a = 0;
    for (uint16_t address : codes) {
        a = static_cast<uint8_t>(peek(m, address) | 0xC0);
        poke(m, address, a);
    }
    set_af(m, a, flags_logic(a, 0));
    m.bc = static_cast<uint16_t>((m.bc & 0xFF00) | 0xC0);
    ret(m, 180, 20);
}

// >>frightened time

// The ghosts turn blue: the running timer from the level's length, the
// energizer flag, each ghost frightened and due to reverse, two counters
// cleared, each ghost's frightened code and colour, and the sound bit.
void at_1A70(Machine& m, uint16_t) {
    if (over_bound(m, 415)) return fallback(m);
    poke(m, ram::frightened_timer, peek(m, ram::frightened_time));
    poke(m, ram::frightened_timer + 1, peek(m, ram::frightened_time + 1));
    poke(m, ram::energized, 1);
    for (uint16_t address = ram::ghost_frightened; address <= ram::ghost_frightened + 3; ++address) poke(m, address, 1);
    for (uint16_t address = ram::ghost_reversal; address <= ram::reversal_extra; ++address) poke(m, address, 1);
    poke(m, ram::energizer_clears, 0);
    poke(m, ram::energizer_clears_2, 0);
    for (uint16_t g = 0; g < 4; ++g) {
        poke(m, static_cast<uint16_t>(ram::sprite_codes + 2 * g), 0x1C);
        poke(m, static_cast<uint16_t>(ram::sprite_codes + 1 + 2 * g), 0x11);
    }
    poke(m, ram::effect_bits, static_cast<uint8_t>((peek(m, ram::effect_bits) & 0x7F) | 0x20));
    set_af(m, 0, flags_logic(0, 0));
    m.hl = ram::effect_bits;
    m.ix = ram::work_first;
    ret(m, 415, 40);
}

std::span<const TranslatedEntry> game_logic_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x0EAD, at_0EAD, inline_entry, computed, bonus_release_bound, false, path_cost<at_0EAD>},
        {0x1000, at_1000, inline_entry, fixed, 1500},
        {0x1004, at_1004, inline_entry, fixed, 1500},
        {0x1066, at_1066, ram_copy, after, 0},
        {0x14FE, at_14FE, inline_entry, fixed, 1500},
        {0x15B4, at_15B4, inline_entry, fixed, 1500},
        {0x15B7, at_15B7, inline_entry, fixed, 1500},
        {0x15BA, at_15BA, inline_entry, fixed, 1500},
        {0x15BD, at_15BD, inline_entry, fixed, 1500},
        {0x1A70, at_1A70, inline_entry, fixed, 415},
    };
    return entries;
}

}  // namespace vorblix::native

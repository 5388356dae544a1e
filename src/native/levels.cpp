// The level set-up and the routines that time the game's phases and let the
// ghosts out of their house, in the RAM-copy form: each body performs its
// ROM routine's instructions on a RamCopyContext (registers, flags, tally,
// pushed bytes); the entry then applies the routine's effect on work RAM to
// a fresh copy with its own code and commits both when the run fits in the
// frame, or leaves the whole routine to the generic step.
#include "native/levels.h"

#include <cstring>

#include "logic/maze_view.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/ram_copy.h"

namespace vorblix::native {

using logic::ram_at;
using logic::ram_word;
using logic::set_ram_word;

// >>level set-up

int body_070E(RamCopyContext& c) {
    RamOps z(c);
    // The row: B, or when B is 0 the byte that 0x4E0A points at.
    // LD A,B; AND A; JP NZ,row; LD HL,(4E0A); LD A,(HL)
    z.ld_r(c.a, c.b);
    z.and_a();
    const bool given = !z.zero();
    z.jp();
    if (!given) {
        z.ld_hl_from(ram::level_row_pointer);
        c.a = z.at_hl();
    }
    if (c.a > 20) return 255;  // past the level table: left to the ROM's own code
    const int row = c.a;
    // IX := 0x0796 + 6 * row: LD C,A; ADD A,A; ADD A,C; ADD A,A; LD E,A;
    // LD D,0; LD IX,0796; ADD IX,DE
    z.ld_r(c.c, c.a);
    z.add_a(c.a);
    z.add_a(c.c);
    z.add_a(c.a);
    z.ld_r(c.e, c.a);
    z.ld_n(c.d, 0);
    z.ld_index(c.ix, 0x0796);
    z.add_index(c.ix, z.de());
    // The speed set's 42 bytes at 0x330F + 42 * set (in A as 2x + 8x + 32x):
    // LD A,(IX+0); ADD A,A; LD C,A; ADD A,A; ADD A,A; LD B,A; ADD A,A;
    // ADD A,A; ADD A,B; ADD A,C; LD E,A; LD D,0; LD HL,330F; ADD HL,DE;
    // CALL 0814
    c.a = z.at_index(c.ix, 0);
    z.add_a(c.a);
    z.ld_r(c.c, c.a);
    z.add_a(c.a);
    z.add_a(c.a);
    z.ld_r(c.b, c.a);
    z.add_a(c.a);
    z.add_a(c.a);
    z.add_a(c.b);
    z.add_a(c.c);
    z.ld_r(c.e, c.a);
    z.ld_n(c.d, 0);
    z.ld_hl(0x330F);
    z.add_hl(z.de());
    z.call(0x073A);
    // 0x0814: the seven patterns, the ghosts' three patterns three times over
    // (back 12 bytes before each copy: LD BC,12; AND A; SBC HL,BC; LDIR), the
    // phase times.
    z.ld_de(ram::hero_pattern);
    z.ld_bc(28);
    z.ldir();
    for (int ghost = 1; ghost <= 3; ++ghost) {
        z.ld_bc(12);
        z.and_a();
        z.sbc_hl(z.bc());
        z.ldir();
    }
    z.ld_bc(14);
    z.ldir();
    z.ret_from_call();
    // 0x073A: LD A,(IX+1); LD (4DB0),A; then the house dots at 0x0843 + 3 * h:
    // LD A,(IX+2); LD C,A; ADD A,A; ADD A,C; LD E,A; LD D,0; LD HL,0843;
    // ADD HL,DE; CALL 083A
    c.a = z.at_index(c.ix, 1);
    z.ld_to_a(ram::level_byte);
    c.a = z.at_index(c.ix, 2);
    z.ld_r(c.c, c.a);
    z.add_a(c.a);
    z.add_a(c.c);
    z.ld_r(c.e, c.a);
    z.ld_n(c.d, 0);
    z.ld_hl(0x0843);
    z.add_hl(z.de());
    z.call(0x0750);
    // 0x083A: LD DE,4DB8; LD BC,3; LDIR; RET
    z.ld_de(ram::house_dots);
    z.ld_bc(3);
    z.ldir();
    z.ret_from_call();
    // 0x0750: three words through IY: LD A,(IX+d); ADD A,A; LD E,A; LD D,0;
    // LD IY,table; ADD IY,DE; LD L,(IY+0); LD H,(IY+1); LD (place),HL
    static constexpr struct {
        int8_t column;
        uint16_t table, place;
    } words[] = {{3, 0x084F, ram::first_speed_up_dots}, {4, 0x0861, ram::frightened_time}, {5, 0x0873, ram::idle_limit}};
    for (const auto& w : words) {
        c.a = z.at_index(c.ix, w.column);
        z.add_a(c.a);
        z.ld_r(c.e, c.a);
        z.ld_n(c.d, 0);
        z.ld_index(c.iy, w.table);
        z.add_index(c.iy, z.de());
        c.l = z.at_index(c.iy, 0);
        c.h = z.at_index(c.iy, 1);
        z.ld_to_hl(w.place);
    }
    return row;
}

// >>phase timer

int body_0E36(RamCopyContext& c) {
    RamOps z(c);
    // LD A,(4DA6); AND A; RET NZ: no phases while the energizer runs.
    z.ld_a_from(ram::energized);
    z.and_a();
    if (z.ret_if(!z.zero())) return 0;
    // LD A,(4DC1); CP 7; RET Z: the last phase lasts.
    z.ld_a_from(ram::phase_index);
    z.cp_n(7);
    if (z.ret_if(z.zero())) return 0;
    // The phase's end time at 0x4D86 + 2i: LD L,A; LD H,0; ADD HL,HL;
    // LD DE,4D86; ADD HL,DE; LD C,(HL); INC HL; LD B,(HL)
    z.ld_r(c.l, c.a);
    z.ld_n(c.h, 0);
    z.add_hl(z.hl());
    z.ld_de(ram::phase_times);
    z.add_hl(z.de());
    c.c = z.at_hl();
    z.inc_hl();
    c.b = z.at_hl();
    // LD HL,(4DC2); INC HL; LD (4DC2),HL; AND A; SBC HL,BC; RET NZ
    z.ld_hl_from(ram::phase_timer);
    z.inc_hl();
    z.ld_to_hl(ram::phase_timer);
    z.and_a();
    z.sbc_hl(z.bc());
    if (z.ret_if(!z.zero())) return 0;
    // The next phase, and every ghost turns round:
    // LD HL,4DC1; INC (HL); LD HL,0101; LD (4DB1),HL; LD (4DB3),HL; RET
    z.ld_hl(ram::phase_index);
    z.inc_at_hl();
    z.ld_hl(0x0101);
    z.ld_to_hl(ram::ghost_reversal);
    z.ld_to_hl(ram::ghost_reversal + 2);
    z.ret();
    return 0;
}

void phase_timer_effect(uint8_t* ram) {
    if (ram_at(ram, ram::energized) != 0) return;
    const uint8_t i = ram_at(ram, ram::phase_index);
    if (i == 7) return;
    const uint16_t timer = static_cast<uint16_t>(ram_word(ram, ram::phase_timer) + 1);
    set_ram_word(ram, ram::phase_timer, timer);
    if (timer != ram_word(ram, static_cast<uint16_t>(ram::phase_times + 2 * i))) return;  // at most 0x4F84
    ram_at(ram, ram::phase_index) = static_cast<uint8_t>(i + 1);
    for (uint16_t a = ram::ghost_reversal; a <= ram::ghost_reversal + 3; ++a) ram_at(ram, a) = 1;
}

// >>end of the energizer time

int body_1376(RamCopyContext& c) {
    RamOps z(c);
    // LD A,(4DA6); AND A; RET Z
    z.ld_a_from(ram::energized);
    z.and_a();
    if (z.ret_if(z.zero())) return 0;
    // Any ghost still frightened: LD IX,4DA7; LD A,(IX+0); OR (IX+1);
    // OR (IX+2); OR (IX+3); JR Z,over
    z.ld_index(c.ix, ram::ghost_frightened);
    c.a = z.at_index(c.ix, 0);
    for (int8_t g = 1; g < 4; ++g) z.or_a(c.read(static_cast<uint16_t>(c.ix + g)), 19);
    if (!z.jr(z.zero())) {
        // LD HL,(4DCB); DEC HL; LD (4DCB),HL; LD A,H; OR L; RET NZ
        z.ld_hl_from(ram::frightened_timer);
        z.dec_hl();
        z.ld_to_hl(ram::frightened_timer);
        z.ld_r(c.a, c.h);
        z.or_a(c.l);
        if (z.ret_if(!z.zero())) return 0;
    }
    // over: LD A,9; LD (4C0B),A
    z.ld_n(c.a, 9);
    z.ld_to_a(ram::hero_sprite_code + 1);
    // Each ghost that is not stopped is frightened no more:
    // LD A,(IX+5+g); AND A; JR NZ,next; LD (IX+g),A
    for (int8_t g = 0; g < 4; ++g) {
        c.a = z.at_index(c.ix, static_cast<int8_t>(5 + g));
        z.and_a();
        if (!z.jr(!z.zero())) z.to_index(c.ix, g, c.a);
    }
    // XOR A; LD (4DCB),A; LD (4DCC),A; LD (4DA6),A; LD (4DC8),A; LD (4DD0),A
    z.xor_a();
    for (uint16_t a : {ram::frightened_timer, uint16_t{ram::frightened_timer + 1}, ram::energized, ram::energizer_clears, ram::energizer_clears_2}) z.ld_to_a(a);
    // LD HL,4EAC; RES 5,(HL); RES 7,(HL); RET
    z.ld_hl(ram::effect_bits);
    z.res_at_hl(5);
    z.res_at_hl(7);
    z.ret();
    return 0;
}

void energizer_end_effect(uint8_t* ram) {
    if (ram_at(ram, ram::energized) == 0) return;
    bool frightened = false;
    for (uint16_t a = ram::ghost_frightened; a <= ram::ghost_frightened + 3; ++a) frightened = frightened || ram_at(ram, a) != 0;
    if (frightened) {
        const uint16_t left = static_cast<uint16_t>(ram_word(ram, ram::frightened_timer) - 1);
        set_ram_word(ram, ram::frightened_timer, left);
        if (left != 0) return;
    }
    ram_at(ram, ram::hero_sprite_code + 1) = 9;
    for (uint16_t g = 0; g < 4; ++g)
        if (ram_at(ram, static_cast<uint16_t>(ram::ghost_stop + g)) == 0) ram_at(ram, static_cast<uint16_t>(ram::ghost_frightened + g)) = 0;
    for (uint16_t a : {ram::frightened_timer, uint16_t{ram::frightened_timer + 1}, ram::energized, ram::energizer_clears, ram::energizer_clears_2}) ram_at(ram, a) = 0;
    ram_at(ram, ram::effect_bits) &= static_cast<uint8_t>(~0xA0);
}

// >>idle release timer

int body_13DD(RamCopyContext& c) {
    RamOps z(c);
    // LD A,(4D9E); LD HL,4E0E; CP (HL); JR Z,idle
    z.ld_a_from(ram::hero_dots_seen);
    z.ld_hl(ram::dots_eaten);
    z.cp(c.read(z.hl()), 7);
    if (!z.jr(z.zero())) {
        // A dot was eaten since the hero's last step: XOR A; LD (4D97),A;
        // LD (4D98),A; RET
        z.xor_a();
        z.ld_to_a(ram::idle_timer);
        z.ld_to_a(ram::idle_timer + 1);
        z.ret();
        return 0;
    }
    // idle: LD HL,(4D97); INC HL; LD (4D97),HL; LD DE,(4D95); AND A;
    // SBC HL,DE; RET NZ; LD HL,0; LD (4D97),HL
    z.ld_hl_from(ram::idle_timer);
    z.inc_hl();
    z.ld_to_hl(ram::idle_timer);
    z.ld_de_from(ram::idle_limit);
    z.and_a();
    z.sbc_hl(z.de());
    if (z.ret_if(!z.zero())) return 0;
    z.ld_hl(0);
    z.ld_to_hl(ram::idle_timer);
    // The first ghost still at home leaves: LD A,(state); AND A; then for
    // the first two PUSH AF; CALL Z,release; POP AF; RET Z (the test kept
    // across the call), for the last CALL Z,release; RET.
    static constexpr struct {
        uint16_t state, return_address;
        uint8_t value;
    } ghosts[] = {{ram::ghost_state + 1, 0x140B, 2}, {ram::ghost_state + 2, 0x1415, 3}, {ram::ghost_state + 3, 0x141E, 3}};
    for (size_t g = 0; g < 3; ++g) {
        const bool last = g == 2;
        z.ld_a_from(ghosts[g].state);
        z.and_a();
        const uint8_t a = c.a, f = c.f;
        if (!last) z.push_af();
        const bool home = z.zero();
        if (home) {
            // CALL Z taken; the release routine: LD A,n; LD (state),A; RET.
            z.call(ghosts[g].return_address);
            z.ld_n(c.a, ghosts[g].value);
            z.ld_to_a(ghosts[g].state);
            z.ret_from_call();
        } else {
            z.charge(10, 1);  // CALL Z not taken
        }
        if (last) break;
        z.pop_af(a, f);
        if (z.ret_if(home)) return 0;
    }
    z.ret();
    return 0;
}

void idle_release_effect(uint8_t* ram) {
    if (ram_at(ram, ram::dots_eaten) != ram_at(ram, ram::hero_dots_seen)) {
        set_ram_word(ram, ram::idle_timer, 0);
        return;
    }
    const uint16_t idle = static_cast<uint16_t>(ram_word(ram, ram::idle_timer) + 1);
    if (idle != ram_word(ram, ram::idle_limit)) {
        set_ram_word(ram, ram::idle_timer, idle);
        return;
    }
    set_ram_word(ram, ram::idle_timer, 0);
    if (ram_at(ram, ram::ghost_state + 1) == 0) ram_at(ram, ram::ghost_state + 1) = 2;
    else if (ram_at(ram, ram::ghost_state + 2) == 0) ram_at(ram, ram::ghost_state + 2) = 3;
    else if (ram_at(ram, ram::ghost_state + 3) == 0) ram_at(ram, ram::ghost_state + 3) = 3;
}

// >>house release tests

namespace {

// The shared counter's count at which ghost k + 2 leaves (for k = 2 the
// shared counting ends there instead).
constexpr uint8_t shared_release[3] = {7, 17, 32};
constexpr uint8_t release_state(int k) { return k == 0 ? 2 : 3; }

}  // namespace

int body_2069(RamCopyContext& c, int k) {
    RamOps z(c);
    const uint16_t state = static_cast<uint16_t>(ram::ghost_state + 1 + k);
    // LD A,(state); AND A; RET NZ
    z.ld_a_from(state);
    z.and_a();
    if (z.ret_if(!z.zero())) return 0;
    // LD A,(4E12); AND A; JR Z,own
    z.ld_a_from(ram::shared_counter_on);
    z.and_a();
    if (!z.jr(z.zero())) {
        // The shared counter: LD A,(4D9F); CP n; RET NZ
        z.ld_a_from(ram::shared_house_dots);
        z.cp_n(shared_release[k]);
        if (z.ret_if(!z.zero())) return 0;
        if (k == 2) {
            // XOR A; LD (4E12),A; LD (4D9F),A; RET
            z.xor_a();
            z.ld_to_a(ram::shared_counter_on);
            z.ld_to_a(ram::shared_house_dots);
            z.ret();
            return 0;
        }
        z.jp();  // JP release
    } else {
        // own: LD A,(limit); LD C,A; LD A,(counter); CP C; RET C
        z.ld_a_from(static_cast<uint16_t>(ram::house_dots + k));
        z.ld_r(c.c, c.a);
        z.ld_a_from(static_cast<uint16_t>(ram::house_dot_counters + k));
        z.cp(c.c, 4);
        if (z.ret_if(z.carry())) return 0;
    }
    // release: LD A,n; LD (state),A; RET
    z.ld_n(c.a, release_state(k));
    z.ld_to_a(state);
    z.ret();
    return 0;
}

void house_release_effect(uint8_t* ram, int k) {
    const uint16_t state = static_cast<uint16_t>(ram::ghost_state + 1 + k);
    if (ram_at(ram, state) != 0) return;
    if (ram_at(ram, ram::shared_counter_on) != 0) {
        if (ram_at(ram, ram::shared_house_dots) != shared_release[k]) return;
        if (k == 2) {
            ram_at(ram, ram::shared_counter_on) = 0;
            ram_at(ram, ram::shared_house_dots) = 0;
            return;
        }
    } else if (ram_at(ram, static_cast<uint16_t>(ram::house_dot_counters + k)) < ram_at(ram, static_cast<uint16_t>(ram::house_dots + k))) {
        return;
    }
    ram_at(ram, state) = release_state(k);
}

// >>entries

namespace {

// Runs body under its journal and undoes it; when the run stayed in work
// RAM and fits in the frame, commits effect (applied to work RAM as the
// body found it) with the body's registers, pushed bytes and tally, and
// returns. Otherwise the generic step runs the routine. flatten: the body
// and the effect are inlined, so that the context's registers and tally stay
// in host registers instead of going through memory.
template <typename Body, typename Effect>
[[gnu::flatten]] void run_ram_copy(Machine& m, Body body, Effect effect) {
    RamCopyContext c;
    begin_ram_copy(c, m);
    body(c);
    c.undo();
    if (ram_copy_given_up(m, c)) return fallback(m);
    // The machine's work RAM is the fresh copy: nothing can give the run up
    // from here on.
    effect(m.board.ram);
    commit_ram_copy(m, c, ram_exit::ret, m.board.ram);
}

}  // namespace

// The body and the effect go in as lambdas, not function pointers, so that
// flatten sees their calls.
void at_0E36(Machine& m, uint16_t) {
    run_ram_copy(m, [](RamCopyContext& c) { return body_0E36(c); }, [](uint8_t* ram) { phase_timer_effect(ram); });
}
void at_1376(Machine& m, uint16_t) {
    run_ram_copy(m, [](RamCopyContext& c) { return body_1376(c); }, [](uint8_t* ram) { energizer_end_effect(ram); });
}
void at_13DD(Machine& m, uint16_t) {
    run_ram_copy(m, [](RamCopyContext& c) { return body_13DD(c); }, [](uint8_t* ram) { idle_release_effect(ram); });
}

template <int K>
void house_release(Machine& m) {
    run_ram_copy(m, [](RamCopyContext& c) { return body_2069(c, K); }, [](uint8_t* ram) { house_release_effect(ram, K); });
}
void at_2069(Machine& m, uint16_t) { house_release<0>(m); }
void at_208C(Machine& m, uint16_t) { house_release<1>(m); }
void at_20AF(Machine& m, uint16_t) { house_release<2>(m); }

std::span<const TranslatedEntry> levels_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x0E36, at_0E36, ram_copy, after, 0}, {0x1376, at_1376, ram_copy, after, 0},
        {0x13DD, at_13DD, ram_copy, after, 0}, {0x2069, at_2069, ram_copy, after, 0},
        {0x208C, at_208C, ram_copy, after, 0}, {0x20AF, at_20AF, ram_copy, after, 0},
    };
    return entries;
}

}  // namespace vorblix::native

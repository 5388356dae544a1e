#include "native/interrupt.h"

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/entry_run.h"
#include "native/steps.h"

namespace vorblix::native {

using namespace step;

namespace {

// Every entry of the interrupt path is bounded by the same ceiling but the
// board update, whose copies make it the longest routine of the frame.
constexpr uint32_t path_bound = 400;
constexpr uint32_t board_update_bound = 3500;


// >>direct-form steps of the board update (registers in RegisterBytes)

uint16_t word_at(const Machine& m, uint16_t a) {
    return static_cast<uint16_t>(peek(m, static_cast<uint16_t>(a + 1)) << 8 | peek(m, a));
}
void store_word(Machine& m, uint16_t a, uint16_t v) {
    poke(m, a, static_cast<uint8_t>(v));
    poke(m, static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}

// LD HL,src; LD DE,dst; LD BC,count; LDIR. Each byte that repeats costs 21
// T-states, the last 16, two fetches each; BC ends 0, HL and DE past the
// block, the flags from the last byte moved.
void copy_block(Machine& m, RegisterBytes& r, uint16_t src, uint16_t dst, uint16_t count, CycleTally& t) {
    t.add(30, 3);
    for (uint16_t left = count; left > 0; --left) {
        const uint8_t v = peek(m, src);
        poke(m, dst, v);
        ++src;
        ++dst;
        r.f = flags_block_load(r.f, r.a, v, static_cast<uint16_t>(left - 1));
        t.add(left > 1 ? 21 : 16, 2);
    }
    set_hl(r, src);
    set_de(r, dst);
    r.b = r.c = 0;
}

// RLCA.
void rotate_a_left(RegisterBytes& r, CycleTally& t) {
    const uint8_t out = r.a >> 7;
    r.a = static_cast<uint8_t>(r.a << 1 | out);
    r.f = flags_rotate_a(r.f, r.a, out);
    t.add(4, 1);
}

// The swap of two-byte entries at IX+d and at fixed: LD L,(IX+d);
// LD H,(IX+d+1); LD DE,(fixed); LD (IX+d),E; LD (IX+d+1),D; LD (fixed),HL.
void swap_with_index(Machine& m, RegisterBytes& r, uint16_t ix, int8_t d, uint16_t fixed, CycleTally& t) {
    const uint16_t at = static_cast<uint16_t>(ix + d);
    r.l = peek(m, at);
    r.h = peek(m, static_cast<uint16_t>(at + 1));
    set_de(r, word_at(m, fixed));
    poke(m, at, r.e);
    poke(m, static_cast<uint16_t>(at + 1), r.d);
    store_word(m, fixed, hl_of(r));
    t.add(19 + 19 + 20 + 19 + 19 + 16, 2 + 2 + 2 + 2 + 2 + 1);
}

// The word exchange LD HL,(x); LD DE,(y); LD (x),DE; LD (y),HL.
void swap_words(Machine& m, RegisterBytes& r, uint16_t x, uint16_t y, CycleTally& t) {
    set_hl(r, word_at(m, x));
    set_de(r, word_at(m, y));
    store_word(m, x, de_of(r));
    store_word(m, y, hl_of(r));
    t.add(16 + 20 + 20 + 16, 1 + 2 + 2 + 1);
}

// One CALL nn of the chain at entry: the return address is entry + 3.
template <uint16_t Entry, uint16_t Target>
void call_in_chain(Machine& m) {
    if (over_bound(m, path_bound)) {
        fallback(m);
        return;
    }
    call_exit(m, static_cast<uint16_t>(Entry + 3), Target, 17, 1);
}

}  // namespace

// >>0x008D: prologue

void body_008D(ExecResult& out, ExecState& s, uint16_t& sp) {
    push(s, sp, s.af());  // PUSH AF
    charge(s, 11, 1);
    store_a_abs(s, 0x50C0);  // LD (0x50C0),A: feeds the watchdog
    xor_a(s, s.a);           // XOR A
    store_a_abs(s, 0x5000);  // LD (0x5000),A: no interrupt until the epilogue
    out.iff = 0;             // DI
    charge(s, 4, 1);
    push(s, sp, s.bc());
    push(s, sp, s.de());
    push(s, sp, s.hl());
    charge(s, 3 * 11, 3);
    push(s, sp, s.ix);
    push(s, sp, s.iy);
    charge(s, 2 * 15, 2 * 2);
    out.next_pc = 0x009D;
}

void at_008D(Machine& m, uint16_t) { run_result_body<body_008D>(m, path_bound); }

// >>0x009D: board update

void body_009D(Machine& m, RegisterBytes& r, uint16_t& ix, uint16_t& wz, CycleTally& t) {
    // 1. The sixteen sound values to the sound registers 0x5050-0x505F.
    copy_block(m, r, ram::sound_out, 0x5050, 16, t);

    // 2. Each voice's waveform: LD A,(on); AND A; JR Z,idle; LD A,(wave);
    //    JR store; idle: LD A,(idle wave); store: LD (register),A.
    for (uint16_t k = 0; k < 3; ++k) {
        load_a(m, r, static_cast<uint16_t>(ram::voice_override + 16 * k), t);
        r.f = flags_and_self(r.a);
        t.add(4, 1);
        if (r.f & flag::z) {
            t.add(12, 1);
            load_a(m, r, static_cast<uint16_t>(ram::voice_waveform + 16 * k), t);
        } else {
            t.add(7, 1);
            load_a(m, r, static_cast<uint16_t>(ram::voice_override_waveform + 16 * k), t);
            t.add(12, 1);
        }
        store_a(m, r, static_cast<uint16_t>(0x5045 + 5 * k), t);
    }

    // 3. The game's sprite list into the working copy.
    copy_block(m, r, ram::sprite_codes, ram::sprite_out_codes, 28, t);

    // 4. LD IX,0x4C20, then the six attribute bytes rotated left twice:
    //    LD A,(IX+d); RLCA; RLCA; LD (IX+d),A.
    ix = ram::sprite_out_base;
    t.add(14, 2);
    for (uint16_t d = 2; d <= 12; d += 2) {
        const uint16_t at = static_cast<uint16_t>(ix + d);
        r.a = peek(m, at);
        t.add(19, 2);
        rotate_a_left(r, t);
        rotate_a_left(r, t);
        poke(m, at, r.a);
        t.add(19, 2);
    }

    // 5. LD A,(0x4DD1); CP 1; JR NZ: when set, the entry that 0x4DA4 picks
    //    trades places with entry 2 (attributes and coordinates):
    //    LD IX,0x4C20; LD A,(0x4DA4); ADD A,A; LD E,A; LD D,0; ADD IX,DE;
    //    two swaps.
    load_a(m, r, ram::sprite_swap_on, t);
    r.f = flags_cp(r.a, 1);
    t.add(7, 1);
    if (r.f & flag::z) {
        t.add(7, 1);
        ix = ram::sprite_out_base;
        t.add(14, 2);
        load_a(m, r, ram::sprite_swap_index, t);
        r.f = add8(r.a, r.a, 0, r.a);
        r.e = r.a;
        r.d = 0;
        t.add(4 + 4 + 7, 3);
        r.f = add16_flags(r.f, ix, de_of(r));  // ADD IX,DE: the executor's own rule
        t.add(15, 2);
        swap_with_index(m, r, ix, 0, ram::sprite_out_codes + 2, t);
        swap_with_index(m, r, ix, 16, ram::sprite_out_coordinates + 2, t);
    } else {
        t.add(12, 1);
    }

    // 6. LD A,(0x4DA6); AND A; JR Z: when set, entries 1 and 5 trade places.
    load_a(m, r, ram::energized, t);
    r.f = flags_and_self(r.a);
    t.add(4, 1);
    if (r.f & flag::z) {
        t.add(12, 1);
    } else {
        t.add(7, 1);
        swap_words(m, r, ram::sprite_out_codes, ram::sprite_out_codes + 8, t);
        swap_words(m, r, ram::sprite_out_coordinates, ram::sprite_out_coordinates + 8, t);
    }

    // 7. Attributes and coordinates to the sprite registers. The last LDIR
    //    lies at 0x018A; its repeating steps leave WZ at its address + 1.
    copy_block(m, r, ram::sprite_out_codes, ram::sprite_attributes + 2, 12, t);
    copy_block(m, r, ram::sprite_out_coordinates, 0x5062, 12, t);
    wz = 0x018B;
}

// flatten: the body is inlined, so that its registers stay in host
// registers across the board writes.
[[gnu::flatten]] void at_009D(Machine& m, uint16_t) {
    if (over_bound(m, board_update_bound)) {
        fallback(m);
        return;
    }
    RegisterBytes r = registers_of(m);
    uint16_t ix = m.ix;
    uint16_t wz = m.wz;
    CycleTally t;
    body_009D(m, r, ix, wz, t);
    write_registers(m, r);
    m.ix = ix;
    return_to(m, 0x018C, t.t_states, t.m1);
    m.wz = wz;
}

// >>0x018C-0x01BC: the chain of per-frame calls

void at_018C(Machine& m, uint16_t) { call_in_chain<0x018C, 0x01DC>(m); }
void at_018F(Machine& m, uint16_t) { call_in_chain<0x018F, 0x0221>(m); }
void at_0192(Machine& m, uint16_t) { call_in_chain<0x0192, 0x03C8>(m); }
void at_019B(Machine& m, uint16_t) { call_in_chain<0x019B, 0x039D>(m); }
void at_019E(Machine& m, uint16_t) { call_in_chain<0x019E, 0x1490>(m); }
void at_01A1(Machine& m, uint16_t) { call_in_chain<0x01A1, 0x141F>(m); }
void at_01A4(Machine& m, uint16_t) { call_in_chain<0x01A4, 0x0267>(m); }
void at_01A7(Machine& m, uint16_t) { call_in_chain<0x01A7, 0x02AD>(m); }
void at_01AA(Machine& m, uint16_t) { call_in_chain<0x01AA, 0x02FD>(m); }
void at_01B9(Machine& m, uint16_t) { call_in_chain<0x01B9, 0x2D0C>(m); }
void at_01BC(Machine& m, uint16_t) { call_in_chain<0x01BC, 0x2CC1>(m); }

// LD A,(0x4E00); AND A; JR Z,0x01AD: the game calls are skipped in state 0.
void at_0195(Machine& m, uint16_t) {
    if (over_bound(m, path_bound)) {
        fallback(m);
        return;
    }
    const uint8_t state = peek(m, ram::main_state);
    m.af = static_cast<uint16_t>(state << 8 | flags_and_self(state));
    if (state == 0) {
        return_to(m, 0x01AD, 29, 3);
    } else {
        return_to(m, 0x019B, 24, 3);
        m.wz = ram::state_1;  // from the LD A,(nn)
    }
}

// LD A,(0x4E00); DEC A; JR NZ,0x01B9; LD (0x4EAC),A; LD (0x4EBC),A: the
// attract mode silences two sound values.
void at_01AD(Machine& m, uint16_t) {
    if (over_bound(m, path_bound)) {
        fallback(m);
        return;
    }
    const uint8_t state = peek(m, ram::main_state);
    const uint8_t a = static_cast<uint8_t>(state - 1);
    m.af = static_cast<uint16_t>(a << 8 | flags_dec(state, static_cast<uint8_t>(m.af)));
    if (a != 0) {
        return_to(m, 0x01B9, 29, 3);
        return;
    }
    poke(m, ram::effect_bits, a);
    poke(m, ram::effect_bits_3, a);
    return_to(m, 0x01B9, 50, 5);
    m.wz = 0x00BD;  // from LD (0x4EBC),A with A = 0
}

// >>0x01BF, 0x01D4: epilogue

void body_01BF(ExecResult& out, ExecState& s, uint16_t& sp) {
    s.iy = pop(s, sp);
    s.ix = pop(s, sp);
    charge(s, 2 * 14, 2 * 2);
    s.set_hl(pop(s, sp));
    s.set_de(pop(s, sp));
    s.set_bc(pop(s, sp));
    charge(s, 3 * 10, 3);
    load_a_abs(s, ram::main_state);  // LD A,(0x4E00); AND A; JR Z,0x01D4
    and_a_self(s);
    const bool start_up = s.a == 0;
    jr_if(s, start_up, 0x01D4);
    if (start_up) {
        out.next_pc = 0x01D4;
        return;
    }
    // LD A,(0x5040); BIT 4,A; JP Z,0x0000: in1 bit 4 low restarts the game.
    load_a_abs(s, 0x5040);
    bit_test(s, 4, s.a);
    s.wz = 0x0000;
    charge(s, 10, 1);
    out.next_pc = (s.f & flag::z) ? 0x0000 : 0x01D4;
}

void at_01BF(Machine& m, uint16_t) { run_result_body<body_01BF>(m, path_bound); }

// LD A,1; LD (0x5000),A; EI; POP AF; RET. Two instructions follow the EI, so
// the interrupt is not blocked when the routine ends.
void at_01D4(Machine& m, uint16_t) {
    if (over_bound(m, path_bound)) {
        fallback(m);
        return;
    }
    poke(m, 0x5000, 1);
    m.iff1 = m.iff2 = 1;
    m.af = word_at(m, m.sp);
    m.sp = static_cast<uint16_t>(m.sp + 2);
    ret(m, 44, 5);
}

std::span<const TranslatedEntry> interrupt_entries() {
    using enum Form;
    static const TranslatedEntry list[] = {
        {0x008D, at_008D, register_record, BoundKind::fixed, path_bound},
        {0x009D, at_009D, direct, BoundKind::fixed, board_update_bound},
        {0x018C, at_018C, inline_entry, BoundKind::fixed, path_bound},
        {0x018F, at_018F, inline_entry, BoundKind::fixed, path_bound},
        {0x0192, at_0192, inline_entry, BoundKind::fixed, path_bound},
        {0x0195, at_0195, inline_entry, BoundKind::fixed, path_bound},
        {0x019B, at_019B, inline_entry, BoundKind::fixed, path_bound},
        {0x019E, at_019E, inline_entry, BoundKind::fixed, path_bound},
        {0x01A1, at_01A1, inline_entry, BoundKind::fixed, path_bound},
        {0x01A4, at_01A4, inline_entry, BoundKind::fixed, path_bound},
        {0x01A7, at_01A7, inline_entry, BoundKind::fixed, path_bound},
        {0x01AA, at_01AA, inline_entry, BoundKind::fixed, path_bound},
        {0x01AD, at_01AD, inline_entry, BoundKind::fixed, path_bound},
        {0x01B9, at_01B9, inline_entry, BoundKind::fixed, path_bound},
        {0x01BC, at_01BC, inline_entry, BoundKind::fixed, path_bound},
        {0x01BF, at_01BF, register_record, BoundKind::fixed, path_bound},
        {0x01D4, at_01D4, inline_entry, BoundKind::fixed, path_bound},
    };
    return list;
}

}  // namespace vorblix::native

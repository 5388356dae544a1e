#include "native/coins.h"

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/entry_run.h"
#include "native/steps.h"

namespace vorblix::native {

using namespace step;

namespace {

constexpr uint32_t routine_bound = 1500;
constexpr uint32_t count_coin_bound = 146;

// The relative jumps inside these routines set WZ, but each routine ends
// with a RET that sets it again, so their targets are passed as 0.

constexpr uint16_t count_coin = 0x02DF;
using ram::credits;
using ram::pending_pulses;
using ram::pulse_frame;
constexpr uint16_t counter_latch = 0x5007;
using ram::blink_counter;

// The call of 0x02DF performed in place by a register-record body: the
// CALL's push and cost, the routine on the same registers, its RET.
void call_count_coin(ExecState& s, uint16_t& sp, bool taken, uint16_t return_address) {
    if (!call_if(s, sp, taken, count_coin, return_address)) return;
    RegisterBytes r{s.a, s.f, s.b, s.c, s.d, s.e, s.h, s.l};
    CycleTally t;
    body_02DF(s.machine, r, t);
    s.a = r.a, s.f = r.f, s.b = r.b, s.c = r.c, s.d = r.d, s.e = r.e, s.h = r.h, s.l = r.l;
    charge(s, t.t_states, t.m1);
    s.wz = pop(s, sp);  // its RET (already in the tally)
}

// One coin history: LD A,(history); RLA; AND 0x0F; LD (history),A; CP 0x0C.
// Z set when the input has just been held for two frames.
void shift_history(ExecState& s, uint16_t history) {
    load_a_abs(s, history);
    rla(s);
    and_a_imm(s, 0x0F);
    store_a_abs(s, history);
    cp_a(s, 0x0C);
}

// JR NZ,+4; LD HL,0x4E69; INC (HL): one more latch pulse to give.
void add_pulse_when_due(ExecState& s) {
    const bool not_due = !(s.f & flag::z);
    jr_if(s, not_due, 0);
    if (not_due) return;
    load_hl(s, pending_pulses);
    inc_mem(s, s.hl());
}

// RLC B.
void rotate_b_left(ExecState& s) {
    s.b = rlc(s.b, s.f);
    charge(s, 8, 2);
}

// The label routines at 0x0369 (IX, "PU1"), 0x0376 (IY, "PU2"), 0x0383 and
// 0x0390 (IX, IY, blank), called in place when taken: their one body, whose
// tally holds the RET, then that RET's pop.
constexpr uint16_t draw_first = 0x0369, draw_second = 0x0376, blank_first = 0x0383, blank_second = 0x0390;

void call_label(ExecState& s, uint16_t& sp, bool taken, uint16_t label, uint16_t return_address) {
    if (!call_if(s, sp, taken, label, return_address)) return;
    CycleTally t;
    body_label(s.machine, label, s.ix, s.iy, t);
    charge(s, t.t_states, t.m1);
    s.wz = pop(s, sp);
}

}  // namespace

// >>0x0267: coin inputs

void body_0267(RoutineExit& x, ExecState& s, uint16_t& sp) {
    x.kind = exit_kind::ret;
    // LD A,(0x4E6E); CP 0x99; RLA; LD (0x5006),A; RRA; RET NC: latch 6 shows
    // whether another credit fits, and at 0x99 no coin is looked at.
    load_a_abs(s, credits);
    cp_a(s, 0x99);
    rla(s);
    store_a_abs(s, 0x5006);
    rra(s);
    if (ret_if(s, !(s.f & flag::c))) return;
    // LD A,(0x5000); LD B,A; RLC B: in0 bit 7 into the carry first.
    load_a_abs(s, 0x5000);
    move(s, s.b, s.a);
    rotate_b_left(s);
    shift_history(s, ram::coin_histories);  // ... CALL Z,0x02DF
    call_count_coin(s, sp, s.f & flag::z, 0x0286);
    rotate_b_left(s);
    shift_history(s, ram::coin_histories + 1);
    add_pulse_when_due(s);
    rotate_b_left(s);
    shift_history(s, ram::coin_histories + 2);  // ... RET NZ; LD HL,0x4E69; INC (HL); RET
    if (ret_if(s, !(s.f & flag::z))) return;
    load_hl(s, pending_pulses);
    inc_mem(s, s.hl());
    charge(s, 10, 1);
}

// >>0x02AD: coin-counter pulses

void body_02AD(RoutineExit& x, ExecState& s, uint16_t& sp) {
    x.kind = exit_kind::ret;
    // LD HL,0x4E69; LD A,(HL); AND A; RET Z.
    load_hl(s, pending_pulses);
    load_a_mem(s, s.hl());
    and_a_self(s);
    if (ret_if(s, s.a == 0)) return;
    // LD HL,0x4E6A; LD E,(HL); LD A,E; AND A; JP NZ,0x02C4; LD A,1;
    // LD (0x5007),A; CALL 0x02DF: a pulse starts by counting its coin.
    load_hl(s, pulse_frame);
    s.e = read_mem(s, s.hl());
    charge(s, 7, 1);
    move(s, s.a, s.e);
    and_a_self(s);
    s.wz = 0x02C4;
    charge(s, 10, 1);
    if (s.a == 0) {
        load_imm(s, s.a, 1);
        store_a_abs(s, counter_latch);
        call_count_coin(s, sp, true, 0x02C4);
    }
    // LD A,E; CP 8; JR NZ,+4; XOR A; LD (0x5007),A: half way, the latch drops.
    move(s, s.a, s.e);
    cp_a(s, 8);
    const bool half = s.f & flag::z;
    jr_if(s, !half, 0);
    if (half) {
        xor_a(s, s.a);
        store_a_abs(s, counter_latch);
    }
    // INC E; LD A,E; LD (0x4E6A),A; CP 0x10; RET NZ.
    inc_reg(s, s.e);
    move(s, s.a, s.e);
    store_a_abs(s, pulse_frame);
    cp_a(s, 0x10);
    if (ret_if(s, !(s.f & flag::z))) return;
    // XOR A; LD (0x4E6A),A; LD HL,0x4E69; DEC (HL); RET: the pulse is given.
    xor_a(s, s.a);
    store_a_abs(s, pulse_frame);
    load_hl(s, pending_pulses);
    dec_mem(s, s.hl());
    charge(s, 10, 1);
}

// >>0x02DF: count one coin

void body_02DF(Machine& m, RegisterBytes& r, CycleTally& t) {
    const auto peek = [&](uint16_t a) { return machine::read_byte(m.board, a); };
    const auto poke = [&](uint16_t a, uint8_t v) { machine::write_byte(m.board, a, v); };
    // LD HL,0x4E6C; INC (HL); LD A,(0x4E6B); SUB (HL); RET NZ.
    set_hl(r, ram::coins_counted);
    const uint8_t coins = peek(ram::coins_counted);
    r.f = flags_inc(coins, r.f);
    poke(ram::coins_counted, static_cast<uint8_t>(coins + 1));
    load_a(m, r, ram::coins_per_step, t);
    r.f = sub8(r.a, peek(ram::coins_counted), r.a);
    t.add(10 + 11 + 7, 3);
    if (r.a != 0) {
        t.add(11, 1);
        return;
    }
    t.add(5, 1);
    // LD (HL),A; LD A,(0x4E6D); LD HL,0x4E6E; ADD A,(HL); DAA; JP NC,+5;
    // LD A,0x99; LD (HL),A: the credits of one step, BCD, capped at 99.
    poke(ram::coins_counted, r.a);
    t.add(7, 1);
    load_a(m, r, ram::credits_per_step, t);
    set_hl(r, credits);
    r.f = add8(r.a, peek(credits), 0, r.a);
    r.f = daa(r.a, r.f);
    t.add(10 + 7 + 4 + 10, 4);
    if (r.f & flag::c) {
        r.a = 0x99;
        t.add(7, 1);
    }
    poke(credits, r.a);
    // LD HL,0x4E9C; SET 1,(HL); RET: the credit sound.
    set_hl(r, ram::sound_request);
    poke(ram::sound_request, static_cast<uint8_t>(peek(ram::sound_request) | 0x02));
    t.add(7 + 10 + 15 + 10, 1 + 1 + 2 + 1);
}

// >>0x02FD: credit latches and player indicators

void body_02FD(RoutineExit& x, ExecState& s, uint16_t& sp) {
    x.kind = exit_kind::ret;
    // LD HL,0x4DCE; INC (HL); LD A,(HL); AND 0x0F; JP NZ: every sixteenth
    // frame the two credit latches are set again.
    load_hl(s, blink_counter);
    inc_mem(s, s.hl());
    load_a_mem(s, s.hl());
    and_a_imm(s, 0x0F);
    s.wz = 0x0327;
    charge(s, 10, 1);
    if (s.a == 0) {
        // LD A,(HL); RRCA x4; LD B,A; LD A,(0x4DD6); CPL; OR B; LD C,A;
        // LD B,A: C for 0x5004, B for 0x5005.
        load_a_mem(s, s.hl());
        for (int i = 0; i < 4; ++i) rrca(s);
        move(s, s.b, s.a);
        load_a_abs(s, ram::blink_mask);
        s.a = static_cast<uint8_t>(~s.a);
        s.f = flags_cpl(s.f, s.a);
        charge(s, 4, 1);
        or_a(s, s.b);
        move(s, s.c, s.a);
        move(s, s.b, s.a);
        // LD A,(0x4E6E); CP 2; JR NC,store; LD B,0; AND A; JR NZ,store;
        // LD C,B: 0x5005 needs two credits, 0x5004 one.
        load_a_abs(s, credits);
        cp_a(s, 2);
        const bool several = !(s.f & flag::c);
        jr_if(s, several, 0x0321);
        if (!several) {
            load_imm(s, s.b, 0);
            and_a_self(s);
            const bool one = s.a != 0;
            jr_if(s, one, 0x0321);
            if (!one) move(s, s.c, s.b);
        }
        // LD HL,0x5005; LD (HL),B; DEC L; LD (HL),C.
        load_hl(s, 0x5005);
        store_mem(s, s.hl(), s.b);
        s.f = flags_dec(s.l, s.f);
        --s.l;
        charge(s, 4, 1);
        store_mem(s, s.hl(), s.c);
    }
    // LD IX,0x43D8; LD IY,0x43C5.
    s.ix = 0x43D8;
    s.iy = 0x43C5;
    charge(s, 2 * 14, 2 * 2);
    // LD A,(0x4E00); CP 3; JR Z,blink; LD A,(0x4E03); CP 2; JR NC,blink;
    // CALL 0x0369; CALL 0x0376; RET: outside play both labels show.
    load_a_abs(s, ram::main_state);
    cp_a(s, 3);
    bool blink = s.f & flag::z;
    jr_if(s, blink, 0x0344);
    if (!blink) {
        load_a_abs(s, ram::attract_step);
        cp_a(s, 2);
        blink = !(s.f & flag::c);
        jr_if(s, blink, 0x0344);
    }
    if (!blink) {
        call_label(s, sp, true, draw_first, 0x0340);
        call_label(s, sp, true, draw_second, 0x0343);
        charge(s, 10, 1);
        return;
    }
    // LD A,(0x4E09); AND A; LD A,(0x4DCE); JP NZ,0x0359; then per player
    // BIT 4,A; CALL Z,draw; CALL NZ,blank (JP 0x0361 after player 1).
    load_a_abs(s, ram::current_player);
    and_a_self(s);
    const bool second = s.a != 0;
    load_a_abs(s, blink_counter);
    s.wz = 0x0359;
    charge(s, 10, 1);
    bit_test(s, 4, s.a);
    const bool shown = s.f & flag::z;
    if (!second) {
        call_label(s, sp, shown, draw_first, 0x0353);
        call_label(s, sp, !shown, blank_first, 0x0356);
        s.wz = 0x0361;
        charge(s, 10, 1);
    } else {
        call_label(s, sp, shown, draw_second, 0x035E);
        call_label(s, sp, !shown, blank_second, 0x0361);
    }
    // LD A,(0x4E70); AND A; CALL Z,0x0390; RET: one player only, no "PU2".
    load_a_abs(s, ram::two_players);
    and_a_self(s);
    call_label(s, sp, s.a == 0, blank_second, 0x0368);
    charge(s, 10, 1);
}

// >>0x039D: sprite block around the hero

void body_039D(RoutineExit& x, ExecState& s) {
    x.kind = exit_kind::ret;
    // LD A,(0x4E06); SUB 5; RET C.
    load_a_abs(s, ram::scene_steps);
    subtract_a_imm(s, 5);
    if (ret_if(s, s.f & flag::c)) return;
    // LD HL,(0x4D08): L and H, the hero's position.
    s.set_hl(static_cast<uint16_t>(read_mem(s, ram::hero_position + 1) << 8 | read_mem(s, ram::hero_position)));
    s.wz = ram::hero_position + 1;
    charge(s, 16, 1);
    // LD A,L; two stores; SUB 0x10; two stores; LD A,H; ADD A,8; two stores;
    // LD A,H; SUB 8; two stores; RET.
    move(s, s.a, s.l);
    store_a_abs(s, ram::ghost_position + 6);
    store_a_abs(s, ram::bonus_shown);
    subtract_a_imm(s, 0x10);
    store_a_abs(s, ram::ghost_position + 2);
    store_a_abs(s, ram::ghost_position + 4);
    move(s, s.a, s.h);
    add_a(s, 0x08, 7);
    store_a_abs(s, ram::ghost_position + 3);
    store_a_abs(s, ram::ghost_position + 7);
    move(s, s.a, s.h);
    subtract_a_imm(s, 0x08);
    store_a_abs(s, ram::ghost_position + 5);
    store_a_abs(s, ram::bonus_shown + 1);
    charge(s, 10, 1);
}

// >>entries

void at_0267(Machine& m, uint16_t) { run_exit_body<body_0267>(m, routine_bound); }
void at_02AD(Machine& m, uint16_t) { run_exit_body<body_02AD>(m, routine_bound); }
void at_02FD(Machine& m, uint16_t) { run_exit_body<body_02FD>(m, routine_bound); }
void at_039D(Machine& m, uint16_t) { run_exit_body<body_039D>(m, routine_bound); }

void at_02DF(Machine& m, uint16_t) {
    if (over_bound(m, count_coin_bound)) {
        fallback(m);
        return;
    }
    RegisterBytes r = registers_of(m);
    CycleTally t;
    body_02DF(m, r, t);
    write_registers(m, r);
    ret(m, t.t_states, t.m1);
}

std::span<const TranslatedEntry> coins_entries() {
    static const TranslatedEntry list[] = {
        {0x0267, at_0267, Form::register_record, BoundKind::fixed, routine_bound},
        {0x02AD, at_02AD, Form::register_record, BoundKind::fixed, routine_bound},
        {0x02DF, at_02DF, Form::direct, BoundKind::fixed, count_coin_bound},
        {0x02FD, at_02FD, Form::register_record, BoundKind::fixed, routine_bound},
        {0x039D, at_039D, Form::register_record, BoundKind::fixed, routine_bound},
    };
    return list;
}

}  // namespace vorblix::native

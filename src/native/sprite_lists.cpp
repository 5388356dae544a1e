// The sprite-list builders. The game keeps its sprite list in work RAM from
// 0x4C02 (code and colour bytes 0x4C02-0x4C0D, coordinates 0x4C12-0x4C1D)
// and the interrupt routine copies it to the board each frame; these
// routines fill it from the actors' positions and states. All are of the
// register-record form: each body performs its ROM instructions in order on
// an ExecState (IX is the list's base, 0x4C00 in the game) and says how the
// routine leaves in a RoutineExit.
#include "native/entries.h"

#include <array>

#include "machine/alu.h"
#include "machine/ram_map.h"
#include "native/contract.h"
#include "native/entry_run.h"
#include "native/steps.h"

namespace vorblix::native {

void body_141F(RoutineExit& x, ExecState& s, bool flipped);
void body_151C(RoutineExit& x, ExecState& s);
void body_154B(RoutineExit& x, ExecState& s);
void body_15E6(RoutineExit& x, ExecState& s);
void body_162D(RoutineExit& x, ExecState& s);
void body_1652(RoutineExit& x, ExecState& s);
void body_168C(RoutineExit& x, ExecState& s, uint16_t position, const std::array<uint8_t, 4>& codes,
               const std::array<uint16_t, 3>& wz);
void body_16D6(RoutineExit& x, ExecState& s);
void body_16F7(RoutineExit& x, ExecState& s);

namespace {

// >>single instructions not in the shared set

// LD r,n and LD r,r cost nothing but their time.
void ld_n(ExecState& s) { charge(s, 7, 1); }
void ld_r(ExecState& s) { charge(s, 4, 1); }

// RET cc: 11 T-states taken, 5 not. True when taken (the body then stops).
bool ret_if(RoutineExit& x, ExecState& s, bool taken) {
    if (native::ret_if(s, taken)) x.kind = exit_kind::ret;
    return taken;
}

void ret(RoutineExit& x, ExecState& s) {
    charge(s, 10, 1);
    x.kind = exit_kind::ret;
}

// JP nn, and the end of a body that runs on into the next routine.
void jump(RoutineExit& x, ExecState& s, uint16_t target) {
    s.wz = target;
    charge(s, 10, 1);
    x.kind = exit_kind::jump;
    x.target = target;
}
void run_on(RoutineExit& x, uint16_t next) {
    x.kind = exit_kind::jump;
    x.target = next;
}

// JP cc,nn: WZ = nn either way.
bool jump_if(RoutineExit& x, ExecState& s, bool taken, uint16_t target) {
    s.wz = target;
    charge(s, 10, 1);
    if (taken) {
        x.kind = exit_kind::jump;
        x.target = target;
    }
    return taken;
}

void cpl(ExecState& s) {
    s.a = static_cast<uint8_t>(~s.a);
    s.f = flags_cpl(s.f, s.a);
    charge(s, 4, 1);
}

// LD (IX+d),n, LD (IX+d),r: all as store_index.
void store_list(ExecState& s, int8_t d, uint8_t v) { store_index(s, d, v); }

// >>coordinate conversion tables

enum class Reg : uint8_t { c, d, e };

// One row: the actor byte, whether it is complemented before the add, the
// register added, and the list offset from IX it goes to.
struct ConversionRow {
    uint16_t source;
    bool invert;
    Reg add;
    int8_t offset;
};

// 0x141F, the flipped picture (the flag at 0x4E72 with player 2): C = 8,
// D = 7, E = 8.
constexpr ConversionRow conversion_141F[12] = {
    {ram::ghost_position, false, Reg::e, 0x13}, {ram::ghost_position + 1, true, Reg::d, 0x12},  //
    {ram::ghost_position + 2, false, Reg::e, 0x15}, {ram::ghost_position + 3, true, Reg::d, 0x14},  //
    {ram::ghost_position + 4, false, Reg::e, 0x17}, {ram::ghost_position + 5, true, Reg::c, 0x16},  //
    {ram::ghost_position + 6, false, Reg::e, 0x19}, {ram::ghost_position + 7, true, Reg::c, 0x18},  //
    {ram::hero_position, false, Reg::e, 0x1B}, {ram::hero_position + 1, true, Reg::c, 0x1A},  //
    {ram::bonus_shown, false, Reg::e, 0x1D}, {ram::bonus_shown + 1, true, Reg::c, 0x1C},  //
};

// 0x1490, the upright picture: C = 7, D = 6, E = 9.
constexpr ConversionRow conversion_1490[12] = {
    {ram::ghost_position, true, Reg::e, 0x13}, {ram::ghost_position + 1, false, Reg::d, 0x12},  //
    {ram::ghost_position + 2, true, Reg::e, 0x15}, {ram::ghost_position + 3, false, Reg::d, 0x14},  //
    {ram::ghost_position + 4, true, Reg::e, 0x17}, {ram::ghost_position + 5, false, Reg::c, 0x16},  //
    {ram::ghost_position + 6, true, Reg::e, 0x19}, {ram::ghost_position + 7, false, Reg::c, 0x18},  //
    {ram::hero_position, true, Reg::e, 0x1B}, {ram::hero_position + 1, false, Reg::c, 0x1A},  //
    {ram::bonus_shown, true, Reg::e, 0x1D}, {ram::bonus_shown + 1, false, Reg::c, 0x1C},  //
};

struct ConversionRegisters {
    uint8_t c, d, e;
};
constexpr ConversionRegisters registers_141F{8, 7, 8};
constexpr ConversionRegisters registers_1490{7, 6, 9};

}  // namespace

// >>sprite coordinates

// LD A,(4E72); LD B,A; LD A,(4E09); AND B; RET Z (0x141F) or RET NZ
// (0x1490); LD B,A; LD IX,4C00; LD C,n; LD D,n; LD E,n; then per row
// LD A,(source); [CPL;] ADD A,r; LD (IX+d),A. 0x141F ends with JP 14FE,
// 0x1490 runs on into 0x14FE.
void body_141F(RoutineExit& x, ExecState& s, bool flipped) {
    load_a_abs(s, ram::cocktail);
    s.b = s.a;
    ld_r(s);
    load_a_abs(s, ram::current_player);
    and_a(s, s.b);
    if (ret_if(x, s, flipped ? s.a == 0 : s.a != 0)) return;
    s.b = s.a;
    ld_r(s);
    s.ix = ram::work_first;
    charge(s, 14, 2);
    const ConversionRegisters& r = flipped ? registers_141F : registers_1490;
    s.c = r.c;
    s.d = r.d;
    s.e = r.e;
    charge(s, 3 * 7, 3);
    // Unrolled: each row's addresses are then constants that need no
    // decoding.
#pragma GCC unroll 12
    for (const ConversionRow& row : flipped ? conversion_141F : conversion_1490) {
        load_a_abs(s, row.source);
        if (row.invert) cpl(s);
        add_a(s, row.add == Reg::c ? s.c : row.add == Reg::d ? s.d : s.e, 4);
        store_list(s, row.offset, s.a);
    }
    if (flipped)
        jump(x, s, 0x14FE);
    else
        run_on(x, 0x14FE);
}

// >>hero flip bits

// LD A,B; AND A; JP Z,154B; LD C,C0; LD A,(4C0A); LD D,A; AND C; JR NZ,set
//   LD A,D; OR C; JR store
// set: LD A,(4D30); CP 2; JR NZ,three; BIT 7,D; JR NZ,flip
// three: CP 3; JR NZ,done; BIT 6,D; JR Z,done
// flip: LD A,D; XOR C
// store: LD (4C0A),A
// done: JP 154B
void body_151C(RoutineExit& x, ExecState& s) {
    constexpr uint16_t next = 0x154B;
    constexpr uint16_t flagged = 0x152E, three = 0x1539, flip = 0x1541, store = 0x1543, done = 0x1546;
    s.a = s.b;
    ld_r(s);
    and_a_self(s);
    if (jump_if(x, s, s.a == 0, next)) return;
    s.c = 0xC0;
    ld_n(s);
    load_a_abs(s, ram::hero_sprite_code);
    s.d = s.a;
    ld_r(s);
    and_a(s, s.c);
    jr_if(s, s.a != 0, flagged);
    bool write = true;
    if (s.a == 0) {
        s.a = s.d;
        ld_r(s);
        or_a(s, s.c);
        jr_if(s, true, store);
    } else {
        load_a_abs(s, ram::hero_direction);
        cp_a(s, 2);
        bool toggle = false;
        jr_if(s, s.a != 2, three);
        if (s.a == 2) {
            bit_test(s, 7, s.d);
            toggle = (s.d & 0x80) != 0;
            jr_if(s, toggle, flip);
        }
        if (!toggle) {
            cp_a(s, 3);
            jr_if(s, s.a != 3, done);
            if (s.a == 3) {
                bit_test(s, 6, s.d);
                toggle = (s.d & 0x40) != 0;
                jr_if(s, !toggle, done);
            }
        }
        write = toggle;
        if (toggle) {
            s.a = s.d;
            ld_r(s);
            xor_a(s, s.c);
        }
    }
    if (write) store_a_abs(s, ram::hero_sprite_code);
    jump(x, s, next);
}

// >>ghost sprite codes

// LD A,(4DC0); LD D,A; LD A,1C; ADD A,D; LD (IX+2),A .. LD (IX+8),A;
// LD C,20; then per ghost g:
//   LD A,(4DAC+g); AND A; JR NZ,look; LD A,(4DA7+g); AND A; JR NZ,next
//   look: LD A,(4D2C+g); ADD A,A; ADD A,D; ADD A,C; LD (IX+2+2g),A
// and on into 0x15B4.
void body_154B(RoutineExit& x, ExecState& s) {
    load_a_abs(s, ram::animation_phase);
    s.d = s.a;
    ld_r(s);
    s.a = 0x1C;
    ld_n(s);
    add_a(s, s.d, 4);
    for (int g = 0; g < 4; ++g) store_list(s, static_cast<int8_t>(2 + 2 * g), s.a);
    s.c = 0x20;
    ld_n(s);
    for (int g = 0; g < 4; ++g) {
        // Where each ghost's jumps land: 21 bytes of code per ghost.
        const uint16_t block = static_cast<uint16_t>(0x1560 + 21 * g);
        load_a_abs(s, static_cast<uint16_t>(ram::ghost_stop + g));
        and_a_self(s);
        const bool second_state = s.a != 0;
        jr_if(s, second_state, static_cast<uint16_t>(block + 12));
        if (!second_state) {
            load_a_abs(s, static_cast<uint16_t>(ram::ghost_frightened + g));
            and_a_self(s);
            const bool frightened = s.a != 0;
            jr_if(s, frightened, static_cast<uint16_t>(block + 21));
            if (frightened) continue;
        }
        load_a_abs(s, static_cast<uint16_t>(ram::ghost_wanted_direction + g));
        add_a(s, s.a, 4);
        add_a(s, s.d, 4);
        add_a(s, s.c, 4);
        store_list(s, static_cast<int8_t>(2 + 2 * g), s.a);
    }
    run_on(x, 0x15B4);
}

// >>scene figures

// LD A,(4E06); CP 5; RET C; LD A,(4D09); AND 0F; then
//   LD D,18; CP 0C; JR NC,set; LD D,14; CP 08; JR NC,set;
//   LD D,10; CP 04; JR NC,set; LD D,14
// set: LD (IX+4),D; INC D; LD (IX+6),D; INC D; LD (IX+8),D; INC D;
//   LD (IX+12),D; LD (IX+10),3F; LD (IX+5),16; LD (IX+7),16;
//   LD (IX+9),16; LD (IX+13),16; RET
void body_15E6(RoutineExit& x, ExecState& s) {
    load_a_abs(s, ram::scene_steps);
    cp_a(s, 5);
    if (ret_if(x, s, s.a < 5)) return;
    load_a_abs(s, ram::hero_position + 1);
    and_a_imm(s, 0x0F);
    // D by the low nibble: the first limit that it reaches.
    struct Step {
        uint8_t code, limit;
    };
    static constexpr Step steps[] = {{0x18, 0x0C}, {0x14, 0x08}, {0x10, 0x04}};
    constexpr uint16_t set = 0x1600;
    bool chosen = false;
    for (const Step& step : steps) {
        s.d = step.code;
        ld_n(s);
        cp_a(s, step.limit);
        chosen = s.a >= step.limit;
        jr_if(s, chosen, set);
        if (chosen) break;
    }
    if (!chosen) {
        s.d = 0x14;
        ld_n(s);
    }
    static constexpr int8_t parts[] = {4, 6, 8, 12};
    for (int part = 0; part < 4; ++part) {
        if (part == 3) inc_reg(s, s.d);
        else if (part > 0) step::inc_reg_unseen(s, s.d);  // the next INC D sets the flags again
        store_list(s, parts[part], s.d);
    }
    store_list(s, 10, 0x3F);
    for (int8_t d : {5, 7, 9, 13}) store_list(s, d, 0x16);
    ret(x, s);
}

namespace {

// The start both scene routines share: LD A,(step); AND A; RET Z; LD D,A;
// LD A,(4D3A); CP 3D; JR NZ,past; LD (IX+11),0. False when it returned.
bool scene_step(RoutineExit& x, ExecState& s, uint16_t step, uint16_t past) {
    load_a_abs(s, step);
    and_a_self(s);
    if (ret_if(x, s, s.a == 0)) return false;
    s.d = s.a;
    ld_r(s);
    load_a_abs(s, ram::hero_tile + 1);
    cp_a(s, 0x3D);
    jr_if(s, s.a != 0x3D, past);
    if (s.a == 0x3D) store_list(s, 11, 0);
    return true;
}

}  // namespace

void body_162D(RoutineExit& x, ExecState& s) {
    if (!scene_step(x, s, ram::scene_steps + 1, 0x163C)) return;
    s.a = s.d;
    ld_r(s);
    cp_a(s, 0x0A);
    if (ret_if(x, s, s.a < 0x0A)) return;
    store_list(s, 2, 0x32);
    store_list(s, 3, 0x1D);
    cp_a(s, 0x0C);
    if (ret_if(x, s, s.a < 0x0C)) return;
    store_list(s, 2, 0x33);
    ret(x, s);
}

// LD A,(4E08); AND A; RET Z; LD D,A; LD A,(4D3A); CP 3D; JR NZ,+4;
// LD (IX+11),0; LD E,8; LD A,(4DC0); ADD A,E; LD (IX+2),A; LD A,D; CP 3;
// RET C; LD A,(4D01); AND 8; RRCA; RRCA; RRCA; LD E,0A; ADD A,E;
// LD (IX+12),A; ADD A,2; LD (IX+2),A; LD (IX+13),1E; RET
void body_1652(RoutineExit& x, ExecState& s) {
    if (!scene_step(x, s, ram::scene_steps + 2, 0x1661)) return;
    s.e = 8;
    ld_n(s);
    load_a_abs(s, ram::animation_phase);
    add_a(s, s.e, 4);
    store_list(s, 2, s.a);
    s.a = s.d;
    ld_r(s);
    cp_a(s, 3);
    if (ret_if(x, s, s.a < 3)) return;
    load_a_abs(s, ram::ghost_position + 1);
    and_a_imm(s, 0x08);
    for (int i = 0; i < 3; ++i) {
        const uint8_t out = s.a & 1;
        s.a = static_cast<uint8_t>(s.a >> 1 | out << 7);
        s.f = flags_rotate_a(s.f, s.a, out);
        charge(s, 4, 1);
    }
    s.e = 0x0A;
    ld_n(s);
    add_a(s, s.e, 4);
    store_list(s, 12, s.a);
    s.f = add8(s.a, 2, 0, s.a);  // ADD A,2
    charge(s, 7, 1);
    store_list(s, 2, s.a);
    store_list(s, 13, 0x1E);
    ret(x, s);
}

// >>hero code by position phase

namespace {

// The hero's code at IX+10 by the phase p = (position) AND 7, one row per
// entry: position, then the codes for p = 6-7, 4-5, 2-3, 0-1.
struct PhaseRow {
    uint16_t position;
    std::array<uint8_t, 4> codes;
};
constexpr PhaseRow phase_168C{ram::hero_position + 1, {0x30, 0x2E, 0x2C, 0x2E}};
constexpr PhaseRow phase_16B1{ram::hero_position, {0x2F, 0x2D, 0x2F, 0x30}};
constexpr PhaseRow phase_16D6{ram::hero_position + 1, {0xAE, 0xAC, 0xAE, 0xB0}};
constexpr PhaseRow phase_16F7{ram::hero_position, {0x30, 0x6F, 0x6D, 0x6F}};

// The tail that three of the phase codes of 0x168C and 0x16B1 share:
// LD (IX+10),A; RET.
constexpr uint16_t phase_store = 0x1719;

// A phase compare: CP limit, then JP C to the next compare (WZ = its
// address either way). True when p is below the limit.
bool phase_below(ExecState& s, uint8_t limit, uint16_t next) {
    cp_a(s, limit);
    s.wz = next;
    charge(s, 10, 1);
    return s.a < limit;
}

}  // namespace

// LD A,(position); AND 7
//   CP 6; JP C,w0; LD A,c67; JR store
// w0: CP 4; JP C,w1; LD A,c45; JR store
// w1: CP 2; JP C,w2; LD A,c23; JR store
// w2: LD (IX+10),c01; RET
// store (0x1719): LD (IX+10),A; RET
// codes: c67, c45, c23, c01; wz: w0, w1, w2.
void body_168C(RoutineExit& x, ExecState& s, uint16_t position, const std::array<uint8_t, 4>& codes,
               const std::array<uint16_t, 3>& wz) {
    load_a_abs(s, position);
    and_a_imm(s, 0x07);
    static constexpr uint8_t limits[] = {6, 4, 2};
    for (int i = 0; i < 3; ++i) {
        if (phase_below(s, limits[i], wz[i])) continue;
        s.a = codes[i];
        ld_n(s);
        jr_if(s, true, phase_store);
        store_list(s, 10, s.a);
        return ret(x, s);
    }
    store_list(s, 10, codes[3]);
    ret(x, s);
}

namespace {

// The phase code built in E, its flip bit then set: [LD E,code; CP limit;
// JR NC,set] per limit, then the last LD E,code; set: SET b,E;
// LD (IX+10),E; RET. With a direct first code the routine begins CP 6;
// JR C,lower; LD (IX+10),code; RET instead, and the limits go on from 4.
struct FlippedPhase {
    const PhaseRow& row;
    bool direct;
    uint16_t lower, set;  // where JR C and JR NC land
    int bit;
};

void flipped_phase(RoutineExit& x, ExecState& s, const FlippedPhase& p) {
    load_a_abs(s, p.row.position);
    and_a_imm(s, 0x07);
    static constexpr uint8_t limits[] = {6, 4, 2};
    const uint8_t flip = static_cast<uint8_t>(1u << p.bit);
    int i = 0;
    if (p.direct) {
        cp_a(s, 6);
        const bool below = s.a < 6;
        jr_if(s, below, p.lower);
        if (!below) {
            store_list(s, 10, p.row.codes[0]);
            return ret(x, s);
        }
        i = 1;
    }
    bool reached = false;
    for (; i < 3; ++i) {
        s.e = static_cast<uint8_t>(p.row.codes[i] & ~flip);
        ld_n(s);
        cp_a(s, limits[i]);
        reached = s.a >= limits[i];
        jr_if(s, reached, p.set);
        if (reached) break;
    }
    if (!reached) {
        s.e = static_cast<uint8_t>(p.row.codes[3] & ~flip);
        ld_n(s);
    }
    s.e |= flip;  // SET b,E
    charge(s, 8, 2);
    store_list(s, 10, s.e);
    ret(x, s);
}

}  // namespace

void body_16D6(RoutineExit& x, ExecState& s) { flipped_phase(x, s, {phase_16D6, false, 0, 0x16F1, 7}); }
void body_16F7(RoutineExit& x, ExecState& s) { flipped_phase(x, s, {phase_16F7, true, 0x1705, 0x1713, 6}); }

// >>entries

namespace {
constexpr uint32_t record_bound = 1500;
}  // namespace

void at_141F(Machine& m, uint16_t) {
    run_exit_body<[](RoutineExit& x, ExecState& s) { body_141F(x, s, true); }>(m, record_bound);
}
void at_1490(Machine& m, uint16_t) {
    run_exit_body<[](RoutineExit& x, ExecState& s) { body_141F(x, s, false); }>(m, record_bound);
}
void at_151C(Machine& m, uint16_t) { run_exit_body<body_151C>(m, record_bound); }
void at_154B(Machine& m, uint16_t) { run_exit_body<body_154B>(m, record_bound); }
void at_15E6(Machine& m, uint16_t) { run_exit_body<body_15E6>(m, record_bound); }
void at_162D(Machine& m, uint16_t) { run_exit_body<body_162D>(m, record_bound); }
void at_1652(Machine& m, uint16_t) { run_exit_body<body_1652>(m, record_bound); }
void at_168C(Machine& m, uint16_t) {
    run_exit_body<[](RoutineExit& x, ExecState& s) {
        body_168C(x, s, phase_168C.position, phase_168C.codes, {0x169A, 0x16A3, 0x16AC});
    }>(m, record_bound);
}
void at_16B1(Machine& m, uint16_t) {
    run_exit_body<[](RoutineExit& x, ExecState& s) {
        body_168C(x, s, phase_16B1.position, phase_16B1.codes, {0x16BF, 0x16C8, 0x16D1});
    }>(m, record_bound);
}
void at_16D6(Machine& m, uint16_t) { run_exit_body<body_16D6>(m, record_bound); }
void at_16F7(Machine& m, uint16_t) { run_exit_body<body_16F7>(m, record_bound); }

std::span<const TranslatedEntry> sprite_lists_entries() {
    using enum Form;
    using enum BoundKind;
    static constexpr TranslatedEntry entries[] = {
        {0x141F, at_141F, register_record, fixed, record_bound},
        {0x1490, at_1490, register_record, fixed, record_bound},
        {0x151C, at_151C, register_record, fixed, record_bound},
        {0x154B, at_154B, register_record, fixed, record_bound},
        {0x15E6, at_15E6, register_record, fixed, record_bound},
        {0x162D, at_162D, register_record, fixed, record_bound},
        {0x1652, at_1652, register_record, fixed, record_bound},
        {0x168C, at_168C, register_record, fixed, record_bound},
        {0x16B1, at_16B1, register_record, fixed, record_bound},
        {0x16D6, at_16D6, register_record, fixed, record_bound},
        {0x16F7, at_16F7, register_record, fixed, record_bound},
    };
    return entries;
}

}  // namespace vorblix::native

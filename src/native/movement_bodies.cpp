// The hero's and the ghosts' movement steps (0x1806, and 0x1B36, 0x1C4B,
// 0x1D22, 0x1DF9 for ghosts 0-3) in the RAM-copy form. The body of each
// runs on a scratch machine made from its context: the routine's own
// instructions are executed from the program, and every call into one of
// the small subroutines it shares (the vector sum, the tile of a position,
// a tile's video address, the tile ahead, the tunnel wrap, the task queue,
// the red ghost's speed-up test) and the hero's common end are performed
// here instead, with the instructions' cost. Memory keeps the RAM-copy
// rule: anything written outside work RAM gives the run up. The entries are
// hybrids: what they commit to work RAM comes from the movement rule steps
// run on a fresh copy.
#include <algorithm>
#include <cstring>

#include "logic/dots.h"
#include "logic/movement.h"
#include "machine/alu.h"
#include "machine/executor.h"
#include "native/entries.h"
#include "native/movement.h"

namespace vorblix::native {

namespace {

// Where the shared subroutines and the hero's common end lie.
namespace at {
constexpr uint16_t add_vector = 0x2000, tile_ahead = 0x200F, tile_of_position = 0x2018, tile_address = 0x202D;
constexpr uint16_t tile_address_jump = 0x0065, queue_task = 0x0028, tunnel_wrap = 0x1ED0, speed_up = 0x20D7;
constexpr uint16_t hero_tail = 0x1985, eat_dot = 0x19CD;
}  // namespace at

// Stack bytes a run may leave below the lowest SP seen between two
// transfers (a push and pop inside one stretch of straight code).
constexpr uint16_t stack_margin = 16;

// The most stretches and pieces one run performs before it is given up.
constexpr int run_limit = 256;

}  // namespace

// The state of one body run: a scratch machine whose board is the live one
// with work RAM from the context, the executor's register record over it,
// SP, and the lowest SP seen (for the stack bytes left behind).
class MoveRun {
public:
    explicit MoveRun(RamCopyContext& c) : c_(c), s_{scratch_} {
        const Machine& m = *c.machine;
        scratch_.board = m.board;
        std::memcpy(scratch_.board.ram, c.ram, sizeof c.ram);
        scratch_.r = m.r;
        s_.a = c.a, s_.f = c.f, s_.b = c.b, s_.c = c.c, s_.d = c.d, s_.e = c.e, s_.h = c.h, s_.l = c.l;
        s_.ix = c.ix;
        s_.iy = c.iy;
        s_.wz = m.wz;
        s_.bc_alt = m.bc_alt, s_.de_alt = m.de_alt, s_.hl_alt = m.hl_alt;
        sp_ = low_sp_ = entry_sp_ = c.sp;
    }

    // >>memory under the RAM-copy rule
    uint8_t read(uint16_t a) {
        if ((a >= RamCopyContext::ram_first && a < RamCopyContext::ram_end) || a < 0x4800 ||
            (a & 0xFFBF) == 0x5000)
            return machine::read_byte(scratch_.board, a);
        leave_ = 1;
        return 0;
    }
    void write(uint16_t a, uint8_t v) {
        if (a >= RamCopyContext::ram_first && a < RamCopyContext::ram_end)
            machine::write_byte(scratch_.board, a, v);
        else
            leave_ = 1;
    }
    uint16_t read_word(uint16_t a) { return static_cast<uint16_t>(read(a) | read(static_cast<uint16_t>(a + 1)) << 8); }
    void push(uint16_t w) {
        sp_ = static_cast<uint16_t>(sp_ - 2);
        low_sp_ = std::min(low_sp_, sp_);
        write(static_cast<uint16_t>(sp_ + 1), static_cast<uint8_t>(w >> 8));
        write(sp_, static_cast<uint8_t>(w));
    }
    uint16_t pop() {
        const uint16_t w = read_word(sp_);
        sp_ = static_cast<uint16_t>(sp_ + 2);
        return w;
    }
    void charge(uint32_t t, uint32_t fetches) {
        s_.t_states += t;
        s_.m1 += fetches;
    }
    // A piece's RET: PC := the popped address.
    void ret() {
        pc_ = s_.wz = pop();
        charge(10, 1);
    }

    // >>pieces (each one ROM subroutine, entered by a CALL that has already
    // pushed its return address)

    // 0x2000: H := (IY+1) + (IX+1), L := (IY+0) + (IX+0).
    // LD A,(IY+0); ADD A,(IX+0); LD L,A; LD A,(IY+1); ADD A,(IX+1); LD H,A; RET
    void add_vector() {
        uint8_t sum = 0;
        s_.f = add8(read(s_.iy), read(s_.ix), 0, sum);
        s_.l = sum;
        s_.f = add8(read(static_cast<uint16_t>(s_.iy + 1)), read(static_cast<uint16_t>(s_.ix + 1)), 0, sum);
        s_.a = s_.h = sum;
        charge(19 + 19 + 4 + 19 + 19 + 4, 2 + 2 + 1 + 2 + 2 + 1);
        ret();
    }

    // 0x2018: the tile pair of the position in HL (L = x, H = y): column
    // x / 8 + 32 in L, row y / 8 + 30 in H.
    // LD A,L; SRL A (3x); ADD A,20; LD L,A; LD A,H; SRL A (3x); ADD A,1E; LD H,A; RET
    void tile_of_position() {
        uint8_t column = 0, row = 0;
        add8(static_cast<uint8_t>(s_.l >> 3), 0x20, 0, column);
        s_.f = add8(static_cast<uint8_t>(s_.h >> 3), 0x1E, 0, row);
        s_.l = column;
        s_.a = s_.h = row;
        charge(4 + 24 + 7 + 4 + 4 + 24 + 7 + 4, 1 + 6 + 1 + 1 + 1 + 6 + 1 + 1);
        ret();
    }

    // 0x202D: the video address of the tile pair in HL (H row, L column):
    // 0x4040 + (row & 31) * 32 + ((column - 32) & 255). AF and BC are saved
    // on the stack and given back.
    // PUSH AF; PUSH BC; LD A,L; SUB 20; LD C,A; LD B,0; LD A,H; AND 1F;
    // LD L,A; LD H,0; ADD HL,HL (5x); ADD HL,BC; LD BC,4040; ADD HL,BC;
    // POP BC; POP AF; RET
    void tile_address() {
        push(static_cast<uint16_t>(s_.a << 8 | s_.f));
        push(static_cast<uint16_t>(s_.b << 8 | s_.c));
        const auto column = static_cast<uint16_t>(static_cast<uint8_t>(s_.l - 0x20));
        const auto row = static_cast<uint16_t>(s_.h & 0x1F);
        const auto address = static_cast<uint16_t>(0x4040 + row * 32 + column);
        s_.h = static_cast<uint8_t>(address >> 8);
        s_.l = static_cast<uint8_t>(address);
        sp_ = static_cast<uint16_t>(sp_ + 4);  // POP BC; POP AF: what was pushed
        charge(11 + 11 + 4 + 7 + 4 + 7 + 4 + 7 + 4 + 7 + 55 + 11 + 10 + 11 + 10 + 10, 16 + 4);
        ret();
    }

    // 0x0065: JP 202D.
    void tile_address_jump() {
        charge(10, 1);
        tile_address();
    }

    // 0x200F: the code of the tile at the position in IY plus the vector at
    // IX, flags of AND A on it; HL its video address.
    // CALL 2000; CALL 0065; LD A,(HL); AND A; RET
    void tile_ahead() {
        push(0x2012);
        charge(17, 1);
        add_vector();
        push(0x2015);
        charge(17, 1);
        tile_address_jump();
        s_.a = read(static_cast<uint16_t>(s_.h << 8 | s_.l));
        s_.f = flags_and_self(s_.a);
        charge(7 + 4, 2);
        ret();
    }

    // 0x1ED0 with A = actor 1-5: the second byte of the actor's tile pair at
    // 0x4D09 + 2A. 29 becomes 61 and 62 becomes 30 (carry set: no choice
    // there); otherwise carry when it lies outside 33..58.
    // ADD A,A; LD E,A; LD D,0; LD HL,4D09; ADD HL,DE; LD A,(HL); CP 1D;
    // JR NZ,a; LD (HL),3D; SCF; RET; a: CP 3E; JR NZ,b; LD (HL),1E; SCF;
    // RET; b: CP 21; RET C; CP 3B; CCF; RET
    void tunnel_wrap() {
        uint8_t twice = 0;
        s_.f = add8(s_.a, s_.a, 0, twice);
        s_.e = twice;
        s_.d = 0;
        uint16_t hl = 0x4D09;
        s_.f = add16_flags(s_.f, hl, twice);
        s_.h = static_cast<uint8_t>(hl >> 8);
        s_.l = static_cast<uint8_t>(hl);
        s_.a = read(hl);
        const uint8_t y = s_.a;
        s_.f = flags_cp(y, 0x1D);
        charge(4 + 4 + 7 + 10 + 11 + 7 + 7, 7);
        if (y == 0x1D || y == 0x3E) {
            if (y == 0x3E) {
                s_.f = flags_cp(y, 0x3E);
                charge(12 + 7, 2);  // JR NZ taken, CP 3E
            }
            write(hl, y == 0x1D ? 0x3D : 0x1E);
            s_.f = flags_scf(s_.f, s_.a);
            charge(7 + 10 + 4, 3);  // JR NZ not taken, LD (HL),n, SCF
            return ret();
        }
        s_.f = flags_cp(y, 0x21);
        charge(12 + 7 + 12 + 7, 4);  // JR NZ taken, CP 3E, JR NZ taken, CP 21
        if (s_.f & flag::c) return ret_taken();
        s_.f = flags_ccf(flags_cp(y, 0x3B), s_.a);
        charge(5 + 7 + 4, 3);
        ret();
    }

    // RST 0x28: the two bytes after the RST (task, argument) into the queue
    // at the pointer 0x4C80, the pointer on by 2 and from 0xFE to 0xC0, and
    // back past the two bytes.
    // POP HL; LD B,(HL); INC HL; LD C,(HL); INC HL; PUSH HL; JR 0042;
    // LD HL,(4C80); LD (HL),B; INC L; LD (HL),C; INC L; JR NZ,+2; LD L,C0;
    // LD (4C80),HL; RET
    void queue_task() {
        const uint16_t r = pop();
        s_.b = read(r);
        s_.c = read(static_cast<uint16_t>(r + 1));
        push(static_cast<uint16_t>(r + 2));
        charge(10 + 7 + 6 + 7 + 6 + 11 + 12, 7);
        const uint16_t p = read_word(0x4C80);
        const auto page = static_cast<uint8_t>(p >> 8);
        auto low = static_cast<uint8_t>(p);
        write(p, s_.b);
        s_.f = flags_inc(low, s_.f);
        ++low;
        write(static_cast<uint16_t>(page << 8 | low), s_.c);
        s_.f = flags_inc(low, s_.f);
        ++low;
        charge(16 + 7 + 4 + 7 + 4, 5);
        if (low == 0) {
            charge(7 + 7, 2);
            low = 0xC0;
        } else {
            charge(12, 1);
        }
        write(0x4C80, low);
        write(0x4C81, page);
        s_.h = page;
        s_.l = low;
        charge(16, 1);
        ret();
    }

    // 0x20D7 (the red ghost): the speed-ups start when few dots are left,
    // once the orange ghost is out. With L = 244 - (4E0E):
    // LD A,(4DA3); AND A; RET Z; LD A,(4E0E); LD B,A; LD A,F4; SUB B; LD B,A;
    // LD A,(4DB6); AND A; JR NZ,second; LD A,(4DBB); SUB B; RET C; LD A,1;
    // LD (4DB6),A; second: LD A,(4DB7); AND A; RET NZ; LD A,(4DBC); SUB B;
    // RET C; LD A,1; LD (4DB7),A; RET
    void speed_up_test() {
        s_.a = read(0x4DA3);
        s_.f = flags_and_self(s_.a);
        charge(13 + 4, 2);
        if (s_.a == 0) return ret_taken();
        charge(5, 1);
        s_.b = read(0x4E0E);
        uint8_t left = 0;
        s_.f = sub8(0xF4, s_.b, left);
        s_.a = s_.b = left;
        charge(13 + 4 + 7 + 4 + 4, 5);
        s_.a = read(0x4DB6);
        s_.f = flags_and_self(s_.a);
        charge(13 + 4, 2);
        if (s_.a == 0) {
            charge(7, 1);
            if (limit_passed(0x4DBB)) return;
            write(0x4DB6, 1);
        } else {
            charge(12, 1);
        }
        s_.a = read(0x4DB7);
        s_.f = flags_and_self(s_.a);
        charge(13 + 4, 2);
        if (s_.a != 0) return ret_taken();
        charge(5, 1);
        if (limit_passed(0x4DBC)) return;
        write(0x4DB7, 1);
        ret();
    }

    // The hero's common end from 0x1985: the tile pair of the new position,
    // the tunnel skip flag read and cleared, then the bonus item test.
    // LD HL,(4D08); CALL 2018; LD (4D39),HL; LD HL,4DBF; LD A,(HL);
    // LD (HL),0; AND A; RET NZ; LD A,(4DD2); AND A; JP Z,19CD;
    // LD A,(4DD4); AND A; JP Z,19CD; LD HL,(4D08); LD DE,8094; AND A;
    // SBC HL,DE; JP NZ,19CD; (on the item: 0x19B2)
    // Exit 0 (returned), 1 (on to 0x19CD) or 3 (the bonus code follows).
    int hero_tail() {
        s_.l = read(0x4D08);
        s_.h = read(0x4D09);
        charge(16, 1);
        push(0x198B);
        charge(17, 1);
        tile_of_position();
        write(0x4D39, s_.l);
        write(0x4D3A, s_.h);
        charge(16 + 10, 2);
        s_.a = read(0x4DBF);
        write(0x4DBF, 0);
        s_.f = flags_and_self(s_.a);
        s_.h = 0x4D, s_.l = 0xBF;
        charge(7 + 10 + 4, 3);
        if (s_.a != 0) {
            ret_taken();
            return ram_exit::ret;
        }
        charge(5, 1);
        for (uint16_t shown : {uint16_t{0x4DD2}, uint16_t{0x4DD4}}) {
            s_.a = read(shown);
            s_.f = flags_and_self(s_.a);
            charge(13 + 4 + 10, 3);
            if (s_.a == 0) return to_eat_dot();
        }
        const uint16_t position = read_word(0x4D08);
        s_.d = 0x80, s_.e = 0x94;
        uint16_t difference = 0;
        s_.f = sbc16(position, 0x8094, 0, difference);
        s_.h = static_cast<uint8_t>(difference >> 8);
        s_.l = static_cast<uint8_t>(difference);
        charge(16 + 10 + 4 + 15 + 10, 6);
        return difference != 0 ? to_eat_dot() : 3;
    }

    // >>running

    // Runs from pc: stretches of the program's instructions, the pieces at
    // their addresses. Ends when the routine returns above the entry SP
    // (exit 0), continues at 0x19CD (exit 1), for the hero when its common
    // end says so, or gives up (leave).
    int run(uint16_t pc, bool hero) {
        pc_ = pc;
        for (int n = 0; n < run_limit && !leave_; ++n) {
            if (sp_ > entry_sp_) return ram_exit::ret;
            switch (pc_) {
                case at::add_vector: add_vector(); continue;
                case at::tile_ahead: tile_ahead(); continue;
                case at::tile_of_position: tile_of_position(); continue;
                case at::tile_address: tile_address(); continue;
                case at::tile_address_jump: tile_address_jump(); continue;
                case at::queue_task: queue_task(); continue;
                case at::tunnel_wrap: tunnel_wrap(); continue;
                case at::speed_up: speed_up_test(); continue;
                case at::eat_dot: return ram_exit::to_19cd;
                default: break;
            }
            if (hero && pc_ == at::hero_tail) return hero_tail();
            stretch();
        }
        leave_ = 1;
        return ram_exit::ret;
    }

    // Everything the run left into the context: registers, tally, work RAM
    // (as the program's instructions left it; the entry does not use it),
    // the stack bytes below the entry SP that changed, and leave. Anything
    // the stretches changed outside work RAM, or in the alternate registers,
    // gives the run up.
    void finish(const uint8_t* entry_ram) {
        const Board& live = c_.machine->board;
        const Board& b = scratch_.board;
        if (std::memcmp(b.video, live.video, sizeof b.video) != 0 ||
            std::memcmp(b.colour, live.colour, sizeof b.colour) != 0 ||
            std::memcmp(b.sprite_attr, live.sprite_attr, sizeof b.sprite_attr) != 0 ||
            std::memcmp(b.sprite_xy, live.sprite_xy, sizeof b.sprite_xy) != 0 ||
            std::memcmp(b.sound, live.sound, sizeof b.sound) != 0 ||
            std::memcmp(b.latch, live.latch, sizeof b.latch) != 0 || b.irq_vector != live.irq_vector ||
            s_.bc_alt != c_.machine->bc_alt || s_.de_alt != c_.machine->de_alt || s_.hl_alt != c_.machine->hl_alt)
            leave_ = 1;
        c_.a = s_.a, c_.f = s_.f, c_.b = s_.b, c_.c = s_.c, c_.d = s_.d, c_.e = s_.e, c_.h = s_.h, c_.l = s_.l;
        c_.ix = s_.ix;
        c_.iy = s_.iy;
        c_.t_states += s_.t_states;
        c_.m1 += s_.m1;
        std::memcpy(c_.ram, b.ram, sizeof c_.ram);
        const uint32_t low = std::max<uint32_t>(RamCopyContext::ram_first, low_sp_ >= stack_margin ? low_sp_ - stack_margin : 0);
        const uint32_t high = std::min<uint32_t>(RamCopyContext::ram_end, entry_sp_);
        for (uint32_t a = low; a < high; ++a) {
            const uint32_t i = a - RamCopyContext::ram_first;
            if (b.ram[i] == entry_ram[i]) continue;
            if (c_.log_count < 0 || static_cast<uint32_t>(c_.log_count) >= RamCopyContext::log_capacity) {
                leave_ = 1;
                break;
            }
            c_.log[c_.log_count++] = {static_cast<uint16_t>(a), b.ram[i]};
        }
        c_.sp = entry_sp_;
        if (leave_) c_.leave = 1;
    }

private:
    // RET cc taken.
    void ret_taken() {
        charge(11, 1);
        pc_ = s_.wz = pop();
    }
    // LD A,(limit); SUB B; RET C: true when it returned (more dots left
    // than the limit); else LD A,1 charged.
    bool limit_passed(uint16_t limit) {
        uint8_t r = 0;
        s_.f = sub8(read(limit), s_.b, r);
        s_.a = r;
        charge(13 + 4, 2);
        if (s_.f & flag::c) {
            ret_taken();
            return true;
        }
        charge(5, 1);
        s_.a = 1;
        charge(7 + 13, 2);
        return false;
    }
    int to_eat_dot() {
        pc_ = at::eat_dot;
        return ram_exit::to_19cd;
    }

    // One executor call from pc over the program's own instructions.
    void stretch() {
        ExecResult r;
        uint16_t sp = sp_;
        const uint32_t before = s_.t_states;
        execute(r, s_, sp, pc_, UINT32_MAX, false);
        if (r.halted || r.iff != -1 || r.im != -1 || r.i != -1 || r.vector != -1 || r.prefix_exit ||
            (s_.t_states == before && r.next_pc == pc_)) {
            leave_ = 1;
            return;
        }
        sp_ = sp;
        low_sp_ = std::min(low_sp_, sp_);
        pc_ = r.next_pc;
    }

    RamCopyContext& c_;
    Machine scratch_;
    ExecState s_;
    uint16_t sp_ = 0, low_sp_ = 0, entry_sp_ = 0, pc_ = 0;
    uint8_t leave_ = 0;
};

// >>bodies

int body_1806(RamCopyContext& c) {
    uint8_t entry_ram[sizeof c.ram];
    std::memcpy(entry_ram, c.ram, sizeof entry_ram);
    MoveRun run(c);
    const int exit = run.run(0x1806, true);
    run.finish(entry_ram);
    return exit;
}

int body_1B36(RamCopyContext& c, int g) {
    static constexpr uint16_t entry[4] = {0x1B36, 0x1C4B, 0x1D22, 0x1DF9};
    uint8_t entry_ram[sizeof c.ram];
    std::memcpy(entry_ram, c.ram, sizeof entry_ram);
    MoveRun run(c);
    const int exit = run.run(entry[g & 3], false);
    run.finish(entry_ram);
    if (exit != ram_exit::ret) c.leave = 1;  // a ghost's step always returns
    return ram_exit::ret;
}

// >>entries

namespace {

// Whether the tasks a step may queue (at most pushes of them) all land
// inside the copy: a loaded state can hold any queue pointer.
bool queue_fits(const uint8_t* ram, int pushes) {
    uint8_t copy[logic::ram_size];
    std::memcpy(copy, ram, sizeof copy);
    for (int i = 0; i < pushes; ++i) {
        if (!logic::task_slots_in_copy(copy)) return false;
        logic::task_push(copy, 0, 0);
    }
    return true;
}

template <int ghost>
void ghost_entry(Machine& m, uint16_t pc) {
    if (!queue_fits(m.board.ram, 1)) return exec_step_unbounded(m, pc);
    RamCopyContext c;
    begin_ram_copy(c, m);
    body_1B36(c, ghost);
    if (ram_copy_given_up(m, c)) return exec_step_unbounded(m, pc);
    uint8_t fresh[sizeof m.board.ram];
    std::memcpy(fresh, m.board.ram, sizeof fresh);
    logic::ghost_step(fresh, {m.board.video, m.board.colour}, ghost);
    commit_ram_copy(m, c, ram_exit::ret, fresh);
}

}  // namespace

void at_1806(Machine& m, uint16_t pc) {
    if (!queue_fits(m.board.ram, 2)) return exec_step_unbounded(m, pc);
    RamCopyContext c;
    begin_ram_copy(c, m);
    const int exit = body_1806(c);
    if (exit == 3 || ram_copy_given_up(m, c)) return exec_step_unbounded(m, pc);
    uint8_t fresh[sizeof m.board.ram];
    std::memcpy(fresh, m.board.ram, sizeof fresh);
    const uint8_t in0 = machine::read_byte(m.board, 0x5000), in1 = machine::read_byte(m.board, 0x5040);
    logic::hero_step(fresh, {m.board.video, m.board.colour}, static_cast<uint16_t>(in0 | in1 << 8), 0);
    commit_ram_copy(m, c, exit, fresh);
}

void at_1B36(Machine& m, uint16_t pc) { ghost_entry<0>(m, pc); }
void at_1C4B(Machine& m, uint16_t pc) { ghost_entry<1>(m, pc); }
void at_1D22(Machine& m, uint16_t pc) { ghost_entry<2>(m, pc); }
void at_1DF9(Machine& m, uint16_t pc) { ghost_entry<3>(m, pc); }

}  // namespace vorblix::native

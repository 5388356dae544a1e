// The hero's and the ghosts' movement steps (0x1806, and 0x1B36, 0x1C4B,
// 0x1D22, 0x1DF9 for ghosts 0-3) in the RAM-copy form. The body of each
// runs on its context's work RAM and registers: the routine's own
// instructions are executed from the program (the joystick and turning
// steps, the tile-centre step, the speed patterns, the tunnel and bonus
// tests: their exact instructions, and so their cost and flags, are the
// program's), and each call into the small subroutines whose instructions
// are fixed (the vector sum at 0x2000, the tile pair of a position at
// 0x2018, the task queue at 0x0028, and the tile and colour routines 0x0065,
// 0x200F, 0x2052 and 0x205A, through the translated entries' models) is
// performed here. Memory
// keeps the RAM-copy rule: anything written outside work RAM gives the run
// up, and the machine is left as the body found it. The entries are
// hybrids: what they commit to work RAM comes from the movement rule steps,
// run on work RAM as the body found it.
#include <algorithm>
#include <cstring>

#include "logic/dots.h"
#include "logic/movement.h"
#include "machine/alu.h"
#include "machine/decoded_program.h"
#include "machine/executor.h"
#include "machine/ram_map.h"
#include "native/entries.h"
#include "native/movement.h"
#include "native/routine_models.h"

namespace vorblix::native {

namespace {

// Where the subroutines performed here and the hero's two continuations lie.
namespace at {
constexpr uint16_t add_vector = 0x2000, tile_of_position = 0x2018, queue_task = 0x0028;
constexpr uint16_t tile_address = 0x0065, tile_ahead = 0x200F, colour_address = 0x2052, tunnel_test = 0x205A;
constexpr uint16_t eat_dot = 0x19CD, bonus_item = 0x19B2;
// The hero's common end: from the call of the tile pair, which returns to
// 0x198B, its runs stop where they reach the bonus item's code, a fall
// into it included.
constexpr uint16_t tail_from = 0x198B;
}  // namespace at

// Stack bytes a run may leave below the lowest SP seen between two
// transfers (a push and pop inside one stretch of straight code).
constexpr uint16_t stack_margin = 16;

// The most stretches and pieces one run performs before it is given up.
constexpr int run_limit = 256;

}  // namespace

// The state of one body run. The run borrows the machine's board (its ROM
// is what the program's instructions read, its work RAM the context's) and
// leaves it as it found it: work RAM is kept aside (a 1,008-byte copy costs
// far less than running the step twice), every write outside it is refused
// (which gives the run up), and finish() puts work RAM back. With the board
// the run has the executor's register record over it, SP, and the lowest SP
// seen (for the stack bytes left behind).
class MoveRun {
public:
    explicit MoveRun(RamCopyContext& c) : c_(c), board_(c.machine->board), s_{*c.machine} {
        if (c.journal_count != 0) c.leave = 1;  // a body starts on the machine's work RAM as it is
        start();
    }
    MoveRun(const MoveRun&) = delete;
    MoveRun& operator=(const MoveRun&) = delete;

    // >>memory under the RAM-copy rule
    uint8_t read(uint16_t a) {
        if ((a >= RamCopyContext::ram_first && a < RamCopyContext::ram_end) || a < 0x4800 ||
            (a & 0xFFBF) == 0x5000)
            return machine::read_byte(board_, a);
        leave_ = 1;
        return 0;
    }
    void write(uint16_t a, uint8_t v) {
        if (a < RamCopyContext::ram_first || a >= RamCopyContext::ram_end)
            leave_ = 1;
        else
            machine::write_byte(board_, a, v);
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

    // The three subroutines, each through its one model (routine_models.h)
    // on this run's memory, then its RET.
    // 0x2000: H := (IY+1) + (IX+1), L := (IY+0) + (IX+0).
    void add_vector() {
        model::position_sum(s_, *this);
        ret();
    }

    // 0x2018: the tile pair of the position in HL (L = x, H = y).
    void tile_of_position() {
        model::pixel_to_tile(s_.a, s_.f, s_.h, s_.l);
        charge(model::pixel_to_tile_cost.t_states, model::pixel_to_tile_cost.m1);
        ret();
    }

    // RST 0x28: the two bytes after the RST (task, argument) into the queue,
    // and back past the two bytes.
    void queue_task() {
        const uint16_t r = pop();
        s_.b = read(r);
        s_.c = read(static_cast<uint16_t>(r + 1));
        push(static_cast<uint16_t>(r + 2));
        charge(model::queue_inline_cost.t_states, model::queue_inline_cost.m1);
        uint16_t hl = 0;
        const CycleTally t = model::queue_pair(*this, s_.b, s_.c, s_.f, hl);
        s_.set_hl(hl);
        charge(t.t_states, t.m1);
        ret();
    }

    // 0x0065, 0x200F, 0x2052 and 0x205A: the tile and colour routines
    // through their models on this run's registers, then their RET. Their
    // inner calls and saved registers go at most 8 bytes below SP; their
    // writes, as the run's, are confined to work RAM.
    template <void (*work)(ExecState&, uint16_t&)>
    void tile_routine() {
        low_sp_ = std::min(low_sp_, static_cast<uint16_t>(sp_ - 8));
        work(s_, sp_);
        ret();
    }

    // >>running

    // Runs from pc: stretches of the program's instructions, the pieces at
    // their addresses. Ends when the routine returns above the entry SP
    // (exit 0), for the hero when it jumps on to the dot routine (exit 1)
    // or reaches the bonus item's code (exit 3), or gives up (leave).
    int run(uint16_t pc, bool hero) {
        // The runs stop only where this loop has work: the pieces and the
        // hero's way on to the dot routine.
        static const bool stops_marked = [] {
            static constexpr uint16_t stops[] = {at::add_vector,   at::tile_of_position, at::queue_task,
                                                 at::tile_address, at::tile_ahead,       at::colour_address,
                                                 at::tunnel_test,  at::eat_dot};
            mark_following_stops(stops);
            return true;
        }();
        (void)stops_marked;
        pc_ = pc;
        for (int n = 0; n < run_limit && !leave_ && !s_.strayed; ++n) {
            if (sp_ > entry_sp_) {
                // Only the routine's own RET may take SP above its entry.
                if (sp_ != entry_sp_ + 2 || pc_ != peek_word(*c_.machine, entry_sp_)) break;
                return ram_exit::ret;
            }
            switch (pc_) {
                case at::add_vector: add_vector(); continue;
                case at::tile_of_position: tile_of_position(); continue;
                case at::queue_task: queue_task(); continue;
                case at::tile_address: tile_routine<model::tile_address>(); continue;
                case at::tile_ahead: tile_routine<model::tile_ahead>(); continue;
                case at::colour_address: tile_routine<model::colour_address>(); continue;
                case at::tunnel_test: tile_routine<model::tunnel_test>(); continue;
                default: break;
            }
            if (hero && sp_ == entry_sp_ && pc_ == at::eat_dot) return ram_exit::to_19cd;
            if (hero && sp_ == entry_sp_ && pc_ == at::bonus_item) return bonus_item;
            stretch(hero && pc_ >= at::tail_from && pc_ < at::eat_dot, hero);
        }
        if (!s_.strayed) leave_ = 1;
        return ram_exit::ret;
    }

    // The hero's exit when it is on the bonus item.
    static constexpr int bonus_item = 3;

    // Everything the run left into the context: registers, tally, the stack
    // bytes below the entry SP that changed, and leave; work RAM goes back
    // as it was. A write the run refused, or a change in the alternate
    // registers, gives the run up.
    void finish() {
        const Board& b = board_;
        if (s_.strayed || s_.bc_alt != c_.machine->bc_alt || s_.de_alt != c_.machine->de_alt ||
            s_.hl_alt != c_.machine->hl_alt)
            leave_ = 1;
        c_.a = s_.a, c_.f = s_.f, c_.b = s_.b, c_.c = s_.c, c_.d = s_.d, c_.e = s_.e, c_.h = s_.h, c_.l = s_.l;
        c_.ix = s_.ix;
        c_.iy = s_.iy;
        c_.t_states += s_.t_states;
        c_.m1 += s_.m1;
        const uint32_t low =
            std::max<uint32_t>(RamCopyContext::ram_first, low_sp_ >= stack_margin ? low_sp_ - stack_margin : 0);
        const uint32_t high = std::min<uint32_t>(RamCopyContext::ram_end, entry_sp_);
        for (uint32_t a = low; a < high; ++a) {
            const uint32_t i = a - RamCopyContext::ram_first;
            if (b.ram[i] == saved_ram_[i]) continue;
            if (c_.log_count < 0 || static_cast<uint32_t>(c_.log_count) >= RamCopyContext::log_capacity) {
                leave_ = 1;
                break;
            }
            c_.log[c_.log_count++] = {static_cast<uint16_t>(a), b.ram[i]};
        }
        std::memcpy(board_.ram, saved_ram_, sizeof saved_ram_);
        c_.sp = entry_sp_;
        if (leave_) c_.leave = 1;
    }

private:
    // The run from the context's registers, with nothing done yet and work
    // RAM kept aside.
    void start() {
        const Machine& m = *c_.machine;
        s_.a = c_.a, s_.f = c_.f, s_.b = c_.b, s_.c = c_.c, s_.d = c_.d, s_.e = c_.e, s_.h = c_.h, s_.l = c_.l;
        s_.ix = c_.ix;
        s_.iy = c_.iy;
        s_.wz = m.wz;
        s_.bc_alt = m.bc_alt, s_.de_alt = m.de_alt, s_.hl_alt = m.hl_alt;
        s_.t_states = s_.m1 = 0;
        s_.strayed = 0;
        s_.confine = 1;  // as the executor's runs: writes outside work RAM are refused
        leave_ = 0;
        sp_ = low_sp_ = entry_sp_ = c_.sp;
        std::memcpy(saved_ram_, board_.ram, sizeof saved_ram_);
    }

    // One executor call from pc over the program's own instructions: on
    // through its jumps, calls and returns up to the next address where a
    // table holds other than the ordinary step (the pieces are among them),
    // the routine's own RET, and for the hero a transfer into its common
    // end; in the common end (in_tail) up to the bonus item's code.
    void stretch(bool in_tail, bool hero) {
        ExecResult r;
        uint16_t sp = sp_;
        const uint32_t before = s_.t_states;
        if (in_tail)
            execute_following(r, s_, sp, pc_, entry_sp_, 0, 0, at::bonus_item);
        else if (hero)
            execute_following(r, s_, sp, pc_, entry_sp_, at::tail_from, at::eat_dot);
        else
            execute_following(r, s_, sp, pc_, entry_sp_, 0, 0);
        if (r.halted || r.iff != -1 || r.im != -1 || r.i != -1 || r.vector != -1 || r.prefix_exit ||
            (s_.t_states == before && r.next_pc == pc_)) {
            leave_ = 1;
            return;
        }
        sp_ = sp;
        low_sp_ = std::min({low_sp_, sp_, r.low_sp});
        pc_ = r.next_pc;
    }

    RamCopyContext& c_;
    Board& board_;
    uint8_t saved_ram_[sizeof Board::ram];
    ExecState s_;
    uint16_t sp_ = 0, low_sp_ = 0, entry_sp_ = 0, pc_ = 0;
    uint8_t leave_ = 0;
};

// >>bodies

int body_1806(RamCopyContext& c) {
    MoveRun run(c);
    const int exit = run.run(0x1806, true);
    run.finish();
    return exit;
}

int body_1B36(RamCopyContext& c, int g) {
    static constexpr uint16_t entry[4] = {0x1B36, 0x1C4B, 0x1D22, 0x1DF9};
    MoveRun run(c);
    const int exit = run.run(entry[g & 3], false);
    run.finish();
    if (exit != ram_exit::ret) c.leave = 1;  // a ghost's step always returns
    return ram_exit::ret;
}

// >>entries

namespace {

// Whether the tasks a step may queue (at most pushes of them) all land
// inside work RAM: a loaded state can hold any queue pointer. Each push
// moves the pointer on from its old value, whatever its slots overwrote.
bool queue_fits(const uint8_t* ram, int pushes) {
    uint16_t p = logic::ram_word(ram, ram::task_queue_pointer);
    for (int i = 0; i < pushes; ++i) {
        const auto low = static_cast<uint8_t>(p);
        if (!logic::in_copy(p) || !logic::in_copy((p & 0xFF00) | static_cast<uint8_t>(low + 1))) return false;
        p = static_cast<uint16_t>((p & 0xFF00) | (low == 0xFE ? 0xC0 : static_cast<uint8_t>(low + 2)));
    }
    return true;
}

template <int ghost>
void ghost_entry(Machine& m, uint16_t pc) {
    if (!queue_fits(m.board.ram, 1)) return exec_step_unbounded(m, pc);
    RamCopyContext c;
    begin_ram_copy(c, m);
    body_1B36(c, ghost);
    c.undo();
    if (ram_copy_given_up(m, c)) return exec_step_unbounded(m, pc);
    logic::ghost_step(m.board.ram, {m.board.video, m.board.colour}, ghost);
    commit_ram_copy(m, c, ram_exit::ret, m.board.ram);
}

}  // namespace

void at_1806(Machine& m, uint16_t pc) {
    if (!queue_fits(m.board.ram, 2)) return exec_step_unbounded(m, pc);
    RamCopyContext c;
    begin_ram_copy(c, m);
    const int exit = body_1806(c);
    c.undo();
    if (exit == MoveRun::bonus_item || ram_copy_given_up(m, c)) return exec_step_unbounded(m, pc);
    const uint8_t in0 = machine::read_byte(m.board, 0x5000), in1 = machine::read_byte(m.board, 0x5040);
    logic::hero_step(m.board.ram, {m.board.video, m.board.colour}, static_cast<uint16_t>(in0 | in1 << 8), 0);
    commit_ram_copy(m, c, exit, m.board.ram);
}

void at_1B36(Machine& m, uint16_t pc) { ghost_entry<0>(m, pc); }
void at_1C4B(Machine& m, uint16_t pc) { ghost_entry<1>(m, pc); }
void at_1D22(Machine& m, uint16_t pc) { ghost_entry<2>(m, pc); }
void at_1DF9(Machine& m, uint16_t pc) { ghost_entry<3>(m, pc); }

}  // namespace vorblix::native

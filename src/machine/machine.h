#pragma once
// The arcade board without its processor: the Z80 register file, the board's
// address space with its decoders, the vertical-blank interrupt and the loop
// that runs one frame by dispatching native routines by program counter.
#include <cstdint>
#include <cstring>

#include "machine/ram_map.h"
#include "romset/romset.h"

namespace vorblix {

struct Machine;

// The native routine for one Z80 address: performs the work at pc, leaves
// m.pc at the next address to dispatch, adds its T-states to frame_cycles and
// its opcode fetches to R.
using NativeRoutine = void (*)(Machine& m, uint16_t pc);

// The board's address space. Every byte but rom is saved in a machine state.
struct Board {
    uint8_t in0 = 0xFF;    // read 0x5000-0x503F, active low
    uint8_t in1 = 0xFF;    // read 0x5040-0x507F, active low
    uint8_t dip = 0xC9;    // read 0x5080-0x50BF
    uint8_t port3 = 0xFF;  // read 0x50C0-0x50FF
    uint8_t rom[16384] = {};
    uint8_t video[1024] = {};
    uint8_t colour[1024] = {};
    uint8_t ram[1008] = {};        // work RAM 0x4C00-0x4FEF
    uint8_t sprite_attr[16] = {};  // 0x4FF0-0x4FFF
    uint8_t sprite_xy[16] = {};    // written at 0x5060-0x506F
    uint8_t sound[32] = {};        // written at 0x5040-0x505F
    uint8_t latch[8] = {};         // written at 0x5000-0x5007 (bit 0 of the value)
    uint8_t irq_vector = 0;        // OUT to port 0
};

struct Machine {
    uint16_t af = 0xFFFF, bc = 0, de = 0, hl = 0;
    uint16_t ix = 0, iy = 0;
    uint16_t sp = 0xFFFF;
    uint16_t pc = 0;
    uint16_t wz = 0;
    uint16_t af_alt = 0, bc_alt = 0, de_alt = 0, hl_alt = 0;
    uint8_t i = 0;
    uint8_t r = 0;
    uint8_t im = 0;
    uint8_t iff1 = 0, iff2 = 0;
    uint8_t halted = 0;
    uint8_t irq_blocked = 0;
    uint32_t prefix_stop = 0;  // 1 after a DD, 2 after an FD prefix cut at a frame's end
    Board board;
    uint32_t frame_count = 0;
    const NativeRoutine* routines = nullptr;  // 65,536 entries, indexed by address
    uint32_t frame_cycles = 0;
};

// The game options that pack into the DIP switch byte (standard 0xC9).
struct DipSettings {
    int32_t coinage = 1;      // bits 0-1
    int32_t lives = 2;        // bits 2-3: 1, 2, 3 or 5 lives
    int32_t bonus = 0;        // bits 4-5: extra life at 10,000 / 15,000 / 20,000 or none
    uint8_t difficulty = 1;   // bit 6: 1 normal, 0 hard
    uint8_t ghost_names = 1;  // bit 7: 1 normal, 0 alternate
};

// The two active-low input port bytes the per-tick driver fills.
struct InputPorts {
    uint8_t in0 = 0xFF;
    uint8_t in1 = 0xFF;
    uint8_t held15 = 0;  // 1 while input 15 is held
    DipSettings dip;
};

namespace machine {

constexpr uint32_t frame_tstates = 50688;  // 0xC600 T-states at 3.072 MHz: 60.606 frames/s

// Input indexes used by the callers of set_input.
enum Input : int {
    input_up = 0,
    input_left = 1,
    input_right = 2,
    input_down = 3,
    input_coin = 5,
    input_start1 = 13,
    input_start2 = 14,
};

// Resets registers and board and copies the program region into rom. False
// (rom left zero) when region 0 is not 16,384 bytes.
bool reset(Machine& m, const RomSet& roms);

// The read decoder.
inline uint8_t read_byte(const Board& b, uint16_t address) {
    if (ram::in_rom(address)) [[likely]]
        return b.rom[ram::rom_offset(address)];
    const uint16_t a = ram::board_cell(address);
    if (a < 0x4400) return b.video[a - 0x4000];
    if (a < 0x4800) return b.colour[a - 0x4400];
    if (a < ram::work_first) return 0xBF;
    if (a < ram::work_end) return b.ram[a - ram::work_first];
    if (a < 0x5000) return b.sprite_attr[a - ram::sprite_attributes];
    switch ((a >> 6) & 3) {
        case 0: return b.in0;
        case 1: return b.in1;
        case 2: return b.dip;
        default: return b.port3;
    }
}

// The write decoder: ROM, 0x4800-0x4BFF and unassigned I/O writes are dropped.
inline void write_byte(Board& b, uint16_t address, uint8_t value) {
    if (ram::in_rom(address)) return;
    const uint16_t a = ram::board_cell(address);
    if (a < 0x4400) {
        b.video[a - 0x4000] = value;
    } else if (a < 0x4800) {
        b.colour[a - 0x4400] = value;
    } else if (a < ram::work_first) {
        // no memory here
    } else if (a < ram::work_end) {
        b.ram[a - ram::work_first] = value;
    } else if (a < 0x5000) {
        b.sprite_attr[a - ram::sprite_attributes] = value;
    } else {
        const uint8_t low = a & 0xFF;
        if (low < 0x40) b.latch[low & 7] = value & 1;
        else if (low < 0x60) b.sound[low - 0x40] = value;
        else if (low < 0x70) b.sprite_xy[low - 0x60] = value;
        // 0x70-0xFF: nothing (0xC0-0xFF is the watchdog, not modelled)
    }
}

// A little-endian word: the low byte at address, the high byte at address
// + 1. A word wholly in work RAM (where the stack lives) is reached without
// the decoder; any other goes byte by byte through it.
inline uint16_t read_word(const Board& b, uint16_t address) {
    const uint16_t at = static_cast<uint16_t>(address - ram::work_first);
    if (at < ram::work_end - ram::work_first - 1) [[likely]]
        return static_cast<uint16_t>(b.ram[at] | b.ram[at + 1] << 8);
    return static_cast<uint16_t>(read_byte(b, address) | read_byte(b, static_cast<uint16_t>(address + 1)) << 8);
}
inline void write_word(Board& b, uint16_t address, uint16_t value) {
    const uint16_t at = static_cast<uint16_t>(address - ram::work_first);
    if (at < ram::work_end - ram::work_first - 1) [[likely]] {
        b.ram[at] = static_cast<uint8_t>(value);
        b.ram[at + 1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    write_byte(b, address, static_cast<uint8_t>(value));
    write_byte(b, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// n writes of value at address, address + 1, ... (wrapping at 0xFFFF), as n
// write_byte calls make them. A run wholly inside video, colour or work RAM
// is one block store.
inline void write_run(Board& b, uint16_t address, uint32_t n, uint8_t value) {
    if (!ram::in_rom(address)) {
        const uint32_t a = ram::board_cell(address);  // 0x4000-0x5FFF: no run below reaches bit 13
        uint8_t* block = nullptr;
        if (a + n <= 0x4400) block = b.video + (a - 0x4000);
        else if (a >= 0x4400 && a + n <= 0x4800) block = b.colour + (a - 0x4400);
        else if (a >= ram::work_first && a + n <= ram::work_end) block = b.ram + (a - ram::work_first);
        if (block) {
            std::memset(block, value, n);
            return;
        }
    }
    for (uint32_t i = 0; i < n; ++i) write_byte(b, static_cast<uint16_t>(address + i), value);
}

// OUT: port 0 sets the interrupt vector byte; other ports are ignored.
inline void write_port(Board& b, uint8_t port, uint8_t value) {
    if (port == 0) b.irq_vector = value;
}

// Advances R by fetches opcode fetches: bits 0-6 count, bit 7 is kept.
inline void advance_r(Machine& m, uint32_t fetches) {
    m.r = static_cast<uint8_t>(((m.r + fetches) & 0x7F) | (m.r & 0x80));
}

// HALT cycles of a halted machine with nothing to dispatch: each one opcode
// fetch of 4 T-states. R counts modulo 128, so n cycles at once leave the
// machine as n single ones do.
inline void idle_halt(Machine& m, uint32_t cycles = 1) {
    m.irq_blocked = 0;
    advance_r(m, cycles);
    m.frame_cycles += 4 * cycles;
}

// The fatal error for a pc without a native routine; does not return.
[[noreturn]] void fatal_no_native_routine(const Machine& m);
// What the machine does at a pc without a native routine: the fatal error,
// except during a trial run (runs_clean), where the address is recorded and
// the frame ends at once.
[[gnu::cold]] void no_native_routine(Machine& m);

// One dispatch: the routine at pc; with none, a HALT cycle while halted,
// else the fatal error.
inline void dispatch(Machine& m) {
    const NativeRoutine routine = m.routines ? m.routines[m.pc] : nullptr;
    if (routine) [[likely]]
        routine(m, m.pc);
    else if (m.halted)
        idle_halt(m);
    else
        no_native_routine(m);
}

// Runs one frame of 50,688 T-states and returns the new frame_count. A
// halted machine idles the rest of the frame in one step, with the same
// T-states, R and irq_blocked as one dispatch per HALT cycle would give.
uint32_t run_frame(Machine& m);
// The vertical-blank interrupt (mode 2), taken when latch 0, iff1 and not
// irq_blocked.
void interrupt(Machine& m);
// The fatal error for an explicit address.
[[noreturn]] void fatal_no_native_routine_at(uint16_t pc);
// Runs frames frames on a copy of m through m's routine table (m itself is
// not changed) and tells whether every dispatch found a routine. False, with
// the first address that had none in *stopped_at (when given), when one did
// not; a machine without a routine table cannot run and gives false.
bool runs_clean(const Machine& m, uint32_t frames, uint16_t* stopped_at);
// Starts a trial on a machine the caller owns: until end_trial, an address
// without a native routine is recorded and ends the frame at once instead of
// being the fatal error. Trials do not nest.
void begin_trial();
// Ends the trial; false, with the first address that had no routine in
// *stopped_at (when given), when one was reached.
bool end_trial(uint16_t* stopped_at);
// Packs the DIP settings into the switch byte (fields not masked).
uint8_t pack_dip(const DipSettings& dip);
// Input index 0-7 is in0 bit index, 8-15 in1 bit index-8; pressed clears it.
// Index 15 also records pressed in held15.
void set_input(InputPorts& ports, int index, bool pressed);

}  // namespace machine
}  // namespace vorblix

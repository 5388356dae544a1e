#include "machine/machine.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "machine/routine_table.h"

namespace vorblix::machine {

bool reset(Machine& m, const RomSet& roms) {
    m = Machine{};
    const auto& program = roms.regions[romset::program];
    if (program.size() != sizeof m.board.rom) return false;
    std::memcpy(m.board.rom, program.data(), sizeof m.board.rom);
    return true;
}

void fatal_no_native_routine_at(uint16_t pc) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "no native routine at address %04X (the machine without the Z80 cannot run a ROM "
                  "instruction)",
                  pc);
    log::fatal(text);
}

void fatal_no_native_routine(const Machine& m) { fatal_no_native_routine_at(m.pc); }

namespace {

// The trial run in progress (main thread only, like every machine run).
struct Trial {
    bool active = false;
    bool stopped = false;
    uint16_t pc = 0;
};
Trial trial;

}  // namespace

void no_native_routine(Machine& m) {
    if (!trial.active) fatal_no_native_routine(m);
    if (!trial.stopped) {
        trial.stopped = true;
        trial.pc = m.pc;
    }
    // Whatever routine got here returns at once, and run_frame ends the frame.
    if (m.frame_cycles < frame_tstates) m.frame_cycles = frame_tstates;
}

void begin_trial() { trial = Trial{true, false, 0}; }

bool end_trial(uint16_t* stopped_at) {
    const Trial done = trial;
    trial = Trial{};
    if (done.stopped && stopped_at) *stopped_at = done.pc;
    return !done.stopped;
}

bool runs_clean(const Machine& m, uint32_t frames, uint16_t* stopped_at) {
    if (!m.routines) return false;
    // A whole machine is some 20 KB: kept off the stack.
    static Machine copy;
    copy = m;
    begin_trial();
    for (uint32_t k = 0; k < frames && !trial.stopped; ++k) run_frame(copy);
    return end_trial(stopped_at);
}

namespace {

// A halted machine whose entry at pc idles (the ordinary step, or none) does
// nothing but HALT cycles until the frame's end: every dispatch there would
// come back to the same entry with the machine otherwise unchanged.
bool idles_to_frame_end(const Machine& m) {
    if (!m.halted) [[likely]]
        return false;
    const NativeRoutine routine = m.routines ? m.routines[m.pc] : nullptr;
    return routine == nullptr || routine == native::exec_step;
}

}  // namespace

uint32_t run_frame(Machine& m) {
    m.frame_cycles = 0;
    do {
        if (idles_to_frame_end(m)) {
            // The cycles that start before the frame's last T-state.
            idle_halt(m, (frame_tstates - m.frame_cycles + 3) / 4);
            break;
        }
        dispatch(m);
    } while (m.frame_cycles < frame_tstates);
    m.frame_count += 1;
    interrupt(m);
    return m.frame_count;
}

void interrupt(Machine& m) {
    if (!(m.board.latch[0] & 1) || !m.iff1 || m.irq_blocked) return;
    m.halted = 0;
    write_byte(m.board, static_cast<uint16_t>(m.sp - 2), m.pc & 0xFF);
    write_byte(m.board, static_cast<uint16_t>(m.sp - 1), m.pc >> 8);
    m.sp -= 2;
    m.iff1 = m.iff2 = 0;
    const uint16_t vector = static_cast<uint16_t>((m.i << 8) | m.board.irq_vector);
    m.pc = static_cast<uint16_t>(read_byte(m.board, vector) |
                                 (read_byte(m.board, static_cast<uint16_t>(vector + 1)) << 8));
}

uint8_t pack_dip(const DipSettings& d) {
    return static_cast<uint8_t>(d.coinage | d.lives << 2 | d.bonus << 4 | d.difficulty << 6 |
                                d.ghost_names << 7);
}

void set_input(InputPorts& ports, int index, bool pressed) {
    if (index < 0 || index > 15) return;
    uint8_t& port = index < 8 ? ports.in0 : ports.in1;
    const uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
    if (pressed) port = static_cast<uint8_t>(port & ~bit);
    else port = static_cast<uint8_t>(port | bit);
    if (index == 15) ports.held15 = pressed ? 1 : 0;
}

}  // namespace vorblix::machine

// machine::run_frame against one dispatch per HALT cycle: the synthetic demo
// spends almost every frame halted, and a frame that idles its rest in one
// step must leave the machine exactly as the cycle-by-cycle loop does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine/decoded_program.h"
#include "machine/machine.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

// The frame loop with every HALT cycle a dispatch of its own.
void reference_frame(Machine& m, uint64_t& idle_cycles) {
    m.frame_cycles = 0;
    do {
        if (m.halted) ++idle_cycles;
        machine::dispatch(m);
    } while (m.frame_cycles < machine::frame_tstates);
    m.frame_count += 1;
    machine::interrupt(m);
}

// Every field of the two machines; the names of those that differ.
std::string difference(const Machine& a, const Machine& b) {
    std::string text;
    auto check = [&text](const char* name, uint64_t x, uint64_t y) {
        if (x != y) text += std::string(" ") + name;
    };
    check("af", a.af, b.af);
    check("bc", a.bc, b.bc);
    check("de", a.de, b.de);
    check("hl", a.hl, b.hl);
    check("ix", a.ix, b.ix);
    check("iy", a.iy, b.iy);
    check("sp", a.sp, b.sp);
    check("pc", a.pc, b.pc);
    check("wz", a.wz, b.wz);
    check("af_alt", a.af_alt, b.af_alt);
    check("bc_alt", a.bc_alt, b.bc_alt);
    check("de_alt", a.de_alt, b.de_alt);
    check("hl_alt", a.hl_alt, b.hl_alt);
    check("i", a.i, b.i);
    check("r", a.r, b.r);
    check("im", a.im, b.im);
    check("iff1", a.iff1, b.iff1);
    check("iff2", a.iff2, b.iff2);
    check("halted", a.halted, b.halted);
    check("irq_blocked", a.irq_blocked, b.irq_blocked);
    check("prefix_stop", a.prefix_stop, b.prefix_stop);
    check("frame_count", a.frame_count, b.frame_count);
    check("frame_cycles", a.frame_cycles, b.frame_cycles);
    check("routines", reinterpret_cast<uintptr_t>(a.routines), reinterpret_cast<uintptr_t>(b.routines));
    check("board", std::memcmp(&a.board, &b.board, sizeof(Board)) != 0, 0);
    return text;
}

TEST(RunFrame, HaltIdlingInOneStepMatchesOneDispatchPerCycleFor60000Frames) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::starts);
    std::string error;
    ASSERT_TRUE(native::install_rom_program(roms, error)) << error;
    ASSERT_TRUE(native::build_routine_table(error)) << error;
    auto fast = std::make_unique<Machine>();
    auto reference = std::make_unique<Machine>();
    for (Machine* m : {fast.get(), reference.get()}) {
        machine::reset(*m, roms);
        m->routines = native::routine_table();
    }
    uint64_t idle_cycles = 0;
    for (int frame = 0; frame < 60000; ++frame) {
        // A coin, START 1, then the joystick turned every few seconds.
        uint8_t in0 = (frame >= 400 && frame <= 404) ? 0xDF : 0xFF;
        if (frame > 600) in0 = static_cast<uint8_t>(0xFF & ~(1u << ((frame / 300) % 4)));
        const uint8_t in1 = (frame >= 420 && frame <= 423) ? 0xDF : 0xFF;
        fast->board.in0 = reference->board.in0 = in0;
        fast->board.in1 = reference->board.in1 = in1;
        EXPECT_EQ(machine::run_frame(*fast), static_cast<uint32_t>(frame + 1));
        reference_frame(*reference, idle_cycles);
        if (frame % 1000 == 999 || frame < 1000) {
            const std::string diff = difference(*fast, *reference);
            ASSERT_EQ(diff, "") << "after frame " << frame + 1;
        }
    }
    EXPECT_EQ(difference(*fast, *reference), "");
    EXPECT_EQ(machine::read_byte(fast->board, ram::main_state), 3) << "the demo is playing";
    // Most of each frame is idle: the one-step path was taken.
    EXPECT_GT(idle_cycles, 60000u * 10000u);
}

}  // namespace
}  // namespace vorblix

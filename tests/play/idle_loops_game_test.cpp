// Idle loops over a whole played game: the playing set, driven by the
// self test's inputs, ends every frame the same with the idle passes counted
// at once as with every pass run, on both routine tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "machine/idle_loops.h"
#include "machine/machine.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "play/replay.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

// Every register and counter a frame can leave different.
void expect_same_machine(const Machine& a, const Machine& b, int frame) {
    const auto regs = [](const Machine& m) {
        return std::tuple(m.af, m.bc, m.de, m.hl, m.ix, m.iy, m.sp, m.pc, m.wz, m.r, m.halted, m.irq_blocked,
                          m.frame_cycles, m.prefix_stop, m.i, m.iff1, m.af_alt, m.bc_alt, m.de_alt, m.hl_alt);
    };
    ASSERT_TRUE(regs(a) == regs(b)) << "frame " << frame;
    ASSERT_EQ(std::memcmp(&a.board, &b.board, sizeof(Board)), 0) << "frame " << frame;
}

TEST(IdleLoops, EveryFrameOfThePlayingSetEndsAsWithEveryPassRun) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::string error;
    ASSERT_TRUE(native::install_rom_program(roms, error)) << error;
    ASSERT_TRUE(native::build_routine_table(error)) << error;
    EXPECT_NE(native::instruction_slots()[0x3075] & native::slot_idle_head, 0u) << "the task queue's wait";
    for (const NativeRoutine* table : {native::routine_table(), native::generic_routine_table()}) {
        auto counted = std::make_unique<Machine>(), stepped = std::make_unique<Machine>();
        for (Machine* m : {counted.get(), stepped.get()}) {
            ASSERT_TRUE(machine::reset(*m, roms));
            m->routines = table;
        }
        AutoplayState autoplay;
        InputPorts ports;
        int frames_in_play = 0;
        for (int frame = 0; frame < 6000; ++frame) {
            replay::autoplay_step(autoplay, ports);
            for (Machine* m : {counted.get(), stepped.get()}) {
                m->board.in0 = ports.in0;
                m->board.in1 = ports.in1;
            }
            native::idle_loops_on = 1;
            machine::run_frame(*counted);
            native::idle_loops_on = 0;
            machine::run_frame(*stepped);
            native::idle_loops_on = 1;
            expect_same_machine(*counted, *stepped, frame);
            if (testing::Test::HasFatalFailure()) return;
            frames_in_play += machine::read_byte(counted->board, ram::main_state) == 3;
        }
        EXPECT_GT(frames_in_play, 1000) << "a game was played";
    }
}

}  // namespace
}  // namespace vorblix

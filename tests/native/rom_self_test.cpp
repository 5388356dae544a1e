// The translated routines against the user's own ROM. Where the variable
// VORBLIX_ROM names a "gulpo.zip", the machine runs from reset through
// thousands of frames of attract mode and of a game played by the seeded
// autoplay inputs of scripted runs, twice: through the translated table and
// through the all-generic table.
// After every frame the two machines must be alike: the same machine hash
// and picture fingerprint (the figures a hash log compares), and indeed every
// register and board byte. At the first frame where they are not, the frame is run again from its start, dispatch by dispatch
// in step, to name the address and the routine where the two part.
//
// No ROM set comes with the project, so without the variable the test says
// why it is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "machine/decoded_program.h"
#include "machine/machine.h"
#include "machine/routine_table.h"
#include "play/hash.h"
#include "play/replay.h"
#include "romset/loader.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

constexpr uint32_t frame_end = 50688;
constexpr int attract_frames = 3000;
constexpr int game_frames = 6000;

// Every field of the machine that a frame can change.
bool alike(const Machine& a, const Machine& b) {
    return a.af == b.af && a.bc == b.bc && a.de == b.de && a.hl == b.hl && a.ix == b.ix && a.iy == b.iy &&
           a.sp == b.sp && a.pc == b.pc && a.wz == b.wz && a.af_alt == b.af_alt && a.bc_alt == b.bc_alt &&
           a.de_alt == b.de_alt && a.hl_alt == b.hl_alt && a.i == b.i && a.r == b.r && a.im == b.im &&
           a.iff1 == b.iff1 && a.iff2 == b.iff2 && a.halted == b.halted && a.irq_blocked == b.irq_blocked &&
           a.prefix_stop == b.prefix_stop && a.frame_cycles == b.frame_cycles &&
           std::memcmp(&a.board, &b.board, sizeof a.board) == 0;
}

bool translated_at(uint16_t address) {
    for (const native::TranslatedEntry& e : native::translated_routines())
        if (e.address == address) return true;
    return false;
}

// One dispatch as the frame loop does it; false when the machine only idles
// on a HALT to the frame's end (both tables alike there).
bool dispatch_once(Machine& m) {
    const NativeRoutine r = m.routines[m.pc];
    if (m.halted && (r == nullptr || r == native::exec_step)) return false;
    if (r == nullptr) return false;
    r(m, m.pc);
    return true;
}

// The frame from its start (both machines alike), translated dispatch by
// dispatch with the generic machine brought to the same T-state after each:
// where they first differ, and through which routine.
std::string where_they_part(const Machine& start, const NativeRoutine* translated_table,
                            const NativeRoutine* generic_table) {
    auto t = std::make_unique<Machine>(start);
    auto g = std::make_unique<Machine>(start);
    t->routines = translated_table;
    g->routines = generic_table;
    t->frame_cycles = g->frame_cycles = 0;
    char text[160];
    while (t->frame_cycles < frame_end) {
        const uint16_t at = t->pc;
        if (!dispatch_once(*t)) break;
        while (g->frame_cycles < t->frame_cycles && g->frame_cycles < frame_end)
            if (!dispatch_once(*g)) break;
        if (!alike(*t, *g)) {
            if (translated_at(at))
                std::snprintf(text, sizeof text, "at address %04X, in the translated routine native::at_%04X", at, at);
            else
                std::snprintf(text, sizeof text, "at address %04X, in a generic step after it", at);
            return text;
        }
    }
    return "in the frame's end (interrupt or HALT idling)";
}

// Runs the set from reset through attract frames and game frames with both
// tables; empty when they agree after every frame, else where they part.
std::string first_difference(const RomSet& roms, int attract, int game) {
    std::string error;
    if (!native::install_rom_program(roms, error) || !native::build_routine_table(error)) return "not built: " + error;
    const NativeRoutine* translated_table = native::routine_table();
    const NativeRoutine* generic_table = native::generic_routine_table();
    if (!translated_table || !generic_table) return "no routine table";
    auto t = std::make_unique<Machine>();
    auto g = std::make_unique<Machine>();
    if (!machine::reset(*t, roms) || !machine::reset(*g, roms)) return "the program ROM has the wrong size";
    t->routines = translated_table;
    g->routines = generic_table;
    auto before = std::make_unique<Machine>();
    AutoplayState autoplay;  // the seeded inputs of scripted runs: a coin, START 1, then the joystick
    InputPorts ports;
    std::string t_picture, g_picture;
    for (int frame = 0; frame < attract + game; ++frame) {
        if (frame >= attract) replay::autoplay_step(autoplay, ports);
        t->board.in0 = g->board.in0 = ports.in0;
        t->board.in1 = g->board.in1 = ports.in1;
        *before = *t;
        machine::run_frame(*t);
        machine::run_frame(*g);
        play::picture_state_sha1(t_picture, t->board);
        play::picture_state_sha1(g_picture, g->board);
        if (play::machine_hash(t->board) != play::machine_hash(g->board) || t_picture != g_picture || !alike(*t, *g))
            return "frame " + std::to_string(frame) + (frame < attract ? " (attract mode)" : " (the game)") +
                   ": the tables part " + where_they_part(*before, translated_table, generic_table);
    }
    return "";
}

// The comparison itself, on synthetic sets: the standard one keeps clear of
// the translated addresses, so both tables agree; the variant that calls
// the level set-up at start-up parts at once (the filler runs there on the
// all-generic table), and the report names the routine.
TEST(RomSelfTest, NamesTheFrameAndTheRoutineWhereTheTablesPart) {
    EXPECT_EQ(first_difference(test::synthetic_rom_set(), 300, 600), "");
    const std::string parted = first_difference(test::synthetic_rom_set(test::SyntheticVariant::shows_level), 300, 0);
    EXPECT_NE(parted.find("(attract mode): the tables part at address 070E, in the translated routine native::at_070E"),
              std::string::npos)
        << parted;
    EXPECT_EQ(parted.rfind("frame ", 0), 0u) << parted;
}

TEST(RomSelfTest, TranslatedAndGenericTablesAgreeFrameByFrame) {
    const char* path = std::getenv("VORBLIX_ROM");
    if (!path || !*path)
        GTEST_SKIP() << "VORBLIX_ROM is not set: this test needs the user's own ROM set (the path of gulpo.zip), "
                        "and no ROM set comes with the project";
    RomSet roms;
    std::string error;
    ASSERT_TRUE(romset::load_rom_zip(path, roms, error)) << error;
    EXPECT_EQ(first_difference(roms, attract_frames, game_frames), "");
}

}  // namespace
}  // namespace vorblix

// The translated routines in a running program. The machine runs from reset
// through thousands of frames of attract mode and of games played by the
// seeded autoplay inputs of scripted runs (on the playing set, the one-player
// game with the joystick steered toward the dots), twice: through the translated
// table and through the all-generic table. It runs on the playing synthetic
// set (the reconstructions of the translated routines with the test
// program's own maze game around them) in every test run, and on the user's
// own ROM set where the variable VORBLIX_ROM names a "gulpo.zip".
// After every frame the two machines must be alike: the same machine hash
// and picture fingerprint (the figures a hash log compares), and indeed every
// register and board byte. At the first frame where they are not, the frame is run again from its start, dispatch by dispatch
// in step, to name the address and the routine where the two part.
//
// No ROM set comes with the project, so without the variable that test says
// why it is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "machine/decoded_program.h"
#include "machine/machine.h"
#include "machine/routine_table.h"
#include "native/harness.h"
#include "native/table.h"
#include "play/hash.h"
#include "play/replay.h"
#include "romset/loader.h"
#include "support/playing_program.h"
#include "support/steered_game.h"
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

std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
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
// dispatch with the generic machine brought to the same T-state after each
// (a generic step can run on past a translated routine's exit, so the two
// are compared only where they have run the same T-states): where they
// first differ, and through which routine, the first translated one
// dispatched since they were last alike.
struct Parting {
    std::string where;
    int entry = -1;  // the translated entry named, or -1
};
Parting where_they_part(const Machine& start, const NativeRoutine* translated_table,
                        const NativeRoutine* generic_table) {
    auto t = std::make_unique<Machine>(start);
    auto g = std::make_unique<Machine>(start);
    t->routines = translated_table;
    g->routines = generic_table;
    t->frame_cycles = g->frame_cycles = 0;
    char text[160];
    uint16_t alike_at = t->pc;  // where they were last alike
    int entry = -1;             // the first translated entry since then
    while (t->frame_cycles < frame_end) {
        const uint16_t at = t->pc;
        if (entry < 0 && translated_at(at)) entry = at;
        if (!dispatch_once(*t)) break;
        while (g->frame_cycles < t->frame_cycles && g->frame_cycles < frame_end)
            if (!dispatch_once(*g)) break;
        if (g->frame_cycles != t->frame_cycles) continue;
        if (!alike(*t, *g)) {
            if (entry >= 0)
                std::snprintf(text, sizeof text, "at address %04X, in the translated routine native::at_%04X",
                              entry, entry);
            else
                std::snprintf(text, sizeof text, "at address %04X, in a generic step after it", alike_at);
            return {text, entry};
        }
        alike_at = t->pc;
        entry = -1;
    }
    if (entry >= 0) return {"after the translated routine native::at_" + hex4(static_cast<uint16_t>(entry)) +
                                ", by the frame's end", entry};
    return {"in the frame's end (interrupt or HALT idling)", -1};
}

// How often each translated entry was dispatched on the translated machine:
// its table holds count_entry at every entry address, which counts and then
// runs the entry itself.
uint64_t reached[65536];
NativeRoutine counted[65536];

void count_entry(Machine& m, uint16_t pc) {
    ++reached[pc];
    counted[pc](m, pc);
}

// The inputs of one frame, by frame number from reset, from the machine as
// the frame before left it (both machines alike there).
using Inputs = std::function<void(int frame, const Board& board, InputPorts& ports)>;

// Attract mode until game_from, then the seeded autoplay (a coin, START 1,
// then the joystick; steered, the joystick toward the dots in place of the
// seeded directions); with two_players, a second coin and START 2 in place
// of START 1.
Inputs attract_then_autoplay(int game_from, bool two_players, bool steered = false) {
    return [game_from, two_players, steered, autoplay = AutoplayState{}](int frame, const Board& board,
                                                                         InputPorts& ports) mutable {
        if (frame < game_from) return;
        replay::autoplay_step(autoplay, ports);
        const uint64_t f = autoplay.frame - 1;
        if (steered && f > 429) {
            for (int d = machine::input_up; d <= machine::input_down; ++d) machine::set_input(ports, d, false);
            test::steer(board, ports, test::SteerGoal::dots);
        }
        if (!two_players) return;
        if (f >= 410 && f <= 414) machine::set_input(ports, machine::input_coin, true);
        machine::set_input(ports, machine::input_start1, false);
        machine::set_input(ports, machine::input_start2, f >= 420 && f <= 423);
    };
}

// Runs the set from reset for the given frames with both tables; empty when
// they agree after every frame, else where they part. attract is the first
// frame with inputs (for the message).
// With known, a parting in an entry of the exactness exceptions (the
// entries that set fewer registers than the ROM's instructions, or whose
// description leaves their choices open: test::exactness_exceptions) is
// counted there instead of ending the run.
bool exactness_exception(uint16_t address) {
    for (const test::Exactness& x : test::exactness_exceptions())
        if (x.address == address) return true;
    return false;
}

std::string first_difference(const RomSet& roms, int frames, int attract, const Inputs& inputs,
                             std::map<uint16_t, int>* known = nullptr) {
    std::string error;
    if (!native::install_rom_program(roms, error) || !native::build_routine_table(error)) return "not built: " + error;
    const NativeRoutine* translated_table = native::routine_table();
    const NativeRoutine* generic_table = native::generic_routine_table();
    if (!translated_table || !generic_table) return "no routine table";
    auto counting_table = std::make_unique<NativeRoutine[]>(65536);
    std::copy_n(translated_table, 65536, counting_table.get());
    for (const native::TranslatedEntry& e : native::translated_routines()) {
        counted[e.address] = e.routine;
        counting_table[e.address] = count_entry;
    }
    auto t = std::make_unique<Machine>();
    auto g = std::make_unique<Machine>();
    if (!machine::reset(*t, roms) || !machine::reset(*g, roms)) return "the program ROM has the wrong size";
    t->routines = counting_table.get();
    g->routines = generic_table;
    auto before = std::make_unique<Machine>();
    InputPorts ports;
    std::string t_picture, g_picture;
    for (int frame = 0; frame < frames; ++frame) {
        inputs(frame, t->board, ports);
        t->board.in0 = g->board.in0 = ports.in0;
        t->board.in1 = g->board.in1 = ports.in1;
        *before = *t;
        machine::run_frame(*t);
        machine::run_frame(*g);
        play::picture_state_sha1(t_picture, t->board);
        play::picture_state_sha1(g_picture, g->board);
        if (play::machine_hash(t->board) == play::machine_hash(g->board) && t_picture == g_picture && alike(*t, *g))
            continue;
        const Parting p = where_they_part(*before, translated_table, generic_table);
        if (known && p.entry >= 0 && exactness_exception(static_cast<uint16_t>(p.entry))) {
            // A routine that its own description lets differ: counted, and
            // the comparison goes on from the translated machine.
            ++(*known)[static_cast<uint16_t>(p.entry)];
            *g = *t;
            g->routines = generic_table;
            continue;
        }
        return "frame " + std::to_string(frame) + (frame < attract ? " (attract mode)" : " (the game)") +
               ": the tables part " + p.where;
    }
    return "";
}

std::string first_difference(const RomSet& roms, int attract, int game) {
    return first_difference(roms, attract + game, attract, attract_then_autoplay(attract, false));
}

// The comparison itself, on synthetic sets: the standard one keeps clear of
// the translated addresses, so both tables agree; the variant that calls
// the level set-up at start-up parts at once (the filler runs there on the
// all-generic table), and the report names the routine.
TEST(RomSelfTest, NamesTheFrameAndTheRoutineWhereTheTablesPart) {
    EXPECT_EQ(first_difference(test::synthetic_rom_set(), 300, 600), "");
    const std::string parted = first_difference(test::synthetic_rom_set(test::SyntheticVariant::shows_level), 300, 0);
    EXPECT_NE(parted.find("(attract mode): the tables part "), std::string::npos) << parted;
    EXPECT_NE(parted.find("the translated routine native::at_070E"), std::string::npos) << parted;
    EXPECT_EQ(parted.rfind("frame ", 0), 0u) << parted;
}

// The translated entries that the playing program does not reach, with the
// reason. Every other entry must be reached.
struct Unreached {
    uint16_t address;
    const char* why;
};
constexpr const char* cut_only =
    "a resume address: dispatched only when a frame ends on that very instruction of the loop";
constexpr Unreached unreached[] = {
    {0x23FB, cut_only},
    {0x2408, cut_only},
    {0x2414, cut_only},
    {0x2A53, cut_only},
    {0x2A55, cut_only},
    {0x2A56, cut_only},
    {0x2A57, cut_only},
};

// The playing set in every test run: attract mode, a one-player game and a
// two-player game, both tables compared after every frame; how often each
// translated entry was reached is printed, and each must be reached or be
// named above with its reason.
TEST(RomSelfTest, PlayingProgramAgreesFrameByFrameAndReachesTheEntries) {
    std::fill(std::begin(reached), std::end(reached), 0);
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::map<uint16_t, int> known;
    EXPECT_EQ(first_difference(roms, 9000, 1000, attract_then_autoplay(1000, false, true), &known), "");
    EXPECT_EQ(first_difference(roms, 4500, 500, attract_then_autoplay(500, true), &known), "");
    EXPECT_GT(reached[0x070E], 2u) << "no maze is cleared: the level set-up runs only at the two games' starts";
    for (const auto& [address, frames] : known)
        std::printf("the tables part in %d frames at %04X, an entry that its description lets differ\n", frames,
                    address);

    for (const std::string& line : test::playing_program_disagreements())
        std::printf("reconstructions disagree at %s\n", line.c_str());
    int shown = 0;
    for (const native::TranslatedEntry& e : native::translated_routines()) {
        std::printf("%04X %8llu%s", e.address, static_cast<unsigned long long>(reached[e.address]),
                    ++shown % 6 == 0 ? "\n" : "   ");
        const Unreached* named = nullptr;
        for (const Unreached& u : unreached)
            if (u.address == e.address) named = &u;
        if (named)
            EXPECT_EQ(reached[e.address], 0u) << std::hex << e.address << " is reached now: take it off the list";
        else
            EXPECT_GT(reached[e.address], 0u) << "the playing program never reaches " << std::hex << e.address;
    }
    std::printf("\n");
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

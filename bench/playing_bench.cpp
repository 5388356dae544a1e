// The playing synthetic program (the reconstructions of the translated
// routines with the test program's maze game around them) frame after frame
// from reset, attract mode and a game on the seeded autoplay inputs: frames
// per second through the translated table, and in the same run, on the same
// image and inputs, how many times faster that is than the all-generic table
// (over_generic) and than libz80ex running the image's bytes (over_reference).
// The frames go in rounds of a few: each round the other two machines take
// the translated one's state and all three run the round's frames on the
// same inputs, one machine after the other, so that all three run the same
// frames (the translated routines that set fewer registers would otherwise
// let them drift apart) and each one's frames are timed back to back, as the
// program runs them, not each after the other two have had the caches. The
// argument 0 runs every pass of the idle loops instruction by instruction,
// to compare.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "machine/decoded_program.h"
#include "machine/idle_loops.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "play/replay.h"
#include "support/reference_z80.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

constexpr int frames_per_game = 4000;  // then all three start again from reset
constexpr int frames_per_round = 8;

struct Runs {
    RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::unique_ptr<Machine> translated = std::make_unique<Machine>();
    std::unique_ptr<Machine> generic = std::make_unique<Machine>();
    test::ReferenceZ80 reference;
    AutoplayState autoplay;
    InputPorts ports;
    InputPorts round[frames_per_round];
    int frame = 0;

    void restart() {
        machine::reset(*translated, roms);
        machine::reset(*generic, roms);
        translated->routines = native::routine_table();
        generic->routines = native::generic_routine_table();
        machine::reset(*reference.machine, roms);
        reference.board_ports = true;
        reference.load_registers(*reference.machine);
        autoplay = AutoplayState{};
        ports = InputPorts{};
        frame = 0;
    }

    // The generic machine and the reference from the translated machine's
    // state. A frame that ended after a prefix byte or in HALT is left out
    // (the reference cannot start there), and the three go on apart.
    void resynchronise() {
        const Machine& t = *translated;
        if (t.prefix_stop != 0 || t.halted) return;
        const NativeRoutine* table = generic->routines;
        *generic = t;
        generic->routines = table;
        *reference.machine = t;
        reference.load_registers(t);
        reference.set_reg(regIM, t.im);
    }

    // The inputs of the round's frames, the same for all three.
    void round_inputs() {
        for (InputPorts& p : round) {
            replay::autoplay_step(autoplay, ports);
            p = ports;
        }
    }

    // One frame of the reference: whole instructions to the frame's end, then
    // the vertical-blank interrupt when the board has it enabled.
    void reference_frame() {
        uint32_t used = 0;
        while (used < machine::frame_tstates) used += reference.step();
        if (reference.machine->board.latch[0] & 1) z80ex_int(reference.cpu);
    }
};

void BM_PlayingFrame(benchmark::State& state) {
    auto runs = std::make_unique<Runs>();
    std::string error;
    if (!native::install_rom_program(runs->roms, error) || !native::build_routine_table(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    runs->restart();
    native::idle_loops_on = state.range(0) != 0 ? 1 : 0;
    using clock = std::chrono::steady_clock;
    // The round's frames of one machine, timed as a whole.
    auto time_round = [&](Machine& m, auto&& run) {
        const auto t0 = clock::now();
        for (const InputPorts& p : runs->round) {
            m.board.in0 = p.in0;
            m.board.in1 = p.in1;
            run();
        }
        return clock::now() - t0;
    };
    clock::duration translated{}, generic{}, reference{};
    int64_t frames = 0;
    for (auto _ : state) {
        if (runs->frame + frames_per_round > frames_per_game) runs->restart();
        runs->resynchronise();
        runs->round_inputs();
        runs->frame += frames_per_round;
        const clock::duration t = time_round(*runs->translated, [&] { machine::run_frame(*runs->translated); });
        generic += time_round(*runs->generic, [&] { machine::run_frame(*runs->generic); });
        reference += time_round(*runs->reference.machine, [&] { runs->reference_frame(); });
        translated += t;
        frames += frames_per_round;
        state.SetIterationTime(std::chrono::duration<double>(t).count() / frames_per_round);
    }
    native::idle_loops_on = 1;
    state.SetLabel(state.range(0) != 0 ? "idle loops counted at once" : "every idle pass run");
    const double t = std::chrono::duration<double>(translated).count();
    if (t <= 0) return;
    state.counters["frames/s"] = static_cast<double>(frames) / t;
    state.counters["over_generic"] = std::chrono::duration<double>(generic).count() / t;
    state.counters["over_reference"] = std::chrono::duration<double>(reference).count() / t;
}
BENCHMARK(BM_PlayingFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.25);

}  // namespace
}  // namespace vorblix

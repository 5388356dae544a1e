// Headless frames of the machine: a game in play on the playing synthetic
// program through the routine table, frame after frame with its interrupt,
// as frames per second and times real time (60.606 frames per second); and
// the whole headless picture dump of 60,000 frames of the small demo program
// as the program runs it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "app/headless.h"
#include "log/log.h"
#include "machine/decoded_program.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "play/replay.h"
#include "support/synthetic_roms.h"
#include "video/graphics.h"

namespace vorblix {
namespace {

constexpr double machine_rate = 60.60606060606061;

const RomSet& prepared_roms() {
    static const RomSet roms = [] {
        RomSet r = test::synthetic_rom_set(test::SyntheticVariant::starts);
        std::string error;
        if (!native::install_rom_program(r, error) || !native::build_routine_table(error))
            std::fprintf(stderr, "synthetic program refused: %s\n", error.c_str());
        video::decode_graphics(r, video::graphics);
        return r;
    }();
    return roms;
}

void label_rate(benchmark::State& state, double frames) {
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(frames / machine_rate, benchmark::Counter::kIsRate);
}

// A frame of a game in play on the playing set, on the seeded autoplay
// inputs; the game starts again from its first frame in play when it ends.
void BM_RunFrame(benchmark::State& state) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::playing);
    std::string error;
    if (!native::install_rom_program(roms, error) || !native::build_routine_table(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto m = std::make_unique<Machine>();
    machine::reset(*m, roms);
    m->routines = native::routine_table();
    AutoplayState autoplay;
    InputPorts ports;
    auto frame = [&] {
        replay::autoplay_step(autoplay, ports);
        m->board.in0 = ports.in0;
        m->board.in1 = ports.in1;
        return machine::run_frame(*m);
    };
    auto in_play = [&] { return machine::read_byte(m->board, ram::main_state) == 3; };
    for (int i = 0; i < 20000 && !in_play(); ++i) frame();
    if (!in_play()) {
        state.SkipWithError("the autoplay inputs started no game");
        return;
    }
    const auto start = std::make_unique<Machine>(*m);
    const AutoplayState start_inputs = autoplay;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame());
        if (!in_play()) [[unlikely]] {
            *m = *start;
            autoplay = start_inputs;
        }
    }
    label_rate(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RunFrame);

void BM_HeadlessDump60000(benchmark::State& state) {
    const RomSet& roms = prepared_roms();
    Options options;
    options.dump_frames = 60000;
    options.dump_path = "/tmp/vorblix-bench-dump.png";
    for (auto _ : state) {
        auto m = std::make_unique<Machine>();
        machine::reset(*m, roms);
        m->routines = native::routine_table();
        benchmark::DoNotOptimize(app::run_headless(options, roms, *m));
        log::text.clear();
    }
    label_rate(state, 60000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeadlessDump60000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vorblix

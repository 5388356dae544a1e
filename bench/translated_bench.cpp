// What the translated routines save: frames per second through the routine
// table with the translated entries and through the all-generic table.
//   - The synthetic demo program, which keeps clear of the translated entry
//     addresses: both tables run it alike, so the two figures show only what
//     holding the translated entries costs.
//   - A frame of nothing but state dispatch, over the reconstruction of the
//     dispatch points: each round is the dispatch entry, the table jump with
//     its inner table-byte restart, and the handler's RET.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "machine/decoded_program.h"
#include "machine/routine_table.h"
#include "native/entries.h"
#include "native/harness.h"
#include "native/table.h"
#include "support/synthetic_roms.h"

namespace vorblix {
namespace {

constexpr double machine_rate = 60.60606060606061;

void label_rate(benchmark::State& state) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x real time"] = benchmark::Counter(frames / machine_rate, benchmark::Counter::kIsRate);
}

// Argument 1: the routine table with the translated entries; 0: the generic one.
const NativeRoutine* table_of(benchmark::State& state) {
    return state.range(0) ? native::routine_table() : native::generic_routine_table();
}

void BM_DemoFrame(benchmark::State& state) {
    const RomSet roms = test::synthetic_rom_set(test::SyntheticVariant::starts);
    std::string error;
    if (!native::install_rom_program(roms, error) || !native::build_routine_table(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto m = std::make_unique<Machine>();
    machine::reset(*m, roms);
    m->routines = table_of(state);
    // Into the running demo: a coin, START 1, the joystick held right.
    for (int i = 0; i < 600; ++i) {
        m->board.in0 = (i >= 400 && i <= 404) ? 0xDF : 0xFF;
        m->board.in1 = (i >= 420 && i <= 423) ? 0xDF : 0xFF;
        machine::run_frame(*m);
    }
    m->board.in0 = 0xFB;
    for (auto _ : state) benchmark::DoNotOptimize(machine::run_frame(*m));
    label_rate(state);
}
BENCHMARK(BM_DemoFrame)->ArgName("translated")->Arg(0)->Arg(1);

void BM_DispatchFrame(benchmark::State& state) {
    static const test::Harness h("dispatch", {native::dispatch_entries(), native::restarts_entries()});
    h.install();
    std::unique_ptr<Machine> m = h.state(1, 0x03C8);
    m->routines = state.range(0) ? h.translated_table() : h.generic_table();
    m->board.latch[0] = 0;  // no interrupt
    for (auto _ : state) {
        // A stack of returns into the dispatch point, one used per round. It
        // starts at an odd address, so that the main state 0x4E00 under it
        // holds 0x03 and, once the pushes reach it, 0x03 or 0x00: states
        // that have handlers.
        m->pc = 0x03C8;
        m->sp = 0x4C11;
        for (uint16_t a = 0x4C11; a < 0x4FC0; a += 2) test::poke_word(*m, a, 0x03C8);
        benchmark::DoNotOptimize(machine::run_frame(*m));
    }
    label_rate(state);
    state.counters["rounds/frame"] = static_cast<double>(m->sp - 0x4C11) / 2;  // the same for both tables
}
BENCHMARK(BM_DispatchFrame)->ArgName("translated")->Arg(0)->Arg(1);

}  // namespace
}  // namespace vorblix

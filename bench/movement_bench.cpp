// What the movement hybrids save: frames per second of a synthetic frame in
// which the hero and the four ghosts each take their step (0x1806, then
// 0x1B36, 0x1C4B, 0x1D22, 0x1DF9), through the routine table with the
// hybrids and through the all-generic table, over the movement
// reconstruction, from the same seeded positions and speeds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_states.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

using bench::moving_frame;
constexpr const uint16_t (&steps)[5] = bench::movement_steps;

void BM_MovementFrame(benchmark::State& state) {
    static const test::Harness h("movement_bodies", {native::movement_entries()});
    h.install();
    std::vector<std::unique_ptr<Machine>> starts;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        auto m = moving_frame(h, seed);
        m->routines = state.range(0) ? h.translated_table() : h.generic_table();
        starts.push_back(std::move(m));
    }
    auto m = std::make_unique<Machine>();
    size_t i = 0;
    for (auto _ : state) {
        *m = *starts[i++ % starts.size()];
        for (uint16_t step : steps) {
            // Each step from its entry until it has returned into the landing code.
            m->pc = step;
            test::set_stack(*m, 0x4FC0);
            while (m->pc != test::Harness::landing()) m->routines[m->pc](*m, m->pc);
        }
        benchmark::DoNotOptimize(m->board.ram[0x100]);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovementFrame)->ArgName("hybrid")->Arg(0)->Arg(1);

// The same frame through both tables in turns, so that both meet the same
// load on the machine; ratio is the median of the frames' all-generic time
// over their hybrid time.
void BM_MovementFrameRatio(benchmark::State& state) {
    static const test::Harness h("movement_bodies", {native::movement_entries()});
    h.install();
    std::vector<std::unique_ptr<Machine>> starts;
    for (uint32_t seed = 0; seed < 16; ++seed) starts.push_back(moving_frame(h, seed));
    auto m = std::make_unique<Machine>();
    auto frame = [&]() {
        for (uint16_t step : steps) {
            m->pc = step;
            test::set_stack(*m, 0x4FC0);
            while (m->pc != test::Harness::landing()) m->routines[m->pc](*m, m->pc);
        }
        benchmark::DoNotOptimize(m->board.ram[0x100]);
    };
    using clock = bench::RoundClock;
    bench::RoundRatios rounds;
    for (auto _ : state) {
        for (const auto& start : starts) {
            *m = *start;
            m->routines = h.translated_table();
            const auto t0 = clock::now();
            frame();
            const auto t1 = clock::now();
            *m = *start;
            m->routines = h.generic_table();
            const auto t2 = clock::now();
            frame();
            rounds.add(clock::between(t2, clock::now()), clock::between(t0, t1));
        }
    }
    state.counters["ratio"] = rounds.median();
}
BENCHMARK(BM_MovementFrameRatio);

}  // namespace
}  // namespace vorblix

// Save states on the tick's path: the rewind snapshot that every tick writes
// and pushes, and the load that every rewind step makes, each as a share of
// a 16.5 ms tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "play/rewind.h"
#include "play/state_fixture.h"
#include "play/states.h"

namespace vorblix {
namespace {

constexpr double tick_seconds = 0.0165;

void label_share_of_tick(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    char label[64];
    std::snprintf(label, sizeof label, "%.4f %% of a 16.5 ms tick",
                  spent.count() / static_cast<double>(state.iterations()) / tick_seconds * 100.0);
    state.SetLabel(label);
}

void BM_RewindSnapshot(benchmark::State& state) {
    test::RunningMachine run;
    run.ticks(10);
    RewindRing ring;
    std::vector<uint8_t> scratch;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        states::write_state(run.m, run.chip, scratch, 0);
        states::rewind_push(ring, scratch);
        benchmark::ClobberMemory();
    }
    label_share_of_tick(state, start);
}
BENCHMARK(BM_RewindSnapshot);

void BM_StateLoad(benchmark::State& state) {
    test::RunningMachine source, target;
    source.ticks(10);
    const std::vector<uint8_t> blob = test::state_of(source.m, source.chip);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!states::read_state(target.m, target.chip, blob, nullptr, nullptr))
            state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    label_share_of_tick(state, start);
}
BENCHMARK(BM_StateLoad);

}  // namespace
}  // namespace vorblix

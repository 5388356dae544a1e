// What the direction chooser hybrid saves: choices per second through the
// routine table with the hybrid (one dispatch) and through the all-generic
// table (the chooser's instructions step by step), over its reconstruction,
// from the same seeded mazes, positions and targets.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "logic/maze_view.h"
#include "native/entries.h"
#include "native/harness.h"

namespace vorblix {
namespace {

void BM_ChooserCall(benchmark::State& state) {
    static const test::Harness h("targets", {native::movement_entries()});
    h.install();
    // Sixteen starting states: a position inside the maze, a direction, a
    // target, the frame just begun.
    std::vector<std::unique_ptr<Machine>> starts;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        auto m = h.state(seed, 0x2966);
        m->hl = static_cast<uint16_t>((33 + seed) << 8 | (34 + 2 * seed));
        m->af = static_cast<uint16_t>((seed % 4) << 8);
        m->de = static_cast<uint16_t>(seed * 0x1F3D);
        m->frame_cycles = 0;
        test::set_stack(*m, 0x4F00);
        m->routines = state.range(0) ? h.translated_table() : h.generic_table();
        starts.push_back(std::move(m));
    }
    auto m = std::make_unique<Machine>();
    size_t i = 0;
    for (auto _ : state) {
        *m = *starts[i++ % starts.size()];
        // Until the chooser has returned into the harness's landing code.
        while (m->pc != test::Harness::landing()) m->routines[m->pc](*m, m->pc);
        benchmark::DoNotOptimize(m->af);
    }
    state.counters["choices/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChooserCall)->ArgName("hybrid")->Arg(0)->Arg(1);

}  // namespace
}  // namespace vorblix

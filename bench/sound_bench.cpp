// Sound chip rendering: one machine tick of 96 kHz sound (1,584 samples,
// three voices playing), and what share of a 16.5 ms tick that costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "sound/chip.h"

namespace vorblix {
namespace {

constexpr double tick_seconds = 0.0165;

void BM_ChipRenderTick(benchmark::State& state) {
    std::vector<uint8_t> prom(256);
    for (int i = 0; i < 256; ++i) prom[i] = static_cast<uint8_t>((i * 7 + i / 32) & 15);
    SoundChip chip;
    sound::chip_reset(chip, prom);
    chip.enable = 1;
    const uint32_t frequencies[3] = {0x01234, 0x00567, 0x089A0};
    for (int v = 0; v < 3; ++v) {
        sound::chip_write(chip, 5 * v + 5, v + 2);
        if (v == 0) sound::chip_write(chip, 16, frequencies[v]);
        for (int n = 1; n <= 4; ++n)
            sound::chip_write(chip, 5 * v + 16 + n, frequencies[v] >> (4 * n));
        sound::chip_write(chip, 5 * v + 21, 15 - v);
    }
    std::vector<int16_t> out(sound::samples_per_tick);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sound::chip_render(chip, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Time per tick rendered as a share of the tick's 16.5 ms.
    char label[64];
    std::snprintf(label, sizeof label, "%.4f %% of a 16.5 ms tick",
                  spent.count() / static_cast<double>(state.iterations()) / tick_seconds * 100.0);
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ChipRenderTick);

}  // namespace
}  // namespace vorblix

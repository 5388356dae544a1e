// One drawing pass with glow and curve on (light, and the strongest look), in
// milliseconds against the 16.5 ms of a machine tick: the canvas upload, the
// glow, the bent picture and glow through the curve mesh, the mask and the
// vignette, on SDL's dummy video driver (its software renderer does all the
// work on the CPU, so a graphics card only does better). And the glow alone, the CPU part of a
// composing pass whatever the renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "look_window.h"
#include "video/crt.h"

namespace vorblix {
namespace {

constexpr double tick_ms = 1000.0 / 60.60606060606061;

void report_ms(benchmark::State& state, double total_ms) {
    state.counters["ms"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
    state.counters["%_of_tick"] = benchmark::Counter(total_ms * 100 / tick_ms, benchmark::Counter::kAvgIterations);
}

// Passes that compose a picture with glow, curve and mask all at level, in a
// window of the game area at scale.
void drawing_passes(benchmark::State& state, int scale, int level) {
    test::LookWindow look(scale, level);
    if (!look.ready(state)) return;
    test::RenderWindow& w = look.window;
    const auto& canvas = look.canvas;
    const video::FrameSettings& settings = look.settings;
    w.draw(settings, *canvas);  // makes the textures and the mesh
    double total_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.draw(settings, *canvas);
        SDL_RenderFlush(w.renderer);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        SDL_RenderPresent(w.renderer);
    }
    report_ms(state, total_ms);
    state.SetLabel("dummy driver, software renderer, scale " + std::to_string(scale));
}

void BM_DrawingPassGlowAndCurve(benchmark::State& state) { drawing_passes(state, int(state.range(0)), 1); }
BENCHMARK(BM_DrawingPassGlowAndCurve)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The strongest look (glow, curve and mask strong), as the OLD TV preset has it.
void BM_DrawingPassStrongestLook(benchmark::State& state) { drawing_passes(state, 3, 2); }
BENCHMARK(BM_DrawingPassStrongestLook)->Unit(benchmark::kMillisecond);

void BM_Glow(benchmark::State& state) {
    auto canvas = std::make_unique<Canvas>();
    test::synthetic_canvas(*canvas);
    std::vector<uint32_t> out(224 * 288);
    const int level = int(state.range(0));
    double total_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        crt::apply_glow(canvas->pixels, canvas_width, 224, 288, level, out.data());
        benchmark::DoNotOptimize(out.data());
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    report_ms(state, total_ms);
}
BENCHMARK(BM_Glow)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorblix

#pragma once
// The drawing benchmarks' window: the game area at a scale on SDL's dummy
// video driver (its software renderer draws on the CPU), the synthetic
// canvas, and glow, curve and mask all at one level.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "video/frame_plan.h"
#include "video/render_fixture.h"

namespace vorblix::test {

struct LookWindow {
    RenderWindow window;
    std::unique_ptr<Canvas> canvas = std::make_unique<Canvas>();
    video::FrameSettings settings;

    LookWindow(int scale, int level) : window(224 * scale, 288 * scale, "dummy", SDL_RENDERER_SOFTWARE) {
        synthetic_canvas(*canvas);
        settings.glow = settings.curve = settings.mask = level;
    }
    // False, with the benchmark skipped, when the window could not be had.
    bool ready(benchmark::State& state) const {
        if (window.error.empty()) return true;
        state.SkipWithError(window.error.c_str());
        return false;
    }
};

}  // namespace vorblix::test

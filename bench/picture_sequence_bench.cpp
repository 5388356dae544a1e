// CPU time per picture of the whole sequence of passes the program runs for
// one picture, not of one pass: the pacing's tick and picture steps on the
// real clock, each drawing pass the picture step asks for (composing with a
// new tick, else showing the previous picture again), the present and the
// wait after it, until the next tick's picture is presented. On SDL's dummy
// video driver, whose software renderer draws on the CPU and whose present
// does not wait for a screen, at scale 3, for the look off and the strongest
// look (glow, curve and mask strong).
//
// present_waits 1 paces as if the present waited for the screen, which it
// does not here: every pass draws and presents (the program did this before
// it timed its presents); 0 is what the program does once it has found that
// the present does not wait. ms_per_picture is process CPU time per picture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <ctime>

#include "look_window.h"
#include "video/frame_sdl.h"
#include "video/pacing.h"
#include "video/pacing_sdl.h"

namespace vorblix {
namespace {

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void picture_sequence(benchmark::State& state, int level) {
    const bool present_waits = state.range(0) != 0;
    test::LookWindow look(3, level);
    if (!look.ready(state)) return;
    test::RenderWindow& w = look.window;
    const auto& canvas = look.canvas;
    const video::FrameSettings& settings = look.settings;

    PacingState pacing;
    PassTimes times;
    PacingOptions options;
    PacingStats stats;
    const PacingClock clock = pacing::sdl_clock(w.renderer);
    pacing::start(pacing, times, clock, true);
    pacing::set_refresh_rate(pacing, 0.0, 0.0);
    pacing.present_waits = present_waits;
    pacing::apply_frame_rate(pacing, options, clock, 1, false);

    // Each tick changes the picture a little, as a moving sprite does.
    bool new_tick = false;
    TickHooks hooks;
    hooks.tick = [&](bool) {
        ++pacing.tick_count;
        ++pacing.ticks_this_pass;
        canvas->pixels[(pacing.tick_count * 7) % (canvas_width * canvas_height)] ^= 0x00FFFFFF;
        new_tick = true;
    };
    hooks.rewind_step = [] {};
    hooks.running = [] { return true; };

    const PassFlags flags;
    uint64_t passes = 0, pictures = 0, draws = 0;
    double cpu_ms = 0;
    for (auto _ : state) {
        const double start = process_cpu_ms();
        // Passes until a new tick's picture has been presented.
        for (bool shown = false; !shown;) {
            const uint64_t now = clock.counter();
            pacing::note_stall(pacing, times, now);
            pacing::tick_step(pacing, options, flags, hooks, now);
            ++passes;
            const PictureStep step = pacing::picture_step(pacing, options, flags, clock);
            if (step == PictureStep::skip) continue;
            const bool composed = step == PictureStep::compose && new_tick;
            video::draw_frame(w.renderer, w.window, w.frame, settings, composed, *canvas, {});
            SDL_RenderPresent(w.renderer);
            ++draws;
            pacing::wait_after_present(pacing, times, options, flags, clock);
            pacing::count_pass_present(pacing, stats, times, now);
            shown = composed;
            new_tick = new_tick && !composed;
        }
        ++pictures;
        cpu_ms += process_cpu_ms() - start;
    }
    state.counters["ms_per_picture"] = benchmark::Counter(cpu_ms / double(pictures));
    state.counters["passes_per_picture"] = benchmark::Counter(double(passes) / double(pictures));
    state.counters["draws_per_picture"] = benchmark::Counter(double(draws) / double(pictures));
    state.SetLabel(present_waits ? "every pass draws" : "one present per picture");
}

void BM_PictureSequenceLookOff(benchmark::State& state) { picture_sequence(state, 0); }
BENCHMARK(BM_PictureSequenceLookOff)->ArgName("present_waits")->Arg(1)->Arg(0)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PictureSequenceStrongestLook(benchmark::State& state) { picture_sequence(state, 2); }
BENCHMARK(BM_PictureSequenceStrongestLook)->ArgName("present_waits")->Arg(1)->Arg(0)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorblix

/*
 * Supplies the real clock under the pacing, built on SDL's performance counter, SDL_Delay and the
 * renderer's vsync switch. It also reads the display's refresh rate and times black presents,
 * whose intervals note_present_times uses to judge whether a present waits for the screen.
 */
#include "video/pacing_sdl.h"

#include <SDL.h>

namespace vorblix::pacing {
namespace {

constexpr int settling_presents = 2;
constexpr int timed_intervals = 5;

void present_black(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

}  // namespace

PacingClock sdl_clock(SDL_Renderer* renderer) {
    PacingClock clock;
    clock.frequency = SDL_GetPerformanceFrequency();
    clock.counter = [] { return static_cast<uint64_t>(SDL_GetPerformanceCounter()); };
    clock.sleep = [](uint32_t ms) { SDL_Delay(ms); };
    clock.set_vsync = [renderer](bool on) { SDL_RenderSetVSync(renderer, on ? 1 : 0); };
    return clock;
}

double display_refresh_rate(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    // A window that SDL cannot place on a display reads as an unknown rate (0), like a failed mode
    // query.
    if (display < 0) return 0.0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

std::vector<double> time_presents(SDL_Renderer* renderer) {
    for (int i = 0; i < settling_presents; ++i) present_black(renderer);
    const double ms_per_count = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    std::vector<double> intervals;
    uint64_t before = SDL_GetPerformanceCounter();
    for (int i = 0; i < timed_intervals; ++i) {
        present_black(renderer);
        const uint64_t after = SDL_GetPerformanceCounter();
        // The counter is read once per present and reused as the next start, so no time between
        // presents is lost; at a frequency of 1,000,000, 16,667 counts give about 16.7 ms.
        intervals.push_back(static_cast<double>(after - before) * ms_per_count);
        before = after;
    }
    return intervals;
}

}  // namespace vorblix::pacing

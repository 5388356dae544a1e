#include "video/pacing_sdl.h"

#include <SDL.h>

namespace vorblix::pacing {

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
    if (display < 0) return 0.0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

}  // namespace vorblix::pacing

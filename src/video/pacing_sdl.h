#pragma once
// The real clock under the pacing: SDL's performance counter, SDL_Delay and
// the renderer's vsync switch; and the display's refresh rate.
#include <vector>

#include "video/pacing.h"

struct SDL_Renderer;
struct SDL_Window;

namespace vorblix::pacing {

// The counter and sleep of SDL; set_vsync switches vsync on renderer (which
// must outlive the clock).
PacingClock sdl_clock(SDL_Renderer* renderer);
// The refresh rate of the current mode of the window's display, 0 when it
// cannot be read.
double display_refresh_rate(SDL_Window* window);
// The milliseconds between presents of the window cleared to black, after
// two presents that let the window settle.
std::vector<double> time_presents(SDL_Renderer* renderer);

}  // namespace vorblix::pacing

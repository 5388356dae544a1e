#include "video/pacing_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vorblix {
namespace {

// The real clock on SDL's dummy video driver, which cannot tell its refresh.
TEST(PacingSdlTest, RealClockAndUnknownRefresh) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pacing", 0, 0, 224, 288, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();

    EXPECT_EQ(pacing::display_refresh_rate(window), 0.0);
    const PacingClock clock = pacing::sdl_clock(renderer);
    EXPECT_EQ(clock.frequency, SDL_GetPerformanceFrequency());
    const uint64_t before = clock.counter();
    clock.sleep(1);
    EXPECT_GE(clock.counter() - before, clock.frequency / 1000);
    clock.set_vsync(false);  // the software renderer takes the call

    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace vorblix

// Pacing: the frame-rate choice and smooth or exact pacing, under a fake
// clock. (The tick step, the picture step, the waits and the reports are in
// the other pacing tests: one file each, so that the sanitizer build, slow on
// test code, compiles them side by side.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log/log.h"
#include "pacing_fixture.h"
#include "video/pacing.h"

namespace vorblix::test {
namespace {

// >>frame-rate choice

struct FrameRateCase {
    // In this table 0 is 30, 1 is 60, 2 is 75, 3 is 100, 4 is 120, 5 is 144 and 6 is unlocked; 9,
    // out of range, reads as 60.
    int index;
    // Screen refresh in Hz; 0 is unknown and reads as 60.
    double refresh;
    // Whether the renderer offers vsync at all; without it no switch is made.
    bool vsync;
    double sim_refresh;
    bool purist;
    // What start should leave: the mode, whether vsync ends up on, sprite motion, and the last log
    // line.
    FrameRateMode mode;
    bool vsync_on;
    bool sprite_motion;
    const char* line;
};

// A rate locks to the refresh when refresh over a whole number of refreshes comes close enough to
// it: 61.7 / 2 = 30.85 (2.83 % off) locks, while 62 / 2 = 31 (3.33 % off) does not. In this table
// sprite motion is on exactly in the rows whose pictures come faster than 60 a second. 144 on a 60
// Hz screen is held to 60 and stays off, and purist mode turns 144 into classic 60.
TEST_F(PacingTest, FrameRateChoiceByScreen) {
    const FrameRateCase cases[] = {
        {1, 60, true, 0, false, FrameRateMode::classic, true, false,
         "Frame rate: 60, classic (a picture on every machine tick, shown on every screen refresh); sprite "
         "motion between ticks off"},
        {0, 60, true, 0, false, FrameRateMode::refresh, true, false,
         "Frame rate: 30, locked to the screen refresh (every 2 refreshes); sprite motion between ticks off"},
        // 30.85 pictures a second is 2.83 % off 30: still locked.
        {0, 61.7, true, 0, false, FrameRateMode::refresh, true, false,
         "Frame rate: 30, locked to the screen refresh (every 2 refreshes); sprite motion between ticks off"},
        // 31 is 3.33 % off.
        {0, 62, true, 0, false, FrameRateMode::refresh, true, false,
         "Frame rate: 30, pictures built 30 times a second, shown on every screen refresh; sprite motion "
         "between ticks off"},
        {5, 60, true, 0, false, FrameRateMode::refresh, true, false,
         "Frame rate: 144, as often as the screen refreshes (60 Hz is the most this screen can show); "
         "sprite motion between ticks off"},
        {2, 75, true, 0, false, FrameRateMode::refresh, true, true,
         "Frame rate: 75, as often as the screen refreshes (75 Hz is the most this screen can show); "
         "sprite motion between ticks on"},
        {4, 240, true, 0, false, FrameRateMode::refresh, true, true,
         "Frame rate: 120, locked to the screen refresh (every 2 refreshes); sprite motion between ticks on"},
        {3, 144, true, 0, false, FrameRateMode::timer, false, true,
         "Frame rate: 100, held by a timer, vsync off (the screen refreshes at 144 Hz, which does not fit "
         "100; tearing is possible); sprite motion between ticks on"},
        {3, 60, false, 0, false, FrameRateMode::timer, false, true,
         "Frame rate: 100, held by a timer (this screen mode has no vsync); sprite motion between ticks on"},
        {6, 60, true, 0, false, FrameRateMode::unlocked, false, true,
         "Frame rate: unlocked, unlocked (no waiting for the screen, as fast as this computer can draw); "
         "sprite motion between ticks on"},
        // A simulated screen counts as vsync; an unknown refresh reads as 60.
        {0, 0, false, 120, false, FrameRateMode::refresh, false, false,
         "Frame rate: 30, locked to the screen refresh (every 4 refreshes); sprite motion between ticks off"},
        {0, 0, true, 0, false, FrameRateMode::refresh, true, false,
         "Frame rate: 30, locked to the screen refresh (every 2 refreshes); sprite motion between ticks off"},
        {5, 144, true, 0, true, FrameRateMode::classic, true, false,
         "Frame rate: 60 (Purist mode is always 60), classic (a picture on every machine tick, shown on "
         "every screen refresh); sprite motion between ticks off"},
        {1, 144, true, 0, true, FrameRateMode::classic, true, false,
         "Frame rate: 60, classic (a picture on every machine tick, shown on every screen refresh); sprite "
         "motion between ticks off"},
        {9, 60, true, 0, false, FrameRateMode::classic, true, false,
         "Frame rate: 60, classic (a picture on every machine tick, shown on every screen refresh); sprite "
         "motion between ticks off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row starts from fresh state and options, so no earlier row's mode or vsync switch
        // carries over.
        state = PacingState{};
        options = PacingOptions{};
        options.sim_refresh = c.sim_refresh;
        options.purist = c.purist;
        start(c.vsync, c.refresh, c.index);
        EXPECT_EQ(state.mode, c.mode);
        EXPECT_EQ(state.vsync_on, c.vsync_on);
        EXPECT_EQ(state.sprite_motion, c.sprite_motion);
        EXPECT_EQ(last_line(), c.line);
    }
}

TEST_F(PacingTest, FrameRateSetsPeriodsAndSwitchesVsyncOnlyWhenItChanges) {
    // vsync is switched off once. In counts, the picture period is a hundredth of a second and the
    // refresh time is a 144th of a second, and the first picture is due now.
    start(true, 144, 3);  // 100 on 144 Hz: held by a timer, vsync off
    EXPECT_EQ(fake.vsync_calls, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(state.picture_period, freq / 100.0);
    EXPECT_DOUBLE_EQ(state.time_per_refresh, freq / 144.0);
    EXPECT_DOUBLE_EQ(state.next_picture, static_cast<double>(fake.now));

    apply(4);  // 120 is still held by a timer: no new call
    EXPECT_EQ(fake.vsync_calls.size(), 1u);
    apply(6);  // unlocked: vsync stays off
    EXPECT_EQ(fake.vsync_calls.size(), 1u);
    // An unlocked rate has no picture period to wait for.
    EXPECT_EQ(state.picture_period, 0.0);
    apply(1);  // back to classic: vsync on again
    EXPECT_EQ(fake.vsync_calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(state.vsync_on);

    // A renderer without vsync is never switched.
    FakeClock other;
    // A second fake clock records only the calls from this renderer, which has no vsync. No rate,
    // classic included, switches it, and vsync_on stays false.
    clock = other.clock();
    state = PacingState{};
    start(false, 144, 3);
    apply(1);
    EXPECT_TRUE(other.vsync_calls.empty());
    EXPECT_FALSE(state.vsync_on);
}

// >>smooth or exact tick pacing

TEST_F(PacingTest, SmoothPacingWithinThreePercentOfTheArcadeRate) {
    const std::string exact = "Pacing: exact (60.606 ticks per second)\n";
    const std::string no_fit =
        "Pacing: smooth is not possible here (no whole number of refreshes is within 3 % of 60.606 Hz); "
        "staying with exact\n";
    // Smooth pacing picks n refreshes per tick so that refresh / n comes within 3 % of the arcade
    // rate: 120 / 2 = 60 is 1.00 % slow, while 144 gives 72 or 48, neither near enough. Without
    // vsync, n is still worked out (2 at 120), but smooth stays off. Unknown refresh and no smooth
    // wanted leave n at 0.
    const struct {
        double refresh;
        bool vsync;
        double sim;
        bool wanted;
        bool smooth;
        int n;
        std::string log;
    } cases[] = {
        {120, true, 0, true, true, 2,
         "Pacing: smooth: 2 refreshes per tick = 60.000 ticks per second (arcade 60.606, 1.00 % slow)\n"},
        {62.4, true, 0, true, true, 1,
         "Pacing: smooth: 1 refreshes per tick = 62.400 ticks per second (arcade 60.606, 2.96 % fast)\n"},
        {58.8, true, 0, true, true, 1,
         "Pacing: smooth: 1 refreshes per tick = 58.800 ticks per second (arcade 60.606, 2.98 % slow)\n"},
        {180, true, 0, true, true, 3,
         "Pacing: smooth: 3 refreshes per tick = 60.000 ticks per second (arcade 60.606, 1.00 % slow)\n"},
        // A simulated screen counts as vsync.
        {0, false, 120, true, true, 2,
         "Pacing: smooth: 2 refreshes per tick = 60.000 ticks per second (arcade 60.606, 1.00 % slow)\n"},
        {75, true, 0, true, false, 0, no_fit + exact},     // 23.75 % fast
        {62.5, true, 0, true, false, 0, no_fit + exact},   // 3.13 % fast
        {58.7, true, 0, true, false, 0, no_fit + exact},   // 3.14 % slow
        {144, true, 0, true, false, 0, no_fit + exact},    // 72 a second
        // Two refreshes would fit, but nothing waits for the screen.
        {120, false, 0, true, false, 2,
         "Pacing: smooth is not possible here (no vsync); staying with exact\n" + exact},
        {0, true, 0, true, false, 0,
         "Pacing: smooth is not possible here (refresh rate unknown); staying with exact\n" + exact},
        {120, true, 0, false, false, 0, exact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refresh);
        state = PacingState{};
        options = PacingOptions{};
        options.sim_refresh = c.sim;
        pacing::start(state, times, clock, c.vsync);
        pacing::set_refresh_rate(state, c.refresh, options.sim_refresh);
        // Clearing the log drops the refresh-rate line, so only the pacing lines are compared.
        // Moving the clock 1000 counts on lets a restarted tick clock be told from the start time.
        log::text.clear();
        fake.now += 1000;
        pacing::choose_tick_pacing(state, options, clock, c.wanted);
        EXPECT_EQ(state.smooth, c.smooth);
        EXPECT_EQ(state.refreshes_per_tick, c.n);
        EXPECT_EQ(log::text, c.log);
        // The tick clock restarts, and a smooth tick is due at once.
        EXPECT_DOUBLE_EQ(state.tick_deadline, fake.now + state.tick_period);
        EXPECT_DOUBLE_EQ(state.smooth_next, static_cast<double>(fake.now));
        // smooth_count is set to n even in rows where smooth stays off.
        EXPECT_EQ(state.smooth_count, state.refreshes_per_tick);
    }
}

// Smooth pacing is on only for frame rate 60 outside purist mode. The expected log puts the pacing
// line ahead of the frame-rate line.
TEST_F(PacingTest, SmoothPacingOnlyForSixtyOutsidePuristMode) {
    start(true, 120, 1, true);
    EXPECT_TRUE(state.smooth);
    start(true, 120, 0, true);  // FRAME RATE 30
    EXPECT_FALSE(state.smooth);
    options.purist = true;
    start(true, 120, 1, true);
    EXPECT_FALSE(state.smooth);
    EXPECT_EQ(log::text,
              "Pacing: exact (60.606 ticks per second)\nFrame rate: 60, classic (a picture on every machine "
              "tick, shown on every screen refresh); sprite motion between ticks off\n");
}

}  // namespace
}  // namespace vorblix::test

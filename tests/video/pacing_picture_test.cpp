// Pacing: the picture step and the waits, under a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log/log.h"
#include "pacing_fixture.h"
#include "video/pacing.h"

namespace vorblix::test {
namespace {

// >>picture step

TEST_F(PacingTest, PictureStepClassicAndUnlockedComposeEveryPass) {
    for (int index : {1, 6}) {
        start(true, 60, index);
        for (int pass = 0; pass < 3; ++pass) {
            fake.now += 100;
            EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
        }
    }
    EXPECT_TRUE(fake.sleeps.empty());
}

TEST_F(PacingTest, PictureStepTimerModeHoldsPicturesByTheTimer) {
    start(true, 144, 3);  // 100 a second on 144 Hz: held by a timer
    ASSERT_EQ(state.mode, FrameRateMode::timer);
    const uint64_t t0 = fake.now;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + 10'000.0);

    // Not due: skipped, with a 1-ms sleep only when more than 2.5 ms remain.
    fake.now = t0 + 5'000;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::skip);
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>{1});
    fake.now = t0 + 8'000;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::skip);
    EXPECT_EQ(fake.sleeps.size(), 1u);
    fake.now = t0 + 10'000;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + 20'000.0);

    // The tick limit and --fast compose whatever the timer says.
    fake.now = t0 + 12'000;
    options.tick_limit = 10;
    state.tick_count = 10;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    options.tick_limit = 0;
    options.fast = true;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    options.fast = false;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::skip);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + 20'000.0);

    // Far behind: the next picture is due a period from now, not at once again.
    fake.now = t0 + 2 * freq;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, static_cast<double>(fake.now));
}

TEST_F(PacingTest, PictureStepRefreshModeIsDueHalfARefreshEarly) {
    start(true, 60, 0);  // 30 a second, every 2 refreshes
    ASSERT_EQ(state.mode, FrameRateMode::refresh);
    const double t0 = static_cast<double>(fake.now);
    const double period = freq / 30.0, refresh = freq / 60.0;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + period);

    // One refresh later: not due, the previous picture is shown again...
    fake.now = static_cast<uint64_t>(t0 + refresh);
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::present_previous);
    // ...unless the menu is open or a redraw is asked; the picture due stays.
    PassFlags menu;
    menu.menu_open = true;
    PassFlags redraw;
    redraw.redraw = true;
    EXPECT_EQ(pacing::picture_step(state, options, menu, clock), PictureStep::compose);
    EXPECT_EQ(pacing::picture_step(state, options, redraw, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + period);

    // Due from half a refresh before its time; with the menu open it stays due.
    fake.now = static_cast<uint64_t>(t0 + period - refresh / 2) + 1;
    EXPECT_EQ(pacing::picture_step(state, options, menu, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + period);
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_DOUBLE_EQ(state.next_picture, t0 + 2 * period);
    EXPECT_TRUE(fake.sleeps.empty());
}

// >>a present that does not wait

TEST_F(PacingTest, TimedPresentsTellWhetherThePresentWaits) {
    const struct {
        const char* what;
        std::vector<double> intervals_ms;
        double refresh;
        bool waits;
        const char* line;
    } cases[] = {
        {"presents that return at once", {0.3, 0.2, 9.0, 0.3, 0.4}, 0, false,
         "Renderer: the present does not wait for the screen (0.3 ms a present), so each picture is presented "
         "once and the program sleeps until the next"},
        {"presents a 60 Hz refresh apart", {16.2, 17.1, 0.5, 16.6, 16.9}, 60, true,
         "Renderer: the present waits for the screen (16.6 ms a present)"},
        {"a 144 Hz screen, half a refresh is 3.5 ms", {3.6, 3.6, 3.6}, 144, true,
         "Renderer: the present waits for the screen (3.6 ms a present)"},
        {"an unknown refresh counts as 60 Hz", {3.6, 3.6, 3.6}, 0, false, nullptr},
        {"no vsync: nothing timed", {}, 60, false,
         "Renderer: the present does not wait for the screen (no vsync), so each picture is presented once and "
         "the program sleeps until the next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state = PacingState{};
        state.refresh_rate = c.refresh;
        log::text.clear();
        EXPECT_EQ(pacing::note_present_times(state, c.intervals_ms), !c.waits) << "changed";
        EXPECT_EQ(state.present_waits, c.waits);
        if (c.line) {
            EXPECT_EQ(last_line(), c.line);
        }
        EXPECT_FALSE(pacing::note_present_times(state, c.intervals_ms)) << "found again: no change";
    }
}

TEST_F(PacingTest, VsyncWhosePresentDoesNotWaitHoldsNoPictures) {
    state.present_waits = false;
    const struct {
        int index;
        double refresh;
        FrameRateMode mode;
        const char* description;
    } cases[] = {
        {1, 60, FrameRateMode::classic, "Frame rate: 60, classic (a picture on every machine tick, shown on every "
                                        "screen refresh); sprite motion between ticks off"},
        {0, 60, FrameRateMode::timer, "Frame rate: 30, held by a timer (this screen mode has no vsync); sprite "
                                      "motion between ticks off"},
        {5, 144, FrameRateMode::timer, "Frame rate: 144, held by a timer (this screen mode has no vsync); sprite "
                                       "motion between ticks on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        start(true, c.refresh, c.index);
        EXPECT_EQ(state.mode, c.mode);
        EXPECT_FALSE(state.vsync_on);
        EXPECT_EQ(last_line(), c.description);
    }
    // The renderer's vsync is left alone, and smooth pacing has nothing to lock to.
    apply(1, true);
    EXPECT_TRUE(fake.vsync_calls.empty());
    EXPECT_FALSE(state.smooth);
    EXPECT_NE(log::text.find("Pacing: smooth is not possible here (no vsync); staying with exact\n"),
              std::string::npos);
}

TEST_F(PacingTest, PresentThatDoesNotWaitShowsEachPictureOnceAndSleeps) {
    state.present_waits = false;
    start(true, 60, 1);
    ASSERT_EQ(state.mode, FrameRateMode::classic);
    // Two seconds of passes as the main loop runs them: the tick step, the
    // picture step, and for a picture the present and the wait after it.
    const uint64_t t0 = fake.now;
    uint64_t presents = 0, composed_without_tick = 0;
    while (fake.now < t0 + 2 * freq) {
        const uint64_t now = fake.now;
        const bool ticked = pacing::tick_step(state, options, flags, hooks, now);
        if (pacing::picture_step(state, options, flags, clock) == PictureStep::skip) continue;
        ++presents;
        if (!ticked) ++composed_without_tick;
        fake.now += 300;  // the pass draws and presents in 0.3 ms
        pacing::wait_after_present(state, times, options, flags, clock);
    }
    EXPECT_NEAR(double(machine.ticks.size()), 2 * pacing::arcade_rate, 1.0);
    // One picture at once, then one with each tick and no other.
    EXPECT_EQ(composed_without_tick, 1u);
    EXPECT_EQ(presents, machine.ticks.size() + 1);
    for (bool catching_up : machine.ticks) EXPECT_FALSE(catching_up);

    // Between pictures the pass sleeps to the next tick, in whole milliseconds.
    fake.sleeps.clear();
    const double deadline = state.tick_deadline;
    fake.now = at(deadline - 7'400);
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::skip);
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>{7});
    fake.now = at(deadline - 300);
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::skip);
    EXPECT_EQ(fake.sleeps, (std::vector<uint32_t>{7, 1}));
    // A redraw asked is shown at once.
    PassFlags redraw;
    redraw.redraw = true;
    EXPECT_EQ(pacing::picture_step(state, options, redraw, clock), PictureStep::compose);

    // Standing still (paused), a picture is shown once a tick period.
    PassFlags paused;
    paused.paused = true;
    int shown = 0;
    const uint64_t t1 = fake.now;
    while (fake.now < t1 + freq) {
        pacing::tick_step(state, options, paused, hooks, fake.now);
        if (pacing::picture_step(state, options, paused, clock) != PictureStep::skip) ++shown;
    }
    EXPECT_NEAR(shown, 60, 2);

    // A simulated screen paces as before: every pass is drawn.
    options.sim_refresh = 60;
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
    EXPECT_EQ(pacing::picture_step(state, options, flags, clock), PictureStep::compose);
}

// >>waits

TEST_F(PacingTest, WaitSleepsOnlyWhereThePresentDoesNotWait) {
    PassFlags paused;
    paused.paused = true;
    PassFlags menu;
    menu.menu_open = true;
    PassFlags focus;
    focus.paused = focus.focus_paused = true;
    const struct {
        const char* what;
        bool vsync;
        int index;
        PassFlags flags;
        size_t sleeps;
    } cases[] = {
        {"classic without vsync", false, 1, {}, 1},
        {"classic with vsync", true, 1, {}, 0},
        {"unlocked, playing", true, 6, {}, 0},
        {"unlocked, paused", true, 6, paused, 1},
        {"unlocked, menu open", false, 6, menu, 1},
        {"unlocked, focus-paused", false, 6, focus, 1},
        {"refresh mode", true, 0, paused, 0},
        {"timer mode", false, 3, paused, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool fast : {false, true}) {
            fake.sleeps.clear();
            state = PacingState{};
            options.fast = fast;
            start(c.vsync, 60, c.index);
            pacing::wait_after_present(state, times, options, c.flags, clock);
            EXPECT_EQ(fake.sleeps.size(), fast ? 0 : c.sleeps) << "fast " << fast;
        }
    }
}

TEST_F(PacingTest, FastDoesNotWaitForTheSimulatedRefresh) {
    options.sim_refresh = 100;
    options.fast = true;
    fake.per_read = 1;
    start(false, 0, 1);
    const uint64_t t0 = fake.now;
    times.simulated_refresh = static_cast<double>(t0);
    pacing::wait_after_present(state, times, options, flags, clock);
    EXPECT_DOUBLE_EQ(times.simulated_refresh, t0 + 10'000.0);
    EXPECT_LE(fake.now, t0 + 1);
    EXPECT_TRUE(fake.sleeps.empty());
}

TEST_F(PacingTest, SimulatedRefreshWaitsForTheNextRefresh) {
    options.sim_refresh = 100;  // a refresh every 10,000 counter units
    fake.per_read = 1;
    start(false, 0, 1);
    const uint64_t t0 = fake.now;
    times.simulated_refresh = static_cast<double>(t0);
    fake.now = t0 + 3'000;  // the pass took 3 ms
    pacing::wait_after_present(state, times, options, flags, clock);
    EXPECT_DOUBLE_EQ(times.simulated_refresh, t0 + 10'000.0);
    EXPECT_GE(fake.now, t0 + 10'000);
    EXPECT_LE(fake.now, t0 + 10'002);
    // Sleeps of 1 ms while more than 2 ms remain, a spin for the rest.
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>(5, 1));

    // A pass that overran the refresh does not wait.
    fake.sleeps.clear();
    fake.now = t0 + 25'000;
    pacing::wait_after_present(state, times, options, flags, clock);
    EXPECT_DOUBLE_EQ(times.simulated_refresh, t0 + 20'000.0);
    EXPECT_LE(fake.now, t0 + 25'003);
    EXPECT_TRUE(fake.sleeps.empty());
}

TEST_F(PacingTest, BurstRunsTheSimulatedScreenFourTimesAsFastOnce) {
    options.sim_refresh = 100;
    options.burst_tick = 3;
    options.burst_ms = 21;
    fake.per_read = 1;
    start(false, 0, 1);
    const double t0 = times.simulated_refresh;
    std::vector<double> refreshes;
    for (int pass = 0; pass < 14; ++pass) {
        state.tick_count = static_cast<uint64_t>(pass);
        pacing::wait_after_present(state, times, options, flags, clock);
        refreshes.push_back(times.simulated_refresh - t0);
    }
    // Three normal refreshes; the burst starts after the present at tick 3
    // and lasts 21 ms in quarter steps; then the clock restarts from the
    // counter, once, and goes on in whole steps.
    const double quarter = 2'500;
    std::vector<double> expected = {10'000, 20'000, 30'000};
    for (int i = 1; i <= 9; ++i) expected.push_back(30'000 + i * quarter);
    ASSERT_EQ(refreshes.size(), 14u);
    for (size_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(refreshes[i], expected[i]) << i;
    // The restart counts from the counter (a few units past the last refresh).
    EXPECT_NEAR(refreshes[12], 52'500 + 10'000, 5);
    EXPECT_DOUBLE_EQ(refreshes[13], refreshes[12] + 10'000);
    EXPECT_TRUE(times.burst_restarted);

    EXPECT_NE(log::text.find("Test: the simulated screen runs without waiting for 21 ms at tick 3\n"),
              std::string::npos);
    EXPECT_EQ(log::text.find("Test:"), log::text.rfind("Test:"));  // logged once

    // Without a simulated screen a burst does nothing.
    PacingOptions no_screen;
    no_screen.burst_tick = 0;
    PassTimes fresh;
    log::text.clear();
    pacing::wait_after_present(state, fresh, no_screen, flags, clock);
    EXPECT_FALSE(fresh.burst_started);
    EXPECT_EQ(log::text, "");
}

}  // namespace
}  // namespace vorblix::test

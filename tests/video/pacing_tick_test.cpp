// Pacing: the tick step (exact, smooth, paused, rewinding, fast), under a
// fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log/log.h"
#include "pacing_fixture.h"
#include "video/pacing.h"

namespace vorblix::test {
namespace {

// >>tick step

TEST_F(PacingTest, ExactPacingFollowsTheCounter) {
    start(false, 60);
    const double period = state.tick_period;
    const double d0 = state.tick_deadline;
    EXPECT_EQ(ticks_at(at(d0) - 1), 0u);
    EXPECT_FALSE(pacing::tick_step(state, options, flags, hooks, at(d0) - 1));
    EXPECT_EQ(ticks_at(at(d0)), 1u);
    EXPECT_EQ(machine.ticks.back(), false);
    EXPECT_EQ(state.ticks_this_pass, 1);

    // Two and a half periods later: two ticks, both handed catching up.
    machine.ticks.clear();
    EXPECT_EQ(ticks_at(at(d0 + 2.5 * period)), 2u);
    EXPECT_EQ(machine.ticks, (std::vector<bool>{true, true}));
    EXPECT_NEAR(state.tick_deadline, d0 + 3 * period, 1e-6);

    // Half a period late is on time.
    EXPECT_EQ(ticks_at(at(d0 + 3.5 * period)), 1u);
    EXPECT_EQ(machine.ticks.back(), false);
    EXPECT_FALSE(state.catching_up);

    // Passes at 144 Hz keep the arcade rate.
    machine.ticks.clear();
    const uint64_t t0 = at(d0 + 3.5 * period);
    for (uint64_t pass = 1; pass <= 1000; ++pass) ticks_at(t0 + pass * freq / 144);
    EXPECT_NEAR(static_cast<double>(machine.ticks.size()), 1000.0 / 144 * pacing::arcade_rate, 1.0);
}

TEST_F(PacingTest, ExactPacingCatchesUpAtMostFiveTicksThenDropsTheBacklog) {
    start(false, 60);
    const double period = state.tick_period;
    const double d0 = state.tick_deadline;

    // A 2-second stall: five ticks, not 121, and the clock restarts.
    const uint64_t stalled = static_cast<uint64_t>(d0) + 2 * freq;
    EXPECT_EQ(ticks_at(stalled), 5u);
    EXPECT_EQ(machine.ticks, std::vector<bool>(5, true));
    EXPECT_DOUBLE_EQ(state.tick_deadline, stalled + period);
    EXPECT_TRUE(state.catching_up);
    EXPECT_EQ(ticks_at(stalled + static_cast<uint64_t>(period) - 1), 0u);
    EXPECT_EQ(ticks_at(stalled + static_cast<uint64_t>(period) + 1), 1u);
    EXPECT_FALSE(machine.ticks.back());

    // Exactly five due: the clock restarts after the fifth as well.
    machine.ticks.clear();
    const uint64_t five_due = static_cast<uint64_t>(state.tick_deadline + 4.5 * period);
    EXPECT_EQ(ticks_at(five_due), 5u);
    EXPECT_DOUBLE_EQ(state.tick_deadline, five_due + period);
}

TEST_F(PacingTest, PausedAndRewindingPasses) {
    start(false, 60);
    const double period = state.tick_period;
    PassFlags paused;
    paused.paused = true;
    const uint64_t late = static_cast<uint64_t>(state.tick_deadline) + freq;
    EXPECT_EQ(ticks_at(late, paused), 0u);
    EXPECT_FALSE(pacing::tick_step(state, options, paused, hooks, late));
    EXPECT_DOUBLE_EQ(state.tick_deadline, late + period);

    // Rewinding under exact pacing: steps in place of ticks, at most five.
    PassFlags rewinding;
    rewinding.rewinding = true;
    const uint64_t seven_late = static_cast<uint64_t>(state.tick_deadline + 6.5 * period);
    EXPECT_TRUE(pacing::tick_step(state, options, rewinding, hooks, seven_late));
    EXPECT_EQ(machine.rewinds, 5);
    EXPECT_TRUE(machine.ticks.empty());
    EXPECT_DOUBLE_EQ(state.tick_deadline, seven_late + period);
    // Exactly five due: the deadline just moves on (no longer behind).
    const double d = state.tick_deadline;
    pacing::tick_step(state, options, rewinding, hooks, static_cast<uint64_t>(d + 4.5 * period));
    EXPECT_EQ(machine.rewinds, 10);
    EXPECT_NEAR(state.tick_deadline, d + 5 * period, 1e-6);

    // Rewinding under smooth pacing: one step every n presents.
    options.sim_refresh = 120;
    start(false, 0, 1, true);
    ASSERT_TRUE(state.smooth);
    machine.rewinds = 0;
    for (uint64_t presents = 0; presents < 6; ++presents) {
        state.presents = presents;
        fake.now += freq / 120;
        pacing::tick_step(state, options, rewinding, hooks, fake.now);
        EXPECT_DOUBLE_EQ(state.tick_deadline, fake.now + state.tick_period);
    }
    EXPECT_EQ(machine.rewinds, 3);
}

TEST_F(PacingTest, FastRunsThirtyTicksAPassUntilATickEndsTheRun) {
    options.fast = true;
    start(false, 60);
    state.catching_up = true;  // left as it was
    EXPECT_EQ(ticks_at(fake.now), 30u);
    EXPECT_EQ(machine.ticks, std::vector<bool>(30, true));
    EXPECT_EQ(ticks_at(fake.now), 30u);  // the deadline is not used

    machine.ticks.clear();
    machine.end_run_after = 7;
    EXPECT_EQ(ticks_at(fake.now), 7u);

    // A quit asked earlier in the pass still lets the pass's ticks run.
    machine.ticks.clear();
    machine.end_run_after = -1;
    machine.running = false;
    EXPECT_EQ(ticks_at(fake.now), 30u);
}

// The --ticks limit and the tick of the next script item end a pass's ticks
// where they fall, with --fast and with exact pacing catching up; the ticks
// still due then run in the next pass.
TEST_F(PacingTest, TheTickLimitAndAScriptTickEndAPassOnTheirTick) {
    struct Case {
        const char* name;
        bool fast;
        int32_t limit;
        uint64_t script_tick;  // the pass's tick stop
        std::vector<size_t> per_pass;
    };
    const Case cases[] = {
        {"fast, limit 101", true, 101, 0, {30, 30, 30, 11}},
        {"fast, limit 30", true, 30, 0, {30}},
        {"fast, script at 50", true, 0, 50, {30, 20, 30}},
        {"fast, script beyond the limit", true, 40, 70, {30, 10}},
        {"exact catching up, limit 7", false, 7, 0, {5, 2}},
        {"exact catching up, script at 3", false, 0, 3, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options = PacingOptions{};
        options.fast = c.fast;
        options.tick_limit = c.limit;
        state = PacingState{};
        machine.ticks.clear();
        start(false, 60);
        PassFlags stop;
        stop.tick_stop = c.script_tick;
        std::vector<size_t> per_pass;
        for (size_t pass = 0; pass < c.per_pass.size(); ++pass) {
            // Exact pacing: five ticks due in the first pass, three in the second.
            const uint64_t now = at(state.tick_deadline + (pass == 0 ? 4.5 : 2.5) * state.tick_period);
            per_pass.push_back(ticks_at(now, state.tick_count >= c.script_tick ? PassFlags{} : stop));
        }
        EXPECT_EQ(per_pass, c.per_pass);
    }
}

TEST_F(PacingTest, SmoothPacingRunsOneTickEveryNRefreshes) {
    options.sim_refresh = 120;
    start(false, 0, 1, true);
    ASSERT_EQ(state.refreshes_per_tick, 2);
    state.catching_up = true;  // smooth ticks hand it on unchanged
    const uint64_t t0 = fake.now;
    const double refresh = freq / 120.0;
    std::vector<size_t> per_pass;
    for (int pass = 0; pass < 7; ++pass) per_pass.push_back(ticks_at(t0 + at(pass * refresh)));
    EXPECT_EQ(per_pass, (std::vector<size_t>{1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(machine.ticks, std::vector<bool>(4, true));

    // Passes quicker than the screen: n passes, then the tick waits for its
    // time (from half a tick early), then one.
    const double due = state.smooth_next - freq / state.smooth_tick_rate / 2;
    EXPECT_EQ(ticks_at(at(due) - 20), 0u);
    EXPECT_EQ(ticks_at(at(due) - 10), 0u);
    EXPECT_EQ(ticks_at(at(due) - 5), 0u);
    EXPECT_EQ(ticks_at(at(due)), 1u);

    // After a stall: one tick only, and the smooth clock restarts from now.
    const uint64_t stalled = fake.now + 2 * freq;
    EXPECT_EQ(ticks_at(stalled - 1), 0u);  // the count is not up to n yet
    EXPECT_EQ(ticks_at(stalled), 1u);
    EXPECT_DOUBLE_EQ(state.smooth_next, static_cast<double>(stalled));
    EXPECT_EQ(ticks_at(stalled + at(refresh)), 0u);
    EXPECT_EQ(ticks_at(stalled + at(2 * refresh)), 1u);
}

}  // namespace
}  // namespace vorblix::test

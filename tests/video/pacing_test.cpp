#include "video/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "log/log.h"

namespace vorblix {
namespace {

constexpr uint64_t freq = 1'000'000;  // one counter unit = 1 us
constexpr uint64_t start_time = 5'000'000;

// A counter that moves only when told to (and by per_read on every reading,
// so that a spinning wait ends), a sleep that moves it, a vsync recorder.
struct FakeClock {
    uint64_t now = start_time;
    uint64_t per_read = 0;
    std::vector<uint32_t> sleeps;
    std::vector<bool> vsync_calls;

    PacingClock clock() {
        PacingClock c;
        c.frequency = freq;
        c.counter = [this] {
            const uint64_t t = now;
            now += per_read;
            return t;
        };
        c.sleep = [this](uint32_t ms) {
            sleeps.push_back(ms);
            now += ms * freq / 1000;
        };
        c.set_vsync = [this](bool on) { vsync_calls.push_back(on); };
        return c;
    }
};

// The machine side of the tick step: records each tick's catching-up flag.
struct FakeMachine {
    PacingState* state = nullptr;
    std::vector<bool> ticks;
    int rewinds = 0;
    bool running = true;
    int end_run_after = -1;  // a tick that ends the run (the end of a replay)

    TickHooks hooks() {
        TickHooks h;
        h.tick = [this](bool catching_up) {
            ticks.push_back(catching_up);
            state->tick_count += 1;
            state->ticks_this_pass += 1;
            if (static_cast<int>(ticks.size()) == end_run_after) running = false;
        };
        h.rewind_step = [this] {
            ++rewinds;
            state->tick_count += 1;
            state->ticks_this_pass += 1;
        };
        h.running = [this] { return running; };
        return h;
    }
};

// The log's last line, without its line break.
std::string last_line() {
    std::string t = log::text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t cut = t.rfind('\n');
    return cut == std::string::npos ? t : t.substr(cut + 1);
}

// The first counter value at or after t.
uint64_t at(double t) { return static_cast<uint64_t>(std::ceil(t)); }

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::text.clear();
        machine.state = &state;
    }
    void TearDown() override { log::text.clear(); }

    // Start-up as SDL_main does it, then the FRAME RATE choice.
    void start(bool vsync, double display_rate, int frame_rate_index = 1, bool smooth = false) {
        pacing::start(state, times, clock, vsync);
        pacing::set_refresh_rate(state, display_rate, options.sim_refresh);
        apply(frame_rate_index, smooth);
    }
    void apply(int frame_rate_index, bool smooth = false) {
        log::text.clear();
        pacing::apply_frame_rate(state, options, clock, frame_rate_index, smooth);
    }
    // One tick step at counter value t.
    size_t ticks_at(uint64_t t, PassFlags flags = {}) {
        const size_t before = machine.ticks.size();
        fake.now = t;
        pacing::tick_step(state, options, flags, hooks, t);
        return machine.ticks.size() - before;
    }

    FakeClock fake;
    PacingClock clock = fake.clock();
    FakeMachine machine;
    TickHooks hooks = machine.hooks();
    PacingState state;
    PassTimes times;
    PacingOptions options;
    PassFlags flags;
};

// >>frame-rate choice

struct FrameRateCase {
    int index;
    double refresh;
    bool vsync;
    double sim_refresh;
    bool purist;
    FrameRateMode mode;
    bool vsync_on;
    bool sprite_motion;
    const char* line;
};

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
    start(true, 144, 3);  // 100 on 144 Hz: held by a timer, vsync off
    EXPECT_EQ(fake.vsync_calls, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(state.picture_period, freq / 100.0);
    EXPECT_DOUBLE_EQ(state.time_per_refresh, freq / 144.0);
    EXPECT_DOUBLE_EQ(state.next_picture, static_cast<double>(fake.now));

    apply(4);  // 120 is still held by a timer: no new call
    EXPECT_EQ(fake.vsync_calls.size(), 1u);
    apply(6);  // unlocked: vsync stays off
    EXPECT_EQ(fake.vsync_calls.size(), 1u);
    EXPECT_EQ(state.picture_period, 0.0);
    apply(1);  // back to classic: vsync on again
    EXPECT_EQ(fake.vsync_calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(state.vsync_on);

    // A renderer without vsync is never switched.
    FakeClock other;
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
        log::text.clear();
        fake.now += 1000;
        pacing::choose_tick_pacing(state, options, clock, c.wanted);
        EXPECT_EQ(state.smooth, c.smooth);
        EXPECT_EQ(state.refreshes_per_tick, c.n);
        EXPECT_EQ(log::text, c.log);
        // The tick clock restarts, and a smooth tick is due at once.
        EXPECT_DOUBLE_EQ(state.tick_deadline, fake.now + state.tick_period);
        EXPECT_DOUBLE_EQ(state.smooth_next, static_cast<double>(fake.now));
        EXPECT_EQ(state.smooth_count, state.refreshes_per_tick);
    }
}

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
        fake.sleeps.clear();
        state = PacingState{};
        start(c.vsync, 60, c.index);
        pacing::wait_after_present(state, times, options, c.flags, clock);
        EXPECT_EQ(fake.sleeps.size(), c.sleeps);
    }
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

// >>present counting and reports

TEST_F(PacingTest, CountPresentFilesHowLongEachPictureStayed) {
    PacingStats stats;
    std::vector<int> results;
    for (bool new_picture : {true, false, false, true}) {
        results.push_back(pacing::count_present(stats, new_picture, 16.0));
    }
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(stats.histogram[3], 1u);
    EXPECT_EQ(stats.pictures_finished, 1u);
    EXPECT_EQ(stats.refreshes, 1);
    EXPECT_EQ(stats.presents, 4u);

    // Nine refreshes or more share the last bucket.
    for (int i = 0; i < 11; ++i) pacing::count_present(stats, false, 16.0);
    EXPECT_EQ(pacing::count_present(stats, true, 40.5), 9);
    EXPECT_EQ(stats.histogram[9], 1u);
    EXPECT_DOUBLE_EQ(stats.longest_ms, 40.5);
    EXPECT_DOUBLE_EQ(stats.total_ms, 15 * 16.0 + 40.5);

    // A picture held for ever stays in the last bucket.
    stats.refreshes = INT32_MAX;
    EXPECT_EQ(pacing::count_present(stats, false, 1.0), INT32_MAX);
    EXPECT_EQ(stats.refreshes, INT32_MAX);
    EXPECT_EQ(pacing::count_present(stats, true, 1.0), 9);
    EXPECT_EQ(stats.histogram[9], 2u);
}

TEST_F(PacingTest, PassPresentCountingAndTheRunEnd) {
    start(true, 60);
    PacingStats stats;
    times.last_present = static_cast<double>(start_time);
    state.tick_count = 42;
    state.ticks_this_pass = 1;
    pacing::count_pass_present(state, stats, times, start_time + 16'500);
    state.ticks_this_pass = 0;
    pacing::count_pass_present(state, stats, times, start_time + 50'000);
    EXPECT_EQ(state.presents, 2u);
    EXPECT_EQ(stats.presents, 2u);
    EXPECT_EQ(stats.machine_ticks, 42u);
    EXPECT_DOUBLE_EQ(stats.longest_ms, 33.5);
    EXPECT_DOUBLE_EQ(stats.total_ms, 50.0);
    EXPECT_DOUBLE_EQ(times.last_present, start_time + 50'000.0);
    EXPECT_EQ(stats.refreshes, 2);

    EXPECT_FALSE(pacing::run_ends(state, options, start_time + 100 * freq));
    options.tick_limit = 43;
    EXPECT_FALSE(pacing::run_ends(state, options, start_time));
    state.tick_count = 43;
    EXPECT_TRUE(pacing::run_ends(state, options, start_time));
    options.tick_limit = 0;
    options.measure_seconds = 2.5;
    EXPECT_FALSE(pacing::run_ends(state, options, state.start_counter + 2'499'999));
    EXPECT_TRUE(pacing::run_ends(state, options, state.start_counter + 2'500'000));
}

TEST_F(PacingTest, ReportsAndExitLines) {
    PacingStats empty;
    EXPECT_EQ(pacing::stats_report(empty),
              "Pacing: 0 presents, 0 machine ticks, 0 pictures finished. Refreshes each picture stayed on "
              "screen:\nPacing: time between presents average 0.000 ms, longest 0.000 ms");

    PacingStats stats;
    stats.presents = 4;
    stats.machine_ticks = 300;
    stats.pictures_finished = 3;
    stats.histogram[1] = 2;
    stats.histogram[9] = 1;
    stats.total_ms = 66.0;
    stats.longest_ms = 33.3334;
    EXPECT_EQ(pacing::stats_report(stats),
              "Pacing: 4 presents, 300 machine ticks, 3 pictures finished. Refreshes each picture stayed on "
              "screen: 1 x 2 9 x 1\nPacing: time between presents average 16.500 ms, longest 33.333 ms");

    PacingState state;
    state.freq = freq;
    state.start_counter = start_time;
    state.tick_count = 151;
    state.pictures_drawn = 150;
    const double seconds = pacing::run_seconds(state, start_time + 2'500'000);
    EXPECT_DOUBLE_EQ(seconds, 2.5);
    EXPECT_EQ(pacing::run_time_line(state, seconds), "Ran 2.50 s: 151 machine ticks, 150 pictures drawn");
    EXPECT_EQ(pacing::tick_rate_line(state, seconds), "Measured tick rate: 60.400 per second (arcade: 60.606)");
}

TEST_F(PacingTest, StartUpLinesAndSmallRules) {
    const struct {
        double display, sim;
        const char* line;
    } rates[] = {
        {59.94, 0, "Display refresh rate: 60 Hz"},
        {0, 0, "Display refresh rate: unknown"},
        {60, 144, "Display refresh rate: 144 Hz (simulated)"},
    };
    for (const auto& r : rates) {
        log::text.clear();
        pacing::set_refresh_rate(state, r.display, r.sim);
        EXPECT_EQ(log::text, std::string(r.line) + "\n");
    }
    EXPECT_DOUBLE_EQ(state.refresh_rate, 144.0);

    pacing::start(state, times, clock, true);
    EXPECT_EQ(state.start_counter, start_time);
    EXPECT_NEAR(state.tick_period, 16'500.0, 1e-6);
    EXPECT_DOUBLE_EQ(state.tick_deadline, start_time + state.tick_period);
    EXPECT_DOUBLE_EQ(times.last_present, static_cast<double>(start_time));
    EXPECT_DOUBLE_EQ(times.simulated_refresh, static_cast<double>(start_time));

    EXPECT_EQ(pacing::frame_rate_at(-1), 60);
    EXPECT_EQ(pacing::frame_rate_at(7), 60);
    EXPECT_EQ(pacing::frame_rate_at(0), 30);
    EXPECT_EQ(pacing::frame_rate_at(6), 0);

    const struct {
        double next, period;
        uint64_t now;
        double expected;
    } deadlines[] = {{100, 10, 200, 200}, {100, 10, 115, 110}, {100, 10, 120, 110}, {100, 10, 121, 121}};
    for (const auto& d : deadlines) {
        double next = d.next;
        pacing::advance_deadline(next, d.period, d.now);
        EXPECT_DOUBLE_EQ(next, d.expected) << d.now;
    }
}

TEST_F(PacingTest, StallNoteAfterAFreeze) {
    state.freq = freq;
    state.tick_count = 121;
    EXPECT_FALSE(pacing::note_stall(state, times, start_time));  // no earlier pass
    EXPECT_FALSE(pacing::note_stall(state, times, start_time + 50'000));  // exactly 0.05 s
    EXPECT_TRUE(pacing::note_stall(state, times, start_time + 50'000 + 250'400));
    EXPECT_EQ(log::text,
              "Note: the program was frozen for 250 ms before machine tick 121 (the sound queue is re-set after "
              "a freeze)\n");
    EXPECT_EQ(times.previous_pass, start_time + 300'400);
    state.tick_count = 120;  // too early in the run
    EXPECT_FALSE(pacing::note_stall(state, times, start_time + 2 * freq));
}

}  // namespace
}  // namespace vorblix

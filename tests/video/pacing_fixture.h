#pragma once
// The pacing tests' fixture: a fake counter, sleep and vsync switch, a fake
// machine that records each tick, and the pacing records with start-up done
// as SDL_main does it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log/log.h"
#include "video/pacing.h"

namespace vorblix::test {

inline constexpr uint64_t freq = 1'000'000;  // one counter unit = 1 us
inline constexpr uint64_t start_time = 5'000'000;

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
inline std::string last_line() {
    std::string t = log::text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t cut = t.rfind('\n');
    return cut == std::string::npos ? t : t.substr(cut + 1);
}

// The first counter value at or after t.
inline uint64_t at(double t) { return static_cast<uint64_t>(std::ceil(t)); }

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

}  // namespace vorblix::test

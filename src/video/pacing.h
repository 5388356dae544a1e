#pragma once
// Pacing: in each pass of the main loop, how many machine ticks run, whether
// a new picture is composed and presented, and how the pass waits. Exact
// pacing follows the counter at 60.606 ticks a second; smooth pacing runs one
// tick every n screen refreshes. Also the present statistics and exit lines.
//
// All times are in units of the high-resolution counter. The counter, the
// sleep and the renderer's vsync switch come in through PacingClock, so the
// whole of it runs under a fake clock in tests (pacing_sdl.h has the real one).
//
// The order in one pass: note_stall and tick_step with the counter read once
// (now); picture_step; unless it says skip, the drawing and the present, then
// wait_after_present and count_pass_present; in every pass, run_ends.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorblix {

enum class FrameRateMode : int32_t {
    classic = 0,   // a picture on every tick, shown on every refresh
    refresh = 1,   // pictures locked to the screen refresh
    timer = 2,     // pictures held by a timer
    unlocked = 3,  // no waiting at all
};

struct PacingState {
    uint64_t freq = 1;                // counter ticks per second
    double tick_period = 0.0;         // freq / 60.60606060606061
    double tick_deadline = 0.0;       // the next machine tick under exact pacing
    bool catching_up = false;         // handed to each tick: this pass is over a period late
    int32_t ticks_this_pass = 0;      // ticks and rewind steps run in this pass
    double refresh_rate = 0.0;        // screen refresh in Hz, 0 = unknown
    bool vsync = false;               // the renderer presents with vsync
    bool present_waits = true;        // a present with vsync was found to wait for the screen
    bool vsync_on = false;            // vsync in force: asked of the renderer, and the present waits
    FrameRateMode mode = FrameRateMode::classic;
    double picture_period = 0.0;      // freq / pictures per second; 0 when unlocked
    double next_picture = 0.0;        // the next picture in the refresh and timer modes
    double time_per_refresh = 0.0;    // freq / refresh rate
    bool sprite_motion = false;       // sprites are drawn between ticks
    bool smooth = false;              // smooth pacing is active
    int32_t refreshes_per_tick = 0;   // n of smooth pacing
    double smooth_tick_rate = 0.0;    // refresh rate / n
    double smooth_next = 0.0;         // the next smooth tick
    int32_t smooth_count = 0;         // passes since the last smooth tick
    uint64_t presents = 0;
    uint64_t tick_count = 0;          // machine ticks run so far (rewind steps count too)
    uint64_t start_counter = 0;       // the counter at start-up
    uint64_t pictures_drawn = 0;      // passes that composed a picture
};

struct PacingStats {
    uint64_t presents = 0;
    uint64_t machine_ticks = 0;       // tick_count as it was at the last present
    uint64_t pictures_finished = 0;
    int32_t refreshes = 0;            // presents the current picture has stayed so far
    uint64_t histogram[10] = {};      // pictures by refreshes shown, 1..9 (9 = nine or more)
    double total_ms = 0.0;            // time between presents
    double longest_ms = 0.0;
};

// The command-line values pacing reads (0 or -1 = not given).
struct PacingOptions {
    bool purist = false;
    double sim_refresh = 0.0;      // --sim-refresh R: a simulated screen of R Hz
    bool fast = false;             // --fast: up to 30 ticks a pass, no deadline
    int32_t tick_limit = 0;        // --ticks N
    double measure_seconds = 0.0;  // --measure S
    int32_t burst_tick = -1;       // --burst T:MS (only with --sim-refresh)
    int32_t burst_ms = 0;
};

// Times the main loop keeps across passes beside PacingState.
struct PassTimes {
    uint64_t previous_pass = 0;      // the counter at the previous tick step, 0 = none
    double last_present = 0.0;       // now of the pass that presented last
    double simulated_refresh = 0.0;  // when the simulated screen refreshes next
    bool burst_started = false;
    double burst_end = 0.0;
    bool burst_restarted = false;    // the simulated clock restarted after the burst
};

// What a pass of the main loop tells the pacing.
struct PassFlags {
    bool paused = false;
    bool rewinding = false;
    bool menu_open = false;
    bool redraw = false;  // a redraw is asked
    bool focus_paused = false;
    // The pass's ticks stop once tick_count reaches this, so that a test
    // script item due then fires at its own tick; 0: none.
    uint64_t tick_stop = 0;
};

// The platform under the pacing: the counter, a sleep, the vsync switch.
struct PacingClock {
    uint64_t frequency = 1;
    std::function<uint64_t()> counter;
    std::function<void(uint32_t ms)> sleep;
    std::function<void(bool on)> set_vsync;
};

// What the tick step runs. tick and rewind_step add 1 to tick_count and to
// ticks_this_pass themselves (the per-tick driver and the rewind step do).
struct TickHooks {
    std::function<void(bool catching_up)> tick;
    std::function<void()> rewind_step;
    std::function<bool()> running;  // false once a tick has ended the run
};

// What the pass does after the tick step.
enum class PictureStep {
    compose,           // compose (as far as there is something new), draw, present
    present_previous,  // present the previous pass's textures unchanged
    skip,              // nothing drawn, presented or counted this pass
};

namespace pacing {

inline constexpr double arcade_rate = 60.60606060606061;  // ticks a second

// The FRAME RATE choices by index; 0 = unlocked.
inline constexpr std::array<int32_t, 7> frame_rates = {30, 60, 75, 100, 120, 144, 0};
// The pictures a second of a FRAME RATE index; an index outside 0..6 reads as 60.
int32_t frame_rate_at(int32_t index);

// Start-up: freq, tick period and deadline, start_counter, vsync and the
// initial choice (exact, classic, no sprite motion); the pass times start now.
void start(PacingState& state, PassTimes& times, const PacingClock& clock, bool vsync);
// Records whether a present waits for the screen, found at start-up and
// after a change of window or display from the milliseconds between
// presents of an unchanged window (none: the renderer has no vsync): it
// waits when the middle one is at least half a refresh (of 60 Hz when the
// refresh rate is unknown). Logs the "Renderer: " line that says which; true
// when that differs from what was recorded.
bool note_present_times(PacingState& state, std::vector<double> intervals_ms);
// Start-up: the refresh rate is the display's (0 = unknown) or --sim-refresh;
// logs the "Display refresh rate: " line.
void set_refresh_rate(PacingState& state, double display_rate, double sim_refresh);
// Applies a FRAME RATE choice: mode, vsync, sprite motion, picture period,
// then the tick pacing; logs the "Frame rate: " line. The caller then marks
// the picture stale (the new-tick and tile-cache-stale flags).
void apply_frame_rate(PacingState& state, const PacingOptions& options, const PacingClock& clock,
                      int32_t frame_rate_index, bool smooth_setting);
// Picks smooth or exact tick pacing, logs why and restarts the tick clock.
void choose_tick_pacing(PacingState& state, const PacingOptions& options, const PacingClock& clock,
                        bool wanted);
// next += period; when that is still over a period behind now, next = now.
void advance_deadline(double& next, double period, uint64_t now);

// Logs the freeze note when over 0.05 s passed since the previous pass's
// reading and more than 120 ticks have run; true when it did. Remembers now.
bool note_stall(const PacingState& state, PassTimes& times, uint64_t now);
// Runs the machine ticks (or rewind steps) that are due at now, in every
// mode no further than the --ticks limit and flags.tick_stop. True when a
// tick or rewind step ran (then the caller sets the new-tick and
// tile-cache-stale flags).
bool tick_step(PacingState& state, const PacingOptions& options, const PassFlags& flags,
               const TickHooks& hooks, uint64_t now);
// Whether this pass composes, presents the previous picture or skips; reads
// the counter again. A skipped timer-mode pass may sleep 1 ms. In the
// classic mode with a present that does not wait (and no simulated screen)
// a pass presents only with a new tick, a redraw asked or once a tick period
// has gone by without one; the others skip and sleep to the next of these.
PictureStep picture_step(PacingState& state, const PacingOptions& options, const PassFlags& flags,
                         const PacingClock& clock);
// The wait after a present: a 1-ms sleep where the present does not wait, or
// the simulated screen's refresh (with its burst) under --sim-refresh; none
// with --fast (the simulated refresh still counts on).
void wait_after_present(const PacingState& state, PassTimes& times, const PacingOptions& options,
                        const PassFlags& flags, const PacingClock& clock);
// Counts a present made in the pass whose tick step read now.
void count_pass_present(PacingState& state, PacingStats& stats, PassTimes& times, uint64_t now);
// True when the run ends: the --ticks limit reached or --measure time gone.
bool run_ends(const PacingState& state, const PacingOptions& options, uint64_t now);

// Files one present; returns the refreshes the picture that ended here stayed
// (capped at 9), or the refreshes before this one when no picture ended.
int count_present(PacingStats& stats, bool new_picture, double ms_since_last_present);
// The two-line present report of the exit.
std::string stats_report(const PacingStats& stats);
// Seconds since start-up at the counter value now.
double run_seconds(const PacingState& state, uint64_t now);
// "Ran ... s: ... machine ticks, ... pictures drawn".
std::string run_time_line(const PacingState& state, double seconds);
// "Measured tick rate: ... per second (arcade: 60.606)".
std::string tick_rate_line(const PacingState& state, double seconds);

}  // namespace pacing
}  // namespace vorblix

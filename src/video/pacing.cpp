/*
 * Paces the main loop. Machine ticks run at the arcade rate under one of several schedules: exact
 * deadlines, a smooth lock to the screen refresh, fast batches, rewind steps or a pause. Each pass
 * then composes a new picture, presents the previous one or skips, depending on a frame-rate mode
 * chosen from the setting, the refresh rate and whether the present waits for vsync.
 * apply_frame_rate reads the refresh rate and present_waits that set_refresh_rate and
 * note_present_times record, and it ends in choose_tick_pacing. start resets the clock fields they
 * all rely on. Times are counter units at the clock's frequency, and present statistics and report
 * lines are gathered here too.
 */
#include "video/pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "log/log.h"

namespace vorblix::pacing {
namespace {

// A backlog of more than this many ticks is dropped instead of caught up.
constexpr int max_catch_up = 5;
// Ticks run in each pass of fast mode before a picture is composed.
constexpr int fast_ticks = 30;
// Smooth pacing accepts a speed error up to this fraction of the arcade rate.
constexpr double smooth_window = 0.03;

// printf into a sized buffer; an over-long text is cut, never overrun.
__attribute__((format(printf, 1, 2))) std::string printf_text(const char* pattern, ...) {
    char buffer[400];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Rounds half up for positive rates, so 59.94 becomes "60"; used only in log text.
std::string whole_hz(double rate) { return std::to_string(static_cast<int>(0.5 + rate)); }

// The mode and its log text for a FRAME RATE; clears usable where the
// pictures are held by a timer or not held at all.
FrameRateMode choose_mode(int32_t rate, double refresh, bool& usable, std::string& description) {
    // The order of the checks matters: 60 and 0 are decided before vsync is considered, and only
    // then the refresh fit.
    const std::string r = std::to_string(rate);
    if (rate == 60) {
        description = "classic (a picture on every machine tick, shown on every screen refresh)";
        return FrameRateMode::classic;
    }
    if (rate == 0) {
        description = "unlocked (no waiting for the screen, as fast as this computer can draw)";
        usable = false;
        return FrameRateMode::unlocked;
    }
    if (!usable) {
        description = "held by a timer (this screen mode has no vsync)";
        return FrameRateMode::timer;
    }
    // k is the whole number of refreshes per picture. With 120 Hz and rate 30, k = 4 and 120/4 =
    // 30 exactly, so the picture locks to every 4th refresh.
    const long k = std::max(1L, std::lround(refresh / rate));
    // refresh > rate sends an equal pair, such as 75 Hz with rate 75, to the next branch instead.
    if (std::fabs(refresh / k - rate) / rate < smooth_window && refresh > rate) {
        description = "locked to the screen refresh (every " + std::to_string(k) + " refreshes)";
        return FrameRateMode::refresh;
    }
    // The screen cannot show more pictures than it refreshes, e.g. rate 120 on a 60 Hz screen.
    if (refresh <= rate) {
        description = "as often as the screen refreshes (" + whole_hz(refresh) +
                      " Hz is the most this screen can show)";
        return FrameRateMode::refresh;
    }
    if (rate < 60) {
        description = "pictures built " + r + " times a second, shown on every screen refresh";
        return FrameRateMode::refresh;
    }
    // Example: 144 Hz with rate 120 gives k = 1 and a 20 % error, so a timer paces the pictures
    // and vsync is declared unusable.
    description = "held by a timer, vsync off (the screen refreshes at " + whole_hz(refresh) +
                  " Hz, which does not fit " + r + "; tearing is possible)";
    usable = false;
    return FrameRateMode::timer;
}

// Sprites glide between ticks only where pictures come faster than ticks.
bool wants_sprite_motion(bool purist, int32_t rate, double refresh, bool usable) {
    if (purist) return false;
    if (rate == 0) return true;
    if (rate <= 60) return false;
    // The picture rate actually seen: rate 144 on a usable 60 Hz screen is 60, which is not above
    // 62, so sprites do not glide.
    const double effective = usable ? std::min(refresh, static_cast<double>(rate)) : rate;
    return effective > 62;
}

// True once tick_count has reached stop (0: no stop).
bool stop_reached(const PacingState& state, uint64_t stop) { return stop != 0 && state.tick_count >= stop; }

// A tick that stops the pass early leaves the deadline behind: the ticks
// still due run in the next pass.
void exact_ticks(PacingState& state, const TickHooks& hooks, double now, uint64_t stop) {
    // Reset every pass. It is set once a deadline lies a full period behind, and it stays set for
    // the rest of that pass's ticks.
    state.catching_up = false;
    int ticks = 0;
    while (now >= state.tick_deadline) {
        if (now >= state.tick_deadline + state.tick_period) state.catching_up = true;
        hooks.tick(state.catching_up);
        state.tick_deadline += state.tick_period;
        // The backlog is dropped after five ticks: with ten periods due, five run and the deadline
        // moves one period past now.
        if (++ticks == max_catch_up) {
            state.tick_deadline = now + state.tick_period;
            break;
        }
        // Tested after the deadline has moved, so the tick that reached the stop counts as done.
        if (stop_reached(state, stop)) break;
    }
}

void rewind_steps(PacingState& state, const TickHooks& hooks, double now) {
    if (state.smooth) {
        // Smooth pacing steps back once every refreshes_per_tick presents, keyed to presents
        // rather than time. The deadline is kept one period ahead so leaving rewind finds no
        // backlog.
        if (state.presents % static_cast<uint64_t>(state.refreshes_per_tick) == 0) hooks.rewind_step();
        state.tick_deadline = now + state.tick_period;
        return;
    }
    int steps = 0;
    while (now >= state.tick_deadline) {
        // Tested before the step, so at most five steps run before the deadline is reset.
        if (steps == max_catch_up) {  // still behind after the fifth
            state.tick_deadline = now + state.tick_period;
            break;
        }
        hooks.rewind_step();
        state.tick_deadline += state.tick_period;
        ++steps;
    }
}

// The ticks run in batches: a pass composes and presents a picture, which
// costs more than many ticks. Only a tick that ends the run, the tick limit
// or a script item's tick stops a batch early; a quit asked before the pass
// still lets its ticks run.
void fast_ticks_run(PacingState& state, const TickHooks& hooks, uint64_t stop) {
    const bool was_running = hooks.running();
    for (int i = 0; i < fast_ticks; ++i) {
        hooks.tick(state.catching_up);
        if ((was_running && !hooks.running()) || stop_reached(state, stop)) break;
    }
}

void smooth_tick(PacingState& state, const TickHooks& hooks, uint64_t now) {
    state.smooth_count += 1;
    // A tick needs refreshes_per_tick passes since the last one.
    if (state.smooth_count < state.refreshes_per_tick) return;
    const double p = state.freq / state.smooth_tick_rate;
    // Even then it waits until at most half a smooth period before its due time, so passes that
    // come faster than the refresh cannot speed the ticks up.
    if (static_cast<double>(now) < state.smooth_next - p / 2) return;
    state.smooth_count = 0;
    // advance_deadline snaps to now when more than a period behind, so a stall does not bring a
    // burst of ticks.
    advance_deadline(state.smooth_next, p, now);
    hooks.tick(state.catching_up);
}

// The classic mode where the present does not wait: a picture with each
// tick (or redraw asked), and at least one a tick period while the game
// stands still; every other pass sleeps to the next tick or picture.
PictureStep once_per_picture(PacingState& state, const PassFlags& flags, const PacingClock& clock,
                             uint64_t now2) {
    const double t = static_cast<double>(now2);
    // A picture is composed after any tick, a redraw request or a full tick period without one;
    // the next idle picture is then due one tick period later.
    if (state.ticks_this_pass > 0 || flags.redraw || t >= state.next_picture) {
        state.next_picture = t + state.tick_period;
        return PictureStep::compose;
    }
    // Whole milliseconds, at least one: waking up to a millisecond late
    // costs nothing, spinning would.
    const double until = std::min(state.tick_deadline, state.next_picture) - t;
    const double ms = until * 1000.0 / static_cast<double>(state.freq);
    if (ms > 0) clock.sleep(static_cast<uint32_t>(std::clamp(ms, 1.0, 1000.0)));
    return PictureStep::skip;
}

}  // namespace

int32_t frame_rate_at(int32_t index) {
    // An index outside the table falls back to 60, the classic mode.
    if (index < 0 || index >= static_cast<int32_t>(frame_rates.size())) return 60;
    return frame_rates[static_cast<size_t>(index)];
}

void start(PacingState& state, PassTimes& times, const PacingClock& clock, bool vsync) {
    const uint64_t now = clock.counter();
    state.freq = clock.frequency;
    state.tick_period = state.freq / arcade_rate;
    state.tick_deadline = now + state.tick_period;
    state.tick_count = 0;
    state.start_counter = now;
    state.vsync = vsync;
    // vsync_on starts as requested; apply_frame_rate may turn it off later.
    state.vsync_on = vsync;
    state.smooth = false;
    state.refreshes_per_tick = 0;
    state.mode = FrameRateMode::classic;
    state.sprite_motion = false;
    // Assumes 60 Hz until apply_frame_rate knows the refresh rate.
    state.time_per_refresh = state.freq / 60.0;
    times = PassTimes{};
    // The first measured present interval and the simulated screen both count from start.
    times.last_present = static_cast<double>(now);
    times.simulated_refresh = static_cast<double>(now);
}

void set_refresh_rate(PacingState& state, double display_rate, double sim_refresh) {
    const bool simulated = sim_refresh > 0;
    // A positive simulated rate replaces the display's; 0 or less means unknown, and
    // apply_frame_rate then assumes 60 Hz.
    state.refresh_rate = simulated ? sim_refresh : display_rate;
    if (state.refresh_rate > 0) {
        log::write_line("Display refresh rate: " + std::to_string(std::lround(state.refresh_rate)) + " Hz" +
                        (simulated ? " (simulated)" : ""));
    } else {
        log::write_line("Display refresh rate: unknown");
    }
}

// Taken by value because nth_element reorders the intervals.
bool note_present_times(PacingState& state, std::vector<double> intervals_ms) {
    bool waits = false;
    std::string timed = "no vsync";
    if (!intervals_ms.empty()) {
        // The element at size/2 is the median, or the upper middle of an even count.
        const auto middle = intervals_ms.begin() + static_cast<std::ptrdiff_t>(intervals_ms.size() / 2);
        std::nth_element(intervals_ms.begin(), middle, intervals_ms.end());
        const double refresh_ms = 1000.0 / (state.refresh_rate > 0 ? state.refresh_rate : 60.0);
        // The present waits when the median is at least half a refresh: at 60 Hz the threshold is
        // 8.33 ms, so 16.6 ms waits and 0.4 ms does not. An empty list counts as not waiting.
        waits = *middle >= refresh_ms / 2;
        timed = printf_text("%.1f ms a present", *middle);
    }
    log::write_line(waits ? "Renderer: the present waits for the screen (" + timed + ")"
                          : "Renderer: the present does not wait for the screen (" + timed +
                                "), so each picture is presented once and the program sleeps until the next");
    // True when this finding differs from the one stored before.
    const bool changed = state.present_waits != waits;
    state.present_waits = waits;
    return changed;
}

void apply_frame_rate(PacingState& state, const PacingOptions& options, const PacingClock& clock,
                      int32_t frame_rate_index, bool smooth_setting) {
    const int32_t chosen = frame_rate_at(frame_rate_index);
    // Purist mode always runs at 60, whatever index was chosen.
    const int32_t rate = options.purist ? 60 : chosen;
    const double refresh = state.refresh_rate > 0 ? state.refresh_rate : 60.0;
    // Vsync that does not make the present wait cannot hold pictures; it is
    // left as the renderer has it (switching it may change how it presents).
    const bool waits = state.vsync && state.present_waits;
    // Pictures can be held by the screen when the present really waits, or when the screen is
    // simulated.
    bool usable = waits || options.sim_refresh > 0;
    std::string description;
    state.mode = choose_mode(rate, refresh, usable, description);

    if (waits && state.vsync_on != usable) clock.set_vsync(usable);
    // True only when the present waits and the chosen mode uses vsync.
    state.vsync_on = waits && usable;
    state.sprite_motion = wants_sprite_motion(options.purist, rate, refresh, usable);

    // Unlocked has no picture period; the other modes space pictures at freq / rate counter units.
    state.picture_period = rate == 0 ? 0.0 : state.freq / static_cast<double>(rate);
    // The first picture is due at once.
    state.next_picture = static_cast<double>(clock.counter());
    state.time_per_refresh = state.freq / refresh;

    // Smooth ticking is considered only for rate 60 outside purist mode.
    choose_tick_pacing(state, options, clock, smooth_setting && !options.purist && rate == 60);

    log::write_line("Frame rate: " + (rate == 0 ? std::string("unlocked") : std::to_string(rate)) +
                    (options.purist && chosen != 60 ? " (Purist mode is always 60)" : "") + ", " +
                    description + "; sprite motion between ticks " + (state.sprite_motion ? "on" : "off"));
}

void choose_tick_pacing(PacingState& state, const PacingOptions& options, const PacingClock& clock,
                        bool wanted) {
    // Both are reset first, so a failed attempt leaves exact pacing.
    state.smooth = false;
    state.refreshes_per_tick = 0;
    const bool shown_with_vsync = (state.vsync && state.present_waits) || options.sim_refresh > 0;
    if (wanted && state.refresh_rate >= 1) {
        // Example: 120 Hz gives k = 2 and 60 ticks a second, about 1 % slow, so smooth is allowed;
        // 144 Hz gives k = 2 and 72, about 19 % fast, so pacing stays exact.
        const long k = std::max(1L, std::lround(state.refresh_rate / arcade_rate));
        state.smooth_tick_rate = state.refresh_rate / k;
        const double off = std::fabs(state.smooth_tick_rate - arcade_rate) / arcade_rate;
        if (off <= smooth_window) {
            // Set even without vsync, though smooth stays off in that case.
            state.refreshes_per_tick = static_cast<int32_t>(k);
            if (shown_with_vsync) {
                state.smooth = true;
                log::write_line(printf_text(
                    "Pacing: smooth: %d refreshes per tick = %.3f ticks per second (arcade %.3f, %.2f %% %s)",
                    state.refreshes_per_tick, state.smooth_tick_rate, arcade_rate, off * 100.0,
                    state.smooth_tick_rate < arcade_rate ? "slow" : "fast"));
            }
        }
    }
    if (wanted && !state.smooth) {
        const char* reason = state.refresh_rate <= 0 ? "refresh rate unknown"
                             : !shown_with_vsync     ? "no vsync"
                                                     : "no whole number of refreshes is within 3 % of 60.606 Hz";
        log::write_line(std::string("Pacing: smooth is not possible here (") + reason + "); staying with exact");
    }
    if (!state.smooth) log::write_line("Pacing: exact (60.606 ticks per second)");

    const double now = static_cast<double>(clock.counter());
    // Deadlines restart from now, so changing the pacing does not find a backlog of ticks.
    state.tick_deadline = now + state.tick_period;
    state.smooth_next = now;
    state.smooth_count = state.refreshes_per_tick;  // a smooth tick is due at once
}

void advance_deadline(double& next, double period, uint64_t now) {
    // Steps by one period, but snaps to now when more than a period behind. Example: next 100,
    // period 10, now 150 gives 110, below 140, so next becomes 150.
    next += period;
    if (next < static_cast<double>(now) - period) next = static_cast<double>(now);
}

bool note_stall(const PacingState& state, PassTimes& times, uint64_t now) {
    bool noted = false;
    // previous_pass 0 marks the first pass, and the now > previous test keeps the unsigned
    // subtraction from wrapping.
    if (times.previous_pass != 0 && now > times.previous_pass) {
        const double seconds = static_cast<double>(now - times.previous_pass) / state.freq;
        // Only gaps over 50 ms are noted, and only after the first 120 ticks, so start-up delays
        // are ignored.
        if (seconds > 0.05 && state.tick_count > 120) {
            log::write_line("Note: the program was frozen for " +
                            std::to_string(static_cast<uint64_t>(seconds * 1000.0)) + " ms before machine tick " +
                            std::to_string(state.tick_count) + " (the sound queue is re-set after a freeze)");
            noted = true;
        }
    }
    times.previous_pass = now;
    return noted;
}

bool tick_step(PacingState& state, const PacingOptions& options, const PassFlags& flags,
               const TickHooks& hooks, uint64_t now) {
    state.ticks_this_pass = 0;
    const double t = static_cast<double>(now);
    uint64_t stop = flags.tick_stop;
    // The effective stop is the smaller of the script's stop and the tick limit, where 0 means
    // none. Stop 500 with limit 300 gives 300, and stop 0 with limit 300 also gives 300.
    if (options.tick_limit > 0 && (stop == 0 || stop > static_cast<uint64_t>(options.tick_limit)))
        stop = static_cast<uint64_t>(options.tick_limit);
    // The first matching case wins: pause, then rewind, then fast, then smooth, then exact.
    if (flags.paused) {
        // Pausing keeps the deadline ahead of now, so resuming does not catch up the paused time.
        state.tick_deadline = t + state.tick_period;
    } else if (flags.rewinding) {
        rewind_steps(state, hooks, t);
    } else if (options.fast) {
        fast_ticks_run(state, hooks, stop);
    } else if (state.smooth) {
        smooth_tick(state, hooks, now);  // one tick at most
    } else {
        exact_ticks(state, hooks, t, stop);
    }
    // True only when ticks_this_pass was raised from zero during this pass.
    return state.ticks_this_pass > 0;
}

PictureStep picture_step(PacingState& state, const PacingOptions& options, const PassFlags& flags,
                         const PacingClock& clock) {
    const uint64_t now2 = clock.counter();
    const double t = static_cast<double>(now2);
    const bool limit_reached =
        options.tick_limit > 0 && state.tick_count >= static_cast<uint64_t>(options.tick_limit);
    // Fast runs and a finished tick limit compose on every pass.
    if (options.fast || limit_reached) return PictureStep::compose;
    const bool asked = flags.menu_open || flags.redraw;
    switch (state.mode) {
        case FrameRateMode::timer:
            if (t < state.next_picture) {
                // Sleeps 1 ms only when more than 2.5 ms remain; closer to the due time it returns
                // at once and is called again.
                if (state.next_picture - t > state.freq * 0.0025) clock.sleep(1);
                return PictureStep::skip;
            }
            advance_deadline(state.next_picture, state.picture_period, now2);
            return PictureStep::compose;
        case FrameRateMode::refresh:
            // A picture is composed once the screen is within half a refresh of its due time, so
            // it appears on that refresh rather than one later.
            if (t >= state.next_picture - state.time_per_refresh / 2) {
                // The menu and redraws compose every pass without using up the picture due.
                if (!asked) advance_deadline(state.next_picture, state.picture_period, now2);
                return PictureStep::compose;
            }
            // Without a request, the previous picture is presented again.
            return asked ? PictureStep::compose : PictureStep::present_previous;
        case FrameRateMode::classic:
            // With a waiting or simulated present, classic composes every pass and the present
            // does the holding.
            if (state.vsync_on || options.sim_refresh > 0) break;
            return once_per_picture(state, flags, clock, now2);
        case FrameRateMode::unlocked:
            break;
    }
    return PictureStep::compose;
}

void wait_after_present(const PacingState& state, PassTimes& times, const PacingOptions& options,
                        const PassFlags& flags, const PacingClock& clock) {
    if (options.sim_refresh <= 0) {
        // With vsync on the present itself has waited; the refresh and timer
        // modes wait in their picture step; --fast never waits.
        const bool standing_still = flags.paused || flags.menu_open || flags.focus_paused;
        // A 1 ms sleep keeps classic without vsync, and unlocked while standing still, from
        // spinning; every other case returns at once.
        if (!options.fast && !state.vsync_on && (state.mode == FrameRateMode::classic ||
                                (state.mode == FrameRateMode::unlocked && standing_still))) {
            clock.sleep(1);
        }
        return;
    }
    const double freq = static_cast<double>(state.freq);
    // One simulated refresh, in counter units.
    const double step = freq / options.sim_refresh;
    const double now = static_cast<double>(clock.counter());
    // From burst_tick on, for burst_ms, the simulated screen runs four times as fast. Afterwards
    // its refresh time restarts from now once, and then steps normally.
    if (!times.burst_started && options.burst_tick >= 0 &&
        state.tick_count >= static_cast<uint64_t>(options.burst_tick)) {
        times.burst_started = true;
        times.burst_end = now + options.burst_ms * 0.001 * freq;
        log::write_line("Test: the simulated screen runs without waiting for " + std::to_string(options.burst_ms) +
                        " ms at tick " + std::to_string(state.tick_count));
    }
    if (times.burst_started && now < times.burst_end) {
        times.simulated_refresh += step / 4;  // the screen runs four times as fast
    } else if (times.burst_started && !times.burst_restarted) {
        times.simulated_refresh = now + step;
        times.burst_restarted = true;
    } else {
        times.simulated_refresh += step;
    }
    // Waits for the simulated refresh, sleeping 1 ms while more than 2 ms remain and spinning for
    // the last stretch; fast runs skip the wait.
    while (!options.fast) {
        const double c = static_cast<double>(clock.counter());
        if (c >= times.simulated_refresh) break;
        if (times.simulated_refresh - c > freq * 0.002) clock.sleep(1);
    }
}

void count_pass_present(PacingState& state, PacingStats& stats, PassTimes& times, uint64_t now) {
    const double t = static_cast<double>(now);
    stats.machine_ticks = state.tick_count;
    // The interval since the last present, converted from counter units to milliseconds.
    count_present(stats, state.ticks_this_pass > 0, (t - times.last_present) * 1000.0 / state.freq);
    state.presents += 1;
    times.last_present = t;
}

bool run_ends(const PacingState& state, const PacingOptions& options, uint64_t now) {
    if (options.tick_limit > 0 && state.tick_count >= static_cast<uint64_t>(options.tick_limit)) return true;
    return options.measure_seconds > 0 && run_seconds(state, now) >= options.measure_seconds;
}

int count_present(PacingStats& stats, bool new_picture, double ms_since_last_present) {
    stats.presents += 1;
    stats.total_ms += ms_since_last_present;
    stats.longest_ms = std::max(stats.longest_ms, ms_since_last_present);
    const int32_t before = stats.refreshes;
    // A new picture files the previous picture's refresh count in its bucket, with 9 meaning nine
    // or more. Example: refreshes 3 then a new picture adds to histogram[3], resets to 1 and
    // returns 3. A count of 0, with no previous picture, files nothing.
    if (new_picture && before > 0) {
        const int32_t bucket = std::min(before, 9);
        stats.histogram[bucket] += 1;
        stats.pictures_finished += 1;
        stats.refreshes = 1;
        return bucket;
    }
    // A picture held for ever (a long pause) saturates instead of wrapping.
    stats.refreshes = new_picture ? 1 : (before < INT32_MAX ? before + 1 : before);
    return before;
}

std::string stats_report(const PacingStats& stats) {
    std::string text = printf_text(
        "Pacing: %llu presents, %llu machine ticks, %llu pictures finished. Refreshes each picture stayed on "
        "screen:",
        static_cast<unsigned long long>(stats.presents), static_cast<unsigned long long>(stats.machine_ticks),
        static_cast<unsigned long long>(stats.pictures_finished));
    // Only buckets 1 to 9 are listed; count_present never fills bucket 0.
    for (int i = 1; i <= 9; ++i) {
        if (stats.histogram[i] != 0) {
            text += printf_text(" %d x %llu", i, static_cast<unsigned long long>(stats.histogram[i]));
        }
    }
    // With no presents the average is reported as 0 rather than dividing by zero.
    const double average = stats.presents == 0 ? 0.0 : stats.total_ms / static_cast<double>(stats.presents);
    text += "\n";
    text += printf_text("Pacing: time between presents average %.3f ms, longest %.3f ms", average, stats.longest_ms);
    return text;
}

double run_seconds(const PacingState& state, uint64_t now) {
    // Seconds since start, from the counter difference divided by the frequency.
    return static_cast<double>(now - state.start_counter) / static_cast<double>(state.freq);
}

std::string run_time_line(const PacingState& state, double seconds) {
    return printf_text("Ran %.2f s: %llu machine ticks, %llu pictures drawn", seconds,
                  static_cast<unsigned long long>(state.tick_count),
                  static_cast<unsigned long long>(state.pictures_drawn));
}

std::string tick_rate_line(const PacingState& state, double seconds) {
    return printf_text("Measured tick rate: %.3f per second (arcade: %.3f)",
                  static_cast<double>(state.tick_count) / seconds, arcade_rate);
}

}  // namespace vorblix::pacing

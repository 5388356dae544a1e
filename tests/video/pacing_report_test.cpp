// Pacing: present counting, the stall note, the reports and the start-up lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log/log.h"
#include "pacing_fixture.h"
#include "video/pacing.h"

namespace vorblix::test {
namespace {

// >>present counting and reports

TEST_F(PacingTest, CountPresentFilesHowLongEachPictureStayed) {
    // count_present returns the count so far on a present that keeps the picture, then adds one to
    // it. On a new picture it returns the finished picture's bucket, files it and restarts the
    // count at 1. Traced: true gives 0 (nothing held yet, so nothing filed), false 1, false 2,
    // then true 3, which lands in bucket 3.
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
    // The count reached 12 (1 plus 11), and 12 refreshes file as bucket 9. The total is 15
    // presents at 16 ms plus this one at 40.5 ms.
    EXPECT_EQ(pacing::count_present(stats, true, 40.5), 9);
    EXPECT_EQ(stats.histogram[9], 1u);
    EXPECT_DOUBLE_EQ(stats.longest_ms, 40.5);
    EXPECT_DOUBLE_EQ(stats.total_ms, 15 * 16.0 + 40.5);

    // A picture held for ever stays in the last bucket.
    stats.refreshes = INT32_MAX;
    // The count stays at INT32_MAX instead of adding one, and is returned as it stands.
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
    // The counter runs at a million counts a second (2'500'000 counts read as 2.5 s below), so
    // these presents come 16.5 ms and 33.5 ms after the last. A pass with a tick counts as a new
    // picture and a pass with none as the same picture held, which leaves refreshes at 2.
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

    // With no tick limit and no measuring time, nothing ends the run, even 100 s in.
    EXPECT_FALSE(pacing::run_ends(state, options, start_time + 100 * freq));
    options.tick_limit = 43;
    EXPECT_FALSE(pacing::run_ends(state, options, start_time));
    state.tick_count = 43;
    EXPECT_TRUE(pacing::run_ends(state, options, start_time));
    options.tick_limit = 0;
    options.measure_seconds = 2.5;
    // The measuring time runs from start_counter, and the run ends on the count that reaches 2.5
    // s.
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
    // Only filled buckets are listed, as bucket x count. The average is total_ms over presents, 66
    // / 4 = 16.5, and times print to three places, so 33.3334 shows as 33.333.
    EXPECT_EQ(pacing::stats_report(stats),
              "Pacing: 4 presents, 300 machine ticks, 3 pictures finished. Refreshes each picture stayed on "
              "screen: 1 x 2 9 x 1\nPacing: time between presents average 16.500 ms, longest 33.333 ms");

    PacingState state;
    state.freq = freq;
    state.start_counter = start_time;
    state.tick_count = 151;
    state.pictures_drawn = 150;
    // The counts since start_counter over freq give 2'500'000 / 1'000'000 = 2.5 s, and the tick
    // rate is 151 / 2.5 = 60.4.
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
    // The display rate is rounded for the line, 0 reads as unknown, and a nonzero simulated rate
    // replaces the display rate, which is why the stored rate ends at 144.
    for (const auto& r : rates) {
        log::text.clear();
        pacing::set_refresh_rate(state, r.display, r.sim);
        EXPECT_EQ(log::text, std::string(r.line) + "\n");
    }
    EXPECT_DOUBLE_EQ(state.refresh_rate, 144.0);

    // The tick period is a million counts over the arcade rate, 16'500, and the first tick is due
    // one period after the start.
    pacing::start(state, times, clock, true);
    EXPECT_EQ(state.start_counter, start_time);
    EXPECT_NEAR(state.tick_period, 16'500.0, 1e-6);
    EXPECT_DOUBLE_EQ(state.tick_deadline, start_time + state.tick_period);
    EXPECT_DOUBLE_EQ(times.last_present, static_cast<double>(start_time));
    EXPECT_DOUBLE_EQ(times.simulated_refresh, static_cast<double>(start_time));

    // Indices out of range read as 60, and index 6 gives 0.
    EXPECT_EQ(pacing::frame_rate_at(-1), 60);
    EXPECT_EQ(pacing::frame_rate_at(7), 60);
    EXPECT_EQ(pacing::frame_rate_at(0), 30);
    EXPECT_EQ(pacing::frame_rate_at(6), 0);

    // advance_deadline moves the deadline on one period and jumps to now only if it would still
    // trail now by more than a period. From 100: now 120 leaves 110, exactly one period behind,
    // while now 121 gives 121.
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
    // A stall is a gap of more than 0.05 s since the previous pass, and each call records now as
    // that pass. Here the gap is 250.4 ms, logged as 250.
    EXPECT_TRUE(pacing::note_stall(state, times, start_time + 50'000 + 250'400));
    EXPECT_EQ(log::text,
              "Note: the program was frozen for 250 ms before machine tick 121 (the sound queue is re-set after "
              "a freeze)\n");
    EXPECT_EQ(times.previous_pass, start_time + 300'400);
    state.tick_count = 120;  // too early in the run
    // The 1.7 s gap since the last pass is not noted, because the note needs a tick count above
    // 120.
    EXPECT_FALSE(pacing::note_stall(state, times, start_time + 2 * freq));
}

}  // namespace
}  // namespace vorblix::test

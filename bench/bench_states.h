#pragma once
// Seeded machine states that the benchmarks share.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "logic/movement.h"
#include "machine/ram_map.h"
#include "native/harness.h"

namespace vorblix::bench {

inline constexpr uint16_t movement_steps[5] = {0x1806, 0x1B36, 0x1C4B, 0x1D22, 0x1DF9};

// A frame's start: every actor active and moving on every step, at varied
// positions in an open maze with some walls, the stack at 0x4FC0.
inline std::unique_ptr<Machine> moving_frame(const test::Harness& h, uint32_t seed) {
    auto m = h.state(seed, 0x1806);
    m->frame_cycles = 0;
    test::set_stack(*m, 0x4FC0);
    for (uint16_t a = 0x4040; a < 0x4400; ++a) test::poke(*m, a, (a * 7 + seed) % 9 == 0 ? 0xC0 : 0x10);
    for (uint16_t a = 0x4440; a < 0x4800; ++a) test::poke(*m, a, 0x01);
    for (int a = 0; a < 5; ++a) {
        const auto x = static_cast<uint8_t>(40 + 8 * ((seed + 3 * a) % 20) + (a & 1 ? 4 : 1));
        const auto y = static_cast<uint8_t>(40 + 8 * ((seed * 5 + a) % 20) + 4);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_position + 2 * a), x);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_position + 1 + 2 * a), y);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_tile + 2 * a), static_cast<uint8_t>((x >> 3) + 32));
        test::poke(*m, static_cast<uint16_t>(ram::ghost_tile + 1 + 2 * a), static_cast<uint8_t>((y >> 3) + 30));
        test::poke(*m, static_cast<uint16_t>(ram::ghost_next_tile + 2 * a), static_cast<uint8_t>((x >> 3) + 32));
        test::poke(*m, static_cast<uint16_t>(ram::ghost_next_tile + 1 + 2 * a), static_cast<uint8_t>((y >> 3) + 30));
        const uint8_t d = (seed + a) % 4;
        test::poke(*m, static_cast<uint16_t>(ram::ghost_vector + 2 * a), logic::direction_dx[d]);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_vector + 1 + 2 * a), logic::direction_dy[d]);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_wanted_vector + 2 * a), logic::direction_dx[d]);
        test::poke(*m, static_cast<uint16_t>(ram::ghost_wanted_vector + 1 + 2 * a), logic::direction_dy[d]);
        if (a < 4) {
            test::poke(*m, static_cast<uint16_t>(ram::ghost_state + a), 1);
            test::poke(*m, static_cast<uint16_t>(ram::ghost_stop + a), 0);
            test::poke(*m, static_cast<uint16_t>(ram::ghost_frightened + a), 0);
            test::poke(*m, static_cast<uint16_t>(ram::ghost_reversal + a), 0);
            test::poke(*m, static_cast<uint16_t>(ram::ghost_direction + a), d);
            test::poke(*m, static_cast<uint16_t>(ram::ghost_wanted_direction + a), d);
        }
    }
    for (uint16_t a = ram::hero_pattern; a < ram::phase_times; ++a) test::poke(*m, a, 0xFF);  // a pixel on every step
    test::poke(*m, ram::hero_direction, 0);
    test::poke(*m, ram::hero_wanted_direction, 0);
    test::poke(*m, ram::hero_pause, 0xFF);
    test::poke(*m, ram::tunnel_skip, 0);
    test::poke(*m, ram::bonus_shown, 0);
    test::poke(*m, ram::main_state, 3);
    test::poke(*m, ram::sub_state, 0);
    test::poke_word(*m, ram::task_queue_pointer, ram::task_queue);
    m->board.in0 = m->board.in1 = 0xFF;
    return m;
}

// The clock of the rounds below. A round of a small entry takes well under a
// microsecond, and steady_clock costs about 90 ns a read on a virtual
// machine's clock source: as much as the entry's whole round, which pulls every
// ratio towards 1. Where there is one, the processor's time-stamp counter is
// read instead (a few nanoseconds), scaled once against steady_clock.
class RoundClock {
public:
    using duration = std::chrono::duration<double, std::nano>;
    using time_point = uint64_t;
#if defined(__x86_64__) || defined(__i386__)
    static time_point now() { return __rdtsc(); }
    static duration between(time_point from, time_point to) {
        static const double ns_per_tick = [] {
            const auto s0 = std::chrono::steady_clock::now();
            const uint64_t c0 = __rdtsc();
            while (std::chrono::steady_clock::now() - s0 < std::chrono::milliseconds(20)) {
            }
            const auto s1 = std::chrono::steady_clock::now();
            const uint64_t c1 = __rdtsc();
            return std::chrono::duration<double, std::nano>(s1 - s0).count() / static_cast<double>(c1 - c0);
        }();
        return duration(static_cast<double>(to - from) * ns_per_tick);
    }
#else
    static time_point now() {
        return static_cast<time_point>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    static duration between(time_point from, time_point to) {
        return std::chrono::steady_clock::duration(static_cast<std::chrono::steady_clock::rep>(to - from));
    }
#endif
};

// The ratios of rounds timed in turns (one side, then the other, on the same
// work). Their median is the figure: on a loaded machine a round in which the
// system took the processor away from one side is an outlier, not a trend.
class RoundRatios {
public:
    using duration = RoundClock::duration;
    // One round: over (the time of the side that is divided by) and under.
    void add(duration over, duration under) {
        if (under.count() > 0) ratios_.push_back(std::chrono::duration<double>(over) / std::chrono::duration<double>(under));
    }
    double median() {
        if (ratios_.empty()) return 0;
        const auto middle = ratios_.begin() + static_cast<std::ptrdiff_t>(ratios_.size() / 2);
        std::nth_element(ratios_.begin(), middle, ratios_.end());
        return *middle;
    }

private:
    std::vector<double> ratios_;
};

}  // namespace vorblix::bench

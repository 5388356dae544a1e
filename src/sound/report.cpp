/*
 * Turns the run's counters into the four report lines: the callback's atomic AudioStats and the
 * pump's PumpFigures are formatted with snprintf into one 400-byte buffer, and each line is copied
 * into the vector in the order Audio, pitch, guard, delay. Fill levels counted in samples become
 * milliseconds through the device rate.
 */
#include "sound/report.h"

#include <cstdio>

namespace vorblix::sound {

std::vector<std::string> audio_report(const AudioStats& stats, const PumpFigures& pump,
                                      int32_t rate, uint32_t buffer_samples) {
    using ull = unsigned long long;
    // Each counter is loaded once and widened to unsigned long long, so it matches %llu on every
    // platform.
    const auto get = [](const std::atomic<uint64_t>& c) { return static_cast<ull>(c.load()); };
    std::vector<std::string> lines;
    char line[400];

    std::snprintf(line, sizeof line,
                  "Audio: %llu frames of sound made, %llu callbacks, %llu underruns (%llu samples "
                  "missing), %llu samples dropped (queue full)",
                  static_cast<ull>(pump.frames_made), get(stats.callbacks), get(stats.underruns),
                  get(stats.missing), get(stats.dropped));
    lines.emplace_back(line);

    std::snprintf(line, sizeof line,
                  "Audio pitch: resampler scale smallest %.4f, largest %.4f; %llu of %llu sound "
                  "frames more than 0.5 %% off nominal, %llu more than 1 %% off",
                  pump.smallest_factor, pump.largest_factor, static_cast<ull>(pump.off_half_percent),
                  static_cast<ull>(pump.frames_made), static_cast<ull>(pump.off_one_percent));
    lines.emplace_back(line);

    std::snprintf(line, sizeof line,
                  "Audio guard: %llu times the queue was re-set after a dry card or a burst, %llu "
                  "sound frames dropped as too late",
                  static_cast<ull>(pump.resets), static_cast<ull>(pump.dropped_ticks));
    lines.emplace_back(line);

    // Milliseconds per sample; a rate of 0 or less gives 0 instead of a division by zero. At
    // 48,000 Hz one sample is about 0.0208 ms, so a 480-sample buffer reads 10.0 ms.
    const double ms = rate > 0 ? 1000.0 / rate : 0.0;
    const double device = buffer_samples * ms;
    const uint64_t count = stats.level_count.load();
    const double average = count ? static_cast<double>(stats.level_sum.load()) / count * ms : 0.0;
    // level_min starts at UINT64_MAX, so with no callback counted (count 0) the smallest is
    // reported as 0 rather than that start value.
    const double smallest = count ? static_cast<double>(stats.level_min.load()) * ms : 0.0;
    const double largest = static_cast<double>(stats.level_max.load()) * ms;
    std::snprintf(line, sizeof line,
                  "Audio delay: device buffer %.1f ms + queue (average %.1f ms, smallest %.1f, "
                  "largest %.1f) = about %.1f ms on average, at most %.1f ms",
                  device, average, smallest, largest, device + average, device + largest);
    lines.emplace_back(line);
    return lines;
}

}  // namespace vorblix::sound

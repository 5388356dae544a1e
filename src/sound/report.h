#pragma once
// The four audio report lines logged when the sound card is closed.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/ring.h"

namespace vorblix::sound {

// What the audio pump counted over the run.
struct PumpFigures {
    uint64_t frames_made = 0;  // ticks whose sound was queued
    double smallest_factor = 1.0;
    double largest_factor = 1.0;
    uint64_t off_half_percent = 0;  // ticks more than 0.5 % off nominal
    uint64_t off_one_percent = 0;   // ticks more than 1 % off nominal
    uint64_t resets = 0;            // times the queue was re-set
    uint64_t dropped_ticks = 0;     // ticks whose sound was dropped as too late
};

// The "Audio: ", "Audio pitch: ", "Audio guard: " and "Audio delay: " lines
// for a device of rate Hz with a buffer of buffer_samples.
std::vector<std::string> audio_report(const AudioStats& stats, const PumpFigures& pump,
                                      int32_t rate, uint32_t buffer_samples);

}  // namespace vorblix::sound

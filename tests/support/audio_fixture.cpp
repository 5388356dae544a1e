/*
 * Puts the global sample ring and the audio counters back to their start values between tests.
 */
#include "support/audio_fixture.h"

#include <algorithm>
#include <cstdint>

#include "sound/ring.h"

namespace vorblix::test {

void reset_audio() {
    SampleRing& ring = sound::sample_ring();
    std::fill(ring.buffer.begin(), ring.buffer.end(), int16_t{0});
    ring.write = 0;
    ring.read = 0;
    AudioStats& s = sound::audio_stats;
    for (auto* c : {&s.callbacks, &s.underruns, &s.missing, &s.dropped, &s.level_sum, &s.level_max,
                    &s.level_count})
        c->store(0);
    // The smallest level starts at the largest value, not at 0.
    s.level_min = UINT64_MAX;
}

}  // namespace vorblix::test

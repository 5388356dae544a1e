#pragma once
// The lock-free sample ring from the main thread (the only writer) to the
// audio thread (the only reader), and the counters both sides keep.
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorblix {

// Positions only grow; a sample's place is position & mask, the fill level
// is write - read. Each side loads the other's position with acquire, copies,
// then publishes its own with release.
struct SampleRing {
    static constexpr uint64_t size = 32768;
    std::vector<int16_t> buffer = std::vector<int16_t>(size);
    uint64_t mask = size - 1;
    std::atomic<uint64_t> write{0};  // samples ever written; changed by the producer only
    std::atomic<uint64_t> read{0};   // samples ever read; changed by the consumer only
};

// Every update is one atomic read-modify-write or exchange, because dropped
// is written by the main thread and the rest by the audio thread.
struct AudioStats {
    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> underruns{0};  // callbacks that found fewer samples than asked
    std::atomic<uint64_t> missing{0};    // samples replaced by silence
    std::atomic<uint64_t> dropped{0};    // samples that did not fit into the ring
    std::atomic<uint64_t> level_sum{0};  // fill levels seen at the start of callbacks
    std::atomic<uint64_t> level_max{0};
    std::atomic<uint64_t> level_min{UINT64_MAX};
    std::atomic<uint64_t> level_count{0};
};

namespace sound {

// The run's ring, made on first use.
SampleRing& sample_ring();
// The run's counters.
extern AudioStats audio_stats;

// Producer: copies as many of the samples as fit and returns how many.
uint64_t ring_write(SampleRing& ring, const int16_t* samples, uint64_t count);
// Consumer: copies up to count queued samples to out and returns how many.
uint64_t ring_read(SampleRing& ring, int16_t* out, uint64_t count);
// Samples queued now (either thread).
uint64_t ring_fill(const SampleRing& ring);

}  // namespace sound
}  // namespace vorblix

/*
 * Copies samples through the power-of-two ring with memcpy, from one producer to one consumer.
 * Each side loads its own position relaxed, since only it changes it, and the other's with
 * acquire.
 */
#include "sound/ring.h"

#include <algorithm>
#include <cstring>

namespace vorblix::sound {

AudioStats audio_stats;

SampleRing& sample_ring() {
    static SampleRing ring;
    return ring;
}

uint64_t ring_write(SampleRing& ring, const int16_t* samples, uint64_t count) {
    const uint64_t w = ring.write.load(std::memory_order_relaxed);
    const uint64_t r = ring.read.load(std::memory_order_acquire);
    // Free room is size - (w - r), written as r + size - w: with w 40,000 and r 10,000 it is
    // 2,768.
    const uint64_t n = std::min(count, r + SampleRing::size - w);
    const uint64_t at = w & ring.mask;
    // A run past the buffer's end splits in two: at 32,760 with n 20, 8 go to the end and 12 to
    // the start. Without a wrap the second copy has length 0.
    const uint64_t first = std::min(n, SampleRing::size - at);
    if (n == 0) return 0;
    std::memcpy(ring.buffer.data() + at, samples, first * sizeof(int16_t));
    std::memcpy(ring.buffer.data(), samples + first, (n - first) * sizeof(int16_t));
    // Published only after the copies, so the reader's acquire load sees the samples.
    ring.write.store(w + n, std::memory_order_release);
    return n;
}

uint64_t ring_read(SampleRing& ring, int16_t* out, uint64_t count) {
    const uint64_t r = ring.read.load(std::memory_order_relaxed);
    const uint64_t w = ring.write.load(std::memory_order_acquire);
    const uint64_t n = std::min(count, w - r);
    const uint64_t at = r & ring.mask;
    const uint64_t first = std::min(n, SampleRing::size - at);
    if (n == 0) return 0;
    std::memcpy(out, ring.buffer.data() + at, first * sizeof(int16_t));
    std::memcpy(out + first, ring.buffer.data(), (n - first) * sizeof(int16_t));
    ring.read.store(r + n, std::memory_order_release);
    return n;
}

uint64_t ring_fill(const SampleRing& ring) {
    // Read before write: write only grows, so the difference is never
    // negative even when the consumer moves in between.
    const uint64_t r = ring.read.load(std::memory_order_acquire);
    const uint64_t w = ring.write.load(std::memory_order_acquire);
    return w - r;
}

}  // namespace vorblix::sound

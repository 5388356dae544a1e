#include <cstring>
#include <thread>

#include "sound/audio.h"
#include "sound/ring.h"

namespace vorblix::sound {

namespace {

// Only the audio thread writes these two; a plain load and store would do,
// but every counter update stays a single atomic operation.
void keep_max(std::atomic<uint64_t>& counter, uint64_t value) {
    uint64_t seen = counter.load(std::memory_order_relaxed);
    while (seen < value && !counter.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void keep_min(std::atomic<uint64_t>& counter, uint64_t value) {
    uint64_t seen = counter.load(std::memory_order_relaxed);
    while (value < seen && !counter.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// One buffer of a callback that is not stopped.
void play_buffer(AudioCallbackData& data, uint8_t* stream, size_t bytes) {
    AudioStats& stats = audio_stats;
    SampleRing& ring = sample_ring();
    stats.callbacks.fetch_add(1, std::memory_order_relaxed);
    if (data.started.load(std::memory_order_acquire) == 0) {
        std::memset(stream, 0, bytes);
        return;
    }

    const uint64_t level = ring_fill(ring);
    stats.level_sum.fetch_add(level, std::memory_order_relaxed);
    stats.level_count.fetch_add(1, std::memory_order_relaxed);
    keep_max(stats.level_max, level);
    keep_min(stats.level_min, level);

    // SDL hands out buffers aligned for the sample format.
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    const uint64_t want = bytes / 2;
    const uint64_t got = ring_read(ring, samples, want);
    if (got < want) {
        stats.underruns.fetch_add(1, std::memory_order_relaxed);
        stats.missing.fetch_add(want - got, std::memory_order_relaxed);
    }
    // The zero fill also covers an odd last byte.
    std::memset(stream + got * 2, 0, bytes - got * 2);

    if (data.capture_limit != 0 && want != 0 && data.capture.size() + want <= data.capture_limit)
        data.capture.insert(data.capture.end(), samples, samples + want);
}

}  // namespace

void audio_callback(void* userdata, uint8_t* stream, int length) {
    auto& data = *static_cast<AudioCallbackData*>(userdata);
    const size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
    // Busy is marked before stopped is read and stop_callback sets stopped
    // before it reads busy, all four sequentially consistent: either this
    // call sees the stop, or the stop sees it busy and waits for its end,
    // whose release store hands the capture over.
    data.busy.store(1);
    if (data.stopped.load() == 0)
        play_buffer(data, stream, bytes);
    else
        std::memset(stream, 0, bytes);
    data.busy.store(0, std::memory_order_release);
}

void stop_callback(AudioCallbackData& data) {
    data.stopped.store(1);
    while (data.busy.load() != 0) std::this_thread::yield();
}

}  // namespace vorblix::sound

/*
 * Tests the sample ring through ring_write, ring_read and ring_fill. Writes take only what fits
 * and reads return only what is queued. The read and write positions are counters that keep
 * growing and reach the 32,768-sample buffer through the mask. A writer thread and a reader thread
 * pass a long counting sequence with nothing lost or repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "sound/ring.h"

namespace vorblix {
namespace {

// Consecutive values from first, cast to int16_t, so each sample shows the position it was queued
// at.
std::vector<int16_t> counting(size_t count, int first = 0) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(first + static_cast<int>(i));
    return v;
}

TEST(SampleRing, WriteTakesWhatFits) {
    auto ring = std::make_unique<SampleRing>();
    EXPECT_EQ(ring->buffer.size(), 32768u);
    EXPECT_EQ(ring->mask, 32767u);
    const std::vector<int16_t> queued(32000, 1);
    ASSERT_EQ(sound::ring_write(*ring, queued.data(), queued.size()), 32000u);
    const std::vector<int16_t> more = counting(1000);
    // With 32,000 already queued, 32,768 - 32,000 = 768 slots are free, so only the first 768 of
    // the 1,000 go in.
    EXPECT_EQ(sound::ring_write(*ring, more.data(), more.size()), 768u);
    EXPECT_EQ(sound::ring_fill(*ring), 32768u);
    EXPECT_EQ(sound::ring_write(*ring, more.data(), more.size()), 0u) << "a full ring takes nothing";
    // The last sample taken, more[767], lands at position 32,000 + 767 = 32,767, the buffer's
    // final slot.
    EXPECT_EQ(ring->buffer[32767], 767);
}

TEST(SampleRing, ReadGivesWhatIsQueued) {
    auto ring = std::make_unique<SampleRing>();
    const std::vector<int16_t> in = counting(100, -50);
    sound::ring_write(*ring, in.data(), in.size());
    std::vector<int16_t> out(480, 7);
    EXPECT_EQ(sound::ring_read(*ring, out.data(), 480), 100u);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out[100], 7) << "nothing is written past the samples read";
    EXPECT_EQ(sound::ring_read(*ring, out.data(), 480), 0u);
    EXPECT_EQ(sound::ring_fill(*ring), 0u);
}

TEST(SampleRing, PositionsKeepGrowingAndWrap) {
    auto ring = std::make_unique<SampleRing>();
    // Both positions are past the buffer size: the positions themselves are never wrapped, only
    // the index taken from them through the mask.
    ring->write = 39990;
    ring->read = 39990;
    const std::vector<int16_t> in = counting(20, 100);
    ASSERT_EQ(sound::ring_write(*ring, in.data(), in.size()), 20u);
    EXPECT_EQ(ring->write.load(), 40010u);
    EXPECT_EQ(ring->buffer[7232], 110) << "position 40,000 lands at index 7,232";

    // Across the end of the buffer.
    ring->write = 32760;
    ring->read = 32760;
    ASSERT_EQ(sound::ring_write(*ring, in.data(), in.size()), 20u);
    // Positions 32,760 to 32,779 split at the end: in[7] = 107 takes slot 32,767, and in[8] = 108
    // wraps to index 0 because 32,768 & 32,767 = 0.
    EXPECT_EQ(ring->buffer[32767], 107);
    EXPECT_EQ(ring->buffer[0], 108);
    std::vector<int16_t> out(20);
    ASSERT_EQ(sound::ring_read(*ring, out.data(), out.size()), 20u);
    EXPECT_EQ(out, in);
    EXPECT_EQ(ring->read.load(), 32780u);
}

TEST(SampleRing, OneWriterOneReaderLoseAndRepeatNothing) {
    // The writer queues a counting sequence in uneven pieces while the reader
    // drains it in pieces of its own; every sample must arrive once, in order.
    auto ring = std::make_unique<SampleRing>();
    constexpr uint64_t total = 3'000'000;
    uint64_t reader_errors = 0;
    uint64_t reader_seen = 0;
    std::thread reader([&] {
        std::vector<int16_t> out(700);
        uint64_t expected = 0, piece = 1;
        while (expected < total) {
            // 701 is prime and 7 is not a multiple of it, so from 1 the piece never reaches 0 and
            // never exceeds the 700-sample out buffer.
            piece = piece * 7 % 701;  // 1..700 in a fixed irregular order
            const uint64_t n = sound::ring_read(*ring, out.data(), piece);
            for (uint64_t i = 0; i < n; ++i, ++expected)
                if (out[i] != static_cast<int16_t>(expected)) ++reader_errors;
            if (n == 0) std::this_thread::yield();
        }
        reader_seen = expected;
    });
    std::vector<int16_t> in(1600);
    uint64_t next = 0, piece = 3, largest_fill = 0;
    while (next < total) {
        // The piece is always between 1 and 1,597, so it fits the 1,600-sample in buffer; starting
        // from 3, the first piece is 16.
        piece = piece * 5 % 1597 + 1;
        const uint64_t want = std::min<uint64_t>(piece, total - next);
        for (uint64_t i = 0; i < want; ++i) in[i] = static_cast<int16_t>(next + i);
        const uint64_t n = sound::ring_write(*ring, in.data(), want);
        next += n;  // what did not fit is offered again
        if (n < want) std::this_thread::yield();
        largest_fill = std::max(largest_fill, sound::ring_fill(*ring));
    }
    reader.join();
    // The writer samples the fill while the reader drains, and the fill may never exceed the
    // ring's capacity.
    EXPECT_LE(largest_fill, SampleRing::size);
    EXPECT_EQ(reader_errors, 0u);
    EXPECT_EQ(reader_seen, total);
    EXPECT_EQ(ring->read.load(), total);
}

}  // namespace
}  // namespace vorblix

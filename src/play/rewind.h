#pragma once
// The rewind ring: the newest per-tick snapshots (states taken at the start
// of each tick), stepped back one tick at a time while rewinding.
#include <cstdint>
#include <span>
#include <vector>

namespace vorblix {

struct SlotStore;

// 1,800 snapshots are about 29.7 seconds of play.
struct RewindRing {
    uint64_t capacity = 1800;
    uint64_t count = 0;
    uint64_t head = 0;                        // the next slot to write
    std::vector<std::vector<uint8_t>> slots;  // sized to capacity on the first push
};

namespace states {

// Copies blob into the ring, over the oldest snapshot once it is full;
// nothing with capacity 0.
void rewind_push(RewindRing& ring, std::span<const uint8_t> blob);
// Empties the ring; its slots keep their storage.
void rewind_clear(RewindRing& ring);
// Takes the newest snapshot (used up even when it does not load) and puts it
// into the machine; then the jump is told to the keeper and the other
// records, and the rewind, tick and pass counters grow by 1. False when the
// ring was empty or the snapshot was refused.
bool rewind_step(SlotStore& store);

}  // namespace states
}  // namespace vorblix

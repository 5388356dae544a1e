/*
 * Keeps per-tick snapshots in a circular buffer: a push writes at head and moves it forward, and a
 * rewind step moves head back and loads that snapshot through read_state. The ring's head and
 * count are shared by both, and a step finds nothing until a push has sized the slots to capacity.
 */
#include "play/rewind.h"

#include <algorithm>

#include "machine/ram_map.h"
#include "play/slots.h"
#include "play/states.h"

namespace vorblix::states {

void rewind_push(RewindRing& ring, std::span<const uint8_t> blob) {
    if (ring.capacity == 0) return;
    if (ring.slots.size() != ring.capacity) ring.slots.resize(ring.capacity);
    // Only after capacity shrank can head lie past the end; writing restarts at slot 0.
    if (ring.head >= ring.capacity) ring.head = 0;
    ring.slots[ring.head].assign(blob.begin(), blob.end());
    ring.head = (ring.head + 1) % ring.capacity;
    ring.count = std::min(ring.count + 1, ring.capacity);
}

void rewind_clear(RewindRing& ring) {
    ring.count = 0;
    ring.head = 0;
}

bool rewind_step(SlotStore& store) {
    if (!store.rewind) return false;
    RewindRing& ring = *store.rewind;
    if (ring.count == 0 || ring.slots.size() != ring.capacity) return false;
    // Adding capacity first keeps unsigned arithmetic from wrapping: head 0 with capacity 1800
    // steps back to 1799.
    ring.head = (ring.head + ring.capacity - 1) % ring.capacity;
    ring.count -= 1;
    if (!read_state(*store.machine, *store.chip, ring.slots[ring.head], nullptr, nullptr))
        return false;
    if (store.sync_sprites) store.sync_sprites();
    HighScoreKeeper& keeper = *store.keeper;
    keeper.flags |= assist_rewind;
    keeper.previous_state = machine::read_byte(store.machine->board, ram::main_state);
    if (store.after_rewind) store.after_rewind();
    if (store.frames_rewound) *store.frames_rewound += 1;
    if (store.tick_count) *store.tick_count += 1;
    if (store.ticks_this_pass) *store.ticks_this_pass += 1;
    return true;
}

}  // namespace vorblix::states

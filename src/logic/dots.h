#pragma once
// Dots, points and the task queue: eating the dot under the hero, adding
// points to the current player's score with the extra life, and queueing a
// task for the game's own routines.
#include <cstdint>

#include "logic/maze_view.h"
#include "logic/rules.h"

namespace vorblix::logic {

// What eat_dot reports, bit by bit.
namespace eaten {
constexpr uint64_t dot = 1;                  // something was eaten
constexpr uint64_t energizer = 1 << 8;       // it was an energizer
constexpr uint64_t queue_wrapped = 1 << 16;  // the task queue pointer wrapped
constexpr int counter_shift = 32;            // bits 32-39: which house counter counted
// House counters: none (the orange ghost is out), the shared one, ghost 3's,
// ghost 2's, ghost 1's.
constexpr uint64_t counter_none = 0, counter_shared = 1, counter_ghost3 = 2, counter_ghost2 = 3, counter_ghost1 = 4;
}  // namespace eaten

// Eats the dot or energizer under the hero (tile pair 0x4D39/0x4D3A): counts
// it, replaces the tile with 64, queues its points, sets the hero's pause,
// counts a house counter and, for an energizer, frightens the ghosts. 0 when
// nothing was eaten (then only 0x4D9D changes, to 255).
uint64_t eat_dot(uint8_t* ram, const MazeView& view);

// Adds the standard points of index (0-13) to the current player's score in
// BCD and gives the extra life at the threshold in 0x4E71. 0: no extra life
// yet; 1: it was given before; 2: given now. An index outside 0-13 adds
// nothing and gives 0.
int add_score(uint8_t* ram, int index);
// The same with the record's points and extra-life score.
int add_score_rules(uint8_t* ram, int index, const RulesRecord& record);

// Puts (task, argument) into the task queue at the pointer in 0x4C80 and
// moves the pointer on (0xFE wraps to 0xC0). 1 when it wrapped. A slot that
// the pointer puts outside the copy is not written.
uint8_t task_push(uint8_t* ram, uint8_t task, uint8_t argument);
// Whether both slots that task_push would write lie inside the copy (the
// hybrids leave the routine to the ROM's own code when they do not).
bool task_slots_in_copy(const uint8_t* ram);

}  // namespace vorblix::logic

#pragma once
// The INVINCIBLE cheat's patch of the machine's ROM copy: ghosts that are
// not blue cannot catch the hero. The 23 bytes at 0x1763-0x1779 exist in two
// forms, the loaded one and the patched one, which moves the ROM's own bytes
// around without losing any. The executor runs its own block at 0x1763 while
// the patch flag is set; the ROM copy is kept in the matching form so that
// the bytes the game may read agree with what runs.
#include <cstdint>

#include "machine/machine.h"

namespace vorblix::play {

enum class CheatForm { unpatched, patched, neither };

constexpr uint16_t cheat_address = 0x1763;
constexpr int cheat_length = 23;  // 0x1763-0x1779

// Which form the ROM holds at 0x1763.
CheatForm cheat_form(const Board& board);

// Puts the ROM into the patched form (on) or back into the loaded form
// (off), when it holds the other form; a ROM in neither form is never
// touched. True when bytes were rewritten. On then off restores every byte.
bool set_cheat_form(Board& board, bool on);

}  // namespace vorblix::play

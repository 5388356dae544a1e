#pragma once
// The level set-up, the phase timer, the end of the energizer time, the
// ghost-house idle timer and the three house-release tests, as RAM-copy
// bodies (each performs its ROM routine on a RamCopyContext and never
// touches the machine) and the work-RAM effects that their entries apply to
// a fresh copy when they commit.
#include <cstdint>

#include "native/contract.h"

namespace vorblix::native {

// The level set-up from its start to 0x0792: the level row (0-20), or 255
// when the row is above 20 (nothing of the tables is read then).
int body_070E(RamCopyContext& c);
// The phase timer; returns 0.
int body_0E36(RamCopyContext& c);
// The end of the energizer time; returns 0.
int body_1376(RamCopyContext& c);
// The idle timer that releases the ghosts from the house; returns 0.
int body_13DD(RamCopyContext& c);
// The house-release test of ghost k + 2 (k = 0, 1, 2 for the entries at
// 0x2069, 0x208C, 0x20AF); returns 0.
int body_2069(RamCopyContext& c, int k);

// What the routines do to work RAM, on a copy (1,008 bytes).
void phase_timer_effect(uint8_t* ram);
void energizer_end_effect(uint8_t* ram);
void idle_release_effect(uint8_t* ram);
void house_release_effect(uint8_t* ram, int k);

}  // namespace vorblix::native

#pragma once
// Fingerprints of the machine that let two runs be compared without keeping
// pictures: a 64-bit hash of the visible and working memory (printed at
// exit) and a SHA-1 of everything the picture and the sound are made from
// (the --hashlog line of every tick). Both depend only on the board's bytes,
// so they agree whichever routines ran the frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace vorblix::play {

// FNV-1a over video RAM, colour RAM, work RAM and the sprite attribute bytes
// (in that order), from the start value 0x14650FB0739D0383. Sound registers,
// sprite coordinates, ports and CPU registers are left out.
uint64_t machine_hash(const Board& board);

// The SHA-1, as 40 lower-case hex digits, of the 4,144-byte picture-state
// image: video RAM, colour RAM, 1,024 zero bytes for 0x4800-0x4BFF, work RAM,
// the sprite attributes, the sound registers and the sprite coordinates.
void picture_state_sha1(std::string& out, const Board& board);
// The same into a buffer with its terminating zero, for the tick (no allocation).
void picture_state_sha1(char (&out)[41], const Board& board);

// The SHA-1 of any buffer as five "%08x" words.
void sha1_hex(std::string& out, const uint8_t* bytes, size_t length);
void sha1_hex(char (&out)[41], const uint8_t* bytes, size_t length);

// The SHA-1 compression of one 64-byte block into the five state words.
void sha1_block(uint32_t state[5], const uint8_t block[64]);

// The exit line "Machine hash after N ticks: H".
std::string machine_hash_line(uint64_t ticks, const Board& board);

}  // namespace vorblix::play

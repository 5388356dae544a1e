#pragma once
// The machine state blob ("GLST", version 2): everything needed to resume the
// board exactly (registers, memory, latches, ports, sound chip), checked by a
// CRC-32 trailer. Slots, their memory copies and the rewind ring all hold it.
// The program ROM is not part of it: a state only makes sense with the same
// ROM set.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "sound/chip.h"

namespace vorblix {

// The reader's cursor over the bytes before the checksum.
struct StateReader {
    std::span<const uint8_t> blob;
    uint64_t position = 4;
    uint8_t ok = 1;
};

namespace states {

// A version-2 state is 3,301 bytes; a version-1 state (no assist byte) 3,300.
constexpr size_t state_size = 3301;

// Serialises the machine and the chip into out (emptied first, storage kept)
// with the assist byte and the CRC-32 trailer. Cannot fail.
void write_state(const Machine& m, const SoundChip& chip, std::vector<uint8_t>& out,
                 uint8_t assist);
// Checks blob and puts it into the machine and the chip. False with the
// reason in *error (when given) on any refusal; a refused state changes
// nothing. On success *assist (when given) gets the saved assist byte (1 for
// a version-1 state).
bool read_state(Machine& m, SoundChip& chip, std::span<const uint8_t> blob, std::string* error,
                uint8_t* assist);

// The byte at the position; 0 and ok cleared at the end.
uint8_t read_u8(StateReader& r);
// Two bytes, low first; a single last byte is returned alone with ok cleared.
uint16_t read_u16(StateReader& r);
// Copies n bytes; when fewer remain, out gets n zeros, ok is cleared and the
// position stays.
void read_block(StateReader& r, uint8_t* out, size_t n);

// The pending prefix a state whose pc is p needs: 1 when p - 1 starts a DD
// instruction, 2 for FD, else 0. An instruction starts where the routine
// table has an entry (the resume entry sits on the byte after the prefix).
uint32_t prefix_stop_for(const NativeRoutine* routines, const Board& board, uint16_t pc);

}  // namespace states
}  // namespace vorblix

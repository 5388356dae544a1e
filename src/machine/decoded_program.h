#pragma once
// The game's program as pre-decoded instructions: one record per instruction
// with its form reduced to an op kind of the executor, its length and its
// operand. The machine never decodes a ROM byte while it runs; the records
// are decoded once from the accepted program ROM and installed program-wide.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/op_table.h"
#include "machine/program_layout.h"
#include "romset/romset.h"

namespace vorblix::native {

// One instruction: address of its first (prefix) byte, op kind, length in
// bytes (1-4) and operand. Operand by form: n or nn as written; the resolved
// target address for JR and DJNZ; p for RST; d in the low byte for a plain
// (IX+d)/(IY+d) access; d << 8 | n for LD (IX+d),n; d << 8 | b for bit
// operations on (IX+d); b for bit operations on a register or (HL); 0 else.
struct DecodedInstr {
    uint16_t address = 0;
    uint8_t op = 0;
    uint8_t length = 0;
    uint16_t operand = 0;
};
static_assert(sizeof(DecodedInstr) == 6);

// The 229 forms, indexed by op kind.
std::span<const OpForm> op_forms();
// Encoded length of an op kind (1-4 bytes).
int op_length(uint8_t op);

// Decodes every run of image into records, in run order. False with a
// message (and records empty) when a run lies outside the image or the runs
// are not ascending and disjoint, or when an instruction is not one of the
// 229 forms or crosses its run's end; the message names the address and its
// bytes.
bool decode_program(std::span<const uint8_t> image, std::span<const DecodedRun> runs,
                    std::vector<DecodedInstr>& records, std::string& error);

// Decodes region 0 of an accepted ROM set with the standard runs and installs
// the result. False with a message (nothing installed) when it does not decode.
bool install_rom_program(const RomSet& roms, std::string& error);

// Makes records the program-wide decoded program that find_decoded,
// decoded_index and the executor use, replacing the one before. Records
// above 0x3FFF are kept but not indexed.
void install_decoded_program(std::span<const DecodedInstr> records);

// The installed records (empty before the first install).
std::span<const DecodedInstr> decoded_program();

// The record that starts at address, or null when none does (above 0x3FFF,
// data bytes, inner bytes of an instruction, nothing installed).
const DecodedInstr* find_decoded(uint16_t address);

// 16,384 entries, one per address 0x0000-0x3FFF: the number of the record
// that starts there, -1 where none does.
const int16_t* decoded_index();

// What the executor needs to know of an address in one lookup: 65,536
// entries, one per Z80 address, each the number of the record that starts
// there plus one in the low 15 bits (0 where none does, above 0x3FFF, and
// where a record's op kind is out of range), slot_stop at the stop
// addresses, the record's op kind from bit 16 (slot_op_none where no record
// is) and its length from bit 24. The executor then finds the next
// instruction's address and dispatches without waiting for the record
// itself; the operand comes from a table by address beside it.
constexpr uint32_t slot_stop = 0x8000;
// The stop addresses at which some table holds other than the ordinary
// step: those of the unbounded steps and of the translated routines (which
// the layer that holds them marks: mark_bounded_stops).
constexpr uint32_t slot_stop_bounded = 0x80000000u;
// The hand-over addresses (hand_over_addresses): an ordinary step that goes
// on through jumps and calls ends at a transfer into one of them, and at a
// transfer into a stop of either kind.
constexpr uint32_t slot_hand_over = 0x40000000u;
constexpr uint32_t slot_transfer_stop = slot_stop | slot_stop_bounded | slot_hand_over;
// Where a run inside a translated routine's body stops: the addresses that
// the bodies ask for (mark_following_stops: the pieces they perform
// themselves and their exits) and the collision routine, whose block the
// invincibility patch replaces where a run starts. Everywhere else the run
// goes on with the program's own instructions, which is what a body does
// after any other stop.
constexpr uint32_t slot_stop_following = 0x20000000u;
// The bits that belong to an address whatever program is installed there.
constexpr uint32_t slot_address_bits = slot_transfer_stop | slot_stop_following;
constexpr uint32_t slot_record = 0x7FFF;  // mask of the record number plus one
constexpr uint32_t slot_op_shift = 16;
constexpr uint32_t slot_length_shift = 24;
constexpr uint32_t slot_length_mask = 0x07;  // the length's bits after the shift
// (Bits 27 and 28 mark idle loops, machine/idle_loops.h.)
constexpr uint8_t slot_op_none = 0xFF;        // the op field where no instruction starts
const uint32_t* instruction_slots();
// Makes addresses stops at which some table holds other than the ordinary
// step (slot_stop_bounded), for every program installed now or later.
void mark_bounded_stops(std::span<const uint16_t> addresses);
// Makes addresses stops of the runs inside translated routines' bodies, for
// every program installed now or later.
void mark_following_stops(std::span<const uint16_t> addresses);

// The installed slots and operands where the executor's loop takes them
// without a call: set on first use of the installed program (null before).
struct ProgramTables {
    const uint32_t* slots = nullptr;
    const uint16_t* operands = nullptr;  // 65,536: each record's operand at its address, else 0
};
inline ProgramTables installed_tables;

}  // namespace vorblix::native

#pragma once
// The game's program as pre-decoded instructions: one record per instruction
// with its form reduced to an op kind of the executor, its length and its
// operand. The machine never decodes a ROM byte while it runs; the records
// are decoded once from the accepted program ROM and installed program-wide.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/program_layout.h"
#include "romset/romset.h"

namespace vorblix::native {

// The executor's op kinds: one per Z80 instruction form that the program
// uses (registers fixed; n byte, nn word, e relative jump, d displacement,
// b bit number, p restart address).
namespace op {
enum Kind : uint8_t {
    ld_c_n = 0,  // LD C,n
    ld_b_n = 1,  // LD B,n
    ld_a_n = 2,  // LD A,n
    ld_hl_nn = 3,  // LD HL,nn
    ld_de_nn = 4,  // LD DE,nn
    ld_bc_nn = 5,  // LD BC,nn
    ld_ix_nn = 6,  // LD IX,nn
    ld_a_mnn = 7,  // LD A,(nn)
    ld_mnn_a = 8,  // LD (nn),A
    inc_mhl = 9,  // INC (HL)
    dec_mhl = 10,  // DEC (HL)
    ld_mhl_n = 11,  // LD (HL),n
    ld_mhl_a = 12,  // LD (HL),A
    xor_a = 13,  // XOR A
    and_a = 14,  // AND A
    jr_z_e = 15,  // JR Z,e
    inc_l = 16,  // INC L
    dec_l = 17,  // DEC L
    add_hl_bc = 18,  // ADD HL,BC
    add_hl_de = 19,  // ADD HL,DE
    sbc_hl_de = 20,  // SBC HL,DE
    add_ix_de = 21,  // ADD IX,DE
    ld_ixd_a = 22,  // LD (IX+d),A
    add_a_c = 23,  // ADD A,C
    ld_c_a = 24,  // LD C,A
    djnz_e = 25,  // DJNZ e
    call_nn = 26,  // CALL nn
    ret = 27,  // RET
    jp_nn = 28,  // JP nn
    rst_p = 29,  // RST p
    ld_b_a = 30,  // LD B,A
    ld_mnn_hl = 31,  // LD (nn),HL
    xor_n = 32,  // XOR n
    sub_b = 33,  // SUB B
    cp_n = 34,  // CP n
    add_a_b = 35,  // ADD A,B
    jr_nz_e = 36,  // JR NZ,e
    jp_z_nn = 37,  // JP Z,nn
    ret_z = 38,  // RET Z
    daa = 39,  // DAA
    bit_b_a = 40,  // BIT b,A
    inc_a = 41,  // INC A
    add_a_n = 42,  // ADD A,n
    ret_nz = 43,  // RET NZ
    ld_d_ixd = 44,  // LD D,(IX+d)
    ld_e_ixd = 45,  // LD E,(IX+d)
    ld_l_ixd = 46,  // LD L,(IX+d)
    ld_e_iyd = 47,  // LD E,(IY+d)
    ld_h_iyd = 48,  // LD H,(IY+d)
    ld_l_iyd = 49,  // LD L,(IY+d)
    ld_ixd_e = 50,  // LD (IX+d),E
    ld_iyd_d = 51,  // LD (IY+d),D
    ld_ixd_n = 52,  // LD (IX+d),n
    ld_iy_nn = 53,  // LD IY,nn
    ld_hl_mnn = 54,  // LD HL,(nn)
    ld_a_mhl = 55,  // LD A,(HL)
    ld_a_b = 56,  // LD A,B
    ld_e_a = 57,  // LD E,A
    ld_d_n = 58,  // LD D,n
    ldir = 59,  // LDIR
    adc_a_n = 60,  // ADC A,n
    add_a_a = 61,  // ADD A,A
    add_iy_de = 62,  // ADD IY,DE
    and_mhl = 63,  // AND (HL)
    and_b = 64,  // AND B
    cp_mhl = 65,  // CP (HL)
    dec_a = 66,  // DEC A
    ex_de_hl = 67,  // EX DE,HL
    inc_hl = 68,  // INC HL
    inc_ix = 69,  // INC IX
    inc_iy = 70,  // INC IY
    jp_nz_nn = 71,  // JP NZ,nn
    jr_c_e = 72,  // JR C,e
    jr_e = 73,  // JR e
    or_c = 74,  // OR C
    sbc_hl_bc = 75,  // SBC HL,BC
    sub_mhl = 76,  // SUB (HL)
    sub_n = 77,  // SUB n
    set_b_a = 78,  // SET b,A
    ld_a_ixd = 79,  // LD A,(IX+d)
    ld_de_mnn = 80,  // LD DE,(nn)
    ld_b_mhl = 81,  // LD B,(HL)
    dec_b = 82,  // DEC B
    inc_b = 83,  // INC B
    cp_c = 84,  // CP C
    set_b_mhl = 85,  // SET b,(HL)
    sub_ixd = 86,  // SUB (IX+d)
    jr_nc_e = 87,  // JR NC,e
    jp_c_nn = 88,  // JP C,nn
    ld_mhl_b = 89,  // LD (HL),B
    and_c = 90,  // AND C
    set_b_b = 91,  // SET b,B
    ld_a_c = 92,  // LD A,C
    ld_mde_a = 93,  // LD (DE),A
    inc_de = 94,  // INC DE
    and_n = 95,  // AND n
    rrca = 96,  // RRCA
    ld_iyd_n = 97,  // LD (IY+d),n
    ld_e_n = 98,  // LD E,n
    ld_h_n = 99,  // LD H,n
    ld_a_e = 100,  // LD A,E
    ld_a_h = 101,  // LD A,H
    ld_a_l = 102,  // LD A,L
    ld_l_a = 103,  // LD L,A
    ld_ixd_b = 104,  // LD (IX+d),B
    ld_iyd_a = 105,  // LD (IY+d),A
    ld_iyd_h = 106,  // LD (IY+d),H
    ld_iyd_l = 107,  // LD (IY+d),L
    add_a_ixd = 108,  // ADD A,(IX+d)
    and_ixd = 109,  // AND (IX+d)
    and_e = 110,  // AND E
    dec_ixd = 111,  // DEC (IX+d)
    bit_b_ixd = 112,  // BIT b,(IX+d)
    set_b_ixd = 113,  // SET b,(IX+d)
    res_b_ixd = 114,  // RES b,(IX+d)
    neg = 115,  // NEG
    srl_e = 116,  // SRL E
    rlca = 117,  // RLCA
    add_hl_hl = 118,  // ADD HL,HL
    push_hl = 119,  // PUSH HL
    push_ix = 120,  // PUSH IX
    pop_de = 121,  // POP DE
    pop_hl = 122,  // POP HL
    cpl = 123,  // CPL
    ld_h_ixd = 124,  // LD H,(IX+d)
    ld_c_ixd = 125,  // LD C,(IX+d)
    ld_ixd_l = 126,  // LD (IX+d),L
    ld_ixd_h = 127,  // LD (IX+d),H
    ld_ixd_c = 128,  // LD (IX+d),C
    cp_ixd = 129,  // CP (IX+d)
    cp_iyd = 130,  // CP (IY+d)
    res_b_mhl = 131,  // RES b,(HL)
    dec_iyd = 132,  // DEC (IY+d)
    call_z_nn = 133,  // CALL Z,nn
    ret_nc = 134,  // RET NC
    or_ixd = 135,  // OR (IX+d)
    jp_nc_nn = 136,  // JP NC,nn
    ret_c = 137,  // RET C
    scf = 138,  // SCF
    adc_hl_hl = 139,  // ADC HL,HL
    srl_a = 140,  // SRL A
    srl_c = 141,  // SRL C
    dec_c = 142,  // DEC C
    dec_h = 143,  // DEC H
    inc_h = 144,  // INC H
    ld_e_b = 145,  // LD E,B
    inc_ixd = 146,  // INC (IX+d)
    adc_a_mhl = 147,  // ADC A,(HL)
    add_a_mhl = 148,  // ADD A,(HL)
    cp_h = 149,  // CP H
    dec_de = 150,  // DEC DE
    dec_hl = 151,  // DEC HL
    ld_a_mde = 152,  // LD A,(DE)
    ld_a_d = 153,  // LD A,D
    ld_d_a = 154,  // LD D,A
    ld_d_l = 155,  // LD D,L
    ld_h_a = 156,  // LD H,A
    pop_bc = 157,  // POP BC
    pop_ix = 158,  // POP IX
    pop_iy = 159,  // POP IY
    push_iy = 160,  // PUSH IY
    ld_l_n = 161,  // LD L,n
    ld_b_ixd = 162,  // LD B,(IX+d)
    ld_b_iyd = 163,  // LD B,(IY+d)
    call_c_nn = 164,  // CALL C,nn
    ld_mnn_de = 165,  // LD (nn),DE
    sub_c = 166,  // SUB C
    ld_bc_mnn = 167,  // LD BC,(nn)
    jp_m_nn = 168,  // JP M,nn
    ld_a_mbc = 169,  // LD A,(BC)
    inc_bc = 170,  // INC BC
    push_af = 171,  // PUSH AF
    pop_af = 172,  // POP AF
    ldi = 173,  // LDI
    rra = 174,  // RRA
    cpir = 175,  // CPIR
    bit_b_mhl = 176,  // BIT b,(HL)
    xor_c = 177,  // XOR C
    ld_e_mhl = 178,  // LD E,(HL)
    ld_d_mhl = 179,  // LD D,(HL)
    di = 180,  // DI
    ei = 181,  // EI
    halt = 182,  // HALT
    ld_i_a = 183,  // LD I,A
    im_2 = 184,  // IM 2
    out_port_a = 185,  // OUT (n),A
    ld_sp_nn = 186,  // LD SP,nn
    ld_c_b = 187,  // LD C,B
    dec_d = 188,  // DEC D
    dec_sp = 189,  // DEC SP
    exx = 190,  // EXX
    push_bc = 191,  // PUSH BC
    or_b = 192,  // OR B
    ld_mnn_bc = 193,  // LD (nn),BC
    push_de = 194,  // PUSH DE
    or_l = 195,  // OR L
    dec_e = 196,  // DEC E
    rlc_e = 197,  // RLC E
    ld_mhl_c = 198,  // LD (HL),C
    ld_mhl_d = 199,  // LD (HL),D
    add_a_l = 200,  // ADD A,L
    adc_a_h = 201,  // ADC A,H
    bit_b_d = 202,  // BIT b,D
    ld_a_iyd = 203,  // LD A,(IY+d)
    ld_ixd_d = 204,  // LD (IX+d),D
    jp_mhl = 205,  // JP (HL)
    inc_e = 206,  // INC E
    inc_c = 207,  // INC C
    inc_d = 208,  // INC D
    rla = 209,  // RLA
    rlc_b = 210,  // RLC B
    rl_b = 211,  // RL B
    sla_h = 212,  // SLA H
    add_a_e = 213,  // ADD A,E
    add_a_d = 214,  // ADD A,D
    ccf = 215,  // CCF
    ld_c_h = 216,  // LD C,H
    ld_d_h = 217,  // LD D,H
    ld_e_l = 218,  // LD E,L
    ld_l_e = 219,  // LD L,E
    ld_h_d = 220,  // LD H,D
    ld_b_h = 221,  // LD B,H
    ld_mbc_a = 222,  // LD (BC),A
    call_nz_nn = 223,  // CALL NZ,nn
    set_b_e = 224,  // SET b,E
    rl_ixd = 225,  // RL (IX+d)
    ret_m = 226,  // RET M
    add_a_h = 227,  // ADD A,H
    ld_c_mhl = 228,  // LD C,(HL)
};
constexpr int count = 229;
}  // namespace op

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

// How an op kind is encoded: prefix bytes, opcode (with b = 0 or p = 0 for
// the bit and restart families) and operand bytes.
enum class Prefix : uint8_t { main, cb, dd, ed, fd, ddcb, fdcb };
enum class Operand : uint8_t {
    none,
    n,   // one immediate byte
    nn,  // little-endian word
    e,   // signed relative jump
    d,   // signed index displacement
    dn,  // displacement, then an immediate byte
    b,   // bit number in opcode bits 3-5
    db,  // displacement, then an opcode with the bit number in bits 3-5
    p,   // restart address in opcode bits 3-5
};
struct OpForm {
    const char* mnemonic = "";
    Prefix prefix = Prefix::main;
    uint8_t opcode = 0;
    Operand operand = Operand::none;
};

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

// The installed slots and records where the executor's loop takes them
// without a call: set on first use of the installed program and by every
// install (null before either).
struct ProgramTables {
    const uint32_t* slots = nullptr;
    const DecodedInstr* records = nullptr;
    const uint16_t* operands = nullptr;  // 65,536: each record's operand at its address, else 0
};
inline ProgramTables installed_tables;

}  // namespace vorblix::native

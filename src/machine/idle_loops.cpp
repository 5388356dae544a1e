#include "machine/idle_loops.h"

#include "machine/executor.h"

namespace vorblix::native {
namespace {

// The registers an instruction reads and writes, one bit each. The flags
// are two: the carry, and the others (S, Z, H, P/V, N and bits 5 and 3); an
// instruction that keeps a group neither reads nor writes it, one that keeps
// a part of a group reads and writes it.
enum Reg : uint16_t {
    ra = 1 << 0,
    rfs = 1 << 1,  // the flags but the carry
    rfc = 1 << 2,  // the carry
    rb = 1 << 3,
    rc = 1 << 4,
    rd = 1 << 5,
    re = 1 << 6,
    rh = 1 << 7,
    rl = 1 << 8,
    rix = 1 << 9,
    riy = 1 << 10,
    rwz = 1 << 11,
};
constexpr uint16_t rbc = rb | rc, rde = rd | re, rhl = rh | rl, rf = rfs | rfc;

// What an instruction of an idle loop may do: read memory and registers,
// write registers. `allowed` is false for everything else (memory and port
// writes, the stack, processor control, EXX, block instructions, every
// transfer but the conditional and relative jumps).
struct Effect {
    bool allowed = false;
    uint16_t reads = 0;
    uint16_t writes = 0;
};

constexpr Effect effect(uint16_t reads, uint16_t writes) { return {true, reads, writes}; }

// An 8-bit operation of A with src: A and every flag.
constexpr Effect alu(uint16_t src) { return effect(uint16_t(ra | src), ra | rf); }
// As alu, with the carry in.
constexpr Effect alu_carry(uint16_t src) { return effect(uint16_t(ra | rfc | src), ra | rf); }
// CP src: the flags only.
constexpr Effect compare(uint16_t src) { return effect(uint16_t(ra | src), rf); }
// INC or DEC of r: the carry is kept.
constexpr Effect step(uint16_t r) { return effect(r, uint16_t(r | rfs)); }
// A shift or rotate of r that sets every flag.
constexpr Effect shift(uint16_t r, bool carry_in) { return effect(uint16_t(r | (carry_in ? rfc : 0)), uint16_t(r | rf)); }
// RLCA, RRCA, RLA, RRA: S, Z and P/V kept.
constexpr Effect rotate_a(bool carry_in) { return effect(uint16_t(ra | rfs | (carry_in ? rfc : 0)), ra | rf); }
// ADD HL/IX/IY,src: S, Z and P/V kept.
constexpr Effect add16(uint16_t to, uint16_t src) { return effect(uint16_t(to | src | rfs), uint16_t(to | rf | rwz)); }

Effect effect_of(uint8_t kind) {
    switch (kind) {
        // >>loads
        case op::ld_a_n: return effect(0, ra);
        case op::ld_b_n: return effect(0, rb);
        case op::ld_c_n: return effect(0, rc);
        case op::ld_d_n: return effect(0, rd);
        case op::ld_e_n: return effect(0, re);
        case op::ld_h_n: return effect(0, rh);
        case op::ld_l_n: return effect(0, rl);
        case op::ld_hl_nn: return effect(0, rhl);
        case op::ld_de_nn: return effect(0, rde);
        case op::ld_bc_nn: return effect(0, rbc);
        case op::ld_ix_nn: return effect(0, rix);
        case op::ld_iy_nn: return effect(0, riy);
        case op::ld_a_mnn: return effect(0, ra | rwz);
        case op::ld_hl_mnn: return effect(0, rhl | rwz);
        case op::ld_de_mnn: return effect(0, rde | rwz);
        case op::ld_bc_mnn: return effect(0, rbc | rwz);
        case op::ld_a_mbc: return effect(rbc, ra | rwz);
        case op::ld_a_mde: return effect(rde, ra | rwz);
        case op::ld_a_mhl: return effect(rhl, ra);
        case op::ld_b_mhl: return effect(rhl, rb);
        case op::ld_c_mhl: return effect(rhl, rc);
        case op::ld_d_mhl: return effect(rhl, rd);
        case op::ld_e_mhl: return effect(rhl, re);
        case op::ld_a_b: return effect(rb, ra);
        case op::ld_a_c: return effect(rc, ra);
        case op::ld_a_d: return effect(rd, ra);
        case op::ld_a_e: return effect(re, ra);
        case op::ld_a_h: return effect(rh, ra);
        case op::ld_a_l: return effect(rl, ra);
        case op::ld_b_a: return effect(ra, rb);
        case op::ld_b_h: return effect(rh, rb);
        case op::ld_c_a: return effect(ra, rc);
        case op::ld_c_b: return effect(rb, rc);
        case op::ld_c_h: return effect(rh, rc);
        case op::ld_d_a: return effect(ra, rd);
        case op::ld_d_h: return effect(rh, rd);
        case op::ld_d_l: return effect(rl, rd);
        case op::ld_e_a: return effect(ra, re);
        case op::ld_e_b: return effect(rb, re);
        case op::ld_e_l: return effect(rl, re);
        case op::ld_h_a: return effect(ra, rh);
        case op::ld_h_d: return effect(rd, rh);
        case op::ld_l_a: return effect(ra, rl);
        case op::ld_l_e: return effect(re, rl);
        case op::ld_a_ixd: return effect(rix, ra | rwz);
        case op::ld_b_ixd: return effect(rix, rb | rwz);
        case op::ld_c_ixd: return effect(rix, rc | rwz);
        case op::ld_d_ixd: return effect(rix, rd | rwz);
        case op::ld_e_ixd: return effect(rix, re | rwz);
        case op::ld_h_ixd: return effect(rix, rh | rwz);
        case op::ld_l_ixd: return effect(rix, rl | rwz);
        case op::ld_a_iyd: return effect(riy, ra | rwz);
        case op::ld_b_iyd: return effect(riy, rb | rwz);
        case op::ld_e_iyd: return effect(riy, re | rwz);
        case op::ld_h_iyd: return effect(riy, rh | rwz);
        case op::ld_l_iyd: return effect(riy, rl | rwz);
        case op::ex_de_hl: return effect(rde | rhl, rde | rhl);

        // >>8-bit arithmetic and logic
        case op::xor_a: return effect(0, ra | rf);  // A = 0 whatever A was
        case op::and_a: return compare(0);          // A & A leaves A
        case op::add_a_a: return alu(0);
        case op::add_a_b: case op::sub_b: case op::and_b: case op::or_b: return alu(rb);
        case op::add_a_c: case op::sub_c: case op::and_c: case op::or_c: case op::xor_c: return alu(rc);
        case op::add_a_d: return alu(rd);
        case op::add_a_e: case op::and_e: return alu(re);
        case op::add_a_h: return alu(rh);
        case op::add_a_l: case op::or_l: return alu(rl);
        case op::add_a_n: case op::sub_n: case op::and_n: case op::xor_n: return alu(0);
        case op::adc_a_n: return alu_carry(0);
        case op::adc_a_h: return alu_carry(rh);
        case op::add_a_mhl: case op::sub_mhl: case op::and_mhl: return alu(rhl);
        case op::adc_a_mhl: return alu_carry(rhl);
        case op::add_a_ixd: case op::sub_ixd: case op::and_ixd: case op::or_ixd:
            return effect(ra | rix, ra | rf | rwz);
        case op::cp_n: return compare(0);
        case op::cp_c: return compare(rc);
        case op::cp_h: return compare(rh);
        case op::cp_mhl: return compare(rhl);
        case op::cp_ixd: return effect(ra | rix, rf | rwz);
        case op::cp_iyd: return effect(ra | riy, rf | rwz);
        case op::inc_a: case op::dec_a: return step(ra);
        case op::inc_b: case op::dec_b: return step(rb);
        case op::inc_c: case op::dec_c: return step(rc);
        case op::inc_d: case op::dec_d: return step(rd);
        case op::inc_e: case op::dec_e: return step(re);
        case op::inc_h: case op::dec_h: return step(rh);
        case op::inc_l: case op::dec_l: return step(rl);
        case op::cpl: return effect(ra | rfs, ra | rfs);
        case op::daa: return effect(ra | rf, ra | rf);
        case op::neg: return alu(0);
        case op::scf: return effect(ra | rfs, rf);
        case op::ccf: return effect(ra | rf, rf);

        // >>16-bit arithmetic
        case op::inc_hl: case op::dec_hl: return effect(rhl, rhl);
        case op::inc_de: case op::dec_de: return effect(rde, rde);
        case op::inc_bc: return effect(rbc, rbc);
        case op::inc_ix: return effect(rix, rix);
        case op::inc_iy: return effect(riy, riy);
        case op::add_hl_bc: return add16(rhl, rbc);
        case op::add_hl_de: return add16(rhl, rde);
        case op::add_hl_hl: return add16(rhl, 0);
        case op::add_ix_de: return add16(rix, rde);
        case op::add_iy_de: return add16(riy, rde);
        case op::sbc_hl_de: return effect(rhl | rde | rfc, rhl | rf | rwz);
        case op::sbc_hl_bc: return effect(rhl | rbc | rfc, rhl | rf | rwz);
        case op::adc_hl_hl: return effect(rhl | rfc, rhl | rf | rwz);

        // >>bits, shifts and rotates (BIT keeps the carry)
        case op::bit_b_a: return effect(ra, rfs);
        case op::bit_b_d: return effect(rd, rfs);
        case op::bit_b_mhl: return effect(rhl | rwz, rfs);  // bits 5 and 3 from WZ
        case op::bit_b_ixd: return effect(rix, rfs | rwz);
        case op::set_b_a: return effect(ra, ra);
        case op::set_b_b: return effect(rb, rb);
        case op::set_b_e: return effect(re, re);
        case op::rlca: case op::rrca: return rotate_a(false);
        case op::rla: case op::rra: return rotate_a(true);
        case op::rlc_b: return shift(rb, false);
        case op::rl_b: return shift(rb, true);
        case op::rlc_e: return shift(re, false);
        case op::sla_h: return shift(rh, false);
        case op::srl_a: return shift(ra, false);
        case op::srl_c: return shift(rc, false);
        case op::srl_e: return shift(re, false);

        // >>conditional jumps (JP cc,nn sets WZ taken or not)
        case op::jr_z_e: case op::jr_nz_e: return effect(rfs, 0);
        case op::jr_c_e: case op::jr_nc_e: return effect(rfc, 0);
        case op::jp_z_nn: case op::jp_nz_nn: case op::jp_m_nn: return effect(rfs, rwz);
        case op::jp_c_nn: case op::jp_nc_nn: return effect(rfc, rwz);
        default: return {};
    }
}

bool is_conditional_jump(uint8_t kind) {
    switch (kind) {
        case op::jr_z_e: case op::jr_nz_e: case op::jr_c_e: case op::jr_nc_e:
        case op::jp_z_nn: case op::jp_nz_nn: case op::jp_c_nn: case op::jp_nc_nn: case op::jp_m_nn:
            return true;
        default: return false;
    }
}

// What an instruction of the body does on a pass that goes round again: the
// jump at the end is taken (and sets WZ to the head), one inside is not.
Effect effect_in_body(const DecodedInstr& d, bool at_end) {
    if (!at_end) return d.op == op::jr_e ? Effect{} : effect_of(d.op);
    if (d.op == op::jr_e) return effect(0, rwz);
    Effect e = effect_of(d.op);
    e.writes |= rwz;
    return e;
}

}  // namespace

bool is_idle_loop(std::span<const DecodedInstr> records, const int16_t* index, const uint32_t* slots, size_t end) {
    if (end >= records.size()) return false;
    const DecodedInstr& jump = records[end];
    // The loop ends in a conditional jump back, or in JR e (a loop that only
    // the interrupt leaves).
    if (jump.op != op::jr_e && !is_conditional_jump(jump.op)) return false;
    const uint16_t head = jump.operand;
    if (head > jump.address || jump.address >= 0x4000 || index[head] < 0) return false;
    const size_t first = static_cast<size_t>(index[head]);
    if (first > end || end - first >= static_cast<size_t>(idle_loop_limit)) return false;
    if (collision_routine >= head && collision_routine <= jump.address) return false;  // the cheat's block
    // The ordinary step must run the head in every table.
    if (slots[head] & slot_stop_bounded) return false;
    uint16_t loop_writes = 0;
    for (size_t i = first; i <= end; ++i) {
        const DecodedInstr& d = records[i];
        if (i > first && d.address != records[i - 1].address + records[i - 1].length) return false;
        // A stop, or an address at which a table may hold other than the
        // ordinary step, would split the passes over dispatches.
        if (i > first && (slots[d.address] & slot_address_bits)) return false;
        const Effect e = effect_in_body(d, i == end);
        if (!e.allowed) return false;
        // A jump inside the body must leave the loop, so that a pass runs
        // every instruction of the body in order.
        if (i < end && is_conditional_jump(d.op) && d.operand >= head && d.operand <= jump.address) return false;
        loop_writes |= e.writes;
    }
    // Every register a pass reads holds what the same pass made of it
    // before, or is one that no pass changes: then every pass computes the
    // same registers from the same memory, and the jump's way decides alike.
    uint16_t written = 0;
    for (size_t i = first; i <= end; ++i) {
        const Effect e = effect_in_body(records[i], i == end);
        if (e.reads & loop_writes & ~written) return false;
        written |= e.writes;
    }
    return true;
}

void mark_idle_loops(std::span<const DecodedInstr> records, const int16_t* index, uint32_t* slots) {
    for (uint32_t a = 0; a < 0x10000; ++a) slots[a] &= ~(slot_idle_head | slot_idle_jump);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!is_idle_loop(records, index, slots, i)) continue;
        // Every way out of the body is one of its jumps: the executor sees
        // them all, so it knows when a pass began at the head and ran the
        // body through.
        for (size_t j = static_cast<size_t>(index[records[i].operand]); j <= i; ++j)
            if (is_conditional_jump(records[j].op) || j == i) slots[records[j].address] |= slot_idle_jump;
        slots[records[i].operand] |= slot_idle_head;
    }
}

}  // namespace vorblix::native

/*
 * Wires a libz80ex processor to a Machine's board. Its memory callbacks read and write the board
 * and count opcode fetches. Port writes are counted, and when board_ports is set they also go to
 * the board's decoder. Interrupts take their vector byte from the board, or 0xFF. step runs whole
 * instructions, and the register copies move state between the processor and a Machine record,
 * splitting and joining R.
 */
#include "support/reference_z80.h"

namespace vorblix::test {
namespace {

ReferenceZ80& self(void* user) { return *static_cast<ReferenceZ80*>(user); }

Z80EX_BYTE memory_read(Z80EX_CONTEXT*, Z80EX_WORD address, int m1_state, void* user) {
    // m1_state is set on every opcode fetch, so prefix bytes are counted too.
    if (m1_state) ++self(user).m1_fetches;
    return machine::read_byte(self(user).machine->board, address);
}

void memory_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user) {
    machine::write_byte(self(user).machine->board, address, value);
}

// Port reads give 0xFF whether board_ports is set or not.
Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }

void port_write(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user) {
    ReferenceZ80& z = self(user);
    ++z.port_writes;
    z.last_port = port;
    z.last_port_value = value;
    // The board decoder takes only the low byte, the n of OUT (n),A.
    if (z.board_ports) machine::write_port(z.machine->board, static_cast<uint8_t>(port), value);
}

Z80EX_BYTE interrupt_read(Z80EX_CONTEXT*, void* user) {
    const ReferenceZ80& z = self(user);
    return z.board_ports ? z.machine->board.irq_vector : 0xFF;
}

}  // namespace

ReferenceZ80::ReferenceZ80() {
    cpu = z80ex_create(memory_read, this, memory_write, this, port_read, this, port_write, this,
                       interrupt_read, this);
}

ReferenceZ80::~ReferenceZ80() { z80ex_destroy(cpu); }

uint32_t ReferenceZ80::step() {
    uint32_t t = 0;
    // z80ex_step stops after a prefix byte with a nonzero last op type, so the loop sums T-states
    // until the whole instruction is done.
    do t += static_cast<uint32_t>(z80ex_step(cpu));
    while (z80ex_last_op_type(cpu) != 0);
    return t;
}

namespace {
// The machine's 16-bit registers as libz80ex names them.
struct Pair {
    Z80_REG_T reg;
    uint16_t Machine::*field;
};
constexpr Pair pairs[] = {
    {regAF, &Machine::af},      {regBC, &Machine::bc},         {regDE, &Machine::de},
    {regHL, &Machine::hl},      {regAF_, &Machine::af_alt},    {regBC_, &Machine::bc_alt},
    {regDE_, &Machine::de_alt}, {regHL_, &Machine::hl_alt},    {regIX, &Machine::ix},
    {regIY, &Machine::iy},      {regSP, &Machine::sp},         {regPC, &Machine::pc},
};
}  // namespace

void ReferenceZ80::load_registers(const Machine& m) {
    for (const Pair& p : pairs) set_reg(p.reg, m.*p.field);
    set_reg(regI, m.i);
    set_reg(regIFF1, m.iff1);
    set_reg(regIFF2, m.iff2);
    set_r(m.r);
}

void ReferenceZ80::store_registers(Machine& m) const {
    for (const Pair& p : pairs) m.*p.field = reg(p.reg);
    m.i = static_cast<uint8_t>(reg(regI));
    m.iff1 = static_cast<uint8_t>(reg(regIFF1));
    m.iff2 = static_cast<uint8_t>(reg(regIFF2));
    m.r = r();
}

uint8_t ReferenceZ80::r() const {
    // libz80ex keeps R's low seven bits in regR and bit 7 in regR7; for example, 0x05 and 0x80
    // give 0x85.
    return static_cast<uint8_t>((reg(regR) & 0x7F) | (reg(regR7) & 0x80));
}

void ReferenceZ80::set_r(uint8_t v) {
    set_reg(regR, v & 0x7F);
    set_reg(regR7, v & 0x80);
}

}  // namespace vorblix::test

#include "support/reference_z80.h"

namespace vorblix::test {
namespace {

ReferenceZ80& self(void* user) { return *static_cast<ReferenceZ80*>(user); }

Z80EX_BYTE memory_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* user) {
    return machine::read_byte(self(user).machine->board, address);
}

void memory_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* user) {
    machine::write_byte(self(user).machine->board, address, value);
}

Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }

void port_write(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* user) {
    ReferenceZ80& z = self(user);
    ++z.port_writes;
    z.last_port = port;
    z.last_port_value = value;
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
    do t += static_cast<uint32_t>(z80ex_step(cpu));
    while (z80ex_last_op_type(cpu) != 0);
    return t;
}

uint8_t ReferenceZ80::r() const {
    return static_cast<uint8_t>((reg(regR) & 0x7F) | (reg(regR7) & 0x80));
}

void ReferenceZ80::set_r(uint8_t v) {
    set_reg(regR, v & 0x7F);
    set_reg(regR7, v & 0x80);
}

}  // namespace vorblix::test

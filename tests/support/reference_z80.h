#pragma once
// The reference Z80 (libz80ex) on a board of its own, for comparing the
// executor with a real processor model.
#include <z80ex/z80ex.h>

#include <cstdint>
#include <memory>

#include "machine/machine.h"

namespace vorblix::test {

struct ReferenceZ80 {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();  // its board is the memory
    Z80EX_CONTEXT* cpu = nullptr;
    // Set: OUT goes through the board's port decoder (port 0 sets the
    // interrupt vector) and an interrupt takes its vector byte from the board,
    // as on the arcade board. Clear: ports only count and record below, and
    // the vector byte is 0xFF.
    bool board_ports = false;
    int port_writes = 0;
    uint16_t last_port = 0;  // as the Z80 puts it on the bus: A << 8 | n for OUT (n),A
    uint8_t last_port_value = 0;
    uint32_t m1_fetches = 0;  // opcode fetches (M1 cycles), prefix bytes included

    ReferenceZ80();
    ~ReferenceZ80();
    ReferenceZ80(const ReferenceZ80&) = delete;
    ReferenceZ80& operator=(const ReferenceZ80&) = delete;

    // Runs one whole instruction (prefix bytes included); its T-states.
    uint32_t step();
    uint16_t reg(Z80_REG_T r) const { return z80ex_get_reg(cpu, r); }
    void set_reg(Z80_REG_T r, uint16_t v) { z80ex_set_reg(cpu, r, v); }
    // The registers (main, alternate, index, SP, PC, I, R, IFF1/IFF2) from
    // and back into a machine record; WZ and the counters are not touched.
    void load_registers(const Machine& m);
    void store_registers(Machine& m) const;
    // R with bit 7 (libz80ex keeps it apart).
    uint8_t r() const;
    void set_r(uint8_t v);
};

}  // namespace vorblix::test

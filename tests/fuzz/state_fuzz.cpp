// Fuzzes the save-state reader: no input may crash it; a refused input says
// why and changes neither the machine nor the chip; an accepted one leaves a
// machine that can run (its pc has a routine, its voices are in range) and
// that writes back to a state which loads to the same machine, and that
// runs on without reaching an address that has no routine.
//
// Every input is tried twice: as it is, and with its last four bytes made
// the right checksum, so that the checks behind the checksum are reached.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "play/states.h"
#include "state_fuzz_machine.h"

namespace {
using namespace vorblix;

std::vector<uint8_t> state_of(const Machine& m, const SoundChip& chip, uint8_t assist) {
    std::vector<uint8_t> out;
    states::write_state(m, chip, out, assist);
    return out;
}

void try_state(const uint8_t* data, size_t size) {
    static const Machine base = fuzz::base_machine();
    static const SoundChip chip_base = fuzz::base_chip();
    static const std::vector<uint8_t> base_state = state_of(base, chip_base, 0);

    Machine m = base;
    SoundChip chip = chip_base;
    std::string error;
    uint8_t assist = 0xAA;
    const bool ok = states::read_state(m, chip, {data, size}, &error, &assist);
    if (!ok) {
        if (error.empty() || assist != 0xAA) std::abort();
        if (state_of(m, chip, 0) != base_state || m.prefix_stop != base.prefix_stop) std::abort();
        if (std::memcmp(&chip, &chip_base, sizeof chip) != 0) std::abort();
        return;
    }
    if (!m.routines[m.pc] || m.prefix_stop > 2) std::abort();
    if (!machine::runs_clean(m, 10, nullptr)) std::abort();
    for (const Voice& v : chip.voices)
        if (v.waveform > 7 || v.volume > 15 || v.frequency > 0xFFFFF) std::abort();
    const std::vector<uint8_t> again = state_of(m, chip, assist);
    Machine m2 = base;
    SoundChip chip2 = chip_base;
    uint8_t assist2 = 0;
    if (!states::read_state(m2, chip2, again, nullptr, &assist2) || assist2 != assist) std::abort();
    if (state_of(m2, chip2, assist2) != again || m2.prefix_stop != m.prefix_stop) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try_state(data, size);
    if (size >= 12) {
        std::vector<uint8_t> sealed(data, data + size);
        fuzz::seal(sealed);
        try_state(sealed.data(), sealed.size());
    }
    return 0;
}

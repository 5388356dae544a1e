/*
 * Builds test ROM sets and reset machines from a program image, with all seven regions zero-filled
 * to fixed sizes and the program copied into the first.
 */
#include "support/machine_fixture.h"

#include <algorithm>

namespace vorblix::test {

RomSet rom_set_with_program(const std::vector<uint8_t>& program) {
    RomSet roms;
    const size_t sizes[7] = {16384, 4096, 4096, 32, 256, 256, 256};
    for (int i = 0; i < 7; ++i) roms.regions[i].assign(sizes[i], 0);
    // Only the first 16,384 program bytes are copied; any beyond are dropped.
    std::copy_n(program.begin(), std::min(program.size(), size_t{16384}), roms.regions[0].begin());
    return roms;
}

Machine machine_with_program(const std::vector<uint8_t>& program) {
    Machine m;
    machine::reset(m, rom_set_with_program(program));
    return m;
}

}  // namespace vorblix::test

#pragma once
// Machines built in code for tests: a program image placed at address 0 and
// a small routine table of the test's own.
#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace vorblix::test {

// A ROM set whose program region holds program at address 0 (the rest zero)
// and whose other regions have their expected sizes.
RomSet rom_set_with_program(const std::vector<uint8_t>& program);

// A reset machine running program.
Machine machine_with_program(const std::vector<uint8_t>& program);

// A routine table with every entry null.
using RoutineTable = std::array<NativeRoutine, 65536>;

}  // namespace vorblix::test

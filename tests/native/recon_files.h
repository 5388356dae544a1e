#pragma once
// The reconstructions as the build embedded them: the assembled image and
// the source text of each tests/native/recon/*.asm, and what their comment
// lines say (the runs of instructions, the entries and their costs).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/program_layout.h"

namespace vorblix::test {

struct ReconFileBytes {
    const char* name;
    std::span<const uint8_t> image;
    std::span<const uint8_t> source;
};

std::span<const ReconFileBytes> recon_file_bytes();

// One "; cost <what>: <T> T, <M1> M1" line of a reconstruction. A line
// whose figures are a formula (e.g. "177 + 43*j T") keeps numeric false,
// the figures 0 and the formula in what.
struct ReconCost {
    std::string what;
    uint32_t t_states = 0;
    uint32_t m1 = 0;
    bool numeric = true;
};

// One "; entry XXXX" block: its costs and its "; exit" text.
struct ReconEntry {
    uint16_t address = 0;
    std::vector<ReconCost> costs;
    std::string exit;
};

// A reconstruction as built into the test program.
struct Recon {
    std::string name;                         // the file name without ".asm"
    std::vector<uint8_t> image;               // 16,384 bytes, loaded at 0
    std::vector<native::DecodedRun> runs;     // from its "; run" lines
    std::vector<native::DecodedRun> data;     // from its "; data" lines (tables it places)
    std::vector<ReconEntry> entries;          // from its "; entry" blocks
    const ReconEntry* entry(uint16_t address) const;  // null when it has none
};

// Reads a reconstruction's image and comment lines; false with a message
// naming the line when a "; run", "; entry", "; cost" or "; exit" line is
// malformed or there is no run.
bool parse_recon(const ReconFileBytes& file, Recon& out, std::string& error);

}  // namespace vorblix::test

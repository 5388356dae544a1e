// Writes the fuzzer's seed: the synthetic ROM zip of both variants, into the
// folder given as the only argument.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/synthetic_roms.h"

int main(int argc, char** argv) {
    using namespace vorblix::test;
    // Any argument count but one prints the usage and returns 2, which keeps it apart from the 1
    // of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_romset_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        SyntheticVariant variant;
        const char* name;
    } seeds[] = {{SyntheticVariant::starts, "/synthetic.zip"},
                 {SyntheticVariant::never_starts, "/synthetic-never-starts.zip"}};
    for (const auto& seed : seeds) {
        const std::vector<uint8_t> zip = synthetic_rom_zip(seed.variant);
        std::ofstream out(folder + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        // Checked after the write, so a failed open and a failed write both return 1; seed files
        // written before stay in the folder.
        if (!out) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}

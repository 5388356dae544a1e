// Writes the state fuzzer's seed into the folder given as the only argument:
// a version-2 state of the fuzzer's machine and the same state as version 1.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "state_fuzz_machine.h"
#include "play/states.h"

int main(int argc, char** argv) {
    using namespace vorblix;
    if (argc != 2) {
        std::fprintf(stderr, "usage: state_fuzz_seed FOLDER\n");
        return 2;
    }
    std::vector<uint8_t> v2;
    states::write_state(fuzz::base_machine(), fuzz::base_chip(), v2, 1);
    std::vector<uint8_t> v1 = v2;
    v1.erase(v1.begin() + 3176);  // the assist byte
    v1[4] = 1;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, v1.data(), static_cast<uInt>(v1.size() - 4)));
    for (int k = 0; k < 4; ++k) v1[v1.size() - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));

    const std::string folder = argv[1];
    const struct {
        const std::vector<uint8_t>* bytes;
        const char* name;
    } seeds[] = {{&v2, "/state-v2.bin"}, {&v1, "/state-v1.bin"}};
    for (const auto& seed : seeds) {
        std::ofstream out(folder + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes->data()),
                  static_cast<std::streamsize>(seed.bytes->size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}

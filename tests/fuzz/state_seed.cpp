// Writes the state fuzzer's seed into the folder given as the only argument:
// a version-2 state of the fuzzer's machine, the same state as version 1, and
// a state of that machine after five frames, right after an interrupt (its
// return address on the stack).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "play/states.h"
#include "state_fuzz_machine.h"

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
    fuzz::seal(v1);
    Machine running = fuzz::base_machine();
    for (int frame = 0; frame < 5; ++frame) machine::run_frame(running);
    std::vector<uint8_t> after_interrupt;
    states::write_state(running, fuzz::base_chip(), after_interrupt, 0);

    const std::string folder = argv[1];
    const struct {
        const std::vector<uint8_t>* bytes;
        const char* name;
    } seeds[] = {{&v2, "/state-v2.bin"}, {&v1, "/state-v1.bin"}, {&after_interrupt, "/state-interrupted.bin"}};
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

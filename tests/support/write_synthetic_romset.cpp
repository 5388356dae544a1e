// Writes one of the synthetic ROM sets as a zip, so that the program can be
// tried without the user's own ROM set:
//   write_synthetic_romset OUT.zip [starts|never_starts|shows_level|playing]
// The playing set is a test program around the translated routines, not the
// game. Exit 0 when written; 2 with a message for a wrong command line or a
// file that cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/synthetic_roms.h"

namespace {

struct VariantName {
    std::string_view name;
    vorblix::test::SyntheticVariant variant;
};
constexpr VariantName variants[] = {
    {"starts", vorblix::test::SyntheticVariant::starts},
    {"never_starts", vorblix::test::SyntheticVariant::never_starts},
    {"shows_level", vorblix::test::SyntheticVariant::shows_level},
    {"playing", vorblix::test::SyntheticVariant::playing},
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "write_synthetic_romset: %s\n"
                 "usage: write_synthetic_romset OUT.zip [starts|never_starts|shows_level|playing]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage("give the zip to write and, if you like, a variant");
    const std::string_view wanted = argc == 3 ? argv[2] : "starts";
    const VariantName* chosen = nullptr;
    for (const VariantName& v : variants)
        if (v.name == wanted) chosen = &v;
    if (!chosen) return usage("unknown variant");

    const std::vector<uint8_t> zip = vorblix::test::synthetic_rom_zip(chosen->variant);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "write_synthetic_romset: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    const bool written = std::fwrite(zip.data(), 1, zip.size(), out) == zip.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "write_synthetic_romset: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 2;
    }
    std::printf("Wrote the %s synthetic ROM set to %s\n", chosen->name.data(), argv[1]);
    return 0;
}

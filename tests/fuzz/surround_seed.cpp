// Writes the PNG fuzzer's seed into the folder given as the only argument:
// small files of every colour type that libpng wrote, each with another
// filter, the palette one with a transparency table.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/png_writer.h"

int main(int argc, char** argv) {
    using namespace vorblix;
    if (argc != 2) {
        std::fprintf(stderr, "usage: surround_fuzz_seed FOLDER\n");
        return 2;
    }
    const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA,
                         PNG_COLOR_TYPE_RGB_ALPHA};
    for (int n = 0; n < 5; ++n) {
        test::PngRecipe s;
        s.colour_type = types[n];
        s.filter = n;
        const size_t channels = size_t(test::png_channels(s.colour_type));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (size_t c = 0; c < channels; ++c) s.rows.push_back(uint8_t(x * 3 + y * 5 + int(c) * 40));
        if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < 256; ++i) s.palette.insert(s.palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
            s.transparency = {0, 64, 128, 192};
        }
        const std::vector<uint8_t> png = test::make_png(s);
        const std::string path = std::string(argv[1]) + "/type" + std::to_string(s.colour_type) + ".png";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (png.empty() || !out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

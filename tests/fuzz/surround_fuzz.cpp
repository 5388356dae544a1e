// Fuzzes the PNG reader of "surround.png": no input may crash it; a refused
// input says why and leaves no picture; an accepted one is a picture within
// the limits, every pixel opaque.
#include <cstdlib>

#include "video/surround.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorblix;
    SurroundPicture out;
    const std::string error = surround::read_png(data, size, out);
    if (!error.empty()) {
        if (out.width != 0 || out.height != 0 || !out.pixels.empty()) std::abort();
        return 0;
    }
    if (out.width < 64 || out.height < 64 || out.width > 8192 || out.height > 8192) std::abort();
    if (out.pixels.size() != size_t(out.width) * size_t(out.height)) std::abort();
    for (uint32_t p : out.pixels)
        if (p >> 24 != 0xFF) std::abort();
    return 0;
}

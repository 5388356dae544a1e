#include "log/file_start.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vorblix::files {

bool read_file_start(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[4096];
    while (out.size() < limit) {
        const size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit - out.size()), f);
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace vorblix::files

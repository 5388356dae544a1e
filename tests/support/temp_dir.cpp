#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>

namespace vorblix::test {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path = std::filesystem::temp_directory_path() / ("vorblix-test-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(files::fs_path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(files::fs_path(path), std::ios::binary);
    out << content;
}

}  // namespace vorblix::test

#pragma once
// A fresh folder under the system's temporary folder, removed at the end.
#include <filesystem>
#include <string>

namespace vorblix::test {

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
// Writes a file whole (test set-up only).
void write_file(const std::string& path, const std::string& content);

}  // namespace vorblix::test

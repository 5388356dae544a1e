#pragma once
// A fresh folder under the system's temporary folder, removed at the end.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "log/paths.h"

namespace vorblix::test {

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    // The name is UTF-8 text, as the program's own paths are.
    std::string file(const std::string& name) const { return files::utf8_path(path / files::fs_path(name)); }
};

// A path or a log text with Windows' separators written as '/', so that one
// expected text serves both systems (the program joins folder and name with
// the system's separator); elsewhere the text as it is.
inline std::string slashes(std::string text) {
#ifdef _WIN32
    for (char& c : text)
        if (c == '\\') c = '/';
#endif
    return text;
}
inline std::vector<std::string> slashes(std::vector<std::string> texts) {
    for (std::string& text : texts) text = slashes(std::move(text));
    return texts;
}

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
// Writes a file whole (test set-up only).
void write_file(const std::string& path, const std::string& content);
// Everything under folder, each path with what it is (a link's text, or the
// permissions and a file's content), to see that nothing was made, replaced
// or changed there.
std::map<std::string, std::string> listing(const std::filesystem::path& folder);

}  // namespace vorblix::test

#include "log/file_read.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "log/file_start.h"
#include "log/paths.h"

namespace vorblix::files {
namespace {

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// A cap as the user reads it: "16 MB", "64 KB", else the bytes.
std::string size_text(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

ReadStatus read_whole_file(const std::string& path, size_t cap, std::string& text, std::string* why) {
    text.clear();
    set_why(why, "");
    if (path.empty()) return ReadStatus::missing;
    std::error_code ec;
    // Only "nothing there" is missing: a link loop, a folder that may not be
    // searched or a file where a folder should be are reasons of their own.
    const auto status = std::filesystem::status(fs_path(path), ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadStatus::missing;
    std::FILE* f = open_regular_file(path, why);
    if (!f) return ReadStatus::failed;
    // One byte beyond the cap tells a file of exactly the cap from a larger one.
    char chunk[65536];
    bool larger = false;
    while (true) {
        const size_t room = cap + 1 - text.size();
        const size_t n = std::fread(chunk, 1, room < sizeof chunk ? room : sizeof chunk, f);
        if (n == 0) break;
        text.append(chunk, n);
        if (text.size() > cap) {
            larger = true;
            break;
        }
    }
    const bool failed = std::ferror(f) != 0;
    const int error_number = errno;
    std::fclose(f);
    if (failed || larger) {
        text.clear();
        text.shrink_to_fit();
        set_why(why, failed ? system_reason(error_number) : "it is larger than " + size_text(cap));
        return failed ? ReadStatus::failed : ReadStatus::too_large;
    }
    return ReadStatus::read;
}

std::string without_byte_order_mark(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

std::string set_aside(const std::string& path, const std::string& suffix) {
    namespace fs = std::filesystem;
    for (int n = 1; n <= 100; ++n) {
        const std::string name = path + suffix + (n == 1 ? "" : std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(fs_path(name), ec))) continue;
        // A hard link never replaces what is at its new name; the old name
        // then goes. Where links cannot be made, the free name is taken by
        // a rename.
        fs::create_hard_link(fs_path(path), fs_path(name), ec);
        if (!ec) {
            fs::remove(fs_path(path), ec);
            return name;
        }
        if (ec == std::errc::file_exists) continue;
        fs::rename(fs_path(path), fs_path(name), ec);
        return ec ? "" : name;
    }
    return "";
}

}  // namespace vorblix::files

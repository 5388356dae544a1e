#include "log/file_read.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "log/file_start.h"
#include "log/link_owners.h"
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
    // Judged before the look, so that nothing behind a link that a run as
    // root may not follow is told apart, not even a file that is missing.
    if (!links_allow(path, LinkUse::read, why)) return ReadStatus::failed;
    std::error_code ec;
    // Only "nothing there" is missing: a link loop, a folder that may not be
    // searched or a file where a folder should be are reasons of their own.
    const auto status = path_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadStatus::missing;
    // One byte beyond the cap tells a file of exactly the cap from a larger one.
    std::vector<uint8_t> bytes;
    if (!read_file_start(path, cap + 1, bytes, why)) return ReadStatus::failed;
    if (bytes.size() > cap) {
        set_why(why, "it is larger than " + size_text(cap));
        return ReadStatus::too_large;
    }
    text.assign(bytes.begin(), bytes.end());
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

#include "log/files.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vorblix::files {
namespace fs = std::filesystem;

namespace {

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

bool write_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    if (path.empty()) {
        set_error(error, "no settings folder found");
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);  // the open below reports a failure

    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        set_error(error, "cannot write " + tmp);
        return false;
    }
    // A short write, a failed flush or a failed close all mean the data may
    // not be on disk: the temporary file goes and the old file stays.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        fs::remove(tmp, ec);
        set_error(error, "write failed " + tmp);
        return false;
    }

    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::rename(tmp, path, ec);
        if (ec) {
            set_error(error, "cannot replace " + path + ": " + ec.message());
            return false;
        }
    }
    return true;
}

bool write_atomically(const std::string& path, const std::string& content, std::string* error) {
    return write_atomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
        error);
}

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool parse_bool(const std::string& text) {
    return text == "1" || text == "on" || text == "yes" || text == "true";
}

}  // namespace vorblix::files

/*
 * Gives tests a private scratch folder and helpers to read, write and inventory files in it. The
 * constructor tries random names under the system temporary folder until one is newly created. The
 * destructor adds owner permissions on that folder before removing the tree, so a test that made
 * it read-only still gets it cleaned. listing records each entry's permissions and content or link
 * target, so two calls can be compared.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>

namespace vorblix::test {

TempDir::TempDir() {
    std::random_device rd;
    // A name that already exists makes create_directory return false, so the loop draws another
    // random number and tries again.
    for (;;) {
        path = std::filesystem::temp_directory_path() / ("vorblix-test-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) break;
    }
}

TempDir::~TempDir() {
    // Errors go to ec so the destructor never throws; the owner permissions are added first so
    // that remove_all can delete inside a folder a test locked.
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

std::map<std::string, std::string> listing(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code ec;
        // symlink_status describes a link itself rather than its target, so a link is recorded by
        // its text and never followed.
        const fs::file_status status = fs::symlink_status(entry.path(), ec);
        // The permissions go into the text as a number, so a changed mode alone makes the entry
        // differ between two listings.
        std::string what = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status)) what += "link to " + files::utf8_path(fs::read_symlink(entry.path(), ec));
        else if (fs::is_regular_file(status)) what += read_file(files::utf8_path(entry.path()));
        else what += "folder";
        seen[files::utf8_path(entry.path())] = what;
    }
    return seen;
}

}  // namespace vorblix::test

// The Windows side of the file checks and of the atomic writer: device
// names and folders refused, \\?\ paths to files used, the old file kept
// whole when it is read-only or another program holds it open, and one file
// known as such through another drive letter.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "log/file_start.h"
#include "log/files.h"
#include "log/paths.h"
#include "support/other_drive.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {
namespace fs = std::filesystem;

TEST(WindowsFiles, DevicesAndFoldersAreNeitherReadNorReplaced) {
    test::TempDir dir;
    fs::create_directory(dir.path / "folder");
    for (const std::string& path :
         {std::string("NUL"), std::string("con.txt"), dir.file("COM1.zip"), dir.file("aux"), dir.file("lpt1.cfg"),
          dir.file("folder"), std::string("NUL:"), std::string("COM1:"), dir.file("LPT1:x"), dir.file("con:"),
          std::string("\\\\.\\NUL"), std::string("\\\\?\\GLOBALROOT\\Device\\Null")}) {
        std::string why;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(files::read_file_start(path, 100, bytes, &why)) << path;
        EXPECT_EQ(why, files::not_a_file) << path;
        std::string error;
        EXPECT_FALSE(files::write_atomically(path, std::string("x"), &error)) << path;
        EXPECT_EQ(error, path + " is not a file");
        EXPECT_FALSE(fs::exists(path + ".tmp")) << path;
    }
    std::string why;
    EXPECT_EQ(files::open_regular_file(dir.file("missing.zip"), &why), nullptr);
    EXPECT_EQ(why, "No such file or directory");
}

// What stands at a path: a device by its name, even where the system's own
// look finds nothing (a colon after the name, as "COM1:" + ".tmp" would
// be); a \\?\ or \\.\ path by what the system opens there.
TEST(WindowsFiles, WhatStandsAtAPath) {
    test::TempDir dir;
    const std::string file = dir.file("gulpo.zip"), folder = dir.file("folder");
    test::write_file(file, "zip");
    fs::create_directory(files::fs_path(folder));
    using fs::file_type;
    struct Case {
        std::string path;
        file_type type;
    };
    std::vector<Case> cases = {
        {"NUL:", file_type::character},
        {"COM1:", file_type::character},
        {"COM1:.tmp", file_type::character},
        {dir.file("nul:x"), file_type::character},
        {"\\\\.\\NUL", file_type::character},
        {"\\\\.\\COM1", file_type::character},
        {"\\\\?\\GLOBALROOT\\Device\\Null", file_type::character},
        {"\\\\?\\" + file, file_type::regular},
        {"\\\\.\\" + file, file_type::regular},
        {"\\\\?\\" + folder, file_type::directory},
        {"\\\\?\\" + dir.file("new.txt"), file_type::not_found},
        {file, file_type::regular},
        {dir.file("gulpo.zip.tmp"), file_type::not_found},
    };
    // Under Wine Z: is the Unix root: a name that no device keeps, and yet a device.
    if (!test::through_drive_z(file).empty()) cases.push_back({"\\\\?\\Z:\\dev\\null", file_type::character});
    for (const Case& c : cases) {
        std::error_code ec;
        EXPECT_EQ(files::path_status(c.path, ec).type(), c.type) << c.path;
    }
}

// A \\?\ path to an ordinary file or folder is used as the plain path is.
TEST(WindowsFiles, ALongPathToAFileIsReadWrittenAndReplaced) {
    test::TempDir dir;
    const std::string path = dir.file("settings.cfg"), long_path = "\\\\?\\" + path;
    std::string error;
    ASSERT_TRUE(files::write_atomically(long_path, std::string("first"), &error)) << error;
    ASSERT_TRUE(files::write_atomically(long_path, std::string("second"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "second");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(files::read_file_start(long_path, 100, bytes, &why)) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    files::AtomicStream stream;
    ASSERT_TRUE(files::open_atomic_stream(stream, long_path, &error)) << error;
    EXPECT_TRUE(files::write_to_stream(stream.file, "1 0123\n"));
    ASSERT_TRUE(files::finish_atomic_stream(stream, &error)) << error;
    EXPECT_EQ(test::read_file(path), "1 0123\n");
    EXPECT_TRUE(files::same_file(long_path, path));
    EXPECT_TRUE(files::same_file("\\\\?\\" + dir.file("new.txt"), dir.file("NEW.txt")));
    EXPECT_FALSE(files::same_file(long_path, dir.file("other.cfg")));
}

// A file with the read-only attribute is never replaced, by the whole-file
// writer nor by the stream, and at once: no wait as for a file held open.
// (Wine would replace it; Windows refuses.)
TEST(WindowsFiles, AReadOnlyFileIsNeverReplaced) {
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    test::write_file(path, "old");
    ASSERT_TRUE(SetFileAttributesW(files::wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
    EXPECT_EQ(error, "cannot replace " + path + ": Permission denied");
    files::AtomicStream stream;
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error)) << error;
    EXPECT_TRUE(files::write_to_stream(stream.file, "new\n"));
    EXPECT_FALSE(files::finish_atomic_stream(stream, &error));
    EXPECT_EQ(error, "cannot replace " + path + ": Permission denied");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    ASSERT_TRUE(SetFileAttributesW(files::wide(path).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(files::write_atomically(path, std::string("new"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "new");
}

// Another program holds the file open without letting it be replaced:
// every try fails, the old file stays whole and the temporary goes. One
// that lets go within the retries does not stop the replace.
TEST(WindowsFiles, AFileHeldOpenKeepsItsOldContent) {
    test::TempDir dir;
    const std::string path = dir.file("settings.cfg");
    test::write_file(path, "old");
    const auto hold = [&] {
        return CreateFileW(files::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
    EXPECT_EQ(error, "cannot replace " + path + ": Permission denied");
    CloseHandle(held);
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(held);
    });
    const bool written = files::write_atomically(path, std::string("new"), &error);
    release.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(test::read_file(path), "new");
}

// A second drive letter for one folder (a subst drive, a share mapped
// twice): the file's identity decides, and for a file not made yet that of
// its folder with the name after it, in any case.
TEST(WindowsFiles, ADriveLetterOfItsOwnIsTheSameFile) {
    test::TempDir dir;
    const std::string folder = dir.file("GulpoPort");
    fs::create_directory(files::fs_path(folder));
    const std::string file = folder + "\\settings.cfg", other = folder + "\\highscore.txt";
    test::write_file(file, "scanlines on\n");
    test::write_file(other, "high_score = 10\n");
    const std::string z = test::through_drive_z(folder);
    if (z.empty()) GTEST_SKIP() << "no second drive letter for " << folder;
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {file, z + "\\settings.cfg", true},
        {file, z + "/SETTINGS.CFG", true},
        {folder, z + "\\", true},
        {folder + "\\new.cfg", z + "\\New.cfg", true},
        {folder + "\\new.cfg", z + "\\missing\\..\\new.cfg", true},
        // "." and ".." among the parts that are not there yet.
        {folder + "\\new\\x.cfg", z + "/new/./x.cfg", true},
        {folder + "\\new\\x.cfg", z + "\\new\\missing\\..\\x.cfg", true},
        {other, z + "\\settings.cfg", false},
        {file, z + "\\settings.cfg.tmp", false},
        {folder + "\\new.cfg", z + "\\old.cfg", false},
        {folder, z + "\\settings.cfg", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(files::same_file(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
}

}  // namespace
}  // namespace vorblix
#endif

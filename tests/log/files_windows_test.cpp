// The Windows side of the file checks and of the atomic writer: device
// names and folders refused, the old file kept whole when another program
// holds it open, and one file known as such through another drive letter.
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
    for (const std::string& path : {std::string("NUL"), std::string("con.txt"), dir.file("COM1.zip"),
                                    dir.file("aux"), dir.file("lpt1.cfg"), dir.file("folder")}) {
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

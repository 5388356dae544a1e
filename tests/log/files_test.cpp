#include "log/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vorblix {
namespace {
namespace fs = std::filesystem;

TEST(WriteAtomically, CreatesFoldersReplacesAndLeavesNoTemporary) {
    test::TempDir dir;
    const std::string path = dir.file("a/b/highscore.txt");
    std::string error;
    ASSERT_TRUE(files::write_atomically(path, std::string("first"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "first");
    ASSERT_TRUE(files::write_atomically(path, std::string("second"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "second");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    ASSERT_TRUE(files::write_atomically(path, std::string(), &error));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteAtomically, Failures) {
    std::string error;
    EXPECT_FALSE(files::write_atomically("", std::string("x"), &error));
    EXPECT_EQ(error, "no settings folder found");
    EXPECT_FALSE(files::write_atomically("", std::string("x")));  // no error text wanted

    {
        // A "folder" that is a file cannot hold anything, even for root.
        test::TempDir dir;
        test::write_file(dir.file("plain"), "x");
        const std::string path = dir.file("plain/highscore.txt");
        EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
        EXPECT_EQ(error, "cannot write " + path + ".tmp");
    }
    if (geteuid() != 0) {  // root writes into read-only folders
        test::TempDir dir;
        const std::string path = dir.file("slot2.sav");
        test::write_file(path, "old");
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
        EXPECT_EQ(error, "cannot write " + path + ".tmp");
        fs::permissions(dir.path, fs::perms::owner_all);
        EXPECT_EQ(test::read_file(path), "old");
    }
}

TEST(WriteAtomically, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    // /dev/full accepts the open but fails every flush with "no space".
    if (!fs::exists("/dev/full")) GTEST_SKIP();
    test::TempDir dir;
    const std::string path = dir.file("quicksave.sav");
    test::write_file(path, "old");
    fs::create_symlink("/dev/full", path + ".tmp");
    std::string error;
    EXPECT_FALSE(files::write_atomically(path, std::string(100000, 'x'), &error));
    EXPECT_EQ(error, "write failed " + path + ".tmp");
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
}

TEST(WriteAtomically, ReplacesAFolderInTheWayOnlyWhenItCanBeRemoved) {
    test::TempDir dir;
    const std::string path = dir.file("controls.cfg");
    fs::create_directories(path + "/inner");  // a folder that is not empty blocks both renames
    std::string error;
    EXPECT_FALSE(files::write_atomically(path, std::string("x"), &error));
    EXPECT_EQ(error.rfind("cannot replace " + path + ": ", 0), 0u) << error;
    EXPECT_EQ(test::read_file(path + ".tmp"), "x");

    fs::remove(path + "/inner");  // an empty folder is removed and replaced
    EXPECT_TRUE(files::write_atomically(path, std::string("y"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "y");
}

TEST(TextHelpers, Trim) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" \tword\r\n", "word"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {"\v\fx\v", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(files::trim(c.in), c.out) << "[" << c.in << "]";
}

TEST(TextHelpers, ParseBool) {
    for (const char* t : {"1", "on", "yes", "true"}) EXPECT_TRUE(files::parse_bool(t)) << t;
    for (const char* f : {"0", "off", "Yes", "TRUE", "yes ", " on", "", "2"})
        EXPECT_FALSE(files::parse_bool(f)) << f;
}

}  // namespace
}  // namespace vorblix

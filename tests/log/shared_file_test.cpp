#include "log/shared_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace vorblix {
namespace {

TEST(FileLock, OneHolderAtATimeAndReleasedWithItsRecord) {
    test::TempDir dir;
    const std::string path = dir.file("new/folder/records.cfg");
    std::string error;
    {
        files::FileLock first;
        ASSERT_TRUE(files::lock_file(first, path, &error)) << error;
        EXPECT_TRUE(std::filesystem::is_regular_file(path + ".lock")) << "the folder is made";
        files::FileLock second;
        EXPECT_FALSE(files::lock_file(second, path, &error, 50));
        EXPECT_EQ(error, "cannot lock " + path + ".lock: another program keeps it locked");
        files::unlock_file(first);
        EXPECT_TRUE(files::lock_file(second, path, &error, 50)) << error;
    }
    files::FileLock again;
    EXPECT_TRUE(files::lock_file(again, path, &error, 50)) << "the record's end released it: " << error;

    // A lock that cannot be made says why.
    test::write_file(dir.file("plain"), "");
    EXPECT_FALSE(files::lock_file(again, dir.file("plain") + "/x.cfg", &error, 50));
    EXPECT_TRUE(error.starts_with("cannot lock " + dir.file("plain") + "/x.cfg.lock: ")) << error;
}

TEST(MergeIntoFile, WhatTheMergeDecidesAndWhatIsNeverReplaced) {
    test::TempDir dir;
    const std::string path = dir.file("a.cfg");
    const auto append = [](const std::string& line) {
        return [line](const std::string& now, std::string& merged, std::string&) {
            merged = now + line + "\n";
            return files::Merge::write;
        };
    };
    std::string error;
    EXPECT_TRUE(files::merge_into_file(path, 100, append("one"), &error)) << "a missing file merges from nothing";
    EXPECT_TRUE(files::merge_into_file(path, 100, append("two"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "one\ntwo\n");

    EXPECT_TRUE(files::merge_into_file(
        path, 100, [](const std::string&, std::string& merged, std::string&) {
            merged = "lost";
            return files::Merge::keep;
        }));
    EXPECT_EQ(test::read_file(path), "one\ntwo\n") << "kept";
    EXPECT_FALSE(files::merge_into_file(
        path, 100,
        [](const std::string&, std::string&, std::string& why) {
            why = "no good";
            return files::Merge::fail;
        },
        &error));
    EXPECT_EQ(error, "no good");
    EXPECT_EQ(test::read_file(path), "one\ntwo\n");

    // What cannot be read is never replaced: it may hold another copy's saves.
    EXPECT_FALSE(files::merge_into_file(path, 4, append("three"), &error));
    EXPECT_EQ(error, "cannot read " + path + " to add to it (it is larger than 4 bytes)");
    std::filesystem::create_directory(dir.file("folder.cfg"));
    EXPECT_FALSE(files::merge_into_file(dir.file("folder.cfg"), 100, append("x"), &error));
    EXPECT_EQ(error, "cannot read " + dir.file("folder.cfg") + " to add to it (it is not a file)");
    EXPECT_FALSE(files::merge_into_file("", 100, append("x"), &error));
    EXPECT_EQ(error, "no settings folder found");
}

// Savers that each read, add their own lines one at a time and replace the
// file, all at once: with the lock no line of any of them is lost.
TEST(MergeIntoFile, SaversAtTheSameTimeLoseNothing) {
    test::TempDir dir;
    const std::string path = dir.file("shared.cfg");
    constexpr int savers = 4, lines_each = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < savers; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < lines_each; ++k) {
                std::string error;
                const std::string line = std::to_string(t) + " " + std::to_string(k) + "\n";
                EXPECT_TRUE(files::merge_into_file(
                    path, size_t{1} << 20,
                    [&](const std::string& now, std::string& merged, std::string&) {
                        merged = now + line;
                        return files::Merge::write;
                    },
                    &error, files::Unreadable::keep, 5000))
                    << error;
            }
        });
    for (std::thread& t : threads) t.join();
    std::istringstream in(test::read_file(path));
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) seen.insert(line);
    EXPECT_EQ(seen.size(), size_t{savers * lines_each});
}

}  // namespace
}  // namespace vorblix

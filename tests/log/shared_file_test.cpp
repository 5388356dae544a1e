#include "log/shared_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// A stop request ends a wait for a held lock at once, with its reason; a
// lock that is free is still taken then, so a save at exit goes through.
TEST(FileLock, AStopRequestEndsTheWait) {
    test::TempDir dir;
    const std::string path = dir.file("records.cfg");
    static std::atomic<int> checks{0};
    files::set_stop_check([] { return ++checks > 3; });
    std::string error;
    files::FileLock free_one;
    EXPECT_TRUE(files::lock_file(free_one, dir.file("other.cfg"), &error, 60000)) << error;
    files::FileLock held, waiting;
    ASSERT_TRUE(files::lock_file(held, path, &error)) << error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(files::lock_file(waiting, path, &error, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not the minute";
    files::set_stop_check(nullptr);
    EXPECT_EQ(error, "cannot lock " + path + ".lock: another program keeps it locked, and the run was asked to stop");
    EXPECT_GT(checks, 3) << "asked while it waited";
}

#ifndef _WIN32
// Runs what in a child process of the user uid (the test runs as root); its
// result, with what it put into error.
bool as_user(uid_t uid, const std::function<bool(std::string&)>& what, std::string& error) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string text;
        const bool ok = ::setgid(uid) == 0 && ::setuid(uid) == 0 && what(text);
        const bool told = ::write(ends[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(ok && told ? 0 : 1);
    }
    ::close(ends[1]);
    error.clear();
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, size_t(n));
    ::close(ends[0]);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lock files that another user's run (one with sudo) left in the user's own
// settings folder: one the user may read is locked as it is, one the user
// cannot open at all is replaced; never a link or a pipe, and never in a
// folder the user may not change.
TEST(FileLock, ALockFileTheUserCannotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make files the user cannot write";
    constexpr uid_t user = 4242;
    test::TempDir dir;
    const struct {
        const char* name;
        std::function<void(const std::string& lock)> make;  // as root
        bool folder_writable;
        bool saved;
        uid_t owner_after;  // of the lock file; what it names for a link
        const char* error;  // after "cannot lock LOCK: "
    } cases[] = {
        {"root's, mode 644", [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0644); },
         true, true, 0, ""},
        {"root's, mode 600", [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0600); },
         true, true, user, ""},
        {"root's, mode 600, in a folder of root's",
         [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0600); }, false, false, 0,
         "Permission denied"},
        {"a link to a file of root's",
         [&](const std::string& lock) {
             test::write_file(dir.file("root_only"), "");
             ::chmod(dir.file("root_only").c_str(), 0600);
             ::symlink(dir.file("root_only").c_str(), lock.c_str());
         },
         true, false, 0, "Too many levels of symbolic links"},
        {"a pipe of root's", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }, true, false, 0,
         "Permission denied"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("settings" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        const std::string path = folder + "/records.cfg", lock = path + ".lock";
        c.make(lock);
        if (c.folder_writable) {
            ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
        }
        std::string error;
        const bool saved = as_user(
            user,
            [&](std::string& why) {
                return files::merge_into_file(
                    path, 100,
                    [](const std::string& now, std::string& merged, std::string&) {
                        merged = now + "saved\n";
                        return files::Merge::write;
                    },
                    &why);
            },
            error);
        EXPECT_EQ(saved, c.saved) << error;
        if (c.saved) {
            EXPECT_EQ(test::read_file(path), "saved\n");
        } else {
            EXPECT_EQ(error, "cannot lock " + lock + ": " + c.error);
        }
        struct stat info {};
        ASSERT_EQ(::stat(lock.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner_after);
    }
}
#endif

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

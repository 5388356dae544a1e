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

#include "log/paths.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/as_user.h"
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
// Users other than root, the test's own (none needs to exist: root gives a
// file and a process to any number).
constexpr uid_t user = 4242, other_user = 4343;

using test::as_user;

// A save of one line to path, as the user uid under the umask mask: its
// result, the reason in error.
bool save_as(uid_t uid, const std::string& path, std::string& error, mode_t mask = 022) {
    return as_user(
        uid,
        [&](std::string& why) {
            return files::merge_into_file(
                path, 100,
                [uid](const std::string& now, std::string& merged, std::string&) {
                    merged = now + "saved by " + std::to_string(uid) + "\n";
                    return files::Merge::write;
                },
                &why);
        },
        error, mask);
}

// The lock of path held by a child process of the user uid from here to the
// end of the record (held: it took it).
struct HeldLock {
    pid_t child = -1;
    int let_go = -1;  // closed to end the child
    bool held = false;

    HeldLock(uid_t uid, const std::string& path) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            files::FileLock lock;
            const char took = ::setgid(uid) == 0 && ::setuid(uid) == 0 && files::lock_file(lock, path, nullptr, 0);
            const bool told = ::write(ready[1], &took, 1) == 1;
            for (char c; ::read(go[0], &c, 1) > 0;) {
            }
            ::_exit(told ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        let_go = go[1];
        char took = 0;
        held = child > 0 && ::read(ready[0], &took, 1) == 1 && took;
        ::close(ready[0]);
    }
    ~HeldLock() {
        ::close(let_go);
        int status = 0;
        if (child > 0) ::waitpid(child, &status, 0);
    }
};

// The inode of what is at path (0: nothing).
ino_t inode_of(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Lock files that another user's run (one with sudo) left in the user's
// settings folder or in a folder both write: one the user may read is
// locked as it is; one the user cannot open at all, a link or a pipe is left
// where it is (that user's copy may hold it), and the save fails with the
// reason, nothing written.
TEST(FileLock, ALockFileTheUserCannotOpenIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make files the user cannot write";
    test::TempDir dir;
    const struct {
        const char* name;
        std::function<void(const std::string& lock)> make;  // as root
        uid_t folder_owner;
        mode_t folder_mode;
        const char* error;  // after "cannot lock LOCK: "; "" for saved
    } cases[] = {
        {"root's, mode 644", [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0644); },
         user, 0755, ""},
        {"root's, mode 600", [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0600); },
         user, 0755, "Permission denied"},
        {"root's, mode 600, in a folder of root's",
         [](const std::string& lock) { test::write_file(lock, ""); ::chmod(lock.c_str(), 0600); }, 0, 0755,
         "Permission denied"},
        {"another user's, mode 600, in a folder both write",
         [](const std::string& lock) {
             test::write_file(lock, "");
             ::chmod(lock.c_str(), 0600);
             ASSERT_EQ(::chown(lock.c_str(), other_user, other_user), 0);
         },
         0, 0777, "Permission denied"},
        {"a link to a file of root's",
         [&](const std::string& lock) {
             test::write_file(dir.file("root_only"), "");
             ::chmod(dir.file("root_only").c_str(), 0600);
             ::symlink(dir.file("root_only").c_str(), lock.c_str());
         },
         user, 0755, "Too many levels of symbolic links"},
        {"a pipe of root's", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }, user, 0755,
         "Permission denied"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file("settings" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/records.cfg", lock = path + ".lock";
        c.make(lock);
        ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
        std::string error;
        const bool saved = save_as(user, path, error);
        EXPECT_EQ(saved, !*c.error) << error;
        if (saved) {
            EXPECT_EQ(test::read_file(path), "saved by 4242\n");
        } else {
            EXPECT_EQ(error, "cannot lock " + lock + ": " + c.error);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        }
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
}

// A run with sudo (root under umask 077) saving into the settings folder of
// a user: the lock file and the file it writes are the folder owner's, with
// the folder's group, so the user's next run locks and saves. In a folder
// of root's they stay root's.
TEST(FileLock, ARunAsRootLeavesItsFilesToTheFolderOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const struct {
        const char* name;
        uid_t folder_owner;
        gid_t folder_group;
    } cases[] = {
        {"the user's folder", user, user},
        {"the user's folder of another group", user, other_user},
        {"root's folder", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string folder = dir.file("settings"), path = folder + "/highscore.txt";
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        std::string error;
        ASSERT_TRUE(save_as(0, path, error, 077)) << error;
        for (const std::string& made : {path, path + ".lock"}) {
            struct stat info {};
            ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
            EXPECT_EQ(info.st_uid, c.folder_owner) << made;
            EXPECT_EQ(info.st_gid, c.folder_group) << made;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << made;
        }
        if (c.folder_owner == user) {
            EXPECT_TRUE(save_as(user, path, error)) << error;
            EXPECT_EQ(test::read_file(path), "saved by 0\nsaved by 4242\n");
        }
    }
}

// One copy holds the lock while another tries, whoever made the lock file
// and whoever of the user and root holds it: the other never takes it too,
// and the lock file stays the one that is held.
TEST(FileLock, AHeldLockExcludesEveryOtherCopyWhoeverMadeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users";
    const struct {
        const char* name;
        uid_t maker, folder_owner;
        mode_t folder_mode;
        uid_t holder, other;
        const char* error;  // after "cannot lock LOCK: "
    } cases[] = {
        {"made by root in the user's folder, root holds", 0, user, 0755, 0, user, "another program keeps it locked"},
        {"made by root in the user's folder, the user holds", 0, user, 0755, user, 0,
         "another program keeps it locked"},
        {"made by the user, root holds", user, user, 0755, 0, user, "another program keeps it locked"},
        {"made by the user, the user holds", user, user, 0755, user, 0, "another program keeps it locked"},
        {"made by root in a folder both write, root holds", 0, 0, 0777, 0, user, "Permission denied"},
        {"made by another user in a folder both write, that user holds", other_user, 0, 0777, other_user, user,
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string folder = dir.file("settings"), path = folder + "/achievements.cfg", lock = path + ".lock";
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        std::string error;
        ASSERT_TRUE(as_user(
            c.maker, [&](std::string& why) { files::FileLock l; return files::lock_file(l, path, &why, 0); }, error,
            077))
            << error;
        const ino_t made = inode_of(lock);
        const HeldLock held(c.holder, path);
        ASSERT_TRUE(held.held);
        EXPECT_FALSE(as_user(
            c.other, [&](std::string& why) { files::FileLock l; return files::lock_file(l, path, &why, 50); }, error));
        EXPECT_EQ(error, "cannot lock " + lock + ": " + c.error);
        EXPECT_EQ(inode_of(lock), made) << "never replaced";
    }
}

// Two names of one file, the file and a link to it, lock one lock file,
// beside the file: a lock taken through either keeps the other out.
TEST(FileLock, ALinkAndItsFileShareOneLock) {
    const struct {
        const char* name;
        const char* target;                 // under the test folder
        std::vector<std::string> links;     // each a link to the next, the last to the target
        std::vector<std::string> link_text;  // what each link holds
        bool target_there;
    } cases[] = {
        {"a link beside its file", "settings/S.txt", {"settings/highscore.txt"}, {"S.txt"}, true},
        {"a link to a file in another folder", "shared/S.txt", {"settings/highscore.txt"}, {"../shared/S.txt"}, true},
        {"a link to a file not made yet", "shared/S.txt", {"settings/highscore.txt"}, {"../shared/S.txt"}, false},
        {"a chain of two links",
         "shared/S.txt",
         {"settings/highscore.txt", "settings/middle.txt"},
         {"middle.txt", "../shared/S.txt"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::create_directories(dir.file("settings"));
        std::filesystem::create_directories(dir.file("shared"));
        const std::string target = dir.file(c.target);
        if (c.target_there) test::write_file(target, "high_score = 50\n");
        for (size_t k = 0; k < c.links.size(); ++k) std::filesystem::create_symlink(c.link_text[k], dir.file(c.links[k]));
        const std::string link = dir.file(c.links[0]);
        for (const bool link_first : {true, false}) {
            SCOPED_TRACE(link_first ? "the link's lock first" : "the file's lock first");
            const std::string first = link_first ? link : target, second = link_first ? target : link;
            files::FileLock held, other;
            std::string error;
            ASSERT_TRUE(files::lock_file(held, first, &error, 0)) << error;
            EXPECT_FALSE(files::lock_file(other, second, &error, 50));
            // The lock file named is the one beside the file, however the
            // links spell its folder.
            const std::string start = "cannot lock ", end = ": another program keeps it locked";
            ASSERT_TRUE(error.starts_with(start) && error.ends_with(end)) << error;
            const std::string named = error.substr(start.size(), error.size() - start.size() - end.size());
            EXPECT_TRUE(files::same_file(named, target + ".lock")) << error;
        }
        for (const std::string& name : c.links)
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file(name) + ".lock"))) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(target + ".lock"));
    }
}
// Another user's link in a folder every user writes (as /tmp) is not
// followed by the writer: the lock is not taken through it either, and no
// lock file is made beside what it names.
TEST(FileLock, ALinkTheWriterRefusesIsNotLockedThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    test::TempDir dir;
    const std::string folder = dir.file("shared"), link = folder + "/highscore.txt";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    std::filesystem::create_directory(dir.file("home"));
    std::filesystem::create_symlink(dir.file("home/.profile"), link);
    ASSERT_EQ(::lchown(link.c_str(), other_user, other_user), 0);
    files::FileLock lock;
    std::string error;
    EXPECT_FALSE(files::lock_file(lock, link, &error, 0));
    EXPECT_EQ(error, "cannot lock " + link + ".lock: " + link + " is a link of another user in a shared folder");
    EXPECT_FALSE(std::filesystem::exists(dir.file("home/.profile.lock")));
    EXPECT_FALSE(std::filesystem::exists(link + ".lock"));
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

// A run as root in the settings folder of a user follows the user's links
// (or any other user's) only to what that user could read, write or make:
// the writers, the lock and the reader, each through a link at the file or
// in place of the settings folder. POSIX only, and as root, which makes the
// users' files and links (none of the users needs to exist).
#include "log/link_owners.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "log/file_read.h"
#include "log/files.h"
#include "log/paths.h"
#include "log/shared_file.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {
namespace fs = std::filesystem;

// The user whose settings folder it is, and a group (and user) the user is
// not in.
constexpr uid_t user = 4242, other = 4343;

void make_folder(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    fs::create_directory(files::fs_path(path));
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void make_file(const std::string& path, uid_t owner, mode_t mode) {
    test::write_file(path, "the content of " + path + "\n");
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void make_link(const std::string& target, const std::string& at, uid_t owner, gid_t group) {
    fs::create_symlink(files::fs_path(target), files::fs_path(at));
    ASSERT_EQ(::lchown(at.c_str(), owner, group), 0) << at;
}

// The folders of a machine where root runs with the settings folder of the
// user (home/settings, unless a link stands there), each with its files:
//   root/    root's, 755: only_root.cfg (600), public.cfg (644) and vault/
//            (700) with secret.cfg
//   group/   root's, of the user's group, 775: root.cfg (600)
//   open/    root's, 777: root.cfg and locked.cfg (644), and locked.cfg.lock
//            (600)
//   sticky/  root's, 1777: root.cfg (644) and users.cfg (the user's, 644)
//   mine/    the user's: own.cfg (644)
void make_machine(const test::TempDir& dir, bool settings_folder) {
    make_folder(dir.file("home"), user, user, 0755);
    if (settings_folder) make_folder(dir.file("home/settings"), user, user, 0755);
    make_folder(dir.file("root"), 0, 0, 0755);
    make_file(dir.file("root/only_root.cfg"), 0, 0600);
    make_file(dir.file("root/public.cfg"), 0, 0644);
    make_folder(dir.file("root/vault"), 0, 0, 0700);
    make_file(dir.file("root/vault/secret.cfg"), 0, 0644);
    make_folder(dir.file("group"), 0, user, 0775);
    make_file(dir.file("group/root.cfg"), 0, 0600);
    make_folder(dir.file("open"), 0, 0, 0777);
    make_file(dir.file("open/root.cfg"), 0, 0644);
    make_file(dir.file("open/locked.cfg"), 0, 0644);
    make_file(dir.file("open/locked.cfg.lock"), 0, 0600);
    make_folder(dir.file("sticky"), 0, 0, 01777);
    make_file(dir.file("sticky/root.cfg"), 0, 0644);
    make_file(dir.file("sticky/users.cfg"), user, 0644);
    make_folder(dir.file("mine"), user, user, 0755);
    make_file(dir.file("mine/own.cfg"), user, 0644);
}

// The path as the refusal names a target: its links resolved.
std::string resolved(const std::string& path) { return files::utf8_path(fs::weakly_canonical(files::fs_path(path))); }
// The same for a link: the links of its folders resolved.
std::string link_name(const std::string& link) {
    const fs::path at = files::fs_path(link);
    return files::utf8_path(fs::weakly_canonical(at.parent_path()) / at.filename());
}

// The ends of the refusals.
constexpr const char* no_write = "which that user may not write";
constexpr const char* no_create = "which that user may not create";
constexpr const char* no_read = "which that user may not read";
constexpr const char* no_lock = "whose lock file that user may not create";
constexpr const char* no_open = "whose lock file that user may not open";

// Where the link of the user stands.
enum class Link {
    file,    // home/settings/records.cfg, to the target
    folder,  // home/settings, to the target's folder; the path is the target's name in it
    hop,     // home/settings/records.cfg is root's link to mine/hop.cfg, the user's link to the target
};

// What each use does through the user's link: a write, the lock, a read.
// Each is refused with the reason, nothing of root's replaced, made or read,
// or else follows the link as before.
TEST(LinksAllow, ARunAsRootDoesThroughAUsersLinkOnlyWhatThatUserMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the files of two users";
    const struct {
        const char* what;
        const char* target;  // under the test folder
        Link link;
        gid_t link_group;
        const char* write;  // the refusal's end, "" when the link is followed
        const char* lock;
        const char* read;
    } cases[] = {
        {"root's file that only root reads", "root/only_root.cfg", Link::file, user, no_write, no_lock, no_read},
        {"root's file that all may read", "root/public.cfg", Link::file, user, no_write, no_lock, ""},
        {"a file not there in root's folder", "root/new.cfg", Link::file, user, no_create, no_lock, ""},
        {"a file not there in a folder not there in root's", "root/new/records.cfg", Link::file, user, no_create,
         no_lock, ""},
        {"a file in root's closed folder", "root/vault/secret.cfg", Link::file, user, no_write, no_lock, no_read},
        {"a file not there in root's closed folder", "root/vault/new.cfg", Link::file, user, no_create, no_lock,
         no_read},
        {"root's file in a folder of the user's group", "group/root.cfg", Link::file, user, "", "", no_read},
        {"the same through a link of another group", "group/root.cfg", Link::file, other, no_write, no_lock, no_read},
        {"root's file in a folder all write", "open/root.cfg", Link::file, user, "", "", ""},
        {"a file not there in a folder all write", "open/new.cfg", Link::file, user, "", "", ""},
        {"root's file in a folder all write, its lock file root's alone", "open/locked.cfg", Link::file, user, "",
         no_open, ""},
        {"root's file in a sticky folder all write", "sticky/root.cfg", Link::file, user, no_write, "", ""},
        {"the user's file in a sticky folder all write", "sticky/users.cfg", Link::file, user, "", "", ""},
        {"the user's own file", "mine/own.cfg", Link::file, user, "", "", ""},
        {"root's link to the user's link to root's file", "root/only_root.cfg", Link::hop, user, no_write, no_lock,
         no_read},
        {"the settings folder as a link to root's folder", "root/only_root.cfg", Link::folder, user, no_write, no_lock,
         no_read},
        {"the settings folder as a link to root's folder, a file not there", "root/records.cfg", Link::folder, user,
         no_create, no_lock, ""},
        {"the settings folder as a link to a folder of the user's group", "group/root.cfg", Link::folder, user, "",
         "", no_read},
        {"the settings folder as a link to the user's folder", "mine/own.cfg", Link::folder, user, "", "", ""},
    };
    const struct {
        const char* name;
        int column;  // 0 write, 1 lock, 2 read
        bool (*use)(const std::string& path, std::string& error, std::string& text);
    } uses[] = {
        {"write_atomically", 0,
         [](const std::string& path, std::string& error, std::string&) {
             return files::write_atomically(path, std::string("new"), &error);
         }},
        {"the atomic stream", 0,
         [](const std::string& path, std::string& error, std::string&) {
             files::AtomicStream stream;
             if (!files::open_atomic_stream(stream, path, &error)) return false;
             std::fputs("new", stream.file);
             return files::finish_atomic_stream(stream, &error);
         }},
        {"the lock", 1,
         [](const std::string& path, std::string& error, std::string&) {
             files::FileLock held;
             return files::lock_file(held, path, &error, 0);
         }},
        {"the reader", 2,
         [](const std::string& path, std::string& error, std::string& text) {
             return files::read_whole_file(path, 1000, text, &error) != files::ReadStatus::failed;
         }},
    };
    for (const auto& c : cases) {
        for (const auto& u : uses) {
            SCOPED_TRACE(std::string(c.what) + ", " + u.name);
            test::TempDir dir;
            make_machine(dir, c.link != Link::folder);
            const std::string target = dir.file(c.target);
            std::string path = dir.file("home/settings/records.cfg"), link = path;
            if (c.link == Link::file) make_link(target, link, user, c.link_group);
            if (c.link == Link::hop) {
                link = dir.file("mine/hop.cfg");
                make_link(target, link, user, c.link_group);
                make_link(link, path, 0, 0);
            }
            if (c.link == Link::folder) {
                link = dir.file("home/settings");
                make_link(files::utf8_path(files::fs_path(target).parent_path()), link, user, c.link_group);
                path = link + "/" + files::utf8_path(files::fs_path(target).filename());
            }
            const std::string before = test::read_file(target);
            const auto all_before = test::listing(dir.path);

            std::string error, text;
            const bool done = u.use(path, error, text);
            const char* refusal = u.column == 0 ? c.write : u.column == 1 ? c.lock : c.read;
            EXPECT_EQ(done, !*refusal) << error;
            if (!*refusal) {
                const bool followed = u.column == 0   ? test::read_file(target) == "new"
                                      : u.column == 1 ? fs::is_regular_file(files::fs_path(target + ".lock"))
                                                      : text == before;
                EXPECT_TRUE(followed) << "the link is followed";
                continue;
            }
            const std::string why = link_name(link) + " is a link of another user that leads to " + resolved(target) +
                                    ", " + refusal;
            EXPECT_EQ(error, u.column == 1 ? "cannot lock " + path + ".lock: " + why : why);
            EXPECT_EQ(text, "");
            EXPECT_EQ(test::listing(dir.path), all_before) << "nothing made, replaced or changed";
        }
    }
}

// The settings folder at start-up: one that is, or lies under, a link of the
// user to a folder the user may not write (or make) is refused; the user's
// own folders, and one the user may write through the user's group or as
// everyone may, are taken.
TEST(LinksAllow, ASettingsFolderBehindAUsersLinkIsOneThatUserMayWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the files of two users";
    const struct {
        const char* what;
        const char* link;     // the user's link, under the test folder ("": none)
        const char* link_to;  // where it leads
        const char* folder;   // the settings folder
        const char* refusal;  // the end of the refusal, "" when taken
    } cases[] = {
        {"the user's folder", "", "", "mine", ""},
        {"the user's link to the user's folder", "home/settings", "mine", "home/settings", ""},
        {"the user's link to root's folder", "home/settings", "root", "home/settings", no_write},
        {"the user's link to a folder not there in root's", "home/settings", "root/gulpo-port", "home/settings",
         no_create},
        {"a folder not there under the user's link to root's folder", "home/config", "root",
         "home/config/gulpo-port", no_create},
        {"root's closed folder under the user's link to root's folder", "home/config", "root", "home/config/vault",
         no_write},
        {"a folder not there under the user's link to the user's folder", "home/config", "mine",
         "home/config/gulpo-port", ""},
        {"the user's link to a folder of the user's group", "home/settings", "group", "home/settings", ""},
        {"the user's link to a folder all write", "home/settings", "open", "home/settings", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        make_machine(dir, false);
        if (*c.link) make_link(dir.file(c.link_to), dir.file(c.link), user, user);
        const auto all_before = test::listing(dir.path);
        std::string error;
        EXPECT_EQ(files::links_allow(dir.file(c.folder), files::LinkUse::folder, &error), !*c.refusal) << error;
        if (*c.refusal) {
            const std::string beyond = std::string(c.folder).substr(std::string(c.link).size());
            EXPECT_EQ(error, link_name(dir.file(c.link)) + " is a link of another user that leads to " +
                                 resolved(dir.file(c.link_to) + beyond) + ", " + c.refusal);
        }
        EXPECT_EQ(test::listing(dir.path), all_before) << "only looked at";
    }
}

// A user that the user database knows has the groups it gives there (here
// "nobody" with its own group), not the group of its link.
TEST(LinksAllow, AKnownUserHasTheGroupsOfTheUserDatabase) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the files of two users";
    const passwd* known = ::getpwnam("nobody");
    if (!known || known->pw_uid == 0) GTEST_SKIP() << "no user nobody here";
    const uid_t uid = known->pw_uid;
    const gid_t gid = known->pw_gid;
    const struct {
        const char* what;
        gid_t folder_group, link_group;
        bool written;
    } cases[] = {
        {"a folder of the user's group, the link of root's group", gid, 0, true},
        {"a folder of another group, the link of that group", other, other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        make_folder(dir.file("shared"), 0, c.folder_group, 0775);
        make_file(dir.file("shared/root.cfg"), 0, 0644);
        make_folder(dir.file("home"), uid, gid, 0755);
        make_link(dir.file("shared/root.cfg"), dir.file("home/records.cfg"), uid, c.link_group);
        std::string error;
        EXPECT_EQ(files::write_atomically(dir.file("home/records.cfg"), std::string("new"), &error), c.written)
            << error;
        EXPECT_EQ(test::read_file(dir.file("shared/root.cfg")) == "new", c.written);
    }
}

// A run of any user other than root follows the links as before: here the
// user's run writes, locks and reads the user's own file through another
// user's link, although that other user could do none of it.
TEST(LinksAllow, ARunOfAnotherUserFollowsEveryLinkAsBefore) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the files of two users";
    test::TempDir dir;
    make_folder(dir.file("mine"), user, user, 0700);
    make_file(dir.file("mine/own.cfg"), user, 0644);
    make_folder(dir.file("theirs"), other, other, 0755);
    const std::string link = dir.file("theirs/records.cfg");
    make_link(dir.file("mine/own.cfg"), link, other, other);
    std::string error;
    EXPECT_TRUE(test::as_user(
        user,
        [&](std::string& why) {
            files::FileLock held;
            std::string text;
            return files::lock_file(held, link, &why, 0) &&
                   files::write_atomically(link, std::string("new"), &why) &&
                   files::read_whole_file(link, 100, text, &why) == files::ReadStatus::read && text == "new";
        },
        error))
        << error;
    EXPECT_EQ(test::read_file(dir.file("mine/own.cfg")), "new");
    EXPECT_TRUE(fs::is_regular_file(files::fs_path(dir.file("mine/own.cfg.lock"))));
}

}  // namespace
}  // namespace vorblix

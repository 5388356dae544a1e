#include "log/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "log/file_read.h"
#include "log/file_start.h"
#include "support/failing_rename.h"
#include "support/file_limit.h"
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
        EXPECT_EQ(error, "cannot write " + path + ".tmp: Not a directory");
    }
    if (geteuid() != 0) {  // root writes into read-only folders
        test::TempDir dir;
        const std::string path = dir.file("slot2.sav");
        test::write_file(path, "old");
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
        EXPECT_EQ(error, "cannot write " + path + ".tmp: Permission denied");
        fs::permissions(dir.path, fs::perms::owner_all);
        EXPECT_EQ(test::read_file(path), "old");
    }
    {
        // A file the user names goes only into a folder that exists.
        test::TempDir dir;
        const std::string path = dir.file("missing/shot.png");
        EXPECT_FALSE(files::write_atomically(path, std::string("x"), &error, files::Folders::existing));
        EXPECT_EQ(error, "cannot write " + path + ".tmp: No such file or directory");
        EXPECT_FALSE(fs::exists(dir.file("missing")));
    }
}

// What may stand at the path: only a regular file is ever replaced, and a
// failure leaves the thing at the path and no temporary file.
TEST(WriteAtomically, NeverReplacesWhatIsNotAFile) {
    const struct {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"an empty folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a folder with a file", [](const std::string& p) { fs::create_directories(p + "/inner"); }},
        {"a link to a folder",
         [](const std::string& p) {
             fs::create_directory(p + ".target");
             fs::create_directory_symlink(p + ".target", p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("highscore.txt");
        c.make(path);
        const auto type_before = fs::status(path).type();
        std::string error;
        EXPECT_FALSE(files::write_atomically(path, std::string("x"), &error));
        EXPECT_EQ(error, path + " is not a file");
        EXPECT_EQ(fs::status(path).type(), type_before);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".target.tmp")));
    }
    // A device node (here the one every system has) stays a device.
    std::string error;
    EXPECT_FALSE(files::write_atomically("/dev/null", std::string("x"), &error));
    EXPECT_EQ(error, "/dev/null is not a file");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(WriteAtomically, ALinkStaysALinkAndItsFileIsWritten) {
    test::TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string file = dir.file("real/settings.cfg");
    const std::string link = dir.file("settings.cfg");
    test::write_file(file, "old");
    fs::create_symlink("real/settings.cfg", link);  // relative, as users make them
    std::string error;
    ASSERT_TRUE(files::write_atomically(link, std::string("new"), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::read_file(file), "new");
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    // A link to a file that does not exist yet makes that file.
    const std::string dangling = dir.file("highscore.txt");
    fs::create_symlink(dir.file("real/highscore.txt"), dangling);
    ASSERT_TRUE(files::write_atomically(dangling, std::string("7"), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(test::read_file(dir.file("real/highscore.txt")), "7");
}

// A user other than the one running the tests (none needs to exist: root
// gives a file to any number).
constexpr uid_t other_user = 54321;

void give(const std::string& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

// Everything under folder named as a temporary file of the writers is.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    return found;
}

// The two writers, each writing "new" to path.
const struct {
    const char* name;
    bool (*write)(const std::string& path, std::string& error);
} writers[] = {
    {"write_atomically",
     [](const std::string& path, std::string& error) {
         return files::write_atomically(path, std::string("new"), &error);
     }},
    {"the atomic stream",
     [](const std::string& path, std::string& error) {
         files::AtomicStream stream;
         if (!files::open_atomic_stream(stream, path, &error)) return false;
         std::fputs("new", stream.file);
         return files::finish_atomic_stream(stream, &error);
     }},
};

// Another user's link in a folder every user may write, as /tmp, could send
// the write to any file of ours (a .profile in our home): such a link is not
// followed, wherever it stands in a chain, and nothing is written. As the
// system's own rule has it, the user's own links, the folder owner's, and
// the links in a folder that is not both sticky and writable by all still
// are, so that the link stays and its file is written.
TEST(WriteAtomically, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    using fs::perms;
    const perms shared = perms::all | perms::sticky_bit;
    const perms owner_writes = perms::all & ~(perms::group_write | perms::others_write);
    const struct {
        const char* what;
        perms folder_mode;
        uid_t folder_owner, link_owner;
        bool target_there;  // else the link dangles
        bool chained;       // path is the user's own link, in a folder of its own, to that link
        bool followed;
    } cases[] = {
        {"another user's link", shared, 0, other_user, true, false, false},
        {"another user's dangling link", shared, 0, other_user, false, false, false},
        {"another user's link as the second link of a chain", shared, 0, other_user, true, true, false},
        {"the user's own link", shared, 0, 0, true, false, true},
        {"the user's own link, dangling", shared, 0, 0, false, false, true},
        {"the folder owner's link", shared, other_user, other_user, true, false, true},
        {"the folder owner's link as the second link of a chain", shared, other_user, other_user, true, true, true},
        {"another user's link where only the owner writes", owner_writes, 0, other_user, true, false, true},
        {"another user's link in a sticky folder only the owner writes", owner_writes | perms::sticky_bit, 0,
         other_user, true, false, true},
        {"another user's link in a folder all write but not sticky", perms::all, 0, other_user, true, false, true},
    };
    for (const auto& writer : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            test::TempDir dir;
            fs::create_directory(dir.file("home"));
            // Every user may write there: this run as root follows another
            // user's link only to what that user may write (links_allow), and
            // here only the rule for shared folders is to refuse.
            fs::permissions(dir.file("home"), perms::all);
            const std::string target = dir.file("home/.profile");
            if (c.target_there) test::write_file(target, "old");
            const std::string folder = dir.file("shared");
            fs::create_directory(folder);
            ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
            fs::permissions(folder, c.folder_mode);
            const std::string link = folder + "/stats.txt";
            fs::create_symlink(target, link);
            give(link, c.link_owner);
            std::string path = link;
            if (c.chained) {
                fs::create_directory(dir.file("mine"));
                path = dir.file("mine/stats.txt");
                fs::create_symlink(link, path);
            }

            std::string error;
            EXPECT_EQ(writer.write(path, error), c.followed) << error;
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_TRUE(fs::is_symlink(path));
            if (c.followed) {
                EXPECT_EQ(test::read_file(target), "new");
            } else {
                EXPECT_EQ(error, link + " is a link of another user in a shared folder");
                if (c.target_there) EXPECT_EQ(test::read_file(target), "old");
                else EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
            }
            EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
        }
    }
}

// A run with sudo (root under umask 077) that writes into a folder of a
// user leaves each file it writes to that user and the folder's group, so
// that the user's own runs still read and replace it; what it writes into a
// folder of root's stays root's.
TEST(WriteAtomically, ARunAsRootLeavesWhatItWritesToTheFolderOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
    } cases[] = {
        {"a user's folder", other_user, other_user},
        {"a user's folder of another group", other_user, other_user + 1},
        {"root's folder", 0, 0},
    };
    const mode_t mask = ::umask(077);
    for (const auto& writer : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            test::TempDir dir;
            const std::string folder = dir.file("settings"), path = folder + "/settings.cfg";
            fs::create_directory(folder);
            ASSERT_EQ(::chown(folder.c_str(), c.owner, c.group), 0);
            test::write_file(path, "old");
            std::string error;
            ASSERT_TRUE(writer.write(path, error)) << error;
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, c.owner);
            EXPECT_EQ(info.st_gid, c.group);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
    ::umask(mask);
}

TEST(WriteAtomically, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    test::TempDir dir;
    const std::string path = dir.file("quicksave.sav");
    test::write_file(path, "old");
    // A link where the temporary file goes is not written through (nor
    // removed): the new file is made fresh under the next name.
    fs::create_symlink("/dev/full", path + ".tmp");
    std::string error;
    {
        const test::FileSizeLimit full(1000);
        EXPECT_FALSE(files::write_atomically(path, std::string(100000, 'x'), &error));
    }
    EXPECT_EQ(error, "write failed " + path + ".tmp.2: File too large");
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp.2")));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A file of the temporary file's name may be the user's own (or an earlier
// run's): it is never removed or written through; the next free name serves.
TEST(WriteAtomically, AUsersTemporaryNamedFileIsLeftAlone) {
    test::TempDir dir;
    const std::string path = dir.file("settings.cfg");
    test::write_file(path + ".tmp", "the user's own notes");
    test::write_file(path + ".tmp.2", "more notes");
    std::string error;
    ASSERT_TRUE(files::write_atomically(path, std::string("new"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "new");
    EXPECT_EQ(test::read_file(path + ".tmp"), "the user's own notes");
    EXPECT_EQ(test::read_file(path + ".tmp.2"), "more notes");
    EXPECT_FALSE(fs::exists(path + ".tmp.3"));

    files::AtomicStream stream;
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error)) << error;
    EXPECT_EQ(stream.temporary, path + ".tmp.3");
    ASSERT_TRUE(files::finish_atomic_stream(stream, &error)) << error;
    EXPECT_EQ(test::read_file(path + ".tmp"), "the user's own notes");
}

TEST(WriteAtomically, AFailedRenameKeepsTheOldFileWhole) {
    test::TempDir dir;
    const std::string path = dir.file("controls.cfg");
    test::write_file(path, "old");
    std::string error;
    {
        const test::FailingRename failing;
        EXPECT_FALSE(files::write_atomically(path, std::string("new"), &error));
        files::AtomicStream stream;
        ASSERT_TRUE(files::open_atomic_stream(stream, path));
        std::fputs("new", stream.file);
        EXPECT_FALSE(files::finish_atomic_stream(stream));
    }
    EXPECT_EQ(error, "cannot replace " + path + ": Input/output error");
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    ASSERT_TRUE(files::write_atomically(path, std::string("new"), &error)) << error;
    EXPECT_EQ(test::read_file(path), "new");
}

TEST(AtomicStream, ReplacesTheFileOnlyWhenFinishedWhole) {
    test::TempDir dir;
    const std::string path = dir.file("hash.log");
    test::write_file(path, "old");
    files::AtomicStream stream;
    std::string error;
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error)) << error;
    std::fputs("new\n", stream.file);
    EXPECT_EQ(test::read_file(path), "old") << "nothing replaced while the stream is open";
    ASSERT_TRUE(files::finish_atomic_stream(stream, &error)) << error;
    EXPECT_EQ(test::read_file(path), "new\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(files::finish_atomic_stream(stream, &error)) << "a closed stream has nothing to do";

    // Abandoned (an error exit) or cut short by a full disk: the old file stays.
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error));
    std::fputs("half", stream.file);
    files::abandon_atomic_stream(stream);
    EXPECT_EQ(test::read_file(path), "new\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    {
        const test::FileSizeLimit full(1000);
        ASSERT_TRUE(files::open_atomic_stream(stream, path, &error));
        bool written = true;
        for (int i = 0; i < 1000; ++i) written = files::write_to_stream(stream.file, "0123456789") && written;
        EXPECT_FALSE(written);
        EXPECT_FALSE(files::finish_atomic_stream(stream, &error));
    }
    // The reason is that of the write that failed, not a mere error flag.
    EXPECT_EQ(error, "write failed " + path + ".tmp: File too large");
    EXPECT_EQ(test::read_file(path), "new\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // What a fatal error finishes: the streams still open go into place.
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error));
    std::fputs("up to the fatal error\n", stream.file);
    files::finish_open_streams();
    EXPECT_EQ(stream.file, nullptr);
    EXPECT_EQ(test::read_file(path), "up to the fatal error\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    files::finish_open_streams();  // nothing left open: nothing happens

    // The same refusals as the whole-file writer.
    fs::create_directory(dir.file("folder"));
    EXPECT_FALSE(files::open_atomic_stream(stream, dir.file("folder"), &error));
    EXPECT_EQ(error, dir.file("folder") + " is not a file");
    EXPECT_EQ(stream.file, nullptr);
}

// The links are judged again when the stream is finished: another user's
// link put at the path while the stream was open is not followed either.
TEST(AtomicStream, ALinkOfAnotherUserPutAtThePathMeanwhileIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    test::TempDir dir;
    fs::create_directory(dir.file("home"));
    const std::string target = dir.file("home/.profile");
    test::write_file(target, "old");
    const std::string folder = dir.file("shared");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    const std::string path = folder + "/hash.log";

    files::AtomicStream stream;
    std::string error;
    ASSERT_TRUE(files::open_atomic_stream(stream, path, &error)) << error;
    std::fputs("new", stream.file);
    fs::create_symlink(target, path);
    give(path, other_user);
    EXPECT_FALSE(files::finish_atomic_stream(stream, &error));
    EXPECT_EQ(error, path + " is a link of another user in a shared folder");
    EXPECT_EQ(test::read_file(target), "old");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
}

// A pipe would block the open and a folder or device never ends: none of
// them is opened, and the reason says why.
TEST(OpenRegularFile, OnlyRegularFilesOpenAndNothingWaits) {
    test::TempDir dir;
    test::write_file(dir.file("file"), "abc");
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("pipe"), dir.file("link to pipe"));
    fs::create_symlink(dir.file("file"), dir.file("link to file"));
    const struct {
        const char* name;
        const char* why;  // null: it opens
    } cases[] = {
        {"file", nullptr},       {"link to file", nullptr},           {"pipe", files::not_a_file},
        {"folder", files::not_a_file}, {"link to pipe", files::not_a_file}, {"missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string why;
        std::vector<uint8_t> bytes;
        const bool read = files::read_file_start(dir.file(c.name), 100, bytes, &why);
        EXPECT_EQ(read, c.why == nullptr) << c.name;
        if (c.why) EXPECT_EQ(why, c.why) << c.name;
        else EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc") << c.name;
    }
    std::string why;
    EXPECT_EQ(files::open_regular_file("/dev/zero", &why), nullptr);
    EXPECT_EQ(why, files::not_a_file);
}

// The one reader of files the program did not write just now: a missing
// file is told apart from one that is there but cannot be used, which is
// refused unopened with its reason.
TEST(ReadWholeFile, RegularFilesUpToTheCapAndTheReasonOtherwise) {
    test::TempDir dir;
    test::write_file(dir.file("file"), "abc");
    test::write_file(dir.file("four"), "abcd");
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("loop"), dir.file("loop"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    using files::ReadStatus;
    const struct {
        std::string path;
        ReadStatus status;
        const char* why;
    } cases[] = {
        {dir.file("file"), ReadStatus::read, ""},
        {dir.file("four"), ReadStatus::too_large, "it is larger than 3 bytes"},
        {dir.file("missing"), ReadStatus::missing, ""},
        {dir.file("dangling"), ReadStatus::missing, ""},
        {"", ReadStatus::missing, ""},
        {dir.file("pipe"), ReadStatus::failed, files::not_a_file},
        {dir.file("folder"), ReadStatus::failed, files::not_a_file},
        {"/dev/zero", ReadStatus::failed, files::not_a_file},
        {dir.file("loop"), ReadStatus::failed, "Too many levels of symbolic links"},
        {dir.file("file/below"), ReadStatus::missing, ""},  // a file where a folder would be
    };
    for (const auto& c : cases) {
        std::string text = "old", why = "old";
        EXPECT_EQ(files::read_whole_file(c.path, 3, text, &why), c.status) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        EXPECT_EQ(text, c.status == ReadStatus::read ? "abc" : "") << c.path;
    }
    std::string text, why;
    EXPECT_EQ(files::read_whole_file(dir.file("four"), files::small_text_cap, text, &why), ReadStatus::read);
    test::write_file(dir.file("big"), std::string(files::small_text_cap + 1, 'x'));
    EXPECT_EQ(files::read_whole_file(dir.file("big"), files::small_text_cap, text, &why), ReadStatus::too_large);
    EXPECT_EQ(why, "it is larger than 1 MB");
}

TEST(TextHelpers, ByteOrderMark) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\xEF\xBB\xBF" "fill on\n", "fill on\n"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB" "fill", "\xEF\xBB" "fill"},  // only the whole mark
        {"fill \xEF\xBB\xBF", "fill \xEF\xBB\xBF"},  // only at the start
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(files::without_byte_order_mark(c.in), c.out) << c.in;
}

// A damaged file set aside never replaces one set aside before.
TEST(SetAside, TakesTheNextFreeName) {
    test::TempDir dir;
    const std::string path = dir.file("achievements.cfg");
    const char* const contents[] = {"first", "second", "third"};
    const std::string names[] = {path + ".bad", path + ".bad2", path + ".bad3"};
    for (int i = 0; i < 3; ++i) {
        test::write_file(path, contents[i]);
        EXPECT_EQ(files::set_aside(path, ".bad"), names[i]);
        EXPECT_FALSE(fs::exists(path));
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test::read_file(names[i]), contents[i]);
    EXPECT_EQ(files::set_aside(dir.file("missing"), ".bad"), "");
}

TEST(TextHelpers, Printable) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"key value", "key value"},
        {"bell\a and escape \x1b[31m", "bell\\x07 and escape \\x1B[31m"},
        {std::string("nul\0after", 9), "nul\\x00after"},
        {"tab\tand del\x7f", "tab\\x09and del\\x7F"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 text stays
        {"lone \xff and C1 \xc2\x9b", "lone \\xFF and C1 \\xC2\\x9B"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(1000000, 'b'), std::string(200, 'b') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(files::printable(c.in), c.out) << c.in.substr(0, 40);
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

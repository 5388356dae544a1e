// Every file the program writes is on the disk before its name is: each
// writer flushes the finished temporary file to the disk and only then
// renames it over the old one, and a flush that fails keeps the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "log/file_start.h"
#include "log/files.h"
#include "log/log.h"
#include "logic/rules_file.h"
#include "play/highscore.h"
#include "romset/firstrun.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {
namespace fs = std::filesystem;

// The size of the descriptor's file now; -1 when it cannot be told.
long long size_of(int fd) {
#ifdef _WIN32
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 ? info.st_size : -1;
#else
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_size : -1;
#endif
}

std::string name_of(const char* path) { return fs::path(path).filename().string(); }

// While one lives, the flush and the rename of the writers are noted in
// order ("flush <bytes in the file>", "rename <from> <to>", by file names)
// and then done as usual; with failing_flush the flush fails with EIO
// instead, as a disk that cannot take the data would.
struct DiskWatch {
    static inline std::vector<std::string> events;
    static inline bool failing_flush = false;
    static inline files::FlushFunction saved_flush = nullptr;
    static inline files::RenameFunction saved_rename = nullptr;

    DiskWatch() {
        events.clear();
        failing_flush = false;
        saved_flush = files::flush_to_disk;
        saved_rename = files::rename_file;
        files::flush_to_disk = [](int fd) {
            events.push_back("flush " + std::to_string(size_of(fd)));
            if (!failing_flush) return saved_flush(fd);
            errno = EIO;
            return -1;
        };
        files::rename_file = [](const char* from, const char* to) {
            events.push_back("rename " + name_of(from) + " " + name_of(to));
            return saved_rename(from, to);
        };
    }
    ~DiskWatch() {
        files::flush_to_disk = saved_flush;
        files::rename_file = saved_rename;
    }
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;
};

// A writer of the program and the name of the file it writes.
struct Writer {
    const char* what;
    const char* name;
    std::function<bool(const std::string& path)> write;
};

std::vector<Writer> writers() {
    return {
        {"the whole-file writer", "settings.cfg",
         [](const std::string& p) { return files::write_atomically(p, std::string("scanlines on\n")); }},
        {"the stream (the hash log)", "hash.log",
         [](const std::string& p) {
             files::AtomicStream stream;
             if (!files::open_atomic_stream(stream, p)) return false;
             // Still in the stream's buffer when it is finished.
             std::fputs("1 0123abcd\n2 4567ef01\n", stream.file);
             return files::finish_atomic_stream(stream);
         }},
        {"the report", "report.txt",
         [](const std::string& p) {
             const std::string saved_text = log::text, saved_path = log::report_path;
             log::text = "Game: started\nHigh score: new record 210\n";
             log::report_path = p;
             const bool ok = log::write_report();
             log::text = saved_text;
             log::report_path = saved_path;
             return ok;
         }},
        {"the high score, merged with the file", "highscore.txt",
         [](const std::string& p) {
             uint32_t on_disk = 0;
             std::string error;
             return records::save_high_score_merged(p, 210, on_disk, error);
         }},
        {"the remembered ROM path", "rom_path.txt",
         [](const std::string& p) {
             return firstrun::remember_rom_path(fs::path(p).parent_path().string(), "/x/gulpo.zip");
         }},
    };
}

TEST(DiskFlush, EachWriterFlushesTheWholeFileBeforeTheRename) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        test::TempDir dir;
        const std::string path = dir.file(w.name);
        const DiskWatch watch;
        ASSERT_TRUE(w.write(path));
        // The flush saw the file as it ends up: nothing was left in a buffer.
        const std::string flushed = "flush " + std::to_string(test::read_file(path).size());
        EXPECT_EQ(DiskWatch::events,
                  (std::vector<std::string>{flushed, "rename " + std::string(w.name) + ".tmp " + w.name}));
    }
}

TEST(DiskFlush, AFailedFlushKeepsTheOldFileAndLeavesNoTemporary) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        test::TempDir dir;
        const std::string path = dir.file(w.name);
        test::write_file(path, "old");
        const DiskWatch watch;
        DiskWatch::failing_flush = true;
        EXPECT_FALSE(w.write(path));
        ASSERT_EQ(DiskWatch::events.size(), 1u) << "no rename after the failed flush";
        EXPECT_TRUE(DiskWatch::events[0].starts_with("flush ")) << DiskWatch::events[0];
        EXPECT_EQ(test::read_file(path), "old");
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
    // The message names the temporary file and the system's reason.
    test::TempDir dir;
    const std::string path = dir.file("controls.cfg");
    const DiskWatch watch;
    DiskWatch::failing_flush = true;
    std::string error;
    EXPECT_FALSE(files::write_atomically(path, std::string("up = W\n"), &error));
    EXPECT_EQ(error, "write failed " + path + ".tmp: " + files::system_reason(EIO));
}

// The rules file that the menu writes is made new, with no rename: it is on
// the disk before the menu says it is written.
TEST(DiskFlush, TheMenusRulesFileIsFlushedBeforeItIsClosed) {
    test::TempDir dir;
    const std::string path = dir.file("rules.cfg");
    const DiskWatch watch;
    std::string error;
    ASSERT_TRUE(logic::write_new_rules_file(path, &error)) << error;
    EXPECT_EQ(DiskWatch::events, std::vector<std::string>{"flush " + std::to_string(logic::rules_file_text().size())});

    fs::remove(path);
    DiskWatch::failing_flush = true;
    EXPECT_FALSE(logic::write_new_rules_file(path, &error));
    EXPECT_EQ(error, "write failed");
}

}  // namespace
}  // namespace vorblix

/*
 * Tests the log module's shared state: log::text gathers every line written, log::report_path
 * names the report file (empty means crash-report.txt in the current folder), and log::fatal_hook
 * runs inside fatal. write_line prints each line to standard output and appends it to log::text.
 * write_fatal_report adds a FATAL line and a closing request to that text and writes it all in
 * place of the report, also putting any open atomic stream in place. write_report refuses without
 * making folders or harming an earlier report. ChangeTracker, write_if_changed and show_status
 * hold back lines whose text repeats within a time window.
 */
#include "log/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "log/files.h"
#include "support/file_limit.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

// These globals outlive each test, so the fixture clears them on both sides; the death test below
// does not use it and sets them itself.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::text.clear();
        log::report_path.clear();
    }
    void TearDown() override {
        log::text.clear();
        log::report_path.clear();
    }
};

TEST_F(LogTest, WriteLinePrintsAndKeepsTheLine) {
    testing::internal::CaptureStdout();
    log::write_line("first");
    log::write_line("State: paused");
    // The length 29 is given so the string keeps its embedded NUL; the expectation shows the whole
    // line reaches both standard output and log::text.
    log::write_line(std::string("a NUL \0 does not end the line", 29));
    const std::string expected = "first\nState: paused\n" + std::string("a NUL \0 does not end the line\n", 30);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(log::text, expected);
}

TEST_F(LogTest, FatalReportGoesToCrashReportOrToTheNamedReport) {
    test::TempDir dir;
    const auto old = std::filesystem::current_path();
    // The default report name is relative, so the test works from the temporary folder and returns
    // to the old one at the end.
    std::filesystem::current_path(dir.path);
    log::text = "ROM: loaded\n";
    log::write_fatal_report("boom");
    const std::string expected =
        "ROM: loaded\nFATAL: boom\nThe game stopped because of an internal error. Please send this file.\n";
    // An empty report_path is filled in with the default name by the fatal report.
    EXPECT_EQ(log::report_path, "crash-report.txt");
    EXPECT_EQ(test::read_file(dir.file("crash-report.txt")), expected);

    // With a report file named, the crash text replaces its content there.
    std::filesystem::remove(dir.file("crash-report.txt"));
    log::text = "ROM: loaded\n";
    log::report_path = dir.file("report.txt");
    test::write_file(log::report_path, "old content that is replaced");
    log::write_fatal_report("boom");
    EXPECT_EQ(test::read_file(dir.file("report.txt")), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash-report.txt")));

    // A file written piece by piece (the hash log) is put in place with
    // what it holds, not left under its temporary name only.
    const std::string hash_log = dir.file("hash.log");
    files::AtomicStream stream;
    // The stream is left open on purpose, so only the fatal report can move its temporary file to
    // hash.log.
    ASSERT_TRUE(files::open_atomic_stream(stream, hash_log));
    std::fputs("1 0123\n", stream.file);
    log::write_fatal_report("boom");
    EXPECT_EQ(test::read_file(hash_log), "1 0123\n");
    EXPECT_FALSE(std::filesystem::exists(stream.temporary));
    std::filesystem::current_path(old);
}

TEST_F(LogTest, AReportThatCannotBeWrittenGivesFalseAndTheReasonAndKeepsTheOldFile) {
    test::TempDir dir;
    log::text = "line\n";
    std::string error;
    log::report_path = dir.file("missing-folder/report.txt");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(log::write_report(&error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller says it, not the writer";
    // The reason names path plus ".tmp": the report goes to a temporary file first and only then
    // replaces the real one.
    EXPECT_EQ(error, "cannot write " + log::report_path + ".tmp: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing-folder"))) << "no folder is made for it";
    EXPECT_EQ(log::text, "line\n") << "the writer itself logs nothing";

    // A full disk half-way: the report of an earlier run stays whole.
    log::report_path = dir.file("report.txt");
    test::write_file(log::report_path, "earlier run\n");
    log::text = std::string(100000, 'x');
    {
        // While this limit holds, the 100000-byte text cannot be written in full, so the write
        // fails half-way; the temporary file is removed and the earlier report kept.
        const test::FileSizeLimit full(1000);
        EXPECT_FALSE(log::write_report(&error));
    }
    EXPECT_EQ(test::read_file(log::report_path), "earlier run\n");
    EXPECT_FALSE(std::filesystem::exists(log::report_path + ".tmp"));
}

void fatal_hook_writes_marker(const std::string& message) {
    std::fprintf(stderr, "hook saw [%s]\n", message.c_str());
    log::write_fatal_report(message);
}

TEST(LogDeathTest, FatalPrintsCallsTheHookAndAborts) {
    test::TempDir dir;
    const std::string report = dir.file("r.txt");
    // The block runs in a child process, so its settings stay out of this one, but the report it
    // writes on disk is read here; the brackets are escaped because the pattern is a regular
    // expression.
    EXPECT_DEATH(
        {
            log::text = "before\n";
            log::report_path = report;
            log::fatal_hook = fatal_hook_writes_marker;
            log::fatal("it broke");
        },
        "FATAL: it broke\nhook saw \\[it broke\\]");
    EXPECT_EQ(test::read_file(report),
              "before\nFATAL: it broke\nThe game stopped because of an internal error. Please send "
              "this file.\n");
    // Without a hook only the standard error line is written.
    EXPECT_DEATH(
        {
            log::fatal_hook = nullptr;
            log::fatal("early");
        },
        "FATAL: early");
}

TEST_F(LogTest, ChangedOrStale) {
    log::ChangeTracker t;
    EXPECT_TRUE(log::text_changed_or_stale(t, "pad A", 1000));
    // 2999 - 1000 = 1999 is under the window, so the same text is held back; the false result
    // leaves the time at 1000, which is why 3000 then counts as stale.
    EXPECT_FALSE(log::text_changed_or_stale(t, "pad A", 2999));
    EXPECT_TRUE(log::text_changed_or_stale(t, "pad A", 3000));
    EXPECT_TRUE(log::text_changed_or_stale(t, "pad B", 3001));
    EXPECT_EQ(t.last, "pad B");
    EXPECT_EQ(t.time, 3001u);
    // The millisecond clock wraps: the difference is taken modulo 2^32.
    log::ChangeTracker w{"x", 0xFFFFFF00u};
    // 0x100 - 0xFFFFFF00 taken modulo 2^32 is 0x200, 512 ms, still within the window.
    EXPECT_FALSE(log::text_changed_or_stale(w, "x", 0x100));
}

TEST_F(LogTest, WriteIfChangedSkipsEmptyAndRepeats) {
    testing::internal::CaptureStdout();
    log::ChangeTracker t{"keep", 5};
    // Empty text is dropped even long after the last line, and the tracker is left untouched.
    log::write_if_changed("", t, "Gamepad: ", 100000);
    EXPECT_EQ(t.last, "keep");
    EXPECT_EQ(t.time, 5u);
    log::write_if_changed("connected", t, "Gamepad: ", 10);
    log::write_if_changed("connected", t, "Gamepad: ", 20);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log::text, "Gamepad: connected\n");
}

TEST_F(LogTest, ShowStatusSetsTitleUnlessBindingsPageIsOpen) {
    testing::internal::CaptureStdout();
    std::string title = "Vorblix";
    uint8_t bindings_open = 0;
    uint32_t expires = 0;
    // The status title reaches the window through a setter, and reads and writes the bindings flag
    // and the expiry time through pointers.
    log::StatusTitle st{[&](const std::string& t) { title = t; }, &bindings_open, &expires};
    log::show_status(st, "Saved slot 1", 1000);
    EXPECT_EQ(title, "Vorblix - Saved slot 1");
    // The title expires 2500 ms after the time given: 1000 + 2500.
    EXPECT_EQ(expires, 3500u);

    bindings_open = 1;
    title = "Vorblix - BINDINGS";
    log::show_status(st, "Loaded slot 2", 5000);
    // With the bindings page open, neither the title nor the expiry changes, yet the line is still
    // logged.
    EXPECT_EQ(title, "Vorblix - BINDINGS");
    EXPECT_EQ(expires, 3500u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log::text, "State: Saved slot 1\nState: Loaded slot 2\n");
}

}  // namespace
}  // namespace vorblix

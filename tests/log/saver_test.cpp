#include "log/saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log/files.h"
#include "log/shared_file.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using namespace std::chrono_literals;

// A work that stands still until it is let go, as a save on a disk that
// does not answer. Gates outlive the threads left waiting at them.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    void pass() {
        ++entered;
        while (!open) std::this_thread::sleep_for(1ms);
    }
    void wait_entered(int n = 1) const {
        while (entered < n) std::this_thread::sleep_for(1ms);
    }
};

// The names in a folder.
std::vector<std::string> names_in(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(Saver, WithoutItsThreadASaveRunsWholeAtOnce) {
    std::vector<std::string> order;
    files::queue_save("a", files::SaveKind::other, [&] { order.push_back("work"); }, [&] { order.push_back("done"); });
    EXPECT_EQ(order, (std::vector<std::string>{"work", "done"}));
    EXPECT_EQ(files::saves_outstanding(), 0u);
    EXPECT_TRUE(files::finish_saves(0));
    // A saver started after that end takes its saves, however late they come.
    ASSERT_TRUE(files::start_saver());
    std::this_thread::sleep_for(50ms);
    bool done = false;
    files::queue_save("a", files::SaveKind::other, [] {}, [&] { done = true; });
    EXPECT_TRUE(files::finish_saves(5000));
    EXPECT_TRUE(done);

    // No thread to be had: the saves run at once as before.
    const files::ThreadStart real = files::start_thread;
    files::start_thread = [](void (*)(void*), void*) { return false; };
    EXPECT_FALSE(files::start_saver());
    files::start_thread = real;
    order.clear();
    files::queue_save("a", files::SaveKind::other, [&] { order.push_back("work"); }, [&] { order.push_back("done"); });
    EXPECT_EQ(order, (std::vector<std::string>{"work", "done"}));
    EXPECT_TRUE(files::finish_saves(0));
}

TEST(Saver, ASlowSaveHoldsNobodyAndReportsInOrderOnTheMainThread) {
    Gate gate;
    std::vector<std::string> order;
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> work_elsewhere{true};
    ASSERT_TRUE(files::start_saver());
    const auto began = std::chrono::steady_clock::now();
    for (const char* name : {"first", "second"})
        files::queue_save(
            name, files::SaveKind::other,
            [&] {
                gate.pass();
                work_elsewhere = work_elsewhere && std::this_thread::get_id() != main_thread;
            },
            [&, name] {
                EXPECT_EQ(std::this_thread::get_id(), main_thread);
                order.push_back(name);
            });
    EXPECT_LT(std::chrono::steady_clock::now() - began, 500ms) << "queueing never waits for the work";
    gate.wait_entered();
    files::collect_saves();
    EXPECT_TRUE(order.empty()) << "nothing reports before its work is done";
    EXPECT_EQ(files::saves_outstanding(), 2u);
    EXPECT_TRUE(files::save_outstanding("second"));
    EXPECT_FALSE(files::save_outstanding("third"));
    gate.open = true;
    EXPECT_TRUE(files::finish_saves(5000));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(work_elsewhere);
    EXPECT_EQ(files::saves_outstanding(), 0u);
}

// Behind a save that stands still: a burst of saves of one file leaves one
// waiting, the newest, and nothing is said of the others; a record's save
// goes before the other files' saves that came before it.
TEST(Saver, OneSaveWaitsAFileTheNewestAndRecordsGoFirst) {
    Gate gate;
    std::vector<std::string> worked, reported;
    ASSERT_TRUE(files::start_saver());
    const auto save = [&](const std::string& file, files::SaveKind kind, const std::string& what) {
        files::queue_save(
            file, kind,
            [&, what] {
                if (what == "slow") gate.pass();
                worked.push_back(what);
            },
            [&, what] { reported.push_back(what); },
            [&, what](const files::SaveLoss&) { reported.push_back("lost " + what); });
    };
    save("settings.cfg", files::SaveKind::other, "slow");
    gate.wait_entered();
    for (int i = 1; i <= 21; ++i) save("settings.cfg", files::SaveKind::other, "settings " + std::to_string(i));
    save("slot2.sav", files::SaveKind::other, "slot 1");
    save("slot2.sav", files::SaveKind::other, "slot 2");
    save("highscore.txt", files::SaveKind::record, "record");
    save("records.cfg", files::SaveKind::record, "bests 1");
    save("records.cfg", files::SaveKind::record, "bests 2");
    // Without a settings folder saves have no path: each is one of its own.
    save("", files::SaveKind::other, "no folder 1");
    save("", files::SaveKind::other, "no folder 2");
    EXPECT_EQ(files::saves_outstanding(), 7u);
    EXPECT_FALSE(files::save_outstanding(""));
    gate.open = true;
    EXPECT_TRUE(files::finish_saves(5000));
    const std::vector<std::string> expected = {"slow",   "record",      "bests 2",    "settings 21",
                                               "slot 2", "no folder 1", "no folder 2"};
    EXPECT_EQ(worked, expected);
    EXPECT_EQ(reported, expected);
}

// The saves that the end of the run gives up: the one under way is stopped
// before its file lands and its temporary file is removed (at once, while
// the thread is still inside its flush), the newest of each file is said once
// with the reason, and nothing of them reports or lands later. Saves
// queued afterwards run at once again.
TEST(Saver, TheEndGivesUpWhatIsLeftAndLeavesNoTemporaryFile) {
    const struct {
        const char* name;
        bool stop;
        const char* reason;
    } cases[] = {{"the bound", false, files::save_too_slow}, {"a stop request", true, files::save_stopped}};
    static Gate gates[2];
    static Gate* flush_gate = nullptr;
    const files::FlushFunction real_flush = files::flush_to_disk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string settings = dir.file("settings.cfg"), slot = dir.file("slot2.sav");
        static std::atomic<bool> stop{false};
        stop = c.stop;
        files::set_stop_check([] { return stop.load(); });
        flush_gate = &gates[c.stop ? 1 : 0];
        files::flush_to_disk = [](int) {
            flush_gate->pass();
            return 0;
        };
        std::vector<std::string> said;
        int done = 0;
        ASSERT_TRUE(files::start_saver());
        const auto save = [&](const std::string& path, const std::string& text) {
            files::queue_save(
                path, files::SaveKind::other, [path, text] { files::write_atomically(path, text); }, [&] { ++done; },
                [&, text](const files::SaveLoss& loss) {
                    said.push_back(text + " " + files::not_saved_words(loss) + ": " + loss.reason);
                });
        };
        save(settings, "under way");
        flush_gate->wait_entered();
        save(slot, "slot");
        save(settings, "older");
        save(settings, "newest");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.cfg.tmp"});
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(files::finish_saves(c.stop ? 60000 : 200));
        EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
        const std::string reason = c.reason;
        EXPECT_EQ(said, (std::vector<std::string>{"slot was not saved: " + reason, "newest was not saved: " + reason}));
#ifndef _WIN32
        // (Windows keeps the name of a file deleted while open until its
        // last handle closes, at the latest when the program ends.)
        EXPECT_TRUE(names_in(dir).empty()) << "the temporary file goes while its flush still runs";
#endif
        flush_gate->open = true;
        std::this_thread::sleep_for(50ms);
        files::collect_saves();
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(names_in(dir).empty()) << "a save given up never lands";
        files::flush_to_disk = real_flush;
        bool ran = false;
        files::queue_save(settings, files::SaveKind::other, [&] { ran = true; }, [] {});
        EXPECT_TRUE(ran);
        files::set_stop_check(nullptr);
    }
}

// A save under way whose outcome the end cannot wait for: in the rename
// (the thread holds the guard) it may still land, and a save of that file
// queued after the end is not written beside it; past its rename it has
// landed, and its own report comes when its work ends in time.
TEST(Saver, TheEndSaysOfASaveThatMayLandOnlyWhatIsTrue) {
    static Gate rename_gate;
    const files::RenameFunction real_rename = files::rename_file;
    test::TempDir dir;
    const std::string path = dir.file("quicksave.sav");
    std::vector<std::string> said;
    const auto dropped = [&](const files::SaveLoss& loss) {
        said.push_back(std::string(files::not_saved_words(loss)) + " (" + loss.reason + ")");
    };

    files::rename_file = [](const char* from, const char* to) {
        rename_gate.pass();
        return std::rename(from, to);
    };
    ASSERT_TRUE(files::start_saver());
    files::queue_save(path, files::SaveKind::other, [path] { files::write_atomically(path, std::string("slot")); },
                      [] {}, dropped);
    rename_gate.wait_entered();
    EXPECT_FALSE(files::finish_saves(200));
    EXPECT_EQ(said, std::vector<std::string>{"may not have been saved (" + std::string(files::save_too_slow) + ")"});
    bool written_beside = false;
    files::queue_save(path, files::SaveKind::other, [&] { written_beside = true; }, [] {}, dropped);
    EXPECT_FALSE(written_beside);
    EXPECT_EQ(said.size(), 2u);
    rename_gate.open = true;
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(10ms);
    files::rename_file = real_rename;

    // Landed: the work goes on a moment past its rename, until the end
    // gives it up; it then reports as it came.
    said.clear();
    const std::string other = dir.file("settings.cfg");
    bool reported = false;
    ASSERT_TRUE(files::start_saver());
    std::atomic<bool> written{false};
    files::queue_save(
        other, files::SaveKind::other,
        [other, &written] {
            files::write_atomically(other, std::string("x"));
            written = true;
            while (!files::save_guard()->given_up) std::this_thread::sleep_for(1ms);
        },
        [&] { reported = true; }, dropped);
    while (!written) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(files::finish_saves(400));
    EXPECT_TRUE(reported);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(test::read_file(other), "x");

    // Not landed, and at its end while the end stops it (a lock wait that
    // the stop ended): said once, as given up, and its own report dropped.
    reported = false;
    ASSERT_TRUE(files::start_saver());
    std::atomic<bool> begun{false};
    files::queue_save(
        other, files::SaveKind::other,
        [&begun] {
            files::SaveGuard& guard = *files::save_guard();
            const std::lock_guard held(guard.mutex);
            begun = true;
            while (!guard.given_up) std::this_thread::sleep_for(1ms);
        },
        [&] { reported = true; }, dropped);
    while (!begun) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(files::finish_saves(400));
    EXPECT_FALSE(reported);
    EXPECT_EQ(said, std::vector<std::string>{"was not saved (" + std::string(files::save_too_slow) + ")"});
}

// A lock wait on the saver's thread never asks the stop check (which may
// look at the window's events, a main-thread matter); giving its save up
// ends such a wait for good, a saver started afterwards notwithstanding,
// and the exit's deadline bounds every wait.
TEST(Saver, LockWaitsOffTheMainThreadEndWhenTheirSaveIsGivenUp) {
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    files::FileLock held;
    ASSERT_TRUE(files::lock_file(held, path));
    static std::atomic<int> asked{0};
    files::set_stop_check([] { return ++asked, true; });
    std::string error;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(files::start_saver());
    files::queue_save(
        path, files::SaveKind::record,
        [&] {
            files::FileLock mine;
            files::lock_file(mine, path, &error, 60000);
            returned = true;
        },
        [] {});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(asked, 0);
    files::set_stop_check(nullptr);
    EXPECT_FALSE(files::finish_saves(40));
    ASSERT_TRUE(files::start_saver());
    for (int i = 0; i < 500 && !returned; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(returned);
    EXPECT_EQ(error, "cannot lock " + path + ".lock: another program keeps it locked, and the run was asked to stop");
    EXPECT_TRUE(files::finish_saves(1000));

    files::set_lock_deadline(std::chrono::steady_clock::now() + 100ms);
    const auto began = std::chrono::steady_clock::now();
    files::FileLock late;
    EXPECT_FALSE(files::lock_file(late, path, &error, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    files::set_lock_deadline({});
}

}  // namespace
}  // namespace vorblix

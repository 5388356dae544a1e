#include "log/saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "log/shared_file.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using namespace std::chrono_literals;

// A work that stands still until it is let go, as a save on a disk that
// does not answer.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    void pass() {
        ++entered;
        while (!open) std::this_thread::sleep_for(1ms);
    }
};

TEST(Saver, WithoutItsThreadASaveRunsWholeAtOnce) {
    std::vector<std::string> order;
    files::queue_save([&] { order.push_back("work"); }, [&] { order.push_back("done"); });
    EXPECT_EQ(order, (std::vector<std::string>{"work", "done"}));
    EXPECT_EQ(files::saves_outstanding(), 0u);
    EXPECT_TRUE(files::finish_saves(0));
    // A saver started after that end takes its saves, however late they come.
    files::start_saver();
    std::this_thread::sleep_for(50ms);
    bool done = false;
    files::queue_save([] {}, [&] { done = true; });
    EXPECT_TRUE(files::finish_saves(5000));
    EXPECT_TRUE(done);
}

TEST(Saver, ASlowSaveHoldsNobodyAndReportsInOrderOnTheMainThread) {
    Gate gate;
    std::vector<std::string> order;
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> work_elsewhere{true};
    files::start_saver();
    const auto began = std::chrono::steady_clock::now();
    for (const char* name : {"first", "second"})
        files::queue_save(
            [&, name] {
                gate.pass();
                work_elsewhere = work_elsewhere && std::this_thread::get_id() != main_thread;
            },
            [&, name] {
                EXPECT_EQ(std::this_thread::get_id(), main_thread);
                order.push_back(name);
            });
    EXPECT_LT(std::chrono::steady_clock::now() - began, 500ms) << "queueing never waits for the work";
    while (gate.entered == 0) std::this_thread::sleep_for(1ms);
    files::collect_saves();
    EXPECT_TRUE(order.empty()) << "nothing reports before its work is done";
    EXPECT_EQ(files::saves_outstanding(), 2u);
    gate.open = true;
    EXPECT_TRUE(files::finish_saves(5000));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(work_elsewhere);
    EXPECT_EQ(files::saves_outstanding(), 0u);
}

// The end of the run waits no longer than its bound, or than a stop
// request: what is left is said with the reason, and nothing of it reports
// later; saves queued afterwards run at once again.
TEST(Saver, TheEndGivesUpWhatIsLeftWithItsReason) {
    const struct {
        const char* name;
        bool stop;
        const char* reason;
    } cases[] = {{"the bound", false, files::save_too_slow}, {"a stop request", true, files::save_stopped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static std::atomic<bool> stop{false};
        stop = c.stop;
        files::set_stop_check([] { return stop.load(); });
        // The gate outlives the thread that is left waiting at it.
        static Gate gates[2];
        Gate* gate = &gates[c.stop ? 1 : 0];
        std::vector<std::string> said;
        int done = 0;
        files::start_saver();
        for (const char* name : {"under way", "waiting"})
            files::queue_save([gate] { gate->pass(); }, [&] { ++done; },
                              [&, name](const std::string& reason) { said.push_back(std::string(name) + ": " + reason); });
        while (gate->entered == 0) std::this_thread::sleep_for(1ms);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(files::finish_saves(c.stop ? 60000 : 200));
        EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
        const std::string reason = c.reason;
        EXPECT_EQ(said, (std::vector<std::string>{"under way: " + reason, "waiting: " + reason}));
        gate->open = true;
        std::this_thread::sleep_for(50ms);
        files::collect_saves();
        EXPECT_EQ(done, 0);
        bool ran = false;
        files::queue_save([&] { ran = true; }, [] {});
        EXPECT_TRUE(ran);
        files::set_stop_check(nullptr);
    }
}

// A lock wait on the saver's thread never asks the stop check (which may
// look at the window's events, a main-thread matter); the end of the saver
// ends such a wait, and the exit's deadline bounds every wait.
TEST(Saver, LockWaitsOffTheMainThreadEndWhenTold) {
    test::TempDir dir;
    const std::string path = dir.file("highscore.txt");
    files::FileLock held;
    ASSERT_TRUE(files::lock_file(held, path));
    static std::atomic<int> asked{0};
    files::set_stop_check([] { return ++asked, true; });
    std::string error;
    std::thread waiting([&] {
        files::FileLock mine;
        files::lock_file(mine, path, &error, 60000);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(asked, 0);
    files::end_lock_waits(true);
    waiting.join();
    files::end_lock_waits(false);
    EXPECT_EQ(error, "cannot lock " + path + ".lock: another program keeps it locked, and the run was asked to stop");
    files::set_stop_check(nullptr);

    files::set_lock_deadline(std::chrono::steady_clock::now() + 100ms);
    const auto began = std::chrono::steady_clock::now();
    files::FileLock late;
    EXPECT_FALSE(files::lock_file(late, path, &error, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    files::set_lock_deadline({});
}

}  // namespace
}  // namespace vorblix

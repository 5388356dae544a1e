#include "log/saver.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "log/shared_file.h"

namespace vorblix::files {
namespace {

struct Job {
    SaveWork work;
    SaveDone done;
    SaveDropped dropped;
};

struct Saver {
    std::mutex mutex;
    std::condition_variable wake;      // the thread: a job came, or the end
    std::condition_variable finished;  // the main thread: a job's work is done
    std::deque<Job> waiting;           // queued, not begun
    SaveDropped under_way;             // the dropped part of the job being worked on
    bool working = false;              // a job is being worked on
    std::deque<SaveDone> ready;        // work done, done part not run
    size_t outstanding = 0;            // queued, done part not run (main thread)
    bool running = false;              // the thread takes the jobs (main thread)
    bool ending = false;               // the thread ends once nothing waits
    bool left = false;                 // the main thread is done with this record
    bool thread_ended = false;         // and so is the thread: whichever is last frees it
    std::thread thread;
};

// Each saver's thread has its own record. One left with a save that does
// not end keeps it until that save ends; the next saver has a new one.
Saver*& current_saver() {
    static Saver* s = new Saver;
    return s;
}
Saver& saver() { return *current_saver(); }

void work_on_saves(Saver& s) {
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.waiting.empty() || s.ending; });
        if (s.waiting.empty()) break;
        Job job = std::move(s.waiting.front());
        s.waiting.pop_front();
        s.under_way = job.dropped;
        s.working = true;
        lock.unlock();
        job.work();
        lock.lock();
        s.working = false;
        s.ready.push_back(std::move(job.done));
        s.finished.notify_all();
    }
    s.thread_ended = true;
    const bool last = s.left;
    lock.unlock();
    if (last) delete &s;
}

}  // namespace

void queue_save(SaveWork work, SaveDone done, SaveDropped dropped) {
    Saver& s = saver();
    if (!s.running) {
        work();
        done();
        return;
    }
    ++s.outstanding;
    {
        const std::lock_guard lock(s.mutex);
        s.waiting.push_back(Job{std::move(work), std::move(done), std::move(dropped)});
    }
    s.wake.notify_one();
}

void collect_saves() {
    Saver& s = saver();
    // Once a pass of the main loop: without a save queued, not even a lock.
    if (s.outstanding == 0) return;
    std::deque<SaveDone> done;
    {
        const std::lock_guard lock(s.mutex);
        done.swap(s.ready);
    }
    // A done part may queue a save of its own.
    for (SaveDone& d : done) {
        --s.outstanding;
        d();
    }
}

size_t saves_outstanding() { return saver().outstanding; }

void start_saver() {
    Saver& s = saver();
    if (s.running) return;
    s.running = true;
    s.ending = false;  // a finish without a thread leaves it set
    end_lock_waits(false);
    s.thread = std::thread(work_on_saves, std::ref(s));
}

bool wait_for_saves(int wait_ms) {
    Saver& s = saver();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        collect_saves();
        if (s.outstanding == 0) return true;
        if (std::chrono::steady_clock::now() >= end || stop_requested()) return false;
        std::unique_lock lock(s.mutex);
        s.finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return !s.ready.empty(); });
    }
}

bool finish_saves(int wait_ms) {
    Saver& s = saver();
    const bool all_done = wait_for_saves(wait_ms);
    std::deque<Job> not_begun;
    std::deque<SaveDone> finished;  // since the wait's last look
    SaveDropped under_way;
    {
        const std::lock_guard lock(s.mutex);
        not_begun.swap(s.waiting);
        finished.swap(s.ready);
        if (s.working) under_way = std::move(s.under_way);
        s.ending = true;
    }
    s.wake.notify_all();
    s.running = false;
    for (SaveDone& d : finished) d();
    if (!all_done) {
        // The save under way waits no more for a lock; whatever it does
        // now is not taken in.
        end_lock_waits(true);
        const std::string reason = stop_requested() ? save_stopped : save_too_slow;
        if (under_way) under_way(reason);
        for (Job& job : not_begun)
            if (job.dropped) job.dropped(reason);
    }
    if (!s.thread.joinable()) return all_done;
    current_saver() = new Saver;
    if (all_done) {
        s.thread.join();
        delete &s;
        return true;
    }
    s.thread.detach();
    bool last = false;
    {
        const std::lock_guard lock(s.mutex);
        s.left = true;
        last = s.thread_ended;
    }
    if (last) delete &s;
    return all_done;
}

}  // namespace vorblix::files

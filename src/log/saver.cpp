#include "log/saver.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "log/paths.h"
#include "log/shared_file.h"

namespace vorblix::files {
namespace {

using clock = std::chrono::steady_clock;

// The saver's thread only writes files: a small stack serves, and it lets a
// run in a small address space (a sandbox, a container with a limit) still
// have the thread.
constexpr size_t saver_stack_bytes = 256 * 1024;

struct Job {
    std::string file;
    SaveKind kind = SaveKind::other;
    SaveWork work;
    SaveDone done;
    SaveDropped dropped;
};

struct Saver {
    std::mutex mutex;
    std::condition_variable wake;      // the thread: a job came, or the end
    std::condition_variable finished;  // the main thread: a job's work is done
    std::deque<Job> waiting;           // queued, not begun: at most one a file
    Job under_way;                     // the job being worked on (without its work)
    bool working = false;              // a job is being worked on
    std::deque<Job> ready;             // work done, done part not run
    size_t outstanding = 0;            // queued, done part not run (main thread)
    bool running = false;              // the thread takes the jobs (main thread)
    bool had_thread = false;           // a thread works on this record (main thread)
    bool ending = false;               // the thread ends once nothing waits
    bool left = false;                 // the main thread is done with this record
    bool thread_ended = false;         // and so is the thread: whichever is last frees it
    SaveGuard guard;                   // the thread's
};

// Each saver's thread has its own record. One left with a save that does
// not end keeps it until that save ends; the next saver has a new one.
Saver*& current_saver() {
    static Saver* s = new Saver;
    return s;
}
Saver& saver() { return *current_saver(); }

// The files whose save under way an end could not stop, with the end's
// reason: a later save of such a file would be written beside it, and the
// older save's rename could land after it (main thread).
std::map<std::string, std::string>& unsettled_files() {
    static auto* files = new std::map<std::string, std::string>;
    return *files;
}

thread_local SaveGuard* thread_guard = nullptr;

void work_on_saves(void* data) {
    Saver& s = *static_cast<Saver*>(data);
    set_save_guard(&s.guard);
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.waiting.empty() || s.ending; });
        if (s.waiting.empty()) break;
        Job job = std::move(s.waiting.front());
        s.waiting.pop_front();
        SaveWork work = std::move(job.work);
        s.under_way = std::move(job);
        s.working = true;
        {
            // What an end finds in the guard is this job's.
            const std::lock_guard held(s.guard.mutex);
            s.guard.landed = false;
        }
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        s.working = false;
        s.ready.push_back(std::move(s.under_way));
        s.finished.notify_all();
    }
    s.thread_ended = true;
    const bool last = s.left;
    lock.unlock();
    set_save_guard(nullptr);
    if (last) delete &s;
}

// A job of the kind (or of any kind) that is queued, under way or waiting
// for its done part, under the saver's lock.
template <typename Match>
bool any_job(Saver& s, const Match& match) {
    if (s.outstanding == 0) return false;
    const std::lock_guard lock(s.mutex);
    if (s.working && match(s.under_way)) return true;
    for (const std::deque<Job>* jobs : {&s.waiting, &s.ready})
        if (std::any_of(jobs->begin(), jobs->end(), match)) return true;
    return false;
}

struct ThreadBody {
    void (*run)(void*);
    void* data;
};

void* run_thread_body(void* body) {
    const ThreadBody b = *static_cast<ThreadBody*>(body);
    delete static_cast<ThreadBody*>(body);
    b.run(b.data);
    return nullptr;
}

bool start_small_thread(void (*run)(void*), void* data) {
    auto* body = new (std::nothrow) ThreadBody{run, data};
    if (!body) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete body;
        return false;
    }
    pthread_attr_setstacksize(&attributes, saver_stack_bytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, run_thread_body, body);
    pthread_attr_destroy(&attributes);
    if (failed != 0) delete body;
    return failed == 0;
}

// Stops the save under way on the saver's thread, by end at the latest.
// Nothing of it can land once the guard is taken: true then, with landed
// set when it had put its file in place already. False when the thread
// kept the guard (inside the system's call that makes or renames its file).
bool stop_save_under_way(SaveGuard& guard, clock::time_point end, bool& landed) {
    guard.given_up = true;  // its lock wait ends at once
    // Tried again and again rather than waited for with a timed lock, which
    // not every thread checker follows.
    while (!guard.mutex.try_lock()) {
        if (clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::lock_guard held(guard.mutex, std::adopt_lock);
    if (!guard.temporary.empty()) {
        remove_file(guard.temporary);
        guard.temporary.clear();
    }
    landed = guard.landed;
    return true;
}

}  // namespace

ThreadStart start_thread = start_small_thread;

SaveGuard* save_guard() { return thread_guard; }
void set_save_guard(SaveGuard* guard) { thread_guard = guard; }

const char* not_saved_words(const SaveLoss& loss, bool plural) {
    if (loss.maybe) return "may not have been saved";
    return plural ? "were not saved" : "was not saved";
}

void queue_save(const std::string& file, SaveKind kind, SaveWork work, SaveDone done, SaveDropped dropped) {
    Saver& s = saver();
    if (!s.running) {
        const auto unsettled = unsettled_files().find(file);
        if (unsettled != unsettled_files().end()) {
            if (dropped) dropped(SaveLoss{unsettled->second, false});
            return;
        }
        work();
        done();
        return;
    }
    {
        const std::lock_guard lock(s.mutex);
        // A save without a path (no settings folder) fails on its own: it
        // replaces nothing and is replaced by nothing.
        const auto same = file.empty() ? s.waiting.end()
                                       : std::find_if(s.waiting.begin(), s.waiting.end(),
                                                      [&](const Job& j) { return j.file == file; });
        Job job{file, kind, std::move(work), std::move(done), std::move(dropped)};
        if (same != s.waiting.end()) {
            // The newer save holds all the older one would have written.
            *same = std::move(job);
            return;
        }
        const auto place = kind == SaveKind::record
                               ? std::find_if(s.waiting.begin(), s.waiting.end(),
                                              [](const Job& j) { return j.kind != SaveKind::record; })
                               : s.waiting.end();
        s.waiting.insert(place, std::move(job));
    }
    ++s.outstanding;
    s.wake.notify_one();
}

void collect_saves() {
    Saver& s = saver();
    // Once a pass of the main loop: without a save queued, not even a lock.
    if (s.outstanding == 0) return;
    std::deque<Job> done;
    {
        const std::lock_guard lock(s.mutex);
        done.swap(s.ready);
    }
    // A done part may queue a save of its own.
    for (Job& job : done) {
        --s.outstanding;
        job.done();
    }
}

size_t saves_outstanding() { return saver().outstanding; }

bool save_outstanding(const std::string& file) {
    return !file.empty() && any_job(saver(), [&](const Job& j) { return j.file == file; });
}

bool start_saver() {
    Saver& s = saver();
    if (s.running) return true;
    s.ending = false;  // a finish without a thread leaves it set
    if (!start_thread(work_on_saves, &s)) return false;
    s.had_thread = true;
    s.running = true;
    return true;
}

bool wait_for_saves(int wait_ms, bool records_only) {
    Saver& s = saver();
    const auto end = clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    const auto left = [&] {
        return records_only ? any_job(s, [](const Job& j) { return j.kind == SaveKind::record; })
                            : s.outstanding != 0;
    };
    for (;;) {
        collect_saves();
        if (!left()) return true;
        if (clock::now() >= end || stop_requested()) return false;
        std::unique_lock lock(s.mutex);
        s.finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return !s.ready.empty(); });
    }
}

bool finish_saves(int wait_ms) {
    Saver& s = saver();
    const auto end = clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    // The last part of the bound is for stopping the save under way.
    const int stopping_ms = std::min(100, std::max(wait_ms, 0) / 4);
    wait_for_saves(wait_ms - stopping_ms);
    std::deque<Job> not_begun;
    std::optional<Job> under_way;
    {
        const std::lock_guard lock(s.mutex);
        not_begun.swap(s.waiting);
        if (s.working) under_way = Job{s.under_way.file, s.under_way.kind, {}, {}, s.under_way.dropped};
        s.ending = true;
    }
    s.wake.notify_all();
    s.running = false;
    const std::string reason = stop_requested() ? save_stopped : save_too_slow;
    bool maybe = false;
    if (under_way) {
        bool landed = false;
        maybe = !stop_save_under_way(s.guard, end, landed);
        if (landed) {
            // Its file is in place: what is left of its work is a moment's.
            std::unique_lock lock(s.mutex);
            s.finished.wait_until(lock, end, [&] { return !s.working; });
            if (!s.working) under_way.reset();
            else maybe = true;
        }
        if (maybe && !under_way->file.empty()) unsettled_files()[under_way->file] = reason;
    }
    // What finished since the wait's last look reports as it came, but for
    // a save given up: one that came to its end meanwhile (its lock wait
    // ended, say) is said as given up all the same. Saves run one at a
    // time, so it is the last to have finished.
    std::deque<Job> finished;
    {
        const std::lock_guard lock(s.mutex);
        finished.swap(s.ready);
        if (under_way && !s.working && !finished.empty()) finished.pop_back();
    }
    for (Job& job : finished) job.done();
    s.outstanding = 0;
    // The newest save given up of each file says it: the one waiting, else
    // the one under way.
    if (under_way && under_way->dropped &&
        (under_way->file.empty() ||
         std::none_of(not_begun.begin(), not_begun.end(), [&](const Job& j) { return j.file == under_way->file; })))
        under_way->dropped(SaveLoss{reason, maybe});
    for (Job& job : not_begun)
        if (job.dropped) job.dropped(SaveLoss{reason, false});

    if (s.had_thread) {
        current_saver() = new Saver;
        bool last = false;
        {
            const std::lock_guard lock(s.mutex);
            s.left = true;
            last = s.thread_ended;
        }
        if (last) delete &s;
    }
    return !under_way && not_begun.empty();
}

}  // namespace vorblix::files

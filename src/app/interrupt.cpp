#include "app/interrupt.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace vorblix::app {
namespace {

// Read on the main thread while a first-run dialog is open on another,
// where the signal may land: atomics that are lock-free, so that the
// handler may set them.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Signals come, and how many of them the shutdown has taken as its start
// (main thread only).
std::atomic<int> signals_come{0};
int signals_taken = 0;

void note_signal(int signal_number) {
    if (caught == 0) caught = signal_number;
    ++signals_come;
}

#ifdef _WIN32  // no SIGHUP there: closing the console ends the process
constexpr int stop_signals[] = {SIGINT, SIGTERM};
#else
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

}  // namespace

void catch_interrupts() {
    // A signal the program was started with ignored (SIGINT in a shell's
    // background job, SIGHUP under nohup) stays ignored, as it would without
    // the handler.
    for (const int signal_number : stop_signals)
        if (std::signal(signal_number, note_signal) == SIG_IGN) std::signal(signal_number, SIG_IGN);
}

void ignore_failing_write_signals() {
#ifndef _WIN32  // Windows has neither: a write to a closed pipe or past a limit only fails there
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int interrupt_signal() { return caught; }

bool stop_requested() { return signals_come != signals_taken || SDL_QuitRequested(); }

void take_stop_signals() { signals_taken = signals_come; }

int interrupted_exit_code(int exit_code) {
    if (exit_code != 0) return exit_code;
    switch (caught) {
        case SIGINT: return 130;
        case SIGTERM: return 143;
#ifndef _WIN32
        case SIGHUP: return 129;
#endif
        default: return exit_code;
    }
}

}  // namespace vorblix::app

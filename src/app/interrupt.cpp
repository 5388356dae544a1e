#include "app/interrupt.h"

#include <SDL.h>

#include <csignal>
#include <initializer_list>

namespace vorblix::app {
namespace {

volatile std::sig_atomic_t caught = 0;

void note_signal(int signal_number) { caught = signal_number; }

}  // namespace

void catch_interrupts() {
    // A signal the program was started with ignored (SIGINT in a shell's
    // background job) stays ignored, as it would without the handler.
    for (const int signal_number : {SIGINT, SIGTERM})
        if (std::signal(signal_number, note_signal) == SIG_IGN) std::signal(signal_number, SIG_IGN);
}

void ignore_broken_pipes() {
#ifndef _WIN32  // Windows has no SIGPIPE: a write to a closed pipe only fails there
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int interrupt_signal() { return caught; }

bool stop_requested() { return caught != 0 || SDL_QuitRequested(); }

int interrupted_exit_code(int exit_code) {
    if (exit_code != 0) return exit_code;
    switch (caught) {
        case SIGINT: return 130;
        case SIGTERM: return 143;
        default: return exit_code;
    }
}

}  // namespace vorblix::app

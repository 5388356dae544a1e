#include "app/first_run_ui.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <filesystem>
#include <fstream>
#include <sstream>
#endif

#include "app/interrupt.h"
#include "app/startup.h"
#include "log/log.h"
#include "romset/sdl/firstrun_ui.h"

namespace vorblix::app {
namespace {

// How often the main thread looks for a stop signal while a dialog is open.
constexpr uint32_t watch_ms = 10;

constexpr const char* closed_line = "ROM: the dialog was closed, as the run was asked to stop";

// A dialog's call and what it gave, shared with the helper thread.
struct DialogCall {
    std::function<bool()> dialog;
    bool result = false;
    std::atomic<bool> done{false};
#ifndef _WIN32
    sigset_t signal_mask;  // the main thread's
#endif
};

int run_dialog(void* data) {
    auto* call = static_cast<DialogCall*>(data);
#ifndef _WIN32
    // SDL blocks the stop signals in the threads it makes, and a dialog
    // program started from there would keep them blocked: neither the watch
    // nor Ctrl+C in the terminal could end it. The dialog runs with the
    // main thread's mask instead.
    pthread_sigmask(SIG_SETMASK, &call->signal_mask, nullptr);
#endif
    call->result = call->dialog();
    call->done = true;
    return 0;
}

// The dialogs that run as programs of their own (SDL's message box and the
// file chooser, through zenity or kdialog) would stay on the screen after
// this process ends: every child process is asked to end. Nothing else runs
// as a child this early in the start-up. (On Windows both dialogs live in
// this process and end with it.)
void end_dialog_programs() {
#ifdef __linux__
    namespace fs = std::filesystem;
    const long self = static_cast<long>(getpid());
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // ended meanwhile
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const size_t name_end = line.rfind(')');
        if (name_end == std::string::npos) continue;
        std::istringstream fields(line.substr(name_end + 1));
        char state = 0;
        long parent = 0;
        if (fields >> state >> parent && parent == self)
            kill(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)), SIGTERM);
    }
#endif
}

[[noreturn]] void end_at_stop_signal(const char* line) {
    end_dialog_programs();
    log::write_line(line);
    const int code = end_run(interrupted_exit_code(0));
    std::fflush(nullptr);
    // The helper thread may still be inside the dialog's call: nothing
    // waits for it, and nothing of this process is left to save.
    std::_Exit(code);
}

// The dialog's result, the dialog shown on a helper thread while this one
// watches for a stop signal.
bool watched(const std::function<bool()>& dialog) {
    if (interrupt_signal()) end_at_stop_signal("ROM: no dialog is shown, as the run was asked to stop");
    DialogCall call;
    call.dialog = dialog;
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, nullptr, &call.signal_mask);
#endif
    SDL_Thread* helper = SDL_CreateThread(run_dialog, "first-run dialog", &call);
    if (!helper) return dialog();  // no thread to be had: shown here, as without the watch
    while (!call.done) {
        if (interrupt_signal()) end_at_stop_signal(closed_line);
        SDL_Delay(watch_ms);
    }
    SDL_WaitThread(helper, nullptr);
    // Ctrl+C and a closed terminal reach the dialog's own program too, which
    // may have ended before the signal was seen here.
    if (interrupt_signal()) end_at_stop_signal(closed_line);
    return call.result;
}

bool ask(const std::string& title, const std::string& text, const std::string& button) {
    return watched([&] { return firstrun::system_ui().ask(title, text, button); });
}

bool choose(std::string& path) {
    return watched([&] { return firstrun::system_ui().choose(path); });
}

}  // namespace

FirstRunUi stoppable_first_run_ui() {
    FirstRunUi ui = firstrun::system_ui();
    ui.ask = ask;
    ui.choose = choose;
    return ui;
}

}  // namespace vorblix::app

// The first-run dialogs of this system: SDL's message box and the file
// chooser of file_chooser.cpp.
#include "romset/sdl/firstrun_ui.h"

#include <SDL.h>

#include <cstdlib>

namespace vorblix::firstrun {
namespace {

// Why the last message box was not shown.
std::string& ask_failure_text() {
    static std::string text;
    return text;
}

// Why no box can be shown at all, or empty. Without an X or Wayland
// display SDL hands the box to zenity, which fails ("cannot open display")
// in a way SDL takes for a box closed by the user; the text would then ask
// for a click in a box that nobody saw.
std::string no_display_reason() {
#if defined(_WIN32) || defined(__APPLE__)
    return "";
#else
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland)) return "";
    return "there is no display to show it on";
#endif
}

}  // namespace

FirstRunUi system_ui() {
    auto ask_lambda = [](const std::string& title, const std::string& text,
                         const std::string& button) -> bool {
        ask_failure_text() = no_display_reason();
        if (!ask_failure_text().empty()) return false;
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, button.c_str()},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Close"},
        };
        const SDL_MessageBoxData box = {
            SDL_MESSAGEBOX_WARNING, nullptr, title.c_str(), text.c_str(), 2, buttons, nullptr,
        };
        int chosen = -1;
        // A failed box (no desktop to show it on) counts as Close; its
        // reason is kept for the log.
        const bool shown = SDL_ShowMessageBox(&box, &chosen) >= 0;
        const char* error = SDL_GetError();
        ask_failure_text() = shown ? "" : error && *error ? error : "no reason given";
        return shown && chosen == 1;
    };
    auto choose_lambda = [](std::string& path) -> bool { return choose_rom_file(path); };
    auto failure_lambda = []() -> std::string { return ask_failure_text(); };
    return FirstRunUi{ask_lambda, choose_lambda, file_chooser_found, failure_lambda};
}

}  // namespace vorblix::firstrun

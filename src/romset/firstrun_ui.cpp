// The first-run dialogs of this system: SDL's message box and the file
// chooser of file_chooser.cpp.
#include <SDL.h>

#include "romset/firstrun.h"

namespace vorblix::firstrun {

FirstRunUi system_ui() {
    auto ask_lambda = [](const std::string& title, const std::string& text,
                         const std::string& button) -> bool {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, button.c_str()},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Close"},
        };
        const SDL_MessageBoxData box = {
            SDL_MESSAGEBOX_WARNING, nullptr, title.c_str(), text.c_str(), 2, buttons, nullptr,
        };
        int chosen = -1;
        // A failed box (no desktop to show it on) counts as Close.
        return SDL_ShowMessageBox(&box, &chosen) >= 0 && chosen == 1;
    };
    auto choose_lambda = [](std::string& path) -> bool { return choose_rom_file(path); };
    return FirstRunUi{ask_lambda, choose_lambda, file_chooser_found};
}

}  // namespace vorblix::firstrun

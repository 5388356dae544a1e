#pragma once
// Key presses as SDL delivers them, for the tests of the shell's event
// handling.
#include <SDL.h>

namespace vorblix::test {

// A key-down event of sym with the scancode given (none: only the key code
// is read) and SDL's repeat flag.
inline SDL_Event key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    return e;
}
// A key-down event of sym that is, or is not, a repeat of a held key.
inline SDL_Event key(SDL_Keycode sym, bool repeat) { return key(sym, SDL_SCANCODE_UNKNOWN, repeat); }

}  // namespace vorblix::test

// On Linux SDL does not rename main: this calls the program's SDL_main. On
// Windows SDL's own WinMain (SDL2main) calls it with UTF-8 arguments.
#ifndef _WIN32
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main(int argc, char** argv) {
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}
#endif

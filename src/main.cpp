// On Linux SDL does not rename main: this calls the program's SDL_main.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main(int argc, char** argv) {
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}

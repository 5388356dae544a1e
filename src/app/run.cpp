/*
 * The destructor calls release, which frees the run's SDL resources and then SDL itself.
 */
#include "app/run.h"

#include <SDL.h>

namespace vorblix::app {

Run::Run() = default;

Run::~Run() { release(*this); }

void release(Run& r) {
    sound::close_device(r.device, r.audio);
    files::abandon_atomic_stream(r.game.hash_log);
    pads::close_pad(r.pads.pad);
    video::destroy_textures(r.frame.textures);
    surround::destroy_textures(r.surround_state);
    if (r.renderer) SDL_DestroyRenderer(r.renderer);
    // Cleared after destroying, like the window, so that a later release, such as the
    // destructor's, skips it.
    r.renderer = nullptr;
    if (r.window) SDL_DestroyWindow(r.window);
    r.window = nullptr;
    if (r.sdl_started && r.device.left_open)
        SDL_QuitSubSystem(SDL_WasInit(0) & ~SDL_INIT_AUDIO);
    else if (r.sdl_started)
        SDL_Quit();
    r.sdl_started = false;
}

}  // namespace vorblix::app

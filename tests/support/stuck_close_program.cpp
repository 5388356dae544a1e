// The program whose sound card close never returns, as SDL's close does not
// while the sound server is stopped: a program test runs it to see that the
// shutdown gives the close up and the process still exits with its exit
// code and its report. The close is SDL's own, made to wait for ever on the
// device's thread: the device is locked, and once the thread has come round
// to wait for the lock (it does every 10 ms buffer; 200 ms is ample) the
// close waits for the thread, which waits for the lock. The callback is not
// called again, and a second close (SDL_Quit's) would wait as well.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "sound/device.h"

namespace vorblix::test {
namespace {

void close_that_never_returns(uint32_t id) {
    SDL_LockAudioDevice(id);
    SDL_Delay(200);
    SDL_CloseAudioDevice(id);
}

}  // namespace
}  // namespace vorblix::test

int main(int argc, char** argv) {
    vorblix::sound::close_audio_device = vorblix::test::close_that_never_returns;
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}

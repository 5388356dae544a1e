#pragma once
// Reads the keyboard and the open pad through SDL into InputDevices.
#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include "controls/play_input.h"

namespace vorblix::controls {

// Fills out from SDL's keyboard state and from the open controller, or the
// open raw joystick when there is no controller (both may be null).
void read_input_devices(SDL_GameController* controller, SDL_Joystick* joystick,
                        InputDevices* out);

}  // namespace vorblix::controls

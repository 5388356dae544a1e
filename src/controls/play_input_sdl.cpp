/*
 * Fills InputDevices from SDL for one tick. It resets every field, takes SDL's keyboard state
 * array and its length, then reads the open controller's 21 buttons into bit b for button b and
 * its left stick. Only when there is no controller does it read a raw joystick's first hat and
 * first two axes. The static assert keeps the bit mask in step with SDL's button count.
 */
#include "controls/play_input_sdl.h"

#include <SDL_keyboard.h>

static_assert(SDL_CONTROLLER_BUTTON_MAX == vorblix::controls::controller_button_count);

namespace vorblix::controls {

void read_input_devices(SDL_GameController* controller, SDL_Joystick* joystick,
                        InputDevices* out) {
    *out = InputDevices{};
    int count = 0;
    out->keys = SDL_GetKeyboardState(&count);
    out->key_count = count;
    if (controller) {
        out->controller = true;
        for (int b = 0; b < controller_button_count; ++b)
            if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
                out->buttons |= 1u << b;
        out->stick_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
        out->stick_y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    } else if (joystick) {
        out->joystick = true;
        out->hats = SDL_JoystickNumHats(joystick);
        // A joystick without hats or with fewer than two axes leaves those fields at their reset
        // value of 0.
        if (out->hats > 0) out->hat = SDL_JoystickGetHat(joystick, 0);
        out->axes = SDL_JoystickNumAxes(joystick);
        if (out->axes > 1) {
            out->stick_x = SDL_JoystickGetAxis(joystick, 0);
            out->stick_y = SDL_JoystickGetAxis(joystick, 1);
        }
    }
}

}  // namespace vorblix::controls

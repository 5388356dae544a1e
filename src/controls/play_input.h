#pragma once
// Turns the bindings and what the keyboard and the pad report into the game's
// input bits. The devices are read through InputDevices, which the SDL side
// fills (play_input_sdl.h) and tests fill by hand.
#include <cstdint>

#include "controls/bindings.h"
#include "controls/trigger_buttons.h"
#include "machine/machine.h"

namespace vorblix {

// What the keyboard and the open pad report in one tick.
struct InputDevices {
    const uint8_t* keys = nullptr;  // keyboard state by scancode, non-zero = down
    int32_t key_count = 0;          // entries of keys
    bool controller = false;        // a game controller is open
    uint32_t buttons = 0;           // controller: bit b set while button b is down
    bool joystick = false;          // only a raw joystick is open
    int32_t hats = 0;               // raw joystick: number of hats
    uint8_t hat = 0;                // raw joystick: hat 0 (1 up, 2 right, 4 down, 8 left)
    int32_t axes = 0;               // raw joystick: number of axes
    int32_t stick_x = 0;            // axis 0 (the controller's left stick, or the joystick's)
    int32_t stick_y = 0;            // axis 1
};

// The key commands held in one tick, indexed by KeyCommand.
struct HeldCommands {
    bool held[key_command_count] = {};
};

namespace controls {

constexpr int32_t stick_dead_zone = 12000;
constexpr int32_t controller_button_count = 21;  // SDL's controller buttons 0-20

// The one direction a stick position gives (key_left, key_right, key_up or
// key_down), or -1 inside the dead zone. Horizontal wins at equal distance.
int stick_direction(int32_t x, int32_t y);

// The key commands held by the keys, the controller's D-pad, stick and the
// bindings of COIN, START 1 and START 2 (triggers from triggers), or a raw
// joystick's hat and stick. Codes outside the devices' ranges read as up.
HeldCommands read_held_commands(const Bindings& b, const InputDevices& devices,
                                const TriggerButtons& triggers);

// Writes every held and released command into the ports, so nothing carries
// over from the previous tick: UP, DOWN, LEFT, RIGHT, COIN, START 1, START 2.
void set_play_inputs(InputPorts& ports, const HeldCommands& held);

// Releases every input while the BINDINGS page has the keys; input 15 keeps
// its own state.
void release_play_inputs(InputPorts& ports);

}  // namespace controls
}  // namespace vorblix

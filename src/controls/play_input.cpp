/*
 * Turns one tick of keyboard and pad state into held key commands and writes them to the machine's
 * input ports. read_held_commands first takes each command's two bound keys, then adds to them the
 * controller's D-pad buttons, the pad bindings of COIN and the starts, and the left stick
 * direction; with no controller, a raw joystick's first hat and first two axes are read instead.
 * set_play_inputs then writes every command, whether held or not, and release_play_inputs sets the
 * ports to all released.
 */
#include "controls/play_input.h"

#include <cstdlib>

namespace vorblix::controls {

namespace {

// Controller buttons of the D-pad and the directions they hold.
constexpr struct {
    // Buttons 11-14 are SDL's DPAD_UP, DOWN, LEFT and RIGHT controller buttons.
    int button;
    KeyCommand command;
} dpad[] = {{11, key_up}, {12, key_down}, {13, key_left}, {14, key_right}};

// Hat bits and the directions they hold.
constexpr struct {
    uint8_t bit;
    KeyCommand command;
} hat_bits[] = {{1, key_up}, {2, key_right}, {4, key_down}, {8, key_left}};

bool scancode_down(const InputDevices& d, int32_t scancode) {
    // Scancode 0 and codes outside the state array read as up, as does a null array.
    return scancode > 0 && scancode < d.key_count && d.keys && d.keys[scancode] != 0;
}

// The trigger codes come from the trigger state, not from the button bits. Other codes must fall
// in SDL's 0-20 range.
bool pad_button_down(const InputDevices& d, const TriggerButtons& triggers, int32_t code) {
    if (code == left_trigger_code) return triggers.left != 0;
    if (code == right_trigger_code) return triggers.right != 0;
    return code >= 0 && code < controller_button_count && (d.buttons >> code) & 1u;
}

void add_stick(HeldCommands& h, int32_t x, int32_t y) {
    const int direction = stick_direction(x, y);
    if (direction >= 0) h.held[direction] = true;
}

}  // namespace

int stick_direction(int32_t x, int32_t y) {
    // Wide enough that the most negative value has a magnitude.
    const int64_t ax = std::llabs(x), ay = std::llabs(y);
    // For example, (-20000, 15000) gives key_left, because 20000 is past the dead zone and not
    // less than 15000. (5000, 13000) gives key_down.
    if (ax > stick_dead_zone && ax >= ay) return x < 0 ? key_left : key_right;
    if (ay > stick_dead_zone) return y < 0 ? key_up : key_down;
    return -1;
}

HeldCommands read_held_commands(const Bindings& b, const InputDevices& d,
                                const TriggerButtons& triggers) {
    HeldCommands h;
    for (int i = 0; i < key_command_count; ++i)
        h.held[i] = scancode_down(d, b.keys[i].key1) || scancode_down(d, b.keys[i].key2);

    if (d.controller) {
        for (const auto& p : dpad)
            if ((d.buttons >> p.button) & 1u) h.held[p.command] = true;
        // Pad COIN, START 1 and START 2 are key commands 4-6.
        for (int i = pad_coin; i <= pad_start2; ++i)
            if (pad_button_down(d, triggers, b.pad[i])) h.held[key_coin + i] = true;
        add_stick(h, d.stick_x, d.stick_y);
    } else if (d.joystick) {
        if (d.hats > 0)
            for (const auto& p : hat_bits)
                if (d.hat & p.bit) h.held[p.command] = true;
        // With fewer than two axes the stick is ignored.
        if (d.axes > 1) add_stick(h, d.stick_x, d.stick_y);
    }
    return h;
}

void set_play_inputs(InputPorts& ports, const HeldCommands& held) {
    for (int i = 0; i < key_command_count; ++i)
        machine::set_input(ports, binding_rows[i].input, held.held[i]);
}

void release_play_inputs(InputPorts& ports) {
    // in0 becomes all ones. in1 becomes all ones too, except bit 7, which stays 0 while held15 is
    // set.
    ports.in0 = 0xFF;
    ports.in1 = ports.held15 ? 0x7F : 0xFF;
}

}  // namespace vorblix::controls

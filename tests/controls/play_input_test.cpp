#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "controls/play_input.h"

namespace vorblix {
namespace {

// A keyboard with the given scancodes down.
struct Keyboard {
    uint8_t state[512] = {};
    explicit Keyboard(std::initializer_list<int> down = {}) {
        for (int sc : down) state[sc] = 1;
    }
    InputDevices devices() const {
        InputDevices d;
        d.keys = state;
        d.key_count = 512;
        return d;
    }
};

// The ports after writing the commands held with these devices.
InputPorts ports_for(const InputDevices& d, const Bindings& b = Bindings{},
                     const TriggerButtons& t = TriggerButtons{}) {
    InputPorts ports;
    controls::set_play_inputs(ports, controls::read_held_commands(b, d, t));
    return ports;
}

uint32_t button(int b) {
    return 1u << b;
}

TEST(StickDirection, DeadZoneAndDiagonal) {
    const struct {
        int32_t x, y;
        int direction;
    } cases[] = {
        {0, 0, -1},
        {-20000, 20000, key_left},  // horizontal wins at equal distance
        {12000, -32768, key_up},    // x inside the dead zone
        {12000, 12000, -1},         // both on its edge
        {12001, 12001, key_right},
        {-12001, -12001, key_left},
        {12001, -12002, key_up},    // the larger one wins
        {0, 12001, key_down},
        {0, -12001, key_up},
        {32767, 0, key_right},
        {-32768, -32768, key_left},
        {-32768, 32767, key_left},
        {12000, 0, -1},
        {-12000, -12000, -1},
        {INT32_MIN, INT32_MIN, key_left},  // out of the devices' range, still one direction
    };
    for (const auto& c : cases)
        EXPECT_EQ(controls::stick_direction(c.x, c.y), c.direction) << c.x << "," << c.y;
}

TEST(PlayInput, KeysToPortBits) {
    const struct {
        std::initializer_list<int> down;
        uint8_t in0, in1;
    } cases[] = {
        {{}, 0xFF, 0xFF},
        {{82}, 0xFE, 0xFF},      // Up: input 0
        {{26}, 0xFE, 0xFF},      // W
        {{81}, 0xF7, 0xFF},      // Down: input 3
        {{4}, 0xFD, 0xFF},       // A: LEFT, input 1
        {{79}, 0xFB, 0xFF},      // Right: input 2
        {{93}, 0xDF, 0xFF},      // Keypad 5: COIN, input 5
        {{30}, 0xFF, 0xDF},      // 1: START 1, input 13
        {{90}, 0xFF, 0xBF},      // Keypad 2: START 2, input 14
        {{82, 80, 34, 31}, 0xDC, 0xBF},
        {{41, 58, 0}, 0xFF, 0xFF},  // unbound keys, and scancode 0 is no key
    };
    for (const auto& c : cases) {
        const Keyboard k(c.down);
        const InputPorts p = ports_for(k.devices());
        EXPECT_EQ(p.in0, c.in0) << "first key " << (c.down.size() ? *c.down.begin() : 0);
        EXPECT_EQ(p.in1, c.in1) << "first key " << (c.down.size() ? *c.down.begin() : 0);
    }

    // An emptied slot (0) does not read scancode 0; codes past the state
    // array or below 0 read as up.
    Bindings b;
    b.keys[key_up] = {0, 600};
    b.keys[key_down] = {-4, 81};
    Keyboard k({0, 81});
    EXPECT_EQ(ports_for(k.devices(), b).in0, 0xF7);
    InputDevices none;  // no keyboard state at all
    EXPECT_EQ(ports_for(none, b).in0, 0xFF);
}

TEST(PlayInput, ControllerDpadStickAndBindings) {
    Bindings b;
    b.pad[pad_start2] = controls::left_trigger_code;
    b.pad[pad_menu] = 0;  // a front-end button is no game input
    const struct {
        uint32_t buttons;
        int32_t x, y;
        TriggerButtons triggers;
        uint8_t in0, in1;
    } cases[] = {
        {button(11), 0, 0, {}, 0xFE, 0xFF},               // D-pad up
        {button(12), 0, 0, {}, 0xF7, 0xFF},               // D-pad down
        {button(13), 0, 0, {}, 0xFD, 0xFF},               // D-pad left
        {button(14), 0, 0, {}, 0xFB, 0xFF},               // D-pad right
        {button(11), -20000, 0, {}, 0xFC, 0xFF},          // D-pad and stick add up
        {0, 0, 20000, {}, 0xF7, 0xFF},
        {button(4), 0, 0, {}, 0xDF, 0xFF},                // back: COIN
        {button(6), 0, 0, {}, 0xFF, 0xDF},                // start: START 1
        {0, 0, 0, {1, 0}, 0xFF, 0xBF},                    // left trigger: START 2
        {0, 0, 0, {0, 1}, 0xFF, 0xFF},                    // right trigger is unbound
        {button(0) | button(1) | button(8), 0, 0, {}, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        Keyboard k;
        InputDevices d = k.devices();
        d.controller = true;
        d.buttons = c.buttons;
        d.stick_x = c.x;
        d.stick_y = c.y;
        const InputPorts p = ports_for(d, b, c.triggers);
        EXPECT_EQ(p.in0, c.in0) << std::hex << c.buttons;
        EXPECT_EQ(p.in1, c.in1) << std::hex << c.buttons;
    }

    // Keys and pad add up; codes with no button behind them read nothing.
    Keyboard k({26});
    InputDevices d = k.devices();
    d.controller = true;
    d.buttons = 0xFFFFFFFFu & ~(button(11) | button(12) | button(13) | button(14) | button(4) | button(6));
    b.pad[pad_coin] = 50;
    b.pad[pad_start1] = -1;
    b.pad[pad_start2] = 31;
    const InputPorts p = ports_for(d, b, {1, 1});
    EXPECT_EQ(p.in0, 0xFE);
    EXPECT_EQ(p.in1, 0xFF);
}

TEST(PlayInput, RawJoystickHatAndAxes) {
    const struct {
        int32_t hats;
        uint8_t hat;
        int32_t axes, x, y;
        uint32_t buttons;
        uint8_t in0;
    } cases[] = {
        {1, 1, 0, 0, 0, 0, 0xFE},           // up
        {1, 2, 0, 0, 0, 0, 0xFB},           // right
        {1, 4, 0, 0, 0, 0, 0xF7},           // down
        {1, 8, 0, 0, 0, 0, 0xFD},           // left
        {1, 1 | 8, 0, 0, 0, 0, 0xFC},       // a diagonal of the hat gives both
        {0, 1, 0, 0, 0, 0, 0xFF},           // no hat: the value is not read
        {0, 0, 1, -20000, 0, 0, 0xFF},      // one axis is no stick
        {0, 0, 2, -20000, 0, 0, 0xFD},
        {2, 2, 4, 0, -30000, 0, 0xFA},      // hat right and stick up
        {0, 0, 0, 0, 0, button(4) | button(11), 0xFF},  // its buttons are not read
    };
    for (const auto& c : cases) {
        Keyboard k;
        InputDevices d = k.devices();
        d.joystick = true;
        d.hats = c.hats;
        d.hat = c.hat;
        d.axes = c.axes;
        d.stick_x = c.x;
        d.stick_y = c.y;
        d.buttons = c.buttons;
        const InputPorts p = ports_for(d);
        EXPECT_EQ(p.in0, c.in0) << c.hats << " " << int(c.hat) << " " << c.axes;
        EXPECT_EQ(p.in1, 0xFF);
    }

    // With a controller open, the joystick fields are not read.
    Keyboard k;
    InputDevices d = k.devices();
    d.controller = true;
    d.joystick = true;
    d.hats = 1;
    d.hat = 1;
    EXPECT_EQ(ports_for(d).in0, 0xFF);
}

TEST(PlayInput, ReleasedInputsAreWrittenAndInput15Kept) {
    InputPorts ports;
    machine::set_input(ports, 15, true);
    HeldCommands all;
    for (bool& h : all.held) h = true;
    controls::set_play_inputs(ports, all);
    EXPECT_EQ(ports.in0, 0xD0);
    EXPECT_EQ(ports.in1, 0x1F);
    controls::set_play_inputs(ports, HeldCommands{});
    EXPECT_EQ(ports.in0, 0xFF);
    EXPECT_EQ(ports.in1, 0x7F);  // input 15 is not a play input
    EXPECT_EQ(ports.held15, 1);
}

TEST(PlayInput, BindingsPageReleasesEveryPort) {
    for (bool held15 : {false, true}) {
        InputPorts ports;
        ports.in0 = 0x00;
        ports.in1 = 0x00;
        ports.held15 = held15;
        controls::release_play_inputs(ports);
        EXPECT_EQ(ports.in0, 0xFF);
        EXPECT_EQ(ports.in1, held15 ? 0x7F : 0xFF);
        EXPECT_EQ(ports.held15, held15);
    }
}

}  // namespace
}  // namespace vorblix

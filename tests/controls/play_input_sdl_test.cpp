/*
 * Attaches a virtual device through SDL's virtual joystick calls, sets its buttons, axes and hat,
 * and updates SDL so the values can be read back. It then checks that read_input_devices fills
 * InputDevices from either a game controller handle or a raw joystick handle. It also checks that
 * those fields, passed through read_held_commands with default Bindings and then set_play_inputs,
 * give the expected active-low port byte. TearDown closes the handles before it detaches the
 * virtual device.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "controls/play_input_sdl.h"

namespace vorblix {
namespace {

// SDL's joystick layer with one virtual device attached, opened as a game
// controller or as a raw joystick.
class VirtualDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override {
        if (controller) SDL_GameControllerClose(controller);
        if (joystick) SDL_JoystickClose(joystick);
        // index stays -1 unless attach succeeded, so a test that skipped or failed before
        // attaching detaches nothing.
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        SDL_VirtualJoystickDesc desc;
        // SDL_zero clears every descriptor field the test does not set, such as the callbacks and
        // the mappings.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = "test device";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
    }
    // The virtual set calls take an SDL_Joystick, so for a controller this hands over the joystick
    // beneath it.
    SDL_Joystick* device() { return controller ? SDL_GameControllerGetJoystick(controller) : joystick; }

    int index = -1;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(VirtualDevice, ControllerButtonsAndStick) {
    // Using SDL's controller maxima for the counts lines each controller button up with the
    // virtual button of the same index.
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_TRUE(SDL_IsGameController(index));
    controller = SDL_GameControllerOpen(index);
    ASSERT_NE(controller, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(device(), SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(device(), SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(device(), SDL_CONTROLLER_AXIS_LEFTX, -20000);
    SDL_JoystickSetVirtualAxis(device(), SDL_CONTROLLER_AXIS_LEFTY, 15000);
    // Without this update the values set above are not visible to the reads that follow.
    SDL_GameControllerUpdate();

    InputDevices d;
    controls::read_input_devices(controller, nullptr, &d);
    EXPECT_TRUE(d.controller);
    EXPECT_FALSE(d.joystick);
    // buttons holds one bit per SDL controller button, so back (4) and D-pad up (11) give bits 4
    // and 11.
    EXPECT_EQ(d.buttons, (1u << 4) | (1u << 11));
    EXPECT_EQ(d.stick_x, -20000);
    EXPECT_EQ(d.stick_y, 15000);
    EXPECT_NE(d.keys, nullptr);
    EXPECT_EQ(d.key_count, SDL_NUM_SCANCODES);

    // Through the bindings: back is COIN, D-pad up and the stick's left.
    InputPorts ports;
    controls::set_play_inputs(ports, controls::read_held_commands(Bindings{}, d, TriggerButtons{}));
    // The stick's |x| of 20000 beats its |y| of 15000, so the stick reads as left. Bits 0 (up), 1
    // (left) and 5 (coin) are clear: 0xFF minus 0x23 is 0xDC.
    EXPECT_EQ(ports.in0, 0xDC);
}

TEST_F(VirtualDevice, RawJoystickHatAndAxes) {
    attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 4, 1);
    // The raw-joystick path is only reached when SDL does not map the device, so the test cannot
    // run otherwise.
    if (SDL_IsGameController(index)) GTEST_SKIP() << "SDL maps this virtual device as a controller";
    joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHTDOWN);
    SDL_JoystickSetVirtualAxis(joystick, 0, 100);
    SDL_JoystickSetVirtualAxis(joystick, 1, -30000);
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickUpdate();

    InputDevices d;
    controls::read_input_devices(nullptr, joystick, &d);
    EXPECT_FALSE(d.controller);
    EXPECT_TRUE(d.joystick);
    EXPECT_EQ(d.hats, 1);
    EXPECT_EQ(d.hat, SDL_HAT_RIGHTDOWN);
    EXPECT_EQ(d.axes, 2);
    EXPECT_EQ(d.stick_x, 100);
    EXPECT_EQ(d.stick_y, -30000);
    // Raw joystick buttons are not read, so the pressed button 0 leaves buttons empty.
    EXPECT_EQ(d.buttons, 0u);

    InputPorts ports;
    // Bits 0 (up), 2 (right) and 3 (down) clear give 0xF2.
    controls::set_play_inputs(ports, controls::read_held_commands(Bindings{}, d, TriggerButtons{}));
    EXPECT_EQ(ports.in0, 0xF2);  // hat right and down, stick up
}

TEST(PlayInputSdl, NoPadReadsOnlyTheKeyboard) {
    InputDevices d;
    // These stale values are set first to show that a read with no pad clears them.
    d.controller = true;
    d.buttons = 7;
    controls::read_input_devices(nullptr, nullptr, &d);
    EXPECT_FALSE(d.controller);
    EXPECT_FALSE(d.joystick);
    EXPECT_EQ(d.buttons, 0u);
    EXPECT_EQ(d.key_count, SDL_NUM_SCANCODES);
}

}  // namespace
}  // namespace vorblix

// The virtual test pad over SDL: it opens as the pad in use, and its
// callbacks count what the program's vibration and light bar send it, but
// not the stops that SDL sends by itself when a timed rumble runs out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "controls/light_bar.h"
#include "controls/pads.h"
#include "controls/test_pad.h"
#include "controls/vibration.h"

namespace vorblix {
namespace {

void clear_stats() {
    pads::TestPadStats& s = pads::test_pad_stats;
    for (auto* v : {&s.strongest_trigger, &s.strongest_high, &s.strongest_low, &s.trigger_calls, &s.rumble_calls,
                    &s.led_r, &s.led_g, &s.led_b, &s.led_calls})
        *v = 0;
}

class TestPad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        clear_stats();
        log::text.clear();
    }
    void TearDown() override {
        pads::close_pad(state.pad);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }
    // Plugs the test pad in and opens it the way the start-up does.
    void open(const std::string& type) {
        ASSERT_TRUE(pads::attach_test_pad(type));
        state.vibration_level = 2;
        pads::start_pads(state);
        pads::probe_vibration(state);
        ASSERT_NE(state.pad.controller, nullptr);
        sends = pads::sdl_pad_sends(state.pad);
        v.sender.pad = &state.pad;
        v.sender.sends = &sends;
        v.queue.level = 2;
        hook.pad = &state.pad;
        hook.bar = &bar;
        hook.paused = hook.menu_open = hook.bindings_open = hook.focus_paused = &zero;
        hook.option = &one;
        hook.purist = &zero;
        hook.tick_count = &tick;
        hook.sends = &sends;
        hook.read_snapshot = [] { return LightBarSnapshot{}; };
    }

    pads::PadState state;
    PadSends sends;
    Vibration v;
    LightBar bar;
    LightBarHook hook;
    uint8_t zero = 0, one = 1;
    uint64_t tick = 7;
};

TEST_F(TestPad, CountsTheProgramsOwnMotorCommandsOnly) {
    open("ps5");
    EXPECT_NE(log::text.find("Test pad: a virtual standard pad is connected\n"), std::string::npos);
    EXPECT_EQ(pads::pad_kind(state.pad, 0), pad_kind_ps5);
    ASSERT_TRUE(state.pad.has_rumble);

    pads::send_rumble(v.sender, {0.5f, 0.25f, 0.1f, 0.1f});
    pads::send_rumble(v.sender, {1.0f, 0.0f, 0.2f, 0.3f});
    pads::send_rumble(v.sender, {0.1f, 0.1f, 0.0f, 0.0f});
    // SDL stops a timed rumble by itself once its 120 ms have run out.
    SDL_Delay(200);
    SDL_GameControllerUpdate();
    SDL_Delay(10);
    SDL_GameControllerUpdate();
    // The program's own stop now finds SDL's motors stopped, and SDL passes
    // an unchanged value on to no pad. So a fourth call here would be SDL's
    // stop counted, or no stop by SDL at all.
    pads::stop_rumble(v.queue, v.sender);

    EXPECT_EQ(v.sender.sent, 3);
    ASSERT_TRUE(state.pad.has_trigger_rumble);
    EXPECT_EQ(pads::test_pad_stats.rumble_calls.load(), 3);
    EXPECT_EQ(pads::test_pad_stats.trigger_calls.load(), 3);
    EXPECT_EQ(pads::test_pad_rumble_line(),
              "Test pad received: 3 motor commands (strongest big 65535, small 16384 of 65535), 3 trigger-motor "
              "commands (strongest 19661)");
}

TEST_F(TestPad, TheLightBarHookSendsChangesAndTheNeutralBlueAtExit) {
    open("ps4");
    ASSERT_TRUE(pads::pad_has_led(state.pad));
    pads::update_light_bar(hook, false);  // in game, warming up: dark
    pads::update_light_bar(hook, false);  // the same colour: not sent again
    uint8_t paused = 1;
    hook.paused = &paused;
    pads::update_light_bar(hook, false);  // standing still without force: nothing
    pads::update_light_bar(hook, true);   // the menu colour
    pads::restore_light_bar(hook);
    EXPECT_EQ(pads::test_pad_light_line(), "Test pad light bar received: 3 colour commands, last 0,32,255");
    EXPECT_EQ(log::text.substr(log::text.find("Light bar: ")),
              "Light bar: 0,0,0 (dark (no game)) at machine frame 7\n"
              "Light bar: 0,0,48 (menu) at machine frame 7\n"
              "Light bar: 0,32,255 (the neutral blue, put back on exit)\n");
}

TEST_F(TestPad, APadWithoutALightBarGetsNoColour) {
    open("xboxone");
    pads::update_light_bar(hook, false);
    EXPECT_FALSE(state.pad.has_led);
    bar.sent = 1;  // even so, nothing is put back
    pads::restore_light_bar(hook);
    EXPECT_EQ(bar.sent, 0);
    EXPECT_EQ(pads::test_pad_light_line(), "Test pad light bar received: 0 colour commands, last 0,0,0");
    EXPECT_EQ(log::text.find("Light bar"), std::string::npos);
}

}  // namespace
}  // namespace vorblix

#include "controls/test_pad.h"

#include <SDL.h>

#include <algorithm>

#include "log/log.h"

namespace vorblix::pads {
namespace {

void raise_to(std::atomic<int32_t>& strongest, int32_t value) {
    int32_t seen = strongest.load();
    while (value > seen && !strongest.compare_exchange_weak(seen, value)) {
    }
}

int SDLCALL rumble_callback(void* userdata, Uint16 low, Uint16 high) { return test_pad_rumble(userdata, low, high); }
int SDLCALL triggers_callback(void* userdata, Uint16 left, Uint16 right) {
    return test_pad_rumble_triggers(userdata, left, right);
}
int SDLCALL led_callback(void* userdata, Uint8 r, Uint8 g, Uint8 b) { return test_pad_set_led(userdata, r, g, b); }

}  // namespace

TestPadStats test_pad_stats;

int test_pad_rumble(void*, uint16_t low, uint16_t high) {
    TestPadStats& s = test_pad_stats;
    s.rumble_calls += 1;
    raise_to(s.strongest_big, low);
    raise_to(s.strongest_small, high);
    return 0;
}

int test_pad_rumble_triggers(void*, uint16_t left, uint16_t right) {
    TestPadStats& s = test_pad_stats;
    s.trigger_calls += 1;
    raise_to(s.strongest_trigger, std::max(left, right));
    return 0;
}

int test_pad_set_led(void*, uint8_t r, uint8_t g, uint8_t b) {
    TestPadStats& s = test_pad_stats;
    s.led_calls += 1;
    s.led_red = r;
    s.led_green = g;
    s.led_blue = b;
    return 0;
}

TestPadType test_pad_type(const std::string& word) {
    if (word == "xbox360") return {0x045E, 0x028E, false};
    if (word == "xboxone") return {0x045E, 0x02EA, false};
    if (word == "ps4") return {0x054C, 0x09CC, true};
    if (word == "ps5") return {0x054C, 0x0CE6, true};
    return {};
}

void attach_test_pad(const std::string& virtual_type) {
    const TestPadType type = test_pad_type(virtual_type);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 21;
    desc.nhats = 0;
    desc.vendor_id = type.vendor;
    desc.product_id = type.product;
    desc.name = "Virtual test pad";
    desc.Rumble = rumble_callback;
    desc.RumbleTriggers = triggers_callback;
    if (type.light_bar) desc.SetLED = led_callback;
    // SDL drops pad input while no window of the program has the keyboard
    // focus, and a test run under a dummy or virtual display never gets it:
    // the scripted values must reach the game all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_JoystickAttachVirtualEx(&desc) < 0)
        log::write_line(std::string("Test pad: could not create (") + SDL_GetError() + ")");
    else
        log::write_line("Test pad: a virtual standard pad is connected");
}

std::string test_pad_light_line() {
    const TestPadStats& s = test_pad_stats;
    return "Test pad light bar received: " + std::to_string(s.led_calls.load()) + " colour commands, last " +
           std::to_string(s.led_red.load()) + "," + std::to_string(s.led_green.load()) + "," +
           std::to_string(s.led_blue.load());
}

std::string test_pad_motor_line() {
    const TestPadStats& s = test_pad_stats;
    return "Test pad received: " + std::to_string(s.rumble_calls.load()) + " motor commands (strongest big " +
           std::to_string(s.strongest_big.load()) + ", small " + std::to_string(s.strongest_small.load()) +
           " of 65535), " + std::to_string(s.trigger_calls.load()) + " trigger-motor commands (strongest " +
           std::to_string(s.strongest_trigger.load()) + ")";
}

}  // namespace vorblix::pads

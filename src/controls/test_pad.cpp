/*
 * Plugs a virtual SDL game controller in for test runs and records the commands the program sends
 * it. attach_test_pad describes the device with SDL's full axis and button counts and the vendor
 * and product for the requested type, then points its callbacks at small trampolines. Each
 * callback counts only while at least one OwnSend object is alive, and keeps maximum strengths
 * with a compare-exchange loop. The two line functions format the totals for the exit report.
 */
#include "controls/test_pad.h"

#include <SDL.h>

#include "controls/pad.h"
#include "log/log.h"

namespace vorblix::pads {

TestPadStats test_pad_stats;

namespace {

// A count rather than a flag, so OwnSend objects may nest.
std::atomic<int32_t> own_sends{0};

bool own() { return own_sends.load() > 0; }

// On a failed exchange, now is reloaded with the stored value and the test repeats. For example,
// with 300 stored, v = 500 stores 500, while v = 200 leaves 300.
void raise(std::atomic<int32_t>& strongest, int32_t v) {
    int32_t now = strongest.load();
    while (v > now && !strongest.compare_exchange_weak(now, v)) {
    }
}

// The trampolines adapt SDL's callback signatures to the public test_pad functions.
int rumble_callback(void* userdata, Uint16 low, Uint16 high) { return test_pad_rumble(userdata, low, high); }
int triggers_callback(void* userdata, Uint16 left, Uint16 right) {
    return test_pad_rumble_triggers(userdata, left, right);
}
int led_callback(void* userdata, Uint8 r, Uint8 g, Uint8 b) { return test_pad_set_led(userdata, r, g, b); }

std::string n(const std::atomic<int32_t>& v) { return std::to_string(v.load()); }

}  // namespace

OwnSend::OwnSend() { ++own_sends; }
OwnSend::~OwnSend() { --own_sends; }

int test_pad_rumble(void*, uint16_t low, uint16_t high) {
    if (!own()) return 0;
    ++test_pad_stats.rumble_calls;
    raise(test_pad_stats.strongest_low, low);
    raise(test_pad_stats.strongest_high, high);
    return 0;
}

int test_pad_rumble_triggers(void*, uint16_t left, uint16_t right) {
    if (!own()) return 0;
    ++test_pad_stats.trigger_calls;
    // Only the stronger of the two trigger values is kept.
    raise(test_pad_stats.strongest_trigger, left > right ? left : right);
    return 0;
}

int test_pad_set_led(void*, uint8_t r, uint8_t g, uint8_t b) {
    if (!own()) return 0;
    ++test_pad_stats.led_calls;
    test_pad_stats.led_r = r;
    test_pad_stats.led_g = g;
    test_pad_stats.led_b = b;
    return 0;
}

bool attach_test_pad(const std::string& type) {
    const PadFamilyIds ids = family_ids(type);
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // Declared as a game controller with every SDL axis and button, so SDL can treat it as a
    // standard pad.
    d.type = Uint16(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.nhats = 0;
    d.name = "Virtual test pad";
    d.vendor_id = ids.vendor;
    d.product_id = ids.product;
    d.Rumble = rumble_callback;
    d.RumbleTriggers = triggers_callback;
    // Other types keep SetLED null from SDL_zero, so the pad reports no light bar.
    if (type == "ps4" || type == "ps5") d.SetLED = led_callback;
    // SDL drops pad input while no window of the program has the keyboard
    // focus, and a test run under a dummy or virtual display never gets it:
    // the scripted values must reach the game all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_JoystickAttachVirtualEx(&d) < 0) {
        log::write_line(std::string("Test pad: could not create (") + SDL_GetError() + ")");
        return false;
    }
    log::write_line("Test pad: a virtual standard pad is connected");
    return true;
}

std::string test_pad_light_line() {
    const TestPadStats& s = test_pad_stats;
    return "Test pad light bar received: " + n(s.led_calls) + " colour commands, last " + n(s.led_r) + "," +
           n(s.led_g) + "," + n(s.led_b);
}

std::string test_pad_rumble_line() {
    const TestPadStats& s = test_pad_stats;
    return "Test pad received: " + n(s.rumble_calls) + " motor commands (strongest big " + n(s.strongest_low) +
           ", small " + n(s.strongest_high) + " of 65535), " + n(s.trigger_calls) +
           " trigger-motor commands (strongest " + n(s.strongest_trigger) + ")";
}

}  // namespace vorblix::pads

#pragma once
// The virtual test pad: a game controller of the program's own through SDL's
// virtual joystick, for runs without a real pad. It has no motors or light;
// its callbacks count what the program sends it, and the exit report shows
// the counts.
#include <atomic>
#include <cstdint>
#include <string>

namespace vorblix::pads {

// What the test pad received. The callbacks run inside the program's own
// rumble and LED calls on the main thread; the counters are atomics all the
// same.
struct TestPadStats {
    std::atomic<int32_t> strongest_trigger{0};
    std::atomic<int32_t> strongest_high{0};  // the small motor
    std::atomic<int32_t> strongest_low{0};   // the big motor
    std::atomic<int32_t> trigger_calls{0};
    std::atomic<int32_t> rumble_calls{0};
    std::atomic<int32_t> led_r{0}, led_g{0}, led_b{0};
    std::atomic<int32_t> led_calls{0};
};
extern TestPadStats test_pad_stats;

// Marks the program's own sends to the pad for as long as it lives. SDL
// itself also calls the callbacks, from its joystick update, to stop a timed
// rumble or to renew one; those are not the program's commands and are not
// counted.
class OwnSend {
public:
    OwnSend();
    ~OwnSend();
    OwnSend(const OwnSend&) = delete;
    OwnSend& operator=(const OwnSend&) = delete;
};

// The callbacks (userdata unused); each returns 0.
int test_pad_rumble(void* userdata, uint16_t low, uint16_t high);
int test_pad_rumble_triggers(void* userdata, uint16_t left, uint16_t right);
int test_pad_set_led(void* userdata, uint8_t r, uint8_t g, uint8_t b);

// Plugs the test pad in, its vendor and product by the --virtual-type word
// (a light bar for "ps4" and "ps5" only), and logs the result. False when
// SDL refused it; the run goes on without it.
bool attach_test_pad(const std::string& type);

// "Test pad light bar received: ..." and "Test pad received: ..." of the
// exit report.
std::string test_pad_light_line();
std::string test_pad_rumble_line();

}  // namespace vorblix::pads

#pragma once
// The virtual test pad: a game controller of the program's own, plugged in
// through SDL's virtual joysticks so that a scripted run has a pad without
// hardware. It has no motors or light; its callbacks count what they are
// sent, and the counts are logged at exit.
#include <atomic>
#include <cstdint>
#include <string>

namespace vorblix::pads {

// What the virtual pad received. The callbacks run inside the program's own
// rumble and LED calls on the main thread; the counters are atomic all the
// same.
struct TestPadStats {
    std::atomic<int32_t> strongest_trigger{0};
    std::atomic<int32_t> strongest_small{0};  // high-frequency motor
    std::atomic<int32_t> strongest_big{0};    // low-frequency motor
    std::atomic<int32_t> trigger_calls{0};
    std::atomic<int32_t> rumble_calls{0};
    std::atomic<int32_t> led_red{0};
    std::atomic<int32_t> led_green{0};
    std::atomic<int32_t> led_blue{0};
    std::atomic<int32_t> led_calls{0};
};

extern TestPadStats test_pad_stats;

int test_pad_rumble(void* userdata, uint16_t low, uint16_t high);
int test_pad_rumble_triggers(void* userdata, uint16_t left, uint16_t right);
int test_pad_set_led(void* userdata, uint8_t r, uint8_t g, uint8_t b);

// The USB ids the virtual pad shows for a --virtual-type word, and whether
// it has a light bar ("ps4" and "ps5" only); 0:0 for any other word.
struct TestPadType {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool light_bar = false;
};
TestPadType test_pad_type(const std::string& word);

// Attaches the virtual pad of that type and logs whether it worked; the run
// goes on without it when SDL refuses.
void attach_test_pad(const std::string& virtual_type);

// "Test pad light bar received: ..." and "Test pad received: ..." from the
// counters.
std::string test_pad_light_line();
std::string test_pad_motor_line();

}  // namespace vorblix::pads

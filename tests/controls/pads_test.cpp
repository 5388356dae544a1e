// The pad in use over SDL virtual devices: each family by its vendor and
// product ids, hot-plug both ways (a joystick and a controller event for
// every device), the triggers as buttons and the last-device rules.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/pads.h"

namespace vorblix {
namespace {

// Stubs that report success. attach hands them to a virtual device only when it should have
// motors, and the probe then logs "motors ok" and "trigger motors ok".
int rumble(void*, Uint16, Uint16) { return 0; }
int rumble_triggers(void*, Uint16, Uint16) { return 0; }

// Splits log::text at each newline; any text after the last newline is not returned as a line.
std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log::text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log::text.substr(start, end - start));
    return lines;
}

// rfind(prefix, 0) == 0 is a starts-with test, so this counts the lines that begin with prefix.
int count_lines(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : log_lines()) n += line.rfind(prefix, 0) == 0;
    return n;
}

bool logged(const std::string& line) {
    for (const std::string& l : log_lines())
        if (l == line) return true;
    return false;
}

// Each test gets the game-controller and event subsystems, an empty event queue and an empty log.
// state and hotplug_events live in the fixture for the length of the test.
class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        drain();
        log::text.clear();
    }
    void TearDown() override {
        // The open pad is closed before the devices go. Detaching index 0 until none are left
        // works because the remaining indices move down after each detach.
        pads::close_pad(state.pad);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }

    // A virtual device; a game controller unless raw. Returns its index.
    int attach(uint16_t vendor, uint16_t product, const char* name, bool motors = false, bool raw = false) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // A raw device is given an unknown type with 2 axes and 4 buttons, so it is opened as a
        // plain joystick and not as a controller. A controller gets every standard axis and
        // button.
        d.type = Uint16(raw ? SDL_JOYSTICK_TYPE_UNKNOWN : SDL_JOYSTICK_TYPE_GAMECONTROLLER);
        d.naxes = raw ? 2 : SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = raw ? 4 : SDL_CONTROLLER_BUTTON_MAX;
        d.vendor_id = vendor;
        d.product_id = product;
        d.name = name;
        // Only with motors does the device get rumble callbacks, which is what has_rumble reflects
        // after the probe.
        if (motors) {
            d.Rumble = rumble;
            d.RumbleTriggers = rumble_triggers;
        }
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    // The index of the virtual device whose name is given.
    static int index_of(const char* name) {
        // Looks the device up by name because indices shift as devices come and go; returns -1
        // when no name matches.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (std::string(SDL_JoystickNameForIndex(i)) == name) return i;
        return -1;
    }
    static void detach(const char* name) { SDL_JoystickDetachVirtual(index_of(name)); }
    // Pumping updates the device state, then every queued event is thrown away. Later reads see
    // the new state, and the pads get no events to handle.
    static void drain() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Hands every pending hot-plug event to the pads, the way the main loop
    // does; returns how many of them found the open controller removed.
    int deliver() {
        // Only the four add and remove event types are counted in hotplug_events. Every event goes
        // to handle_hotplug in queue order, and its results are summed.
        SDL_PumpEvents();
        int removed = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            hotplug_events += e.type == SDL_JOYDEVICEADDED || e.type == SDL_CONTROLLERDEVICEADDED ||
                              e.type == SDL_JOYDEVICEREMOVED || e.type == SDL_CONTROLLERDEVICEREMOVED;
            removed += pads::handle_hotplug(state, e);
        }
        return removed;
    }

    pads::PadState state;
    int hotplug_events = 0;
};

TEST_F(Pads, EachFamilyByItsIdsGivesItsTypeKindProfileAndBanner) {
    struct Case {
        const char* name;
        uint16_t vendor, product;
        bool motors;
        int type;
        PadKind kind;
        RumbleProfile profile;
        const char* vibration;
    };
    const Case cases[] = {
        {"xbox360", 0x045E, 0x028E, true, 1, pad_kind_xbox, rumble_xbox,
         "Vibration: Xbox pad, motors ok, trigger motors ok, setting full"},
        {"xboxone", 0x045E, 0x02EA, false, 2, pad_kind_xbox, rumble_xbox,
         "Vibration: Xbox pad, no rumble motors, no trigger motors, setting full"},
        {"ps3", 0x054C, 0x0268, false, 3, pad_kind_ps4, rumble_ps4,
         "Vibration: PlayStation 4 pad, no rumble motors, no trigger motors, setting full"},
        {"ps4", 0x054C, 0x09CC, true, 4, pad_kind_ps4, rumble_ps4,
         "Vibration: PlayStation 4 pad, motors ok, trigger motors ok, setting full"},
        {"ps5", 0x054C, 0x0CE6, false, 7, pad_kind_ps5, rumble_ps5,
         "Vibration: PlayStation 5 pad, no rumble motors, no trigger motors, setting full"},
        {"switch pro", 0x057E, 0x2009, false, 5, pad_kind_other, rumble_other,
         "Vibration: other pad, no rumble motors, no trigger motors, setting full"},
        {"no ids", 0, 0, false, 6, pad_kind_other, rumble_other,
         "Vibration: other pad, no rumble motors, no trigger motors, setting full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = pads::PadState{};
        // Level 2 logs as "setting full"; a default state logs "setting off", as the hot-plug
        // tests expect.
        state.vibration_level = 2;
        log::text.clear();
        attach(c.vendor, c.product, c.name, c.motors);
        // The device is present before start_pads, so the start-up scan finds it; its add events
        // are flushed and never delivered.
        drain();
        // Taken before start_pads, so the banner deadline set during it is at least before +
        // banner_ms.
        const uint64_t before = SDL_GetTicks64();
        pads::start_pads(state);
        // The profile, has_rumble and "Vibration:" line checked below are all read after this
        // probe.
        pads::probe_vibration(state);
        ASSERT_NE(state.pad.controller, nullptr);
        EXPECT_EQ(state.pad.joystick, nullptr);
        EXPECT_EQ(int(SDL_GameControllerGetType(state.pad.controller)), c.type);
        EXPECT_EQ(pads::pad_kind(state.pad, 0), c.kind);
        EXPECT_EQ(state.pad.profile, c.profile);
        EXPECT_EQ(state.pad.has_rumble, c.motors);
        char seen[120];
        std::snprintf(seen, sizeof seen, "Pads seen: #0 \"%s\" type %d vendor:product %04X:%04X", c.name, c.type,
                      unsigned(c.vendor), unsigned(c.product));
        EXPECT_TRUE(logged(seen)) << log::text;
        EXPECT_TRUE(logged(std::string("Gamepad: ") + c.name)) << log::text;
        EXPECT_TRUE(logged(std::string("Gamepad icon: ") + pads::kind_name(c.kind) + " connected")) << log::text;
        EXPECT_TRUE(logged(c.vibration)) << log::text;
        EXPECT_EQ(state.banner.kind, c.kind);
        EXPECT_EQ(state.banner.connected, 1);
        EXPECT_GE(state.banner.deadline, before + pads::banner_ms);

        // Pulled out: the joystick and the controller event both come, and
        // only the first finds the controller gone.
        detach(c.name);
        // Reset here so that the count of 2 below covers only this removal's events.
        hotplug_events = 0;
        EXPECT_EQ(deliver(), 1);
        EXPECT_EQ(hotplug_events, 2);
        EXPECT_EQ(state.pad.controller, nullptr);
        EXPECT_EQ(state.pad.name, "");
        EXPECT_EQ(count_lines("Gamepad removed"), 1);
        EXPECT_TRUE(logged(std::string("Gamepad icon: ") + pads::kind_name(c.kind) + " removed")) << log::text;
        EXPECT_EQ(state.banner.connected, 0);
        EXPECT_EQ(pads::pad_kind(state.pad, 0), pad_kind_none);
    }
}

TEST_F(Pads, HotPlugOpensTheFirstPadOnceAndTheNextOneOnRemoval) {
    // With no device attached, start_pads opens nothing and logs no line starting with "Gamepad".
    pads::start_pads(state);
    EXPECT_EQ(state.pad.controller, nullptr);
    EXPECT_EQ(count_lines("Gamepad"), 0);

    attach(0x045E, 0x028E, "first pad", true);
    // Attached after start-up, the pad arrives through its add events. Each of the two logs "Pads
    // seen", yet the pad is connected, probed and announced only once.
    deliver();
    ASSERT_NE(state.pad.controller, nullptr);
    EXPECT_EQ(count_lines("Gamepad connected: first pad"), 1);
    EXPECT_EQ(count_lines("Gamepad icon: XBOX connected"), 1);
    EXPECT_EQ(count_lines("Vibration: Xbox pad, motors ok"), 1);
    EXPECT_EQ(count_lines("Pads seen: #0"), 2);  // once for each of the two events

    // A second pad while one is open is only seen.
    attach(0x054C, 0x0CE6, "second pad");
    deliver();
    EXPECT_EQ(state.pad.name, "first pad");
    EXPECT_EQ(count_lines("Gamepad connected: "), 1);

    // The first one goes: the second takes over at once, probed and shown.
    log::text.clear();
    detach("first pad");
    EXPECT_EQ(deliver(), 1);
    ASSERT_NE(state.pad.controller, nullptr);
    EXPECT_EQ(state.pad.name, "second pad");
    EXPECT_EQ(state.pad.profile, rumble_ps5);
    EXPECT_EQ(state.pad.has_rumble, 0);
    // The old icon's removal is logged before the removal itself, and the new pad is connected and
    // probed before its icon is shown. Vibration reads "off" because this test left
    // vibration_level at its default.
    const std::vector<std::string> expected = {
        "Gamepad icon: XBOX removed",
        "Gamepad removed",
        "Gamepad connected: second pad",
        "Vibration: PlayStation 5 pad, no rumble motors, no trigger motors, setting off",
        "Gamepad icon: PS5 connected",
    };
    EXPECT_EQ(log_lines(), expected);
    EXPECT_EQ(state.banner.kind, pad_kind_ps5);
    EXPECT_EQ(state.banner.connected, 1);

    // The same name comes back after a removal: it is logged again.
    detach("second pad");
    EXPECT_EQ(deliver(), 1);
    attach(0x054C, 0x0CE6, "second pad");
    deliver();
    // The log was last cleared before the takeover, so one "connected" line comes from the
    // takeover and one from the re-attach.
    EXPECT_EQ(count_lines("Gamepad connected: second pad"), 2);
}

TEST_F(Pads, RawJoystickNamesKindAndTheControllerAfterIt) {
    // The raw stick is attached first, so it takes index 0 and is opened as a plain joystick; the
    // controller after it stays closed while the stick is open.
    attach(0, 0, "stick", false, true);
    attach(0x045E, 0x02EA, "after the stick", true);
    drain();
    pads::start_pads(state);
    pads::probe_vibration(state);
    ASSERT_NE(state.pad.joystick, nullptr);
    EXPECT_EQ(state.pad.controller, nullptr);
    EXPECT_EQ(state.pad.name, "stick (not a standard pad)");
    EXPECT_TRUE(logged("Pads seen: #0 \"stick\" type 6 vendor:product 0000:0000 (not a standard pad)")) << log::text;
    EXPECT_TRUE(logged("Gamepad icon: PAD connected")) << log::text;
    EXPECT_EQ(count_lines("Vibration: "), 0);  // no controller, nothing to probe
    for (int symbols : {0, 4}) EXPECT_EQ(pads::pad_kind(state.pad, symbols), pad_kind_other) << symbols;
    // Symbols 1, 2 and 3 give the kind with that very number, overriding the stick's own kind.
    for (int symbols : {1, 2, 3}) EXPECT_EQ(pads::pad_kind(state.pad, symbols), symbols) << symbols;

    log::text.clear();
    detach("stick");
    // The raw stick yields no controller removal, so deliver counts 0, yet the next device is
    // still opened.
    EXPECT_EQ(deliver(), 0);  // it was not a controller
    ASSERT_NE(state.pad.controller, nullptr);
    EXPECT_EQ(state.pad.name, "after the stick");
    // The controller that takes over is probed like any other.
    EXPECT_EQ(state.pad.profile, rumble_xbox);
    EXPECT_EQ(state.pad.has_rumble, 1);
    // Unlike the hot-plug takeover, no "Gamepad icon" line follows for the new controller;
    // vibration reads "off" at the default level.
    const std::vector<std::string> expected = {
        "Gamepad icon: PAD removed",
        "Gamepad removed",
        "Gamepad connected: after the stick",
        "Vibration: Xbox pad, motors ok, trigger motors ok, setting off",
    };
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(Pads, PadsSeenKeepsALongNameWhole) {
    const std::string name(400, 'n');
    attach(0x045E, 0x028E, name.c_str());
    drain();
    pads::log_pads_seen();
    EXPECT_EQ(log_lines().at(0), "Pads seen: #0 \"" + name + "\" type 1 vendor:product 045E:028E");
}

// The controller reads a virtual trigger's -32768..32767 as 0..32767: the
// raw value that reads as v.
void set_trigger(SDL_Joystick* j, SDL_GameControllerAxis axis, int v) {
    // Adding 32766 before dividing by 32767 rounds up, so the controller reads back exactly v: v =
    // 0 gives -32768, and v = 32767 gives 65535 - 32768 = 32767. min keeps the result within
    // Sint16.
    const int raw = int((int64_t{v} * 65535 + 32766) / 32767) - 32768;
    SDL_JoystickSetVirtualAxis(j, axis, Sint16(std::min(raw, 32767)));
}

TEST_F(Pads, TriggerThresholdsPushButtonEvents) {
    attach(0x045E, 0x028E, "pad");
    drain();
    pads::start_pads(state);
    ASSERT_NE(state.pad.controller, nullptr);
    SDL_Joystick* j = SDL_GameControllerGetJoystick(state.pad.controller);
    struct Step {
        int16_t left, right;
        std::vector<std::pair<uint32_t, int>> pushed;  // event type and button
    };
    // Codes 100 and 101 are the left and right triggers as buttons. A step pushes an event only
    // for a trigger whose pressed state changed, left first, as the fifth step shows.
    const Step steps[] = {
        {16384, 0, {}},
        {16385, 0, {{SDL_CONTROLLERBUTTONDOWN, 100}}},
        {8192, 32767, {{SDL_CONTROLLERBUTTONDOWN, 101}}},
        {8191, 32767, {{SDL_CONTROLLERBUTTONUP, 100}}},
        {32767, 0, {{SDL_CONTROLLERBUTTONDOWN, 100}, {SDL_CONTROLLERBUTTONUP, 101}}},
        {32767, 30000, {{SDL_CONTROLLERBUTTONDOWN, 101}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.left) + "/" + std::to_string(s.right));
        set_trigger(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, s.left);
        set_trigger(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, s.right);
        drain();  // reads the new axes; the axis events are of no interest here
        ASSERT_EQ(SDL_GameControllerGetAxis(state.pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT), s.left);
        ASSERT_EQ(SDL_GameControllerGetAxis(state.pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), s.right);
        // poll_pad returns how many button events it pushed onto SDL's queue; the loop below reads
        // them back.
        EXPECT_EQ(pads::poll_pad(state), int(s.pushed.size()));
        std::vector<std::pair<uint32_t, int>> got;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type != SDL_CONTROLLERBUTTONDOWN && e.type != SDL_CONTROLLERBUTTONUP) continue;
            EXPECT_EQ(e.cbutton.state, e.type == SDL_CONTROLLERBUTTONDOWN);
            EXPECT_EQ(e.cbutton.which, 0);
            got.emplace_back(e.type, e.cbutton.button);
        }
        EXPECT_EQ(got, s.pushed);
    }
    // Pulled out with the right trigger held: cleared, with no release.
    ASSERT_EQ(state.triggers.right, 1);
    detach("pad");
    deliver();
    // Removal clears both trigger states without pushing a release, and poll_pad then pushes
    // nothing.
    EXPECT_EQ(state.triggers.left, 0);
    EXPECT_EQ(state.triggers.right, 0);
    EXPECT_EQ(pads::poll_pad(state), 0);
}

SDL_Event event_of(uint32_t type) {
    SDL_Event e{};
    e.type = type;
    return e;
}
SDL_Event motion(int xrel, int yrel) {
    SDL_Event e = event_of(SDL_MOUSEMOTION);
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}
SDL_Event axis(uint8_t which, int16_t value) {
    SDL_Event e = event_of(SDL_CONTROLLERAXISMOTION);
    e.caxis.axis = which;
    e.caxis.value = value;
    return e;
}

TEST(LastDevice, EventsChangeTheDeviceAndAnnounceItOnce) {
    struct Step {
        const char* what;
        SDL_Event event;
        int32_t now, shown;
        const char* line;  // null: nothing logged
    };
    // A mouse motion of one pixel each way is ignored, while one of two counts. The trigger axis 4
    // does not count, and a stick must be more than 12000 from centre. The mouse changes only
    // shown and leaves now on the keyboard, while a pad changes both. A line is logged only when
    // shown changes, and it names the kind set in last.kind.
    const Step steps[] = {
        {"a key", event_of(SDL_KEYDOWN), device_keyboard, device_keyboard,
         "Input: the last device used is now KEYBOARD"},
        {"another key", event_of(SDL_KEYDOWN), device_keyboard, device_keyboard, nullptr},
        {"a small mouse motion", motion(1, -1), device_keyboard, device_keyboard, nullptr},
        {"a mouse motion", motion(-2, 1), device_keyboard, device_mouse, "Input: the last device used is now MOUSE"},
        {"a wheel", event_of(SDL_MOUSEWHEEL), device_keyboard, device_mouse, nullptr},
        {"the key after the mouse", event_of(SDL_KEYDOWN), device_keyboard, device_keyboard,
         "Input: the last device used is now KEYBOARD"},
        {"a click", event_of(SDL_MOUSEBUTTONDOWN), device_keyboard, device_mouse,
         "Input: the last device used is now MOUSE"},
        {"a trigger axis", axis(4, 32767), device_keyboard, device_mouse, nullptr},
        {"a stick inside its dead zone", axis(1, -12000), device_keyboard, device_mouse, nullptr},
        {"a stick", axis(3, -12001), device_pad, device_pad, "Input: the last device used is now PAD (PS4)"},
        {"a pad button", event_of(SDL_CONTROLLERBUTTONDOWN), device_pad, device_pad, nullptr},
        {"a button released", event_of(SDL_CONTROLLERBUTTONUP), device_pad, device_pad, nullptr},
    };
    pads::PadState s;
    s.last.kind = pad_kind_ps4;
    for (const Step& step : steps) {
        log::text.clear();
        pads::note_device(s, step.event);
        EXPECT_EQ(s.last.now, step.now) << step.what;
        EXPECT_EQ(s.last.shown, step.shown) << step.what;
        EXPECT_EQ(log::text, step.line ? std::string(step.line) + "\n" : "") << step.what;
    }

    // In Purist mode nothing is tracked.
    pads::PadState purist;
    purist.purist = 1;
    for (const Step& step : steps) pads::note_device(purist, step.event);
    // Purist leaves the defaults: now on the keyboard and shown on none.
    EXPECT_EQ(purist.last.now, device_keyboard);
    EXPECT_EQ(purist.last.shown, device_none);
}

TEST(PadBanner, StepRedrawsOnANewDeadlineAndWhenItRunsOut) {
    PadBanner b;
    uint64_t before = 0;
    // Showing at 5,000,000,000 sets a deadline 3500 ms later, kept exact in 64 bits.
    pads::show_pad_icon(b, true, pad_kind_xbox, 5'000'000'000ull);  // past the 32-bit millisecond wrap
    EXPECT_EQ(b.deadline, 5'000'003'500ull);
    // banner_step reports a redraw when the deadline differs from the one held in before, which it
    // then updates. It reports one again once time reaches the deadline, which it clears to 0.
    EXPECT_TRUE(pads::banner_step(b, before, 5'000'000'001ull));
    EXPECT_FALSE(pads::banner_step(b, before, 5'000'003'499ull));
    // The banner shows strictly before its deadline: yes at 3499 ms in, no at 3500.
    EXPECT_TRUE(pads::banner_showing(b, 5'000'003'499ull));
    EXPECT_FALSE(pads::banner_showing(b, 5'000'003'500ull));
    EXPECT_TRUE(pads::banner_step(b, before, 5'000'003'500ull));
    EXPECT_EQ(b.deadline, 0u);
    EXPECT_FALSE(pads::banner_showing(b, 1));
}

}  // namespace
}  // namespace vorblix

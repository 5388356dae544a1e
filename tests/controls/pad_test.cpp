// Pad kinds and vibration families by controller type, the kind a pad
// shows under PAD SYMBOLS, and the trigger thresholds.
#include <gtest/gtest.h>

#include <vector>

#include "controls/pad.h"

namespace vorblix {
namespace {

// Types 1 and 2 give the Xbox kind and profile, 3 and 4 the PS4 pair and 7 the PS5 pair. Every
// other value tried, negative and out of range included, falls back to other for both.
TEST(PadKind, ControllerTypesGiveKindAndProfile) {
    struct Case {
        int type;
        PadKind kind;
        RumbleProfile profile;
    };
    const Case cases[] = {
        {-1, pad_kind_other, rumble_other}, {0, pad_kind_other, rumble_other}, {1, pad_kind_xbox, rumble_xbox},
        {2, pad_kind_xbox, rumble_xbox},    {3, pad_kind_ps4, rumble_ps4},     {4, pad_kind_ps4, rumble_ps4},
        {5, pad_kind_other, rumble_other},  {6, pad_kind_other, rumble_other}, {7, pad_kind_ps5, rumble_ps5},
        {8, pad_kind_other, rumble_other},  {99, pad_kind_other, rumble_other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pads::kind_for_controller_type(c.type), c.kind) << c.type;
        EXPECT_EQ(pads::profile_for_controller_type(c.type), c.profile) << c.type;
    }
}

TEST(PadKind, PadSymbolsChooseTheStyleOfAnyOpenPad) {
    struct Case {
        bool controller, joystick;
        int type, symbols;
        PadKind kind;
    };
    // Symbols 0 and 4 follow the pad itself, with a raw joystick counting as other. Symbols 1 to 3
    // force the kind whatever the pad's type, but with no pad open the answer stays none.
    const Case cases[] = {
        {false, false, 0, 0, pad_kind_none}, {false, false, 0, 2, pad_kind_none},  // no pad
        {false, true, 0, 0, pad_kind_other}, {false, true, 0, 2, pad_kind_ps4},    // raw joystick
        {true, false, 7, 0, pad_kind_ps5},   {true, false, 7, 1, pad_kind_xbox},
        {true, false, 1, 3, pad_kind_ps5},   {true, false, 1, 4, pad_kind_xbox},   // 4 is no choice
    };
    for (const Case& c : cases)
        EXPECT_EQ(pads::pad_kind(c.controller, c.joystick, c.type, c.symbols), c.kind)
            << c.controller << c.joystick << " type " << c.type << " symbols " << c.symbols;
}

// Out-of-range indices fall back: profile 9 reads "other", and an unknown family name gives vendor
// 0.
TEST(PadKind, NamesAndFamilyIds) {
    EXPECT_STREQ(pads::kind_name(0), "");
    EXPECT_STREQ(pads::kind_name(3), "PS5");
    EXPECT_STREQ(pads::kind_name(4), "PAD");
    EXPECT_STREQ(pads::profile_name(2), "PlayStation 4");
    EXPECT_STREQ(pads::profile_name(9), "other");
    EXPECT_STREQ(pads::device_name(2), "MOUSE");
    EXPECT_STREQ(pads::device_name(0), "NONE");
    EXPECT_EQ(pads::family_ids("ps5").product, 0x0CE6);
    EXPECT_EQ(pads::family_ids("xboxone").vendor, 0x045E);
    EXPECT_EQ(pads::family_ids("other").vendor, 0);
}

// A trigger presses above 16384 and releases below 8192, so a value in between keeps the previous
// state. Events come only on a change, left (code 100) before right (101), and a negative value
// counts as released.
TEST(TriggerButtons, PressAboveHalfReleaseAtAQuarter) {
    struct Step {
        int left, right;
        std::vector<std::pair<int32_t, uint8_t>> events;
        uint8_t left_after, right_after;
    };
    const Step steps[] = {
        {16384, 0, {}, 0, 0},
        {16385, 0, {{100, 1}}, 1, 0},
        {8192, 0, {}, 1, 0},
        {8191, 0, {{100, 0}}, 0, 0},
        {32767, 32767, {{100, 1}, {101, 1}}, 1, 1},
        {-32768, -32768, {{100, 0}, {101, 0}}, 0, 0},
        {10000, 20000, {{101, 1}}, 0, 1},
    };
    // One TriggerButtons carries through all steps, so each step's events depend on the step
    // before it.
    TriggerButtons t;
    for (const Step& s : steps) {
        // Two slots suffice: each trigger gives at most one event per call.
        PadButtonEvent out[2];
        const int n = controls::update_trigger_buttons(t, s.left, s.right, out);
        std::vector<std::pair<int32_t, uint8_t>> got;
        for (int i = 0; i < n; ++i) got.emplace_back(out[i].code, out[i].pressed);
        EXPECT_EQ(got, s.events) << s.left << "/" << s.right;
        EXPECT_EQ(t.left, s.left_after) << s.left;
        EXPECT_EQ(t.right, s.right_after) << s.right;
    }
}

}  // namespace
}  // namespace vorblix

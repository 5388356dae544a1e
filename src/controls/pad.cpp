// Pad kinds, vibration families, names and the trigger thresholds.
#include "controls/pad.h"

#include "controls/bindings.h"

namespace vorblix {
namespace pads {
namespace {

// By SDL controller type 1-7: Xbox 360, Xbox One, PS3, PS4, Switch Pro,
// virtual, PS5.
struct TypeRow {
    PadKind kind;
    RumbleProfile profile;
};
// Indexed by SDL controller type. Row 0 serves unknown types and any type out of range.
constexpr TypeRow type_rows[8] = {
    {pad_kind_other, rumble_other},  // 0 unknown
    {pad_kind_xbox, rumble_xbox},    // 1 Xbox 360
    {pad_kind_xbox, rumble_xbox},    // 2 Xbox One
    {pad_kind_ps4, rumble_ps4},      // 3 PS3
    {pad_kind_ps4, rumble_ps4},      // 4 PS4
    {pad_kind_other, rumble_other},  // 5 Switch Pro
    {pad_kind_other, rumble_other},  // 6 virtual
    {pad_kind_ps5, rumble_ps5},      // 7 PS5
};

// Any type outside 1..7, negative ones included, reads row 0, so the index never leaves the table.
const TypeRow& type_row(int type) { return type_rows[type >= 1 && type <= 7 ? type : 0]; }

}  // namespace

PadKind kind_for_controller_type(int type) { return type_row(type).kind; }

RumbleProfile profile_for_controller_type(int type) { return type_row(type).profile; }

const char* kind_name(int kind) {
    switch (kind) {
    case pad_kind_xbox: return "XBOX";
    case pad_kind_ps4: return "PS4";
    case pad_kind_ps5: return "PS5";
    case pad_kind_other: return "PAD";
    default: return "";
    }
}

const char* profile_name(int profile) {
    switch (profile) {
    case rumble_xbox: return "Xbox";
    case rumble_ps4: return "PlayStation 4";
    case rumble_ps5: return "PlayStation 5";
    default: return "other";
    }
}

const char* device_name(int device) {
    switch (device) {
    case device_keyboard: return "KEYBOARD";
    case device_mouse: return "MOUSE";
    case device_pad: return "PAD";
    default: return "NONE";
    }
}

// The cases are checked in order: no device; a PAD SYMBOLS choice, whose values 1..3 are the same
// as pad_kind_xbox..pad_kind_ps5, so the cast keeps them; a controller by its type; otherwise a
// raw joystick.
PadKind pad_kind(bool controller, bool joystick, int controller_type, int pad_symbols) {
    if (!controller && !joystick) return pad_kind_none;
    if (pad_symbols >= 1 && pad_symbols <= 3) return static_cast<PadKind>(pad_symbols);
    if (controller) return kind_for_controller_type(controller_type);
    return pad_kind_other;
}

// Returns the first row whose name matches. An unknown name gets an empty name and ids 0:0.
PadFamilyIds family_ids(const std::string& name) {
    for (const auto& f : pad_family_ids)
        if (name == f.name) return f;
    return {"", 0, 0};
}

}  // namespace pads

namespace controls {

// The gap between the two thresholds keeps a trigger from chattering. At 20000 it is pressed, at
// 10000 it stays pressed, and at 8000 it is released. Each trigger adds at most one event.
int update_trigger_buttons(TriggerButtons& t, int left_axis, int right_axis, PadButtonEvent out[2]) {
    int n = 0;
    auto step = [&](uint8_t& pressed, int axis, int32_t code) {
        if (!pressed && axis > 16384) {
            pressed = 1;
            out[n++] = {code, 1};
        } else if (pressed && axis <= 8191) {
            pressed = 0;
            out[n++] = {code, 0};
        }
    };
    step(t.left, left_axis, left_trigger_code);
    step(t.right, right_axis, right_trigger_code);
    return n;
}

}  // namespace controls
}  // namespace vorblix

#pragma once
// The game pad the program plays with: the open device, its symbol style and
// vibration family, the last input device used, the triggers seen as
// buttons and the connected/removed banner. Plain records and lookups; the
// SDL operations on them are in pads.h.
#include <cstdint>
#include <string>

#include "controls/trigger_buttons.h"

struct _SDL_GameController;
struct _SDL_Joystick;

namespace vorblix {

// The symbol style of a pad.
enum PadKind : int32_t {
    pad_kind_none = 0,
    pad_kind_xbox = 1,
    pad_kind_ps4 = 2,
    pad_kind_ps5 = 3,
    pad_kind_other = 4,
};

// The vibration family of a pad.
enum RumbleProfile : int32_t {
    rumble_other = 0,
    rumble_xbox = 1,
    rumble_ps4 = 2,
    rumble_ps5 = 3,
};

// The pad in use: at most one of controller and joystick is set.
struct Pad {
    _SDL_GameController* controller = nullptr;  // known to SDL as a game controller
    _SDL_Joystick* joystick = nullptr;          // known to SDL only as a raw joystick
    std::string name;                           // empty with no pad
    RumbleProfile profile = rumble_other;       // set by pads::probe_vibration
    uint8_t has_rumble = 0;                     // the controller reports rumble motors
    uint8_t has_trigger_rumble = 0;             // the controller reports trigger motors
    uint8_t has_led = 0;                        // the controller has a light bar
};

// The input devices the last-device rules tell apart.
enum InputDevice : int32_t {
    device_none = 0,
    device_keyboard = 1,
    device_mouse = 2,
    device_pad = 3,
};

// The device last used: now (KEYBOARD or PAD only) is what the menu's hints
// read, shown the device last announced in the log, kind the PadKind last
// seen.
struct LastDevice {
    int32_t now = device_keyboard;
    int32_t shown = device_none;
    int32_t kind = pad_kind_none;
};

// A trigger crossing its threshold: code 100 (left) or 101 (right).
struct PadButtonEvent {
    int32_t code = 0;
    uint8_t pressed = 0;
};

// The connected/removed banner. The deadline is on the 64-bit millisecond
// counter (SDL_GetTicks64), so it does not wrap after 49 days.
struct PadBanner {
    int32_t kind = pad_kind_none;
    uint8_t connected = 0;
    uint64_t deadline = 0;  // 0 = never shown
};

namespace pads {

constexpr uint32_t banner_ms = 3500;

// The PadKind of an SDL controller type (SDL_GameControllerType); types
// outside 1-7 give pad_kind_other.
PadKind kind_for_controller_type(int type);
// The RumbleProfile of an SDL controller type; types outside 1-7 give
// rumble_other.
RumbleProfile profile_for_controller_type(int type);

// "XBOX", "PS4", "PS5", "PAD"; empty for 0 and unknown kinds.
const char* kind_name(int kind);
// "Xbox", "PlayStation 4", "PlayStation 5", "other".
const char* profile_name(int profile);
// "KEYBOARD", "MOUSE", "PAD", "NONE".
const char* device_name(int device);

// The kind a pad shows: 0 with no pad; the PAD SYMBOLS choice when it is 1, 2
// or 3; else by the controller's type, or 4 for a raw joystick.
// controller_type is the SDL type of the open controller (ignored otherwise).
PadKind pad_kind(bool controller, bool joystick, int controller_type, int pad_symbols);

// The vendor and product ids by which SDL recognises each pad family; the
// virtual test pad and the tests use them to make a pad of a given family.
struct PadFamilyIds {
    const char* name;  // as --virtual-type names it
    uint16_t vendor;
    uint16_t product;
};
inline constexpr PadFamilyIds pad_family_ids[] = {
    {"xbox360", 0x045E, 0x028E},
    {"xboxone", 0x045E, 0x02EA},
    {"ps4", 0x054C, 0x09CC},
    {"ps5", 0x054C, 0x0CE6},
};
// The ids of a family name; 0:0 for any other name.
PadFamilyIds family_ids(const std::string& name);

}  // namespace pads

namespace controls {

// Turns the trigger axes into button presses: a trigger is pressed above
// 16384 and released at 8191 or less, keeping its state in between. Adds one
// event per change (left first) to out, which holds room for two, and returns
// the number added.
int update_trigger_buttons(TriggerButtons& t, int left_axis, int right_axis, PadButtonEvent out[2]);

}  // namespace controls
}  // namespace vorblix

// The game pad: opening, hot-plug, the trigger buttons and the last device.
#include "controls/pads.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/sdl/ticks.h"

namespace vorblix::pads {
namespace {

// Suffix added to the name of a device opened as a raw joystick, and to each "Pads seen" line for
// an index that SDL does not report as a game controller.
constexpr const char* not_standard = " (not a standard pad)";
// An axis event counts as pad use only when its magnitude is above this. Only axes 0-3 are tested,
// which in SDL's order are the two sticks, so trigger axes never count.
constexpr int32_t stick_threshold = 12000;
// Mouse motion counts as use when |xrel| + |yrel| reaches 3. For example, a move of (2, -1)
// counts, but (1, 1) does not.
constexpr int mouse_motion_threshold = 3;

// printf-style formatting into a buffer sized by a first measuring pass, so
// a long pad name is never cut.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // The measuring pass with a null buffer returns the length the output needs. A zero or
    // negative result (empty output or a format error) gives an empty string.
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return {};
    // The extra byte holds the terminator that snprintf writes. The resize after the second pass
    // drops it again.
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, args...);
    out.resize(size_t(n));
    return out;
}

const char* level_text(bool purist, int level) {
    if (purist) return "off (Purist)";
    return level == 0 ? "off" : level == 1 ? "light" : "full";
}

void log_name(PadState& s, const char* prefix) { log::write_if_changed(s.pad.name, s.name_log, prefix); }

// Clearing the tracker's last line as well as the name lets a pad with the same name be logged
// again when it is plugged back in.
void forget_name(PadState& s) {
    s.pad.name.clear();
    s.name_log.last.clear();
}

// Opens the next device after a removal and tells its name.
void open_next(PadState& s) {
    open_first_pad(s.pad);
    log_name(s, "Gamepad connected: ");
}

uint64_t now_ms() { return SDL_GetTicks64(); }

void show_if_open(PadState& s) {
    if (s.pad.controller || s.pad.joystick)
        show_pad_icon(s.banner, true, pad_kind(s.pad, s.pad_symbols), now_ms());
}

// Every addition logs all devices SDL sees. A pad already open is kept, so the second of the
// paired joystick/controller events, or a second pad, changes nothing.
void pad_added(PadState& s) {
    log_pads_seen();
    if (s.pad.controller || s.pad.joystick) return;
    open_first_pad(s.pad);
    log_name(s, "Gamepad connected: ");
    // The vibration probe runs before the banner, so the motors and profile match the newly opened
    // pad.
    probe_vibration(s);
    show_if_open(s);
}

// Removal is found by asking whether the open device is still attached, not from the event's
// index. Unplugging a device that is not open therefore does nothing.
bool pad_removed(PadState& s) {
    bool controller_gone = false;
    if (s.pad.controller && !SDL_GameControllerGetAttached(s.pad.controller)) {
        controller_gone = true;
        // The "removed" banner uses the kind while the controller is still open. Closing it first
        // would change the result of pad_kind.
        show_pad_icon(s.banner, false, pad_kind(s.pad, s.pad_symbols), now_ms());
        SDL_GameControllerClose(s.pad.controller);
        s.pad.controller = nullptr;
        forget_name(s);
        log::write_line("Gamepad removed");
        // A trigger held while the pad went has no release to come.
        s.triggers = TriggerButtons{};
        // This first probe runs with no controller, so it only resets the motor flags and calls
        // forget_vibration. The second probe reads the motors of whatever open_next found.
        probe_vibration(s);
        open_next(s);
        probe_vibration(s);
        // A "connected" banner appears only when the replacement is a game controller, not when it
        // is a raw joystick.
        if (s.pad.controller) show_pad_icon(s.banner, true, pad_kind(s.pad, s.pad_symbols), now_ms());
    }
    // After a raw joystick is removed, a controller opened in its place gets its motors probed but
    // gets no "connected" banner here.
    if (s.pad.joystick && !SDL_JoystickGetAttached(s.pad.joystick)) {
        show_pad_icon(s.banner, false, pad_kind_other, now_ms());
        SDL_JoystickClose(s.pad.joystick);
        s.pad.joystick = nullptr;
        forget_name(s);
        log::write_line("Gamepad removed");
        open_next(s);
        // A controller that takes over from a raw joystick needs its motors
        // read like any other.
        probe_vibration(s);
    }
    // True only when the controller branch ran, even if the joystick branch also ran.
    return controller_gone;
}

// Logs only when the shown device changes, so repeated input from one device writes a single line.
void announce(LastDevice& last, int32_t device) {
    if (last.shown == device) return;
    last.shown = device;
    log_last_device(last);
}

}  // namespace

void open_first_pad(Pad& pad) {
    // The loop stops at the first device that opens. A failed open leaves both pointers null, so
    // the next index is tried.
    for (int i = 0; i < SDL_NumJoysticks() && !pad.controller && !pad.joystick; ++i) {
        if (SDL_IsGameController(i)) {
            pad.controller = SDL_GameControllerOpen(i);
            if (!pad.controller) continue;
            const char* name = SDL_GameControllerName(pad.controller);
            pad.name = name ? name : "";
        } else {
            pad.joystick = SDL_JoystickOpen(i);
            if (!pad.joystick) continue;
            const char* name = SDL_JoystickName(pad.joystick);
            pad.name = std::string(name ? name : "") + not_standard;
        }
    }
}

void log_pads_seen() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        // Vendor and product print as four hex digits each. A null name prints as "?".
        log::write_line(format("Pads seen: #%d \"%s\" type %d vendor:product %04X:%04X%s", i, name ? name : "?",
                               int(SDL_GameControllerTypeForIndex(i)), unsigned(SDL_JoystickGetDeviceVendor(i)),
                               unsigned(SDL_JoystickGetDeviceProduct(i)), SDL_IsGameController(i) ? "" : not_standard));
    }
}

PadKind pad_kind(const Pad& pad, int pad_symbols) {
    // Type 0 is passed for a raw joystick or when no device is open.
    const int type = pad.controller ? int(SDL_GameControllerGetType(pad.controller)) : 0;
    return pad_kind(pad.controller != nullptr, pad.joystick != nullptr, type, pad_symbols);
}

// Defaults are set and forget_vibration is called before the controller test, so a call after
// removal also clears the vibration history.
void probe_vibration(PadState& s) {
    Pad& p = s.pad;
    p.profile = rumble_other;
    p.has_rumble = 0;
    p.has_trigger_rumble = 0;
    if (s.forget_vibration) s.forget_vibration();
    if (!p.controller) return;
    p.profile = profile_for_controller_type(int(SDL_GameControllerGetType(p.controller)));
    p.has_rumble = SDL_GameControllerHasRumble(p.controller) == SDL_TRUE;
    p.has_trigger_rumble = SDL_GameControllerHasRumbleTriggers(p.controller) == SDL_TRUE;
    log::write_line(std::string("Vibration: ") + profile_name(p.profile) + " pad, " +
                    (p.has_rumble ? "motors ok" : "no rumble motors") +
                    (p.has_trigger_rumble ? ", trigger motors ok" : ", no trigger motors") + ", setting " +
                    level_text(s.purist, s.vibration_level));
}

// The new deadline differs from the one banner_step last saw, which makes the next banner_step
// request a redraw.
void show_pad_icon(PadBanner& banner, bool connected, PadKind kind, uint64_t now) {
    banner.kind = kind;
    banner.connected = connected;
    banner.deadline = now + banner_ms;
    log::write_line(std::string("Gamepad icon: ") + kind_name(kind) + (connected ? " connected" : " removed"));
}

void log_last_device(const LastDevice& last) {
    std::string line = std::string("Input: the last device used is now ") + device_name(last.shown);
    if (last.shown == device_pad && last.kind != pad_kind_none) line += std::string(" (") + kind_name(last.kind) + ")";
    log::write_line(line);
}

void start_pads(PadState& s) {
    open_first_pad(s.pad);
    log_pads_seen();
    log_name(s, "Gamepad: ");
    show_if_open(s);
}

bool handle_hotplug(PadState& s, const SDL_Event& e) {
    switch (e.type) {
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED:
            pad_added(s);
            return false;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED:
            return pad_removed(s);
        default:
            return false;
    }
}

// Key presses and pad use set both last.now and the announcement. Mouse events only announce and
// leave last.now as it was.
void note_device(PadState& s, const SDL_Event& e) {
    if (s.purist) return;
    LastDevice& last = s.last;
    switch (e.type) {
        case SDL_KEYDOWN:
            last.now = device_keyboard;
            announce(last, device_keyboard);
            break;
        case SDL_MOUSEMOTION:
            if (std::abs(e.motion.xrel) + std::abs(e.motion.yrel) >= mouse_motion_threshold)
                announce(last, device_mouse);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            announce(last, device_mouse);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Axes above 3 (the triggers) and stick moves within ±12000 fall out here. Stronger
            // stick moves count as a button press.
            if (e.caxis.axis > 3 || std::abs(int(e.caxis.value)) <= stick_threshold) break;
            [[fallthrough]];
        case SDL_CONTROLLERBUTTONDOWN:
            last.now = device_pad;
            announce(last, device_pad);
            break;
        default:
            break;
    }
}

// Trigger changes become synthetic button events with which 0, pushed into SDL's queue so that
// this pass's event loop handles them like real buttons.
int poll_pad(PadState& s) {
    int pushed = 0;
    if (s.pad.controller) {
        PadButtonEvent events[2];
        const int left = SDL_GameControllerGetAxis(s.pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        const int right = SDL_GameControllerGetAxis(s.pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        pushed = controls::update_trigger_buttons(s.triggers, left, right, events);
        for (int i = 0; i < pushed; ++i) {
            SDL_Event e{};
            e.type = events[i].pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.button = uint8_t(events[i].code);
            e.cbutton.state = events[i].pressed;
            e.cbutton.which = 0;
            SDL_PushEvent(&e);
        }
    }
    if (!s.purist) {
        const PadKind kind = pad_kind(s.pad, s.pad_symbols);
        // A change of pad kind is logged only while the pad is the shown device. Otherwise it is
        // just stored for the next announcement.
        if (kind != s.last.kind) {
            s.last.kind = kind;
            if (s.last.shown == device_pad) log_last_device(s.last);
        }
    }
    return pushed;
}

bool banner_showing(const PadBanner& banner, uint64_t now) { return banner.deadline != 0 && now < banner.deadline; }

// For example, with deadline_before 0 and a banner started for deadline 5000, this returns true
// and stores 5000. At now 5000 the deadline becomes 0 and it returns true. The next call sees 0
// differ from 5000 and returns true once more.
bool banner_step(PadBanner& banner, uint64_t& deadline_before, uint64_t now) {
    bool redraw = false;
    if (banner.deadline != deadline_before) {
        redraw = true;
        deadline_before = banner.deadline;
    }
    if (banner.deadline != 0 && now >= banner.deadline) {
        banner.deadline = 0;
        redraw = true;
    }
    return redraw;
}

// Motors are stopped with zero strength and zero duration before closing, so a pad with motors
// does not keep running after shutdown.
void close_pad(Pad& pad) {
    if (pad.controller) {
        if (pad.has_rumble) SDL_GameControllerRumble(pad.controller, 0, 0, 0);
        if (pad.has_trigger_rumble) SDL_GameControllerRumbleTriggers(pad.controller, 0, 0, 0);
        SDL_GameControllerClose(pad.controller);
        pad.controller = nullptr;
    }
    if (pad.joystick) {
        SDL_JoystickClose(pad.joystick);
        pad.joystick = nullptr;
    }
}

}  // namespace vorblix::pads

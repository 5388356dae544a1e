#pragma once
// Opening, identifying and keeping the game pad across unplugging and
// plugging, the pad log lines, the triggers as buttons 100 and 101 and the
// last-device rules. Everything here runs on the main thread.
#include <SDL.h>

#include <cstdint>
#include <functional>

#include "controls/pad.h"
#include "log/log.h"

namespace vorblix::pads {

// The pad state of an interactive run, kept together so that the per-tick
// driver, the menu and the vibration all reach it.
struct PadState {
    Pad pad;
    TriggerButtons triggers;
    LastDevice last;
    PadBanner banner;
    log::ChangeTracker name_log;  // the pad name lines
    int32_t pad_symbols = 0;      // PAD SYMBOLS: 0 automatic, 1 XBOX, 2 PS4, 3 PS5
    uint8_t purist = 0;
    int32_t vibration_level = 0;  // the level in force, for the vibration line
    // Forgets the vibration history and queued effects when the pad changes
    // (the vibration module fills it; empty while nothing is queued).
    std::function<void()> forget_vibration;
};

// Opens the first SDL device that opens, as a game controller when SDL knows
// it as one, else as a raw joystick; nothing when one is already open.
// Devices that fail to open are passed over silently.
void open_first_pad(Pad& pad);
// One "Pads seen: " line per SDL joystick index.
void log_pads_seen();
// The PadKind of the open device under the PAD SYMBOLS value.
PadKind pad_kind(const Pad& pad, int pad_symbols);
// Reads the controller's vibration family and motors and logs the
// "Vibration: " line; with no controller only clears them, silently.
void probe_vibration(PadState& s);
// Starts the banner for banner_ms from now_ms and logs the "Gamepad icon: "
// line.
void show_pad_icon(PadBanner& banner, bool connected, PadKind kind, uint64_t now_ms);
// Logs the device last announced (shown), with the pad kind for a pad.
void log_last_device(const LastDevice& last);

// Start-up: opens the pad, logs what SDL sees and the pad's name and shows
// the banner when a pad is open. Its vibration is probed once the level in
// force is known (probe_vibration).
void start_pads(PadState& s);
// A pad was added or removed (either the joystick or the controller event;
// both come for one device, and the second finds nothing left to do).
// Returns true when the open game controller was found removed.
bool handle_hotplug(PadState& s, const SDL_Event& e);
// The last-device rules for one polled event (outside Purist mode).
void note_device(PadState& s, const SDL_Event& e);
// Before the events of a pass: the triggers of an open controller become
// pushed button events, and (outside Purist mode) a change of the pad kind is
// noted. Returns the number of trigger events pushed.
int poll_pad(PadState& s);
// True while the banner is to be drawn at now_ms.
bool banner_showing(const PadBanner& banner, uint64_t now_ms);
// The banner's time step of a pass: true when the picture must be redrawn
// (a new deadline, or the deadline reached, which then becomes 0).
bool banner_step(PadBanner& banner, uint64_t& deadline_before, uint64_t now_ms);
// Shutdown: stops the motors of a controller that has them and closes the
// open device.
void close_pad(Pad& pad);

}  // namespace vorblix::pads

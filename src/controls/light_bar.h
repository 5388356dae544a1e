#pragma once
// The pad's light bar shows the state of the game: warm yellow while the hero
// is safe, a red that grows as a ghost comes near, pale blue while the ghosts
// are frightened, dark with no game in play, dim blue in the menu, and short
// flashes for a death, an extra life and a cleared maze. A colour goes to the
// pad only when it changes. The choice is plain C++; the send goes through
// PadSends.
#include <array>
#include <cstdint>
#include <functional>

#include "controls/pad.h"
#include "controls/pad_sends.h"

namespace vorblix {

enum LightBarMode : int32_t {
    light_none = 0,
    light_safe = 1,
    light_near_ghost = 2,
    light_frightened = 3,
    light_menu = 4,
    light_option_off = 5,
    light_neutral = 6,
    light_dark = 7,
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A flash row: its colour shows in full and fades back to the mode colour,
// flashes times over frames ticks.
struct LightBarFlash {
    const char* name;
    Rgb colour;
    int32_t frames;
    int32_t flashes;
};
enum : int32_t { flash_none = 0, flash_death = 1, flash_extra_life = 2, flash_round_cleared = 3 };

// The game RAM the light bar reads each tick.
struct LightBarSnapshot {
    int32_t game_state = 0;  // 0x4E00
    int32_t sub_state = 0;   // 0x4E04, 7 = game over
    int32_t dying = 0;       // 0x4DA5
    int32_t frightened = 0;  // 0x4DA6
    int32_t hero_x = 0, hero_y = 0;
    std::array<int32_t, 4> ghost_x{}, ghost_y{}, ghost_frightened{};
    int32_t lives = 0;        // 0x4E14
    int32_t dots_eaten = 0;   // 0x4E0E, 244 = round cleared
    int32_t player = 0;       // 0x4E09
    int32_t score = 0;        // both players' scores added
};

// A default-constructed record is the start-up state.
struct LightBar {
    uint8_t sent = 0;          // a colour went out since the last reset
    uint8_t fading = 0;        // the next colour moves by limited steps
    uint8_t mode_changed = 0;  // the last call changed the mode
    uint8_t has_previous = 0;
    Rgb last;     // the colour last sent
    Rgb current;  // the colour of the last call before a flash was laid over it
    Rgb target;   // the colour the mode asks for
    int32_t mode = light_none;
    int32_t flash_kind = flash_none;
    int32_t flash_started = flash_none;  // the flash that started in the last call
    int32_t flash_age = 0;
    int32_t ticks = 0;  // in-game calls so far
    LightBarSnapshot previous;
};

// What the light-bar hook works on: the application's records by pointer.
struct LightBarHook {
    Pad* pad = nullptr;  // its controller and has_led
    const void* seen = nullptr;  // the controller the light bar saw last
    LightBar* bar = nullptr;
    const uint8_t* paused = nullptr;
    const uint8_t* menu_open = nullptr;
    const uint8_t* bindings_open = nullptr;
    const uint8_t* focus_paused = nullptr;
    const uint8_t* option = nullptr;  // the LIGHTBAR setting
    const uint8_t* purist = nullptr;
    const uint64_t* tick_count = nullptr;
    const PadSends* sends = nullptr;
    std::function<LightBarSnapshot()> read_snapshot;
};

namespace pads {

// The mode's name in the logs ("none" ... "dark (no game)").
const char* light_bar_mode_name(int mode);
// Flash rows 0-3 (death, extra life, round cleared after the empty row).
const LightBarFlash& light_bar_flash(int kind);
// The nearest ghost that is not frightened as 0..1, in a level in play with
// the hero alive; else 0.
float ghost_closeness(const LightBarSnapshot& s);
// Chooses the colour of one call: in the menu, with the option off, neutral
// (Purist) or in game with this tick's snapshot. True when the colour in
// *out must be sent.
bool light_bar_step(LightBar& lb, bool option_on, bool neutral, bool menu, const LightBarSnapshot* s, Rgb* out);
// The hook's body: called with false once per machine tick and with true on
// every pass while the game stands still. Logs the flashes and mode changes
// and sends the colour chosen.
void update_light_bar(LightBarHook& h, bool force);
// The game stands still or a state was loaded: no flash outlasts it and the
// next in-game call only takes a snapshot.
void forget_light_bar_history(LightBar& lb);
// At exit: a pad with a light bar that was given a colour gets the neutral
// blue back, with its line.
void restore_light_bar(LightBarHook& h);

}  // namespace pads
}  // namespace vorblix

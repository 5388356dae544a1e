/*
 * Chooses and sends the colour of the pad's light bar, one call per machine tick plus forced calls
 * while the game stands still. update_light_bar reads the hook's flags, works out which of four
 * cases applies and passes it to light_bar_step. light_bar_step picks the mode colour, in game
 * through in_game, limits how fast it fades, lays any running flash over it and reports whether
 * the result differs from the colour last sent. All state between calls lives in the LightBar
 * record: the previous snapshot for flash detection, the fade and flash progress, and the last
 * colour sent. restore_light_bar is the exit step and puts the neutral blue back.
 */
#include "controls/light_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/vibration.h"
#include "log/log.h"

namespace vorblix::pads {
namespace {

// Counts the fields: four state words, two hero coordinates, three arrays of four and four more
// words make 22. A field added, removed or padded fails this check.
static_assert(sizeof(LightBarSnapshot) == 22 * sizeof(int32_t));

// Until the in-game call count passes this, in_game shows dark and detects no flash.
constexpr int32_t warm_up_ticks = 320;
// With this limit a fade from 0 to 255 takes eight ticks: seven steps of 32 reach 224, and the
// last gap of 31 is taken whole.
constexpr int32_t max_step = 32;  // per channel and tick while fading
// The dots_eaten value that detect_flash reads as a cleared round.
constexpr int32_t round_dots = 244;

constexpr Rgb black{0, 0, 0};
constexpr Rgb neutral_blue{0, 32, 255};
constexpr Rgb menu_blue{0, 0, 48};
constexpr Rgb safe_yellow{255, 204, 0};
constexpr Rgb fright_blue{140, 190, 255};

// Indexed by flash kind. Row 0 keeps frames at 1, so the division by frames in light_bar_step
// never divides by zero.
const LightBarFlash flashes[4] = {
    {"none", {0, 0, 0}, 1, 1},
    {"death", {255, 0, 0}, 72, 2},
    {"extra life", {0, 255, 0}, 60, 3},
    {"round cleared", {255, 255, 255}, 96, 3},
};

// The difference is taken in int32_t so that it cannot wrap in uint8_t. From 200 toward 10, d is
// -190 and the result is 168.
uint8_t step_toward(uint8_t from, uint8_t to) {
    const int32_t d = int32_t(to) - int32_t(from);
    if (d > max_step) return uint8_t(from + max_step);
    if (d < -max_step) return uint8_t(from - max_step);
    return to;
}

// A flash starting on this tick, or -1 to stop the running one (a game has
// just begun), or 0.
int32_t detect_flash(const LightBarSnapshot& p, const LightBarSnapshot& s) {
    // This is only called while s is in play, so a previous state that was not in play means play
    // has just begun.
    if (p.game_state != 3) return -1;
    if (s.dying != 0 && p.dying == 0) return flash_death;
    // Requiring the same player and a higher score keeps a change of player or a restart from
    // counting as an extra life.
    if (s.player == p.player && s.lives == p.lives + 1 && s.score > p.score) return flash_extra_life;
    // Fires only on the tick the count first reaches the full round.
    if (s.dots_eaten == round_dots && p.dots_eaten != round_dots) return flash_round_cleared;
    return flash_none;
}

// One call's result: the mode, its colour, and whether the following call may only fade toward its
// colour.
struct Choice {
    int32_t mode;
    Rgb colour;
    bool fade_next;
};

// Checked in order, the choices are: dark during warm-up, outside play or at game over, then
// yellow while dying, pale blue while frightened, red for a near ghost, else yellow. For closeness
// 0.5 the red is floor(0.675 * 255 + 0.5) = 172, and for closeness 1 it is 255.
Choice in_game(LightBar& lb, const LightBarSnapshot& s) {
    ++lb.ticks;
    if (lb.has_previous && lb.ticks > warm_up_ticks && s.game_state == 3) {
        const int32_t k = detect_flash(lb.previous, s);
        // A negative result cancels a running flash. Zero leaves it running. A new kind restarts
        // its age and is recorded for the log line.
        if (k < 0) {
            lb.flash_kind = flash_none;
        } else if (k > 0) {
            lb.flash_kind = lb.flash_started = k;
            lb.flash_age = 0;
        }
    }
    // The snapshot is kept on every in-game call, warm-up included, so the first detection
    // compares two adjacent ticks.
    lb.previous = s;
    lb.has_previous = 1;
    if (lb.ticks <= warm_up_ticks || s.game_state != 3 || s.sub_state == 7) return {light_dark, black, false};
    if (s.dying != 0) return {light_safe, safe_yellow, true};
    if (s.frightened != 0) return {light_frightened, fright_blue, true};
    const float c = ghost_closeness(s);
    if (c > 0) return {light_near_ghost, {uint8_t(std::floor((0.65f * c + 0.35f) * 255.0f + 0.5f)), 0, 0}, true};
    return {light_safe, safe_yellow, true};
}

// At p = 0 the flash colour shows in full, and as p nears 1 it gives way to the mode colour. For a
// flash of 255 over 0 at p = 0.5 the result is floor(127.5 + 0.5) = 128.
uint8_t overlay(uint8_t flash, uint8_t colour, float p) {
    return uint8_t(std::floor((float(flash) - float(colour)) * (1.0f - p) + float(colour) + 0.5f));
}

std::string rgb_text(const Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// All four pointers are read, so every one of them must be set in the hook.
bool stands_still(const LightBarHook& h) {
    return *h.paused || *h.menu_open || *h.bindings_open || *h.focus_paused;
}

}  // namespace

const char* light_bar_mode_name(int mode) {
    static const char* const names[] = {"none", "safe", "near a ghost", "ghosts frightened",
                                        "menu", "option off", "neutral", "dark (no game)"};
    // A mode outside 0..7 gets an empty name.
    return mode >= 0 && mode <= light_dark ? names[mode] : "";
}

// Any kind outside 0..3 gets the empty row 0.
const LightBarFlash& light_bar_flash(int kind) { return flashes[kind >= 0 && kind <= 3 ? kind : 0]; }

float ghost_closeness(const LightBarSnapshot& s) {
    // Returns zero at once unless a level is in play and the hero is alive, so closeness is never
    // asked for otherwise.
    if (s.game_state != 3 || s.sub_state != 3 || s.dying != 0) return 0.0f;
    return closeness(s.hero_x, s.hero_y, s.ghost_x, s.ghost_y, s.ghost_frightened);
}

bool light_bar_step(LightBar& lb, bool option_on, bool neutral, bool menu, const LightBarSnapshot* s, Rgb* out) {
    // Both flags are cleared first, so after the call they describe this call alone.
    lb.mode_changed = 0;
    lb.flash_started = flash_none;
    Choice c{light_none, black, false};
    bool limited = false;
    if (neutral) {
        // Neutral with nothing sent since the last reset needs no colour.
        if (!lb.sent) return false;
        c = {light_neutral, neutral_blue, false};
    } else if (!option_on) {
        c = {light_option_off, black, false};
    } else if (menu || !s) {
        // Leaving play drops the snapshot, so flash detection after the return does not compare
        // against a stale tick.
        lb.has_previous = 0;
        c = {light_menu, menu_blue, false};
    } else {
        c = in_game(lb, *s);
        // Limiting applies only if a colour already went out and the previous call's choice asked
        // for fading.
        limited = lb.sent && lb.fading;
    }
    if (c.mode != lb.mode) {
        lb.mode = c.mode;
        lb.mode_changed = 1;
    }
    lb.target = c.colour;
    Rgb colour = c.colour;
    if (limited)
        colour = {step_toward(lb.current.r, colour.r), step_toward(lb.current.g, colour.g),
                  step_toward(lb.current.b, colour.b)};
    // Stored before the flash is laid over it, so the next fade starts from the mode colour.
    lb.current = colour;
    lb.fading = c.fade_next ? 1 : 0;

    if (lb.flash_kind != flash_none && s && !menu && option_on && !neutral) {
        const LightBarFlash& f = light_bar_flash(lb.flash_kind);
        // x counts pulses. For the death flash (2 pulses over 72 frames), age 18 gives p = 0.5 and
        // age 36 gives p = 0, full red again.
        const float x = float(f.flashes) * float(lb.flash_age) / float(f.frames);
        const float p = x - std::floor(x);
        colour = {overlay(f.colour.r, colour.r, p), overlay(f.colour.g, colour.g, p),
                  overlay(f.colour.b, colour.b, p)};
        // The flash ends after frames calls, which leaves the plain mode colour next time.
        if (++lb.flash_age >= f.frames) lb.flash_kind = flash_none;
    }

    if (neutral) {
        // The neutral colour goes out once, and nothing after it.
        lb.sent = 0;
        lb.last = colour;
        *out = colour;
        return true;
    }
    // An unchanged colour is not sent again.
    if (lb.sent && colour == lb.last) return false;
    lb.sent = 1;
    lb.last = colour;
    *out = colour;
    return true;
}

void update_light_bar(LightBarHook& h, bool force) {
    LightBar& lb = *h.bar;
    Pad& pad = *h.pad;
    // The controller pointer is compared with the one seen last. has_led is only worked out again
    // when the pointer changes.
    if (static_cast<const void*>(pad.controller) != h.seen) {
        // A new pad (or none) starts from nothing, so its first colour is sent.
        lb.sent = 0;
        lb.mode = light_none;
        lb.has_previous = 0;
        h.seen = pad.controller;
        pad.has_led = pad.controller && pad_has_led(pad);
        // With no pad, the reset is all that happens.
        if (!pad.controller) return;
    }
    if (!pad.has_led) return;
    Rgb colour;
    bool send = false;
    const bool purist = *h.purist != 0;
    // While the game stands still only forced calls go on. They pass the menu case, or neutral
    // when Purist is on.
    if (stands_still(h)) {
        if (!force) return;
        send = light_bar_step(lb, *h.option != 0, purist, true, nullptr, &colour);
    } else if (!*h.option) {
        send = light_bar_step(lb, false, purist, false, nullptr, &colour);
    } else if (purist || !h.read_snapshot) {
        send = light_bar_step(lb, true, true, false, nullptr, &colour);
    } else {
        const LightBarSnapshot s = h.read_snapshot();
        send = light_bar_step(lb, true, false, false, &s, &colour);
    }
    const std::string at = " at machine frame " + std::to_string(*h.tick_count);
    // flash_started and mode_changed were set by the step just above, so each line is logged once
    // per change.
    if (lb.flash_started != flash_none)
        log::write_line(std::string("Light bar flash: ") + light_bar_flash(lb.flash_started).name + at);
    if (lb.mode_changed)
        log::write_line("Light bar: " + rgb_text(lb.target) + " (" + light_bar_mode_name(lb.mode) + ")" + at);
    // Nothing goes out if the hook has no sends or no set_led.
    if (send && h.sends && h.sends->set_led) h.sends->set_led(colour.r, colour.g, colour.b);
}

void forget_light_bar_history(LightBar& lb) {
    lb.has_previous = 0;
    lb.flash_kind = flash_none;
}

// The light bar is asked about again here rather than read from the cached has_led. sent is
// cleared even when no colour is put back.
void restore_light_bar(LightBarHook& h) {
    LightBar& lb = *h.bar;
    const bool was_sent = lb.sent != 0;
    lb.sent = 0;
    if (!was_sent || !h.pad->controller || !pad_has_led(*h.pad)) return;
    lb.last = neutral_blue;
    if (h.sends && h.sends->set_led) h.sends->set_led(neutral_blue.r, neutral_blue.g, neutral_blue.b);
    log::write_line("Light bar: " + rgb_text(neutral_blue) + " (the neutral blue, put back on exit)");
}

}  // namespace vorblix::pads

#include "controls/one_button_start.h"

namespace vorblix::controls {
namespace {

constexpr int32_t coin_pulse_more = 4;   // ticks after the starting one
constexpr int32_t start_pulse_more = 3;
constexpr int32_t wait_counted = 3;      // the credit showed: press START
constexpr int32_t wait_recoin = 60;      // no credit yet: one more coin
constexpr int32_t wait_give_up = 120;    // still none after two coins: START anyway
constexpr int32_t arm_ticks = 600;       // a press during start-up waits this long

enum : int32_t { idle = 0, coin_pulse = 1, waiting = 2, start_pulse = 3 };

void begin_start_pulse(OneButtonStart& s, bool* start) {
    s.step = start_pulse;
    s.pulse = start_pulse_more;
    *start = true;
}

void begin_coin_pulse(OneButtonStart& s, bool* coin) {
    s.step = coin_pulse;
    s.pulse = coin_pulse_more;
    *coin = true;
}

// A running sequence. Only the sub-step it was in at the start of the tick
// runs, so a pulse that ends leaves the next sub-step for the next tick.
void run_sequence(OneButtonStart& s, int credits, int game_state, bool* coin, bool* start) {
    if (game_state == 3 || (game_state == 2 && credits == 0)) {
        // The game has started, or the credit has gone.
        s.step = idle;
        s.armed = 0;
        return;
    }
    switch (s.step) {
        case coin_pulse:
            *coin = true;
            if (--s.pulse <= 0) {
                s.step = waiting;
                s.wait = 0;
            }
            break;
        case waiting:
            ++s.wait;
            if (credits > 0) {
                if (s.wait >= wait_counted) begin_start_pulse(s, start);
            } else if (s.coins <= 1) {
                if (s.wait >= wait_recoin) {
                    ++s.coins;
                    begin_coin_pulse(s, coin);
                }
            } else if (s.wait >= wait_give_up) {
                begin_start_pulse(s, start);
            }
            break;
        case start_pulse:
            *start = true;
            if (--s.pulse <= 0) s.step = idle;
            break;
        default:
            s.step = idle;
            break;
    }
}

// Idle: a new press without a credit arms the sequence (for up to 600 ticks
// while the game is still starting up); armed on the attract screen without
// a credit, it starts.
void run_idle(OneButtonStart& s, bool press, int credits, int game_state, bool* coin) {
    const bool counting = press && credits == 0;
    const bool early = game_state == 0 || game_state == 1;
    if (s.armed > 0) {
        --s.armed;
        if (counting && early) s.armed = arm_ticks;
        else if (counting) return;
        else if (s.armed == 0) return;
    } else {
        if (!counting || !early) return;
        s.armed = arm_ticks;
    }
    if (game_state != 1 || credits != 0) return;
    s.wait = 0;
    s.coins = 1;
    s.armed = 0;
    begin_coin_pulse(s, coin);
}

}  // namespace

void one_button_start_step(OneButtonStart& s, bool start_held, int credits, int game_state, bool* coin,
                           bool* start) {
    *coin = false;
    *start = false;
    const bool press = start_held && !s.held;
    s.held = start_held ? 1 : 0;
    if (s.step != idle) run_sequence(s, credits, game_state, coin, start);
    else run_idle(s, press, credits, game_state, coin);
}

}  // namespace vorblix::controls

#include "play/tick_hooks.h"

#include <cstring>

#include "machine/dip_live.h"
#include "log/log.h"
#include "logic/rules.h"
#include "play/pad_snapshots.h"
#include "play/states.h"
#include "play/tick.h"

namespace vorblix::play {

// Each body is filled by the module that owns the step; until then the tick
// runs without it.

void tick_rewind_snapshot(TickContext& c) {
    states::write_state(*c.machine, *c.chip, *c.scratch, 0);
    states::rewind_push(*c.rewind, *c.scratch);
}

void tick_invincibility(TickContext&, bool) {}

bool tick_apply_dip_live(Machine& m, uint8_t dip) { return machine::apply_dip_live(m, dip); }

void tick_autoplay_inputs(TickContext&) {}

ReplayInputs tick_replay_inputs(const TickContext&, uint32_t) { return ReplayInputs{}; }

void tick_one_button_start(TickContext& c, bool start_held, int credits, int game_state, bool* coin,
                           bool* start) {
    controls::one_button_start_step(*c.one_button, start_held, credits, game_state, coin, start);
}

void tick_sprite_history(TickContext& c) {
    SpriteHistory& h = *c.sprites;
    const Board& b = c.machine->board;
    std::memcpy(h.previous_attr, h.current_attr, sizeof h.previous_attr);
    std::memcpy(h.previous_xy, h.current_xy, sizeof h.previous_xy);
    std::memcpy(h.current_attr, b.sprite_attr, sizeof h.current_attr);
    std::memcpy(h.current_xy, b.sprite_xy, sizeof h.current_xy);
}

void tick_vibration(TickContext& c) {
    // With the vibration off or no motors, no snapshot is read.
    if (!c.vibration || !pads::vibration_on(*c.vibration)) return;
    pads::vibration_tick(*c.vibration, read_rumble_snapshot(c.machine->board), *c.tick_count);
}

void tick_event_log(TickContext&) {}

void tick_high_score(TickContext& c) {
    records::high_score_tick(*c.keeper, *c.machine);
    if (logic::loaded_rules().modded) c.keeper->flags |= assist_modded;
    if (!c.keeper->message.empty()) {
        log::write_line(c.keeper->message);
        c.keeper->message.clear();
    }
}

void tick_statistics(TickContext&) {}

void tick_test_clear_result(TickContext&, const TestClearEntry&) {}

void tick_achievements(TickContext&) {}

void tick_personal_bests(TickContext&) {}

void tick_hash_log(TickContext&) {}

}  // namespace vorblix::play

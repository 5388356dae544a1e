#include "play/tick_hooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/dip_live.h"
#include "machine/executor.h"
#include "log/log.h"
#include "logic/rules.h"
#include "play/cheat.h"
#include "play/hash.h"
#include "play/replay.h"
#include "play/states.h"
#include "play/tick.h"

namespace vorblix::play {

// Each body is filled by the module that owns the step; until then the tick
// runs without it.

void tick_rewind_snapshot(TickContext& c) {
    states::write_state(*c.machine, *c.chip, *c.scratch, 0);
    states::rewind_push(*c.rewind, *c.scratch);
}

void tick_invincibility(TickContext& c, bool on) {
    set_cheat_form(c.machine->board, on);
    // The flag follows the setting even on a ROM in neither form: the
    // executor's block does the work, the ROM copy only mirrors it.
    native::invincible_patch_on = on ? 1 : 0;
    if (on && machine::read_byte(c.machine->board, 0x4E00) == 3) c.keeper->flags |= assist_cheat_help;
}

bool tick_apply_dip_live(Machine& m, uint8_t dip) { return machine::apply_dip_live(m, dip); }

void tick_autoplay_inputs(TickContext& c) { replay::autoplay_step(*c.autoplay, *c.ports); }

ReplayInputs tick_replay_inputs(const TickContext& c, uint32_t frame) {
    ReplayInputs r;
    replay::inputs_at(*c.replay, *c.replay_cursor, frame, r.in0, r.in1);
    r.dip = c.replay->dip;
    return r;
}

void tick_one_button_start(TickContext&, bool, int, int, bool* coin, bool* start) {
    *coin = false;
    *start = false;
}

void tick_sprite_history(TickContext& c) {
    SpriteHistory& h = *c.sprites;
    const Board& b = c.machine->board;
    std::memcpy(h.previous_attr, h.current_attr, sizeof h.previous_attr);
    std::memcpy(h.previous_xy, h.current_xy, sizeof h.previous_xy);
    std::memcpy(h.current_attr, b.sprite_attr, sizeof h.current_attr);
    std::memcpy(h.current_xy, b.sprite_xy, sizeof h.current_xy);
}

void tick_vibration(TickContext&) {}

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

void tick_hash_log(TickContext& c) {
    char sha1[41];
    picture_state_sha1(sha1, c.machine->board);
    if (std::fprintf(c.hash_log, "%llu %s\n", static_cast<unsigned long long>(*c.tick_count), sha1) >= 0) return;
    // A log with a gap would compare wrong against every other run: the
    // lines stop here, and the shutdown keeps the old file and says why.
    const int error = errno;
    log::write_line("Hash log: could not write the line of machine tick " + std::to_string(*c.tick_count) + " (" +
                    std::strerror(error) + "), so no further lines are written");
    c.hash_log = nullptr;
}

}  // namespace vorblix::play

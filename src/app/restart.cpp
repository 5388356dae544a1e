#include "app/restart.h"

#include <cstdio>

#include "app/records.h"
#include "log/log.h"
#include "logic/rules.h"
#include "native/table.h"
#include "play/rewind.h"
#include "romset/romset.h"

namespace vorblix::app {

void restart_game(Run& r, const std::string& reason) {
    ShellFlags& f = r.flags;
    // The running game ends here: a record it reached is saved before the
    // keeper reads the file again below.
    if (f.keeper_in_use) {
        records::save_high_score_at_game_end(r.game.keeper, r.game.machine);
        if (!r.game.keeper.message.empty()) log::write_line(r.game.keeper.message);
    }
    // The ROM set was accepted at start-up, so the reset cannot fail here.
    machine::reset(r.game.machine, r.game.roms);
    // A RULES choice made in the menu takes effect here.
    r.game.machine.routines = native::set_rules_mode(f.purist != 0, r.game.readable_rules != 0);
    sound::chip_reset(r.game.chip, r.game.roms.regions[romset::sound_prom]);
    records::restart_high_score_keeper(r.game.keeper);  // no assists any more
    r.game.one_button = OneButtonStart{};
    states::rewind_clear(r.game.rewind);  // no rewinding into the previous game
    r.game.dip_in_force = r.game.chosen_dip;
    r.game.ports.dip = r.game.chosen_dip;
    r.game.machine.board.dip = machine::pack_dip(r.game.dip_in_force);
    f.paused = 0;
    f.rewinding = 0;
    f.redraw = 1;
    r.game.autoplay.frame = 0;  // the scripted inputs start their game again
    // Vibration warms up again and forgets the old game.
    r.vibration.queue.ticks = 0;
    pads::forget_history(r.vibration.queue);
    // The event detectors, the run statistics and the achievements' run
    // start again; a toast or summary page of the old game goes.
    reset_game_records(r);
    // The light bar warms up again; the motors stop.
    r.light_bar.ticks = 0;
    pads::forget_light_bar_history(r.light_bar);
    pads::stop_rumble(r.vibration.queue, r.vibration.sender);

    char dip[3];
    std::snprintf(dip, sizeof dip, "%02X", machine::pack_dip(r.game.dip_in_force));
    log::write_line("Game: restarted (" + reason + "), DIP switches now " + dip);
}

}  // namespace vorblix::app

/*
 * Copies the run's live display, game, pad and rules choices into its Settings record and hands
 * the record's text to the saver for "settings.cfg". The controls writer gets the bindings for
 * "controls.cfg".
 */
#include "app/settings_store.h"

#include "app/controls_file.h"

namespace vorblix::settings {

void save_settings(app::Run& r) {
    Settings& s = r.settings;
    const app::DisplayChoices& d = r.display;
    s.scanlines = d.frame.scanlines;
    s.fill = d.frame.fill;
    s.smooth = d.smooth;
    s.window_frame = !d.borderless;
    s.help_panel = r.flags.help_panel;
    s.frame_rate = d.frame_rate;
    s.crt_mask = d.frame.mask;
    s.glow = d.frame.glow;
    s.curve = d.frame.curve;
    s.surround = d.surround;
    s.lives = r.game.chosen_dip.lives;
    s.bonus = r.game.chosen_dip.bonus;
    s.difficulty = r.game.chosen_dip.difficulty;
    s.ghost_names = r.game.chosen_dip.ghost_names;
    s.rules = r.game.readable_rules;
    s.pad_symbols = r.pads.pad_symbols;
    // The record is filled first even when no settings file is used, so it always holds the values
    // in force; only the write is skipped.
    if (!r.flags.settings_in_use) return;
    if (r.settings_save_log.left_alone) {
        // log_save gets the same failure line each time, so this is logged once, not at every
        // change.
        log_save(r.settings_save_log, false, "",
                 "Settings: not saved: " + r.paths.settings + " could not be read when the run began");
        return;
    }
    save_text_logged(r.paths.settings, settings_file_text(s), r.settings_save_log, "", "Settings");
}

void save_controls(app::Run& r) {
    // Every interactive run keeps its bindings, scripted and replay runs too.
    write_controls_logged(r.paths.controls, r.bindings, r.controls_save_log);
}

}  // namespace vorblix::settings

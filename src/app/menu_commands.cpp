// The menu's commands over the run's records.
#include "app/menu_commands.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/bindings_events.h"
#include "app/main_loop.h"
#include "app/menu_draw.h"
#include "app/menu_model.h"
#include "app/restart.h"
#include "app/settings_store.h"
#include "log/paths.h"
#include "logic/rules.h"
#include "logic/rules_file.h"
#include "native/table.h"
#include "play/states.h"

namespace vorblix::menu {
namespace {

using app::DisplayChoices;
using app::Run;

// Masking window flags with this value reads as full screen for either kind, because the desktop
// flag includes the plain full-screen bit; the same value is passed to SDL_SetWindowFullscreen
// when full screen is switched on.
constexpr uint32_t full_screen_flags = SDL_WINDOW_FULLSCREEN_DESKTOP;  // 0x1001, either kind
static_assert(full_screen_flags == 0x1001);

constexpr const char* purist_status = "that is switched off by the --purist test flag";

// Only the first two slots are filled and the rest are null; a row whose first word is non-null
// takes its words from the array, so two-value rows never index past slot 1.
constexpr std::array<const char*, 4> on_off_words = {"off", "on"};
constexpr std::array<const char*, 4> three_step_words = {"off", "light", "strong"};

const char* on_off(bool on) { return on_off_words[on ? 1 : 0]; }
// Any value other than 0 or 1, negatives included, reads as "strong".
const char* three_step_word(int32_t v) { return three_step_words[v == 0 ? 0 : v == 1 ? 1 : 2]; }

void message(Run& r, std::string text) { r.menu.message = std::move(text); }

// Steps one value forward or back, wrapping around; a backward step adds count-1 so the sum stays
// non-negative. With count 3: value 0 and argument -1 give (0+2)%3 = 2, and value 2 forward gives
// (2+1)%3 = 0. Callers bring the value into 0..count-1 first.
int32_t step(int32_t value, int32_t argument, int32_t count) {
    return (value + (argument < 0 ? count - 1 : 1)) % count;
}

// Makes the next draw start from scratch: a new tick, a rebuilt tile cache and a redraw.
void mark_picture_stale(Run& r) {
    r.draw.new_tick = true;
    r.draw.tile_cache_stale = true;
    r.flags.redraw = 1;
}

// Passes the chosen rate and the smooth choice on to the pacing, then marks the picture stale so
// the new timing shows at once.
void apply_frame_rate(Run& r) {
    pacing::apply_frame_rate(r.pacing, r.pacing_options, r.clock, r.display.frame_rate, r.display.smooth);
    mark_picture_stale(r);
}

// The new strength is in force at once, and a pad with motors shows it.
void vibration(Run& r, int32_t argument) {
    // The saved strength is clamped to 0..2 before the step, so a stored 5 steps from 2; forward
    // from 2 gives 0 (off).
    Settings& s = r.settings;
    s.vibration = step(std::clamp(s.vibration, 0, 2), argument, 3);
    settings::save_settings(r);
    Vibration& v = r.vibration;
    // The log and the pad record read the queue's level afterwards, not the saved setting, so the
    // line names the strength actually in force.
    pads::set_rumble_level(v.queue, s.vibration, r.flags.purist);
    r.pads.vibration_level = int32_t(v.queue.level);
    log::write_line(std::string("Controls: vibration ") +
                    (v.queue.level == 0 ? "off" : v.queue.level == 1 ? "light" : "full"));
    pads::rumble_demo(v);
}

void smooth_pacing(Run& r) {
    DisplayChoices& d = r.display;
    // Only a frame-rate index inside 0..6 whose rate is not 60 counts here; an index outside that
    // range takes the else branch.
    const bool not_sixty = d.frame_rate >= 0 && d.frame_rate <= 6 && pacing::frame_rate_at(d.frame_rate) != 60;
    if (not_sixty) {
        // At another rate only the saved choice flips; pacing is left unchanged and the picture is
        // not marked stale.
        d.smooth = !d.smooth;
        message(r, "SMOOTH NEEDS RATE 60");
        log::write_line(std::string("Pacing: smooth pacing is built for the classic 60 pictures a second; ") +
                        (d.smooth ? "it is saved as on and starts when FRAME RATE is 60" : "it is saved as off"));
    } else {
        // Asks for the opposite of the pacing's current smooth state; the pacing decides whether
        // it can be had.
        pacing::choose_tick_pacing(r.pacing, r.pacing_options, r.clock, !r.pacing.smooth);
        // A screen that cannot do it leaves the setting off.
        d.smooth = r.pacing.smooth;
        mark_picture_stale(r);
    }
    settings::save_settings(r);
}

void display_reset(Run& r) {
    // The first press arms the confirmation with 1 and returns; run_command clears the mark for
    // any other command, so only two presses in a row reset.
    if (r.pending_reset != 1) {
        r.pending_reset = 1;
        message(r, "ENTER AGAIN TO RESET");
        log::write_line("Menu: press Enter again on DISPLAY > RESET TO DEFAULTS to put the display settings back to "
                        "their standard values (the game is not restarted and not changed)");
        return;
    }
    r.pending_reset = 0;
    DisplayChoices& d = r.display;
    d.frame.scanlines = false;
    d.frame.fill = false;
    d.smooth = 0;
    d.frame_rate = 1;
    apply_frame_rate(r);
    // The frame is restored only while the window is borderless, and before the flag is cleared,
    // since the flag decides whether the call is made.
    if (d.borderless && r.window) SDL_SetWindowBordered(r.window, SDL_TRUE);
    d.borderless = 0;
    // Both copies of the key-panel choice are cleared so they stay in step.
    r.flags.help_panel = 0;
    d.frame.help_panel = false;
    r.settings.run_summary = 1;
    d.frame.mask = d.frame.glow = d.frame.curve = 0;
    d.surround = 0;
    settings::save_settings(r);
    // The UI view is rebuilt after the save so the menu rows show the standard values at once.
    refresh_ui_view(r);
    log::write_line("Settings: the display settings are back to their standard values (frame rate, scanlines, "
                    "pacing, scaling, window frame, key panel, run summary, CRT mask, glow, curve, surround); "
                    "nothing else was changed and the game was not restarted");
    message(r, "DISPLAY RESET");
}

void game_options_reset(Run& r) {
    // Uses mark 2, so an armed display reset does not confirm this one and the other way round.
    if (r.pending_reset != 2) {
        r.pending_reset = 2;
        message(r, "ENTER AGAIN. RESTARTS");
        log::write_line("Menu: press Enter again on GAME OPTIONS > RESET TO DEFAULTS to put the game settings back "
                        "to their standard values; THE GAME RESTARTS (keys, buttons, high score, records, "
                        "achievements and save slots are kept)");
        return;
    }
    r.pending_reset = 0;
    r.game.readable_rules = 0;
    // Only these four fields are copied from a default-constructed DipSettings; everything else in
    // chosen_dip is kept.
    const DipSettings standard;
    r.game.chosen_dip.lives = standard.lives;
    r.game.chosen_dip.bonus = standard.bonus;
    r.game.chosen_dip.difficulty = standard.difficulty;
    r.game.chosen_dip.ghost_names = standard.ghost_names;
    settings::save_settings(r);
    log::write_line(std::string("Settings: the game settings are back to their standard values (lives, bonus life, "
                                "difficulty, ghost names, rules); display, sound, keys, buttons, high score, "
                                "records, achievements and save slots were not changed") +
                    (logic::loaded_rules().modded ? "; a rules file (rules.cfg) is still in use, so the readable "
                                                    "rules still run (remove the file to go back to the original "
                                                    "rules)"
                                                  : ""));
    // The restart comes before close, so the title close sets is the one in force after the
    // restart.
    app::restart_game(r, "game settings reset");
    close(r);
}

void crt_look(Run& r, int32_t argument) {
    video::FrameSettings& f = r.display.frame;
    const auto& looks = crt_looks();
    const int n = int(looks.size());
    // A negative index means the current mask, glow, curve and scanlines match no listed look.
    const int now = crt_look_index(f.mask, f.glow, f.curve, f.scanlines);
    // An unmatched combination starts the cycle at the last look going back or the first going
    // forward. With 4 looks: index 1 back gives (1+3)%4 = 0, index 3 forward gives 0.
    const int next = now < 0 ? (argument < 0 ? n - 1 : 0) : (now + (argument < 0 ? n - 1 : 1)) % n;
    const CrtLook& look = looks[size_t(next)];
    f.mask = look.mask;
    f.glow = look.glow;
    f.curve = look.curve;
    f.scanlines = look.scanlines;
    settings::save_settings(r);
    log::write_line(std::string("Display: CRT look ") + look.name + " (mask " + three_step_word(look.mask) +
                    ", glow " + three_step_word(look.glow) + ", curve " + three_step_word(look.curve) +
                    ", scanlines " + on_off(look.scanlines) + ")");
}

void write_rules(Run& r) {
    // The folder comes from the controls path, so an empty path writes into the current folder.
    const std::string path = rules_file_target(r.paths.controls);
    std::error_code ignored;
    // symlink_status makes a link count as present even when its target is gone. If the status
    // cannot be read, exists reports false and the exclusive create below decides.
    if (std::filesystem::exists(std::filesystem::symlink_status(files::fs_path(path), ignored))) {
        message(r, "RULES.CFG EXISTS ALREADY");
        log::write_line("Rules file: " + path + " exists already, not overwritten");
        return;
    }
    // An exclusive create: a file that appeared since the check is not replaced either.
    std::string error;
    if (logic::write_new_rules_file(path, &error)) {
        message(r, "RULES.CFG WRITTEN");
        log::write_line("Rules file: wrote the standard rules to " + path +
                        " (edit it with Notepad, then restart the program)");
    } else {
        message(r, "COULD NOT WRITE");
        log::write_line("Rules file: " + error);
    }
}

void rules(Run& r) {
    // With a rules file loaded, the readable rules are forced, so the toggle is refused.
    if (logic::loaded_rules().modded) {
        message(r, "A RULES FILE IS IN USE");
        log::write_line("Game options: a rules file is in use, so the game runs the readable rules (remove "
                        "rules.cfg to choose)");
        return;
    }
    r.game.readable_rules = !r.game.readable_rules;
    // The machine's routines are chosen again from the new choice and the purist flag, so the
    // switch takes effect without a restart.
    r.game.machine.routines = native::set_rules_mode(r.flags.purist != 0, r.game.readable_rules != 0);
    settings::save_settings(r);
    refresh_ui_view(r);
    log::write_line("Game options: rules " + value_text(cmd_rules, r.ui));
}

void load_slot(Run& r, int32_t slot, bool from_row) {
    // Only slots 1 to 8 load, and only while the keeper is in use; nothing closes or shows a
    // message otherwise.
    if (!r.flags.keeper_in_use || slot < 1 || slot > 8) {
        log::write_line("State: loading is not available here");
        return;
    }
    bool empty = false;
    const bool loaded = states::load_from_slot(r.game.slots, slot, &empty);
    // The quick load (F4, the pad's LOAD) closes the menu either way; a slot
    // row stays open on a failure to show why.
    if ((loaded || !from_row) && r.menu.open) close(r);
    // The status line says why a slot that holds something did not load.
    if (!loaded && from_row) message(r, "SLOT " + std::to_string(slot) + (empty ? " IS EMPTY" : " DID NOT LOAD"));
}

// >>stepped settings

constexpr const char* next_game = " (applies from the next game, no restart needed)";
// All four words are null, so rows using it take their word from the menu's value text for the
// row.
constexpr std::array<const char*, 4> menu_value_text = {};

void show_window_frame(Run& r) {
    // A borderless value of 1 means no frame, so the SDL flag is its inverse; nothing happens
    // without a window.
    if (r.window) SDL_SetWindowBordered(r.window, r.display.borderless ? SDL_FALSE : SDL_TRUE);
}
void mirror_help_panel(Run& r) { r.display.frame.help_panel = r.flags.help_panel; }
// Switching the summary off also hides a summary page that is showing.
void hide_summary_when_off(Run& r) {
    if (!r.settings.run_summary) r.game.summary_until = 0;
}

// On/off toggles are two-value rows whose other values read as on, so that
// any value other than 0 turns off.
constexpr std::array<SettingRow, 19> setting_table = {{
    {cmd_lives, [](Run& r) { return SettingField(&r.game.chosen_dip.lives); }, 4, false, 0, SaveTo::settings,
     nullptr, true, "Game options: lives ", menu_value_text, next_game},
    {cmd_bonus_life, [](Run& r) { return SettingField(&r.game.chosen_dip.bonus); }, 4, false, 0, SaveTo::settings,
     nullptr, true, "Game options: bonus life ", menu_value_text, next_game},
    {cmd_difficulty, [](Run& r) { return SettingField(&r.game.chosen_dip.difficulty); }, 2, false, 1,
     SaveTo::settings, nullptr, true, "Game options: difficulty ", menu_value_text, next_game},
    {cmd_ghost_names, [](Run& r) { return SettingField(&r.game.chosen_dip.ghost_names); }, 2, false, 1,
     SaveTo::settings, nullptr, true, "Game options: ghost names ", menu_value_text, next_game},
    {cmd_one_button_start, [](Run& r) { return SettingField(&r.bindings.one_button_start); }, 2, false, 1,
     SaveTo::controls, nullptr, false, "Controls: one-button Start ", on_off_words, ""},
    {cmd_scanlines, [](Run& r) { return SettingField(&r.display.frame.scanlines); }, 2, false, 1,
     SaveTo::settings, nullptr, false, "Display: scanlines ", on_off_words, ""},
    {cmd_window_frame, [](Run& r) { return SettingField(&r.display.borderless); }, 2, false, 1, SaveTo::settings,
     show_window_frame, false, "Display: window frame ", {"on", "off"}, ""},
    {cmd_scaling, [](Run& r) { return SettingField(&r.display.frame.fill); }, 2, false, 1, SaveTo::settings,
     nullptr, false, "Display: ", {"whole-number", "fill"}, " scaling"},
    {cmd_help_panel, [](Run& r) { return SettingField(&r.flags.help_panel); }, 2, false, 1, SaveTo::settings,
     mirror_help_panel, false, "Display: key help beside the game ", on_off_words, ""},
    {cmd_pad_symbols, [](Run& r) { return SettingField(&r.pads.pad_symbols); }, 4, false, 0, SaveTo::settings,
     nullptr, false, "Controls: pad symbols ", {"auto", "Xbox", "PS4", "PS5"}, ""},
    {cmd_focus_pause, [](Run& r) { return SettingField(&r.settings.pause_on_focus_loss); }, 2, false, 1,
     SaveTo::settings, nullptr, false, "Controls: pause when the window loses focus ", on_off_words, ""},
    {cmd_hints, [](Run& r) { return SettingField(&r.settings.hints); }, 3, true, 0, SaveTo::settings, nullptr,
     false, "Controls: button pictures ", {"follow the last device used", "always keyboard", "always pad"}, ""},
    {cmd_light_bar, [](Run& r) { return SettingField(&r.settings.lightbar); }, 2, false, 1, SaveTo::settings,
     nullptr, false, "Controls: light bar ", on_off_words, ""},
    {cmd_run_summary, [](Run& r) { return SettingField(&r.settings.run_summary); }, 2, false, 1,
     SaveTo::settings, hide_summary_when_off, false, "Display: run summary page ", on_off_words, ""},
    {cmd_crt_mask, [](Run& r) { return SettingField(&r.display.frame.mask); }, 3, false, 0, SaveTo::settings,
     nullptr, false, "Display: CRT mask ", three_step_words, ""},
    {cmd_glow, [](Run& r) { return SettingField(&r.display.frame.glow); }, 3, false, 0, SaveTo::settings,
     nullptr, false, "Display: glow ", three_step_words, ""},
    {cmd_curve, [](Run& r) { return SettingField(&r.display.frame.curve); }, 3, false, 0, SaveTo::settings,
     nullptr, false, "Display: curve ",
     {"off", "light (the curve is flat while this menu is open)", "strong (the curve is flat while this menu is open)"},
     ""},
    // Three values, one press each, forward whichever way it is asked; a
    // value outside them goes to black.
    {cmd_surround, [](Run& r) { return SettingField(&r.display.surround); }, 3, true, 2, SaveTo::settings,
     nullptr, false, "Display: surround ", {"black", "cabinet", "ambient"}, ""},
    // Not saved: every run starts without the cheat.
    {cmd_invincible, [](Run& r) { return SettingField(&r.game.invincible); }, 2, false, 1, SaveTo::nothing, nullptr,
     true, "Cheats: invincible ",
     {"off", "on (ghosts that are not blue cannot catch Gulpo; the game stops counting for records and saved "
             "achievements)"},
     ""},
}};

// Linear search for the first row with this command; null for commands that are not stepped
// settings, which run_command then hands to its switch.
const SettingRow* find_setting_row(int32_t command) {
    for (const SettingRow& row : setting_table)
        if (row.command == command) return &row;
    return nullptr;
}

// Runs as read, step, store, side effect, save, refresh, log. The after hook runs before saving,
// so what it clears is saved too, and the refresh comes before the log because value_text reads
// the UI view.
void step_setting(Run& r, const SettingRow& row, int32_t argument) {
    const SettingField field = row.field(r);
    const int32_t now = field.get();
    // A stored value outside 0..count-1 is first read as out_of_range. For surround (count 3,
    // forward only, out_of_range 2), a stored 7 reads as 2 and steps to (2+1)%3 = 0, black. For
    // lives (count 4), 3 stepped back gives (3+3)%4 = 2.
    const int32_t value = step(now >= 0 && now < row.count ? now : row.out_of_range,
                               row.forward_only ? 1 : argument, row.count);
    field.set(value);
    if (row.after) row.after(r);
    if (row.save == SaveTo::settings) settings::save_settings(r);
    if (row.save == SaveTo::controls) settings::save_controls(r);
    if (row.refresh) refresh_ui_view(r);
    // A non-null first word means the row lists its own words; value is always below count, which
    // the table keeps at 4 or less.
    const std::string word = row.words[0] ? row.words[size_t(value)] : value_text(row.command, r.ui);
    log::write_line(row.prefix + word + row.suffix);
}

}  // namespace

int32_t SettingField::get() const {
    // Each constructor sets one pointer, so the first non-null one is the field; a bool reads as 0
    // or 1.
    if (flag) return *flag ? 1 : 0;
    if (byte) return *byte;
    return *number;
}

void SettingField::set(int32_t value) const {
    // A bool stores any non-zero value as true; a byte keeps the low eight bits.
    if (flag) *flag = value != 0;
    else if (byte) *byte = uint8_t(value);
    else *number = value;
}

std::span<const SettingRow> setting_rows() { return setting_table; }

std::string rules_file_target(const std::string& controls_path) {
    // An empty controls path, or one with no folder part, gives the bare name, which is taken from
    // the current folder.
    const std::string folder = controls_path.empty() ? "" : settings::folder_of(controls_path);
    if (folder.empty()) return "rules.cfg";
    // Joined as a filesystem path and turned back into UTF-8 so folders with non-ASCII names keep
    // their spelling.
    return files::utf8_path(files::fs_path(folder) / "rules.cfg");
}

void refresh_ui_view(Run& r) {
    UiView& v = r.ui;
    const DisplayChoices& d = r.display;
    const Settings& s = r.settings;
    v.purist = r.flags.purist;
    v.scanlines = d.frame.scanlines;
    // Smooth shows as on only when it can run: in purist mode, or when the chosen frame rate is
    // 60.
    v.smooth = d.smooth && (r.flags.purist || pacing::frame_rate_at(d.frame_rate) == 60);
    v.window_frame = !d.borderless;
    v.fill = d.frame.fill;
    // Read from the window's live flags rather than a saved setting; without a window it reads as
    // off.
    v.full_screen = r.window && (SDL_GetWindowFlags(r.window) & full_screen_flags) != 0;
    v.one_button_start = r.bindings.one_button_start;
    v.help_panel = r.flags.help_panel;
    v.frame_rate = d.frame_rate;
    v.vibration = s.vibration;
    v.focus_pause = s.pause_on_focus_loss;
    v.hints = s.hints;
    v.light_bar = s.lightbar;
    v.run_summary = s.run_summary;
    v.crt_mask = d.frame.mask;
    v.glow = d.frame.glow;
    v.curve = d.frame.curve;
    v.surround = d.surround;
    v.device = r.pads.last.now;
    // The first three pad bindings go here; the five from pad_menu onward are copied below.
    for (int i = 0; i < 3; ++i) v.pad_buttons_first[size_t(i)] = r.bindings.pad[i];
    v.key_labels = controls::help_key_labels(r.bindings);
    v.pad_symbols = r.pads.pad_symbols;
    v.lives = r.game.chosen_dip.lives;
    v.bonus = r.game.chosen_dip.bonus;
    v.difficulty = r.game.chosen_dip.difficulty;
    v.ghost_names = r.game.chosen_dip.ghost_names;
    v.readable = r.game.readable_rules;
    v.rules_modded = logic::loaded_rules().modded;
    // Achievements count only when the board's dip byte is exactly 0xC9 and neither the readable
    // rules nor a rules file is in use.
    v.achievements_blocked = !(r.game.machine.board.dip == 0xC9 && !v.readable && !v.rules_modded);

    v.banner.clear();
    // The banner is the label of the first table entry whose bit is set in the keeper's flags, so
    // table order decides which assist is named.
    const uint32_t assists = r.game.keeper.flags;
    for (const AssistFlagInfo& info : records::assist_flag_table())
        if (assists & info.bit) {
            v.banner = info.label;
            break;
        }
    // Compared packed, so any change in the chosen dip settings that is not yet in force shows.
    v.dip_differs = machine::pack_dip(r.game.chosen_dip) != machine::pack_dip(r.game.dip_in_force);
    v.pad_kind = pads::pad_kind(r.pads.pad, r.pads.pad_symbols);
    for (int i = 0; i < 5; ++i) v.pad_buttons_rest[size_t(i)] = r.bindings.pad[pad_menu + i];
    v.pad_labels = controls::help_pad_labels(r.bindings);
    for (int i = 0; i < achievement_count; ++i) {
        v.progress[size_t(i)] = achievements::progress(r.game.achievements, i);
        v.goal[size_t(i)] = achievements::goal(i);
    }
    v.invincible = r.game.invincible;
    v.achievement_bits = achievements::unlocked_bits(r.game.achievements);
    // Slot files are read again only while the menu is open on page_save_state or a later page;
    // otherwise the labels come from the infos already held.
    if (r.menu.open && r.menu.page >= page_save_state) states::refresh_slot_infos(r.game.slots);
    // Labels are built for slots 1 to 8 from infos 1 to 8; info 0 is not read here.
    for (int i = 0; i < 8; ++i) states::slot_label(v.slot_labels[size_t(i)], i + 1, r.game.slots.infos[size_t(i + 1)]);
    v.key_lines = controls::help_key_lines(r.bindings);
}

void open(Run& r) {
    // A half-done reset confirmation is dropped, so reopening the menu needs two fresh presses.
    r.pending_reset = 0;
    refresh_ui_view(r);
    r.menu.message.clear();
    r.menu.open = 1;
    r.menu.page = page_main;
    // Only the main page's row is reset; other pages keep theirs.
    r.menu.row[page_main] = 0;
    r.flags.paused = 1;
    r.flags.redraw = 1;
    app::set_title(r, "Vorblix - MENU");
    log::write_line("Menu: opened (the game is paused)");
}

void close(Run& r) {
    r.pending_reset = 0;
    r.menu.open = 0;
    r.menu.message.clear();
    r.flags.paused = 0;
    r.flags.redraw = 1;
    // The title comes from the run's title hook when one is set, else the plain program name.
    app::set_title(r, r.title_text ? r.title_text() : std::string("Vorblix"));
}

void handle_key(Run& r, int32_t key) {
    // The view is refreshed before navigation so whatever the menu reads reflects the current
    // settings.
    refresh_ui_view(r);
    const Action a = navigate(r.menu, key, r.flags.purist);
    // Moving between rows yields no command; only an action that carries one is run.
    if (action_command(a) != cmd_none) run_command(r, action_command(a), action_argument(a));
}

void function_key_shortcut(Run& r, int32_t key_code) {
    switch (key_code) {
        // Each shortcut steps its setting forward, as the argument 1 asks.
        case SDLK_F5: return run_command(r, cmd_scanlines, 1);
        case SDLK_F6: return run_command(r, cmd_smooth_pacing, 1);
        case SDLK_F7: return run_command(r, cmd_window_frame, 1);
        case SDLK_F8: return run_command(r, cmd_scaling, 1);
        case SDLK_F11: return run_command(r, cmd_full_screen, 1);
        default: return;
    }
}

void run_command(Run& r, int32_t command, int32_t argument) {
    // Only the two reset commands keep the armed confirmation; any other command cancels it.
    if (command != cmd_display_reset && command != cmd_game_options_reset) r.pending_reset = 0;
    refresh_ui_view(r);
    // Checked before the message is cleared, so the lock message is what the menu shows.
    if (r.flags.purist && locked_by_purist(uint32_t(command))) {
        message(r, "LOCKED (TEST FLAG)");
        if (r.show_status) r.show_status(purist_status);
        return;
    }
    r.menu.message.clear();
    // Stepped settings are handled by the table and never reach the switch.
    if (const SettingRow* row = find_setting_row(command)) return step_setting(r, *row, argument);
    DisplayChoices& d = r.display;
    switch (command) {
        case cmd_resume:
            close(r);
            log::write_line("Menu: resumed");
            break;
        case cmd_save_state:
            if (!r.flags.keeper_in_use) {
                log::write_line("State: saving is not available here");
                break;
            }
            // The quick save always uses slot 1, as the quick load does.
            states::save_to_slot(r.game.slots, 1);
            message(r, "STATE SAVED");
            break;
        case cmd_load_state:
            // Not from a row, so the menu closes whether or not the load worked.
            load_slot(r, 1, false);
            break;
        case cmd_restart:
            app::restart_game(r, "from the menu");
            close(r);
            break;
        case cmd_game_options_reset:
            game_options_reset(r);
            break;
        case cmd_bindings:
        case cmd_change_keys:
        case cmd_change_pad:
            open_bindings_page(r, command);
            break;
        case cmd_reset_keys:
            controls::default_bindings(r.bindings);
            settings::save_controls(r);
            log::write_line("Controls: back to the standard controls");
            message(r, "KEYS RESET");
            break;
        case cmd_frame_rate:
            // Seven rates, 0..6; a stored index outside them is read as 1, the standard rate.
            // Index 6 forward gives 0, and 0 back gives 6.
            d.frame_rate = step(d.frame_rate >= 0 && d.frame_rate <= 6 ? d.frame_rate : 1, argument, 7);
            apply_frame_rate(r);
            settings::save_settings(r);
            break;
        case cmd_smooth_pacing:
            smooth_pacing(r);
            break;
        case cmd_full_screen: {
            // The current state is read from the window, so the toggle follows changes made
            // outside the menu.
            const bool full = r.window && (SDL_GetWindowFlags(r.window) & full_screen_flags) != 0;
            if (r.window) SDL_SetWindowFullscreen(r.window, full ? 0 : full_screen_flags);
            log::write_line(std::string("Display: full screen ") + on_off(!full));
            break;
        }
        case cmd_display_reset:
            display_reset(r);
            break;
        case cmd_quit:
            // Only the flag is cleared; the loop ends at the end of the current pass.
            r.flags.running = 0;
            log::write_line("Menu: quit");
            break;
        case cmd_vibration:
            vibration(r, argument);
            break;
        case cmd_crt_look:
            crt_look(r, argument);
            break;
        case cmd_save_slot:
            // Row arguments name slots 1 to 8; anything else, or a run without the keeper, saves
            // nothing.
            if (!r.flags.keeper_in_use || argument < 1 || argument > 8) {
                log::write_line("State: saving is not available here");
                break;
            }
            states::save_to_slot(r.game.slots, argument);
            message(r, "SAVED TO SLOT " + std::to_string(argument));
            break;
        case cmd_load_slot:
            load_slot(r, argument, true);
            break;
        case cmd_rules:
            rules(r);
            break;
        case cmd_write_rules_file:
            write_rules(r);
            break;
        case cmd_locked_notice:
            message(r, "LOCKED (TEST FLAG)");
            if (r.show_status) r.show_status(purist_status);
            break;
        default:
            break;
    }
}

}  // namespace vorblix::menu

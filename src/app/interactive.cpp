#include "app/interactive.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/controls_file.h"
#include "app/interrupt.h"
#include "app/main_loop.h"
#include "app/menu_events.h"
#include "app/records.h"
#include "app/title.h"
#include "controls/play_input_sdl.h"
#include "controls/test_pad.h"
#include "log/log.h"
#include "log/paths.h"
#include "log/saver.h"
#include "log/sdl/ticks.h"
#include "logic/rules.h"
#include "machine/ram_map.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "play/hash.h"
#include "play/highscore.h"
#include "play/pad_snapshots.h"
#include "play/states.h"
#include "romset/romset.h"
#include "sound/ring.h"
#include "video/pacing_sdl.h"
#include "video/png_file.h"

namespace vorblix::app {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t sdl_subsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO |
                                    SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
static_assert(sdl_subsystems == 0x6231);

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(files::fs_path(path), ignored));
}

// "rules.cfg" next to the program, else in the settings folder: the first
// one that exists and reads. One that exists but does not read (a folder, a
// pipe, a file too large or without permission) is reported, since the user
// put it there to change the game, and the next one is tried.
void read_rules_cfg(const Run& r) {
    for (const std::string& path : rules_file_candidates(r.options.program_folder, r.paths.folder)) {
        if (!exists(path)) continue;
        std::string error;
        if (read_rules_logged(path, r.flags.purist, &error)) return;
        log::write_line("Rules file: " + error);
    }
}

// >>window and renderer

// False after the failure line.
bool open_window(Run& r) {
    SDL_DisplayMode desktop{};
    const bool desktop_known = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
    const int32_t n = window_scale(r.options.scale, desktop_known, desktop.w, desktop.h);
    const int width = n * (r.flags.help_panel ? canvas_width : canvas_game_width);
    const int height = n * canvas_height;
    const uint32_t flags = SDL_WINDOW_RESIZABLE | (r.display.borderless ? SDL_WINDOW_BORDERLESS : 0);
    r.window = SDL_CreateWindow("Vorblix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!r.window) {
        log::write_line(std::string("Could not open a window: ") + SDL_GetError());
        return false;
    }
    r.title = "Vorblix";
    // The software renderer draws into the window's surface, which SDL by
    // default shows through a texture of an accelerated renderer: without a
    // GPU driver that costs more than the drawing. It is shown straight.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && SDL_strcasecmp(driver, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r.renderer = SDL_CreateRenderer(r.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // OpenGL on a software driver (Mesa's llvmpipe and the like) rasterises
    // every scaled picture on the CPU at several times the cost of SDL's own
    // software renderer, so the window is drawn by that one instead, unless
    // SDL_RENDER_DRIVER asked for a renderer.
    if (r.renderer && !driver) {
        const std::string gl = video::software_gl_driver_of(r.renderer);
        if (!gl.empty()) {
            SDL_DestroyRenderer(r.renderer);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            r.renderer = SDL_CreateRenderer(r.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
            if (r.renderer) {
                log::write_line("Renderer: OpenGL driver " + gl +
                                " is a software one, so SDL's software renderer draws the window: it costs far "
                                "less there");
            } else {
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
                r.renderer = SDL_CreateRenderer(r.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            }
        }
    }
    if (!r.renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r.renderer = SDL_CreateRenderer(r.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r.renderer) {
        log::write_line(std::string("Could not create a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r.renderer, &info);
    r.pacing.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // A picture texture that cannot be made is not drawn; the run goes on.
    std::string ignored;
    video::make_picture_textures(r.renderer, r.frame.textures, ignored);
    log::write_line(std::string("Renderer: ") + (info.name ? info.name : "") +
                    (r.pacing.vsync ? " (vsync on)" : " (vsync off)") + ", first window " +
                    std::to_string(width) + "x" + std::to_string(height));
    video::check_cpu_renderer(r.renderer, r.frame, true);
    return true;
}

// >>pads

// The vibration level: the --vibration value when given, else the setting.
int32_t vibration_setting(const Run& r) {
    return r.options.vibration >= 0 ? r.options.vibration : r.settings.vibration;
}

// The pad symbol style, then the pad. A pad change makes vibration forget
// what it sent and saw.
void start_pads(Run& r) {
    pads::PadState& p = r.pads;
    p.pad_symbols = r.options.pad_symbols >= 0 ? r.options.pad_symbols : r.settings.pad_symbols;
    p.purist = r.flags.purist;
    r.pad_sends = pads::sdl_pad_sends(p.pad);
    Vibration& v = r.vibration;
    v.sender.pad = &p.pad;
    v.sender.sends = &r.pad_sends;
    p.forget_vibration = [&v] {
        v.sender.last = RumbleRequest{};
        v.sender.repeat = 0;
        pads::forget_history(v.queue);
    };
    pads::start_pads(p);
}

// The vibration level in force (none in Purist mode), then the pad's motors,
// stopped.
void start_vibration(Run& r) {
    Vibration& v = r.vibration;
    pads::set_rumble_level(v.queue, vibration_setting(r), r.flags.purist);
    r.pads.vibration_level = int32_t(v.queue.level);
    pads::probe_vibration(r.pads);
    pads::stop_rumble(v.queue, v.sender);
}

void build_light_bar_hook(Run& r) {
    LightBarHook& h = r.light_bar_state;
    h.pad = &r.pads.pad;
    h.seen = nullptr;
    h.bar = &r.light_bar;
    h.paused = &r.flags.paused;
    h.menu_open = &r.menu.open;
    h.bindings_open = &r.bindings_page.open;
    h.focus_paused = &r.flags.focus_paused;
    h.option = &r.settings.lightbar;
    h.purist = &r.flags.purist;
    h.tick_count = &r.pacing.tick_count;
    h.sends = &r.pad_sends;
    h.read_snapshot = [&r] { return play::read_light_bar_snapshot(r.game.machine.board); };
    r.light_bar_hook = [&h](bool force) { pads::update_light_bar(h, force); };
}

// >>test scripts

// The script texts become entry lists; the millisecond times count from
// here. The burst reaches the pacing, which runs it only on a simulated
// screen.
void start_scripts(Run& r) {
    std::vector<std::string> messages;
    r.scripts = parse_scripts(r.options, messages);
    for (const std::string& line : messages) log::write_line(line);
    r.scripts.clock = SDL_GetTicks64();
    r.pacing_options.burst_tick = r.scripts.burst_tick;
    r.pacing_options.burst_ms = r.scripts.burst_ms;
}

// >>the closures of the main loop

void build_closures(Run& r) {
    r.show_status = log::make_show_status(
        log::StatusTitle{[&r](const std::string& title) { set_title(r, title); }, &r.bindings_page.open,
                         &r.flags.status_until});

    SlotStore& s = r.game.slots;
    s.folder = r.paths.folder;
    s.machine = &r.game.machine;
    s.chip = &r.game.chip;
    s.keeper = &r.game.keeper;
    s.rewind = &r.game.rewind;
    s.redraw = &r.flags.redraw;
    s.show_status = r.show_status;
    s.sync_sprites = [&r] { states::sync_sprite_history(r.game.sprites, r.game.machine); };
    // A loaded state is no event: vibration and the light bar forget the
    // game before it, and the motors stop; the records follow the load.
    s.after_load = [&r](bool achievements_count) {
        records_after_load(r, achievements_count);
        pads::forget_history(r.vibration.queue);
        pads::send_rumble(r.vibration.sender, RumbleRequest{});
        pads::forget_light_bar_history(r.light_bar);
    };
    s.after_rewind = [&r] { records_after_rewind(r); };
    s.frames_rewound = &r.loop.rewind_frames;
    s.tick_count = &r.pacing.tick_count;
    s.ticks_this_pass = &r.pacing.ticks_this_pass;

    // The tick's records, built here once for the run.
    TickContext& c = r.tick;
    c.game = &r.game;
    c.board = {.tick_count = &r.pacing.tick_count, .ticks_this_pass = &r.pacing.ticks_this_pass};
    c.run = {.features = r.flags.keeper_in_use,
             .purist = r.flags.purist,
             .scripted = &r.options.scripted,
             .events_path = &r.options.events_path,
             .test_clear = &r.options.test_clear,
             .run_summary = &r.settings.run_summary};
    c.inputs = {.bindings = &r.bindings,
                .triggers = &r.pads.triggers,
                .bindings_page_open = &r.bindings_page.open,
                .replay_playing = &r.flags.replay_on,
                .read_devices =
                    [&r](InputDevices& out) {
                        controls::read_input_devices(r.pads.pad.controller, r.pads.pad.joystick, &out);
                    }};
    c.outputs = {.vibration = &r.vibration,
                 .light_bar = &r.light_bar_hook,
                 .hash_log = r.game.hash_log.file,
                 .redraw = &r.flags.redraw,
                 .running = &r.flags.running};
    c.records = {.now_ms = [] { return SDL_GetTicks(); }, .toasts = &r.toasts.ids};

    // The surround follows the SURROUND setting in force, which the menu changes.
    r.surround.compose = [&r](const Canvas& canvas) {
        surround::compose(r.surround_state, r.display.surround, canvas);
    };
    r.surround.draw = [&r](const Layout& layout, int window_w, int window_h) {
        return surround::draw(r.renderer, r.surround_state, r.display.surround, layout, window_w, window_h);
    };

    r.tick_hooks.tick = [&r](bool catching_up) { play::run_tick(r.tick, catching_up); };
    r.tick_hooks.rewind_step = [&r] { states::rewind_step(r.game.slots); };
    r.tick_hooks.running = [&r] { return r.flags.running != 0; };
}

}  // namespace

int run_interactive(Run& r) {
    Options& o = r.options;
    ShellFlags& f = r.flags;

    // >>settings and rules
    f.settings_in_use = settings_files_used(o);
    r.paths = settings_paths(o);
    r.settings = Settings{};
    if (f.settings_in_use) settings::read_settings_logged(r.paths.settings, &r.settings, r.settings_save_log);
    f.purist = o.purist;
    f.help_panel = r.settings.help_panel;
    r.game.readable_rules = o.rules_readable || r.settings.rules;
    if (f.settings_in_use && o.rules_file.empty()) read_rules_cfg(r);
    r.game.machine.routines = native::set_rules_mode(f.purist != 0, r.game.readable_rules != 0);
    log::write_line(logic::rules_mode_line(f.purist, r.game.readable_rules));
    r.display = display_choices(o, r.settings);

    // >>game options, replay and hash log
    r.game.chosen_dip = DipSettings{1, r.settings.lives, r.settings.bonus, r.settings.difficulty, r.settings.ghost_names};
    r.game.dip_in_force = r.game.chosen_dip;
    r.game.standard_settings = 1;
    f.replay_on = 0;
    r.game.replay = Replay{};
    if (!o.replay_path.empty()) {
        std::string error;
        if (!replay::read_file(r.game.replay, o.replay_path, error)) {
            log::write_line("Replay: " + error);
            return end_run(2);
        }
        f.replay_on = 1;  // the sound card stays closed, as with --no-audio
        log::write_line("Replay: " + o.replay_path + " (" + std::to_string(r.game.replay.frames) + " frames)");
    }
    if (!o.hashlog_path.empty()) {
        // Written through a temporary file that replaces the old log only
        // when the run ends with the whole log written.
        std::string error;
        if (!files::open_atomic_stream(r.game.hash_log, o.hashlog_path, &error)) {
            log::write_line("Cannot write " + o.hashlog_path + " (" + error + ")");
            return end_run(2);
        }
    }
    log::write_line(f.purist ? "Purist mode: ON (no overlay, filters, one-button start, save states, rewind or "
                               "saved high score)"
                             : "Purist mode: off");

    // >>SDL, the window and the display
    r.sdl_started = true;  // SDL_Quit also undoes a start that failed half-way
    if (SDL_Init(sdl_subsystems) != 0) {
        log::write_line(std::string("SDL could not start: ") + SDL_GetError());
        return end_run(1);
    }
    if (!display_found(std::getenv("SDL_VIDEODRIVER"), SDL_GetCurrentVideoDriver())) {
        log::write_line("SDL could not start: no display found");
        return end_run(1);
    }
    if (!open_window(r)) return end_run(1);
    pacing::set_refresh_rate(r.pacing, pacing::display_refresh_rate(r.window), o.sim_refresh);
    if (o.virtual_pad) pads::attach_test_pad(o.virtual_type);
    start_pads(r);

    // >>sound
    sound::chip_reset(r.game.chip, r.game.roms.regions[romset::sound_prom]);
    sound::sample_ring();
    if (!o.no_audio && !f.replay_on) sound::open_device(r.device, r.audio, !o.audio_capture_path.empty());
    if (!o.audio_capture_path.empty() && r.device.id == 0)
        log::write_line("Audio: no sound device is open, so there is nothing to capture to " +
                        o.audio_capture_path);
    play::init_pump(r.game.pump, r.device.id, r.device.rate, r.game.machine, r.game.chip, r.audio.started);

    // >>controls and the tick's inputs
    controls::default_bindings(r.bindings);
    // In every interactive run, scripted and replay runs included.
    settings::load_controls_logged(r.paths.controls, &r.bindings, r.controls_save_log);
    r.game.ports = InputPorts{};
    r.game.ports.dip = r.game.chosen_dip;

    // >>pacing
    r.pacing_options.purist = f.purist;
    r.pacing_options.sim_refresh = o.sim_refresh;
    r.pacing_options.fast = o.fast;
    r.pacing_options.tick_limit = o.tick_limit;
    r.pacing_options.measure_seconds = o.measure_seconds;
    r.clock = pacing::sdl_clock(r.renderer);
    pacing::start(r.pacing, r.times, r.clock, r.pacing.vsync);
    check_present_wait(r);

    // >>high score
    records::init_high_score_keeper(r.game.keeper, high_score_path(o, r.paths.controls));
    r.title_text = [&r] { return title_text(r.game.keeper); };
    f.focus_paused = 0;
    r.game.rewind.capacity = 1800;
    f.keeper_in_use = !o.scripted && !f.purist;
    if (f.keeper_in_use && !r.game.keeper.path.empty()) {
        log::write_line(records::high_score_start_line(r.game.keeper));
    }
    start_vibration(r);
    // The user's own surround picture, only for the cabinet: changing the
    // setting later loads nothing.
    if (r.display.surround == surround::cabinet && !f.purist)
        surround::load_surround_picture(o.program_folder, r.surround_state.picture);
    states::sync_sprite_history(r.game.sprites, r.game.machine);
    start_records(r);
    start_personal_bests(r);

    // >>closures, slots and the frame rate
    build_closures(r);
    states::refresh_slot_infos(r.game.slots);
    pacing::apply_frame_rate(r.pacing, r.pacing_options, r.clock, r.display.frame_rate, r.display.smooth);
    r.draw.new_tick = true;
    r.draw.tile_cache_stale = true;
    for (const std::string& line : display_lines(r.display)) log::write_line(line);
    r.times.last_present = r.times.simulated_refresh = static_cast<double>(r.clock.counter());
    start_scripts(r);
    build_light_bar_hook(r);
    menu::install_pages(r);
    install_record_pages(r);
    r.loop.panel_shown = f.help_panel;
    if (r.display.borderless) SDL_SetWindowBordered(r.window, SDL_FALSE);

    // From here on the file work of play runs on the saver's thread; without
    // one, each save is made where it is asked for.
    if (!files::start_saver())
        log::write_line("Saves: no thread could be started for them, so each save is made at once and play waits "
                        "for the disk");
    run_main_loop(r);
    return shut_down(r);
}

std::string machine_exit_line(const Board& board) {
    char line[200];
    std::snprintf(line, sizeof line, "Machine at exit: main state %d, lives %d, dots eaten %d, score %d, credits %d.",
                  machine::read_byte(board, ram::main_state), machine::read_byte(board, ram::lives),
                  machine::read_byte(board, ram::dots_eaten),
                  static_cast<int>(play::read_bcd_score(board, ram::score_1)), machine::read_byte(board, ram::credits));
    return line;
}

int shut_down(Run& r) {
    // A stop signal that came so far is this end of the run, whatever ended
    // the main loop: the waits below are given their time, and only a
    // further signal cuts them short.
    take_stop_signals();
    // The sound card plays no more: the waits for the saves below are not
    // counted as sound that the run failed to deliver.
    if (r.device.id != 0) sound::stop_callback(r.audio);
    if (r.flags.keeper_in_use) {
        records::save_high_score_at_game_end(r.game.keeper, r.game.machine);
        if (!r.game.keeper.message.empty()) log::write_line(r.game.keeper.message);
        r.game.keeper.message.clear();
    }
    save_kept_records(r);
    const double seconds = pacing::run_seconds(r.pacing, r.clock.counter());
    if (!r.options.dump_end_path.empty()) write_machine_picture(r.options.dump_end_path);
    log::write_line(machine_exit_line(r.game.machine.board));
    pads::stop_rumble(r.vibration.queue, r.vibration.sender);
    pads::restore_light_bar(r.light_bar_state);
    write_stats_and_events(r);
    if (r.options.virtual_pad) log::write_line(pads::test_pad_light_line());
    if (r.pads.pad.controller && r.pads.pad.has_rumble) {
        log::write_line(pads::vibration_summary(r.vibration));
        log::write_line(pads::test_pad_rumble_line());
    }
    log::write_line(pacing::run_time_line(r.pacing, seconds));
    log::write_line(pacing::tick_rate_line(r.pacing, seconds));
    log::write_line(pacing::stats_report(r.pacing_stats));
    log::write_line(play::machine_hash_line(r.pacing.tick_count, r.game.machine.board));
    // A hash log that failed on the way ends the run as one that could not
    // be made: a comparison of runs must not take the old file for this one.
    std::string error;
    int exit_code = 0;
    if (!files::finish_atomic_stream(r.game.hash_log, &error)) {
        log::write_line("Could not write " + r.options.hashlog_path + " (" + error + ")");
        exit_code = 2;
    }
    // Last of what is kept, with the capture before the close: a close that
    // waits on a stopped sound server is given up after 2 s and costs no file.
    sound::finish_audio(r.device, r.audio, play::pump_figures(r.game.pump), r.options.audio_capture_path);
    release(r);
    return end_run(exit_code);
}

}  // namespace vorblix::app

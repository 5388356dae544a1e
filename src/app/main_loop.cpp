#include "app/main_loop.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "app/bindings_events.h"
#include "app/interrupt.h"
#include "app/menu_commands.h"
#include "app/menu_events.h"
#include "app/records.h"
#include "app/startup.h"
#include "app/title.h"
#include "log/log.h"
#include "log/saver.h"
#include "machine/ram_map.h"
#include "video/canvas.h"
#include "video/frame_plan.h"
#include "video/graphics.h"
#include "video/pacing_sdl.h"

namespace vorblix::app {
namespace {

// A click this soon after the window got its focus back is the click that
// gave it back, not a wish to go on.
constexpr uint32_t focus_click_grace_ms = 400;
constexpr int backspace_scancode = 42;
// Full screen (either kind) or maximised: the window keeps its size.
constexpr uint32_t fixed_size_flags = 0x1081;

constexpr const char* title_f1_pause = "Vorblix - PAUSED (F1 resumes)";
constexpr const char* title_pad_pause = "Vorblix - PAUSED (press the pause button again)";
constexpr const char* title_focus_pause = "Vorblix - PAUSED (PRESS ANY KEY)";

bool replay_or_scripted(const Run& r) { return r.options.scripted || r.flags.replay_on; }

// >>pause

void flip_pause(Run& r, const char* paused_title) {
    ShellFlags& f = r.flags;
    f.paused = !f.paused;
    set_title(r, f.paused ? std::string(paused_title) : r.title_text());
    log::write_line(f.paused ? "State: paused" : "State: resumed");
    f.status_until = 0;
    f.redraw = 1;
}

void focus_pause(Run& r) {
    ShellFlags& f = r.flags;
    if (!r.settings.pause_on_focus_loss || f.purist || replay_or_scripted(r) || f.paused || r.menu.open ||
        r.bindings_page.open)
        return;
    f.paused = f.focus_paused = f.redraw = 1;
    set_title(r, title_focus_pause);
    log::write_line("Focus: the window lost focus, the game is paused (press any key to go on)");
}

void resume_from_focus_pause(Run& r) {
    ShellFlags& f = r.flags;
    f.focus_paused = f.paused = 0;
    f.redraw = 1;
    set_title(r, r.title_text());
    log::write_line("Focus: going on (a key was pressed)");
}

// True when the event resumed the game or was dropped; an early click goes
// on to the usual handling.
bool focus_paused_event(Run& r, const SDL_Event& e, uint32_t now) {
    switch (e.type) {
        case SDL_KEYDOWN:
            if (!e.key.repeat) resume_from_focus_pause(r);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            resume_from_focus_pause(r);
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (now - r.loop.focus_back_at <= focus_click_grace_ms) return false;
            resume_from_focus_pause(r);
            return true;
        default:
            return false;
    }
}

// A window or display change may change whether a present waits; it is
// timed again once the changes have stopped for a while (a resize comes as
// many events).
constexpr uint32_t present_check_delay_ms = 500;

void window_event(Run& r, uint8_t which, uint32_t now) {
    switch (which) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            r.loop.present_check_at = std::max(1u, now + present_check_delay_ms);
            break;
        default:
            break;
    }
    switch (which) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            focus_pause(r);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            r.loop.focus_back_at = now;
            if (r.flags.focus_paused) r.flags.redraw = 1;
            break;
        default:
            break;
    }
}

// >>pad buttons and keys of the front end
// The BINDINGS page and the menu take them first; MENU, SAVE and LOAD,
// Escape's menu, F2, F4 and F5 to F12 are menu commands.

void pad_button_down(Run& r, int button) {
    if (r.bindings_page.open) return menu::bindings_pad_button(r, button);
    if (r.menu.open) return menu::menu_pad_button(r, button);
    if (replay_or_scripted(r)) return;
    switch (controls::pad_front_end_command(r.bindings, button)) {
        case 1:  // MENU
            menu::open(r);
            break;
        case 2:  // PAUSE
            flip_pause(r, title_pad_pause);
            break;
        case 3:  // SAVE
            menu::run_command(r, cmd_save_state, 1);
            break;
        case 4:  // LOAD
            menu::run_command(r, cmd_load_state, 1);
            break;
        case 5:  // REWIND, without the keeper only its notice
            if (!r.flags.keeper_in_use) r.show_status("rewind is switched off in Purist mode");
            r.flags.rewind_held = 1;
            break;
        default:
            break;
    }
}

void pad_button_up(Run& r, int button) {
    if (r.bindings_page.open || r.menu.open || replay_or_scripted(r)) return;
    if (button == r.bindings.pad[pad_rewind]) r.flags.rewind_held = 0;
}

void key_down(Run& r, const SDL_Keysym& keysym) {
    if (r.bindings_page.open) return menu::bindings_key(r, keysym);
    const SDL_Keycode key = keysym.sym;
    if (r.menu.open && menu::menu_key(r, key)) return;
    if (!r.menu.open && key == SDLK_ESCAPE) {
        // A scripted run or a replay has no menu to open: Escape ends it.
        if (replay_or_scripted(r))
            r.flags.running = 0;
        else
            menu::open(r);
        return;
    }
    const bool scripted = r.options.scripted != 0;
    if (key == SDLK_F9) return menu::run_command(r, cmd_change_keys, 1);
    if (key == SDLK_F10) return menu::run_command(r, cmd_change_pad, 1);
    if (key == SDLK_F12) return menu::run_command(r, cmd_reset_keys, 1);
    if (!scripted && key == SDLK_F1) {
        if (r.menu.open) return menu::run_command(r, cmd_resume, 1);
        return flip_pause(r, title_f1_pause);
    }
    if (!scripted && key == SDLK_F2) return menu::run_command(r, cmd_save_state, 1);
    if (!scripted && key == SDLK_F4) return menu::run_command(r, cmd_load_state, 1);
    menu::function_key_shortcut(r, key);
}

// The mouse acts only in the open menu (the BINDINGS page is shown inside
// it); the pointer is read from SDL, not taken from the event.
void mouse_event(Run& r, const SDL_Event& e) {
    if (!r.menu.open) return;
    int mx = 0, my = 0, w = 0, h = 0;
    SDL_GetMouseState(&mx, &my);
    if (r.window) SDL_GetWindowSize(r.window, &w, &h);
    menu::menu_mouse(r, e, mx, my, w, h);
}

bool backspace_bound(const Bindings& b) {
    for (const KeyBinding& k : b.keys)
        if (k.key1 == backspace_scancode || k.key2 == backspace_scancode) return true;
    return false;
}

// >>the steps of a pass

// The pointer shows only while the menu is open.
void update_pointer(Run& r) {
    if (r.menu.open == r.loop.menu_open_before) return;
    SDL_ShowCursor(r.menu.open ? SDL_ENABLE : SDL_DISABLE);
    log::write_line(r.menu.open ? "Menu: mouse pointer shown" : "Menu: mouse pointer hidden");
}

// A window that grew to the right past the screen's usable area moves left
// as far as needed.
void keep_on_screen(SDL_Window* window, int width) {
    SDL_Rect area{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    const int within = window_x_within(x, width, area.x, area.w);
    if (within != x) SDL_SetWindowPosition(window, within, y);
}

// The window widens for the side panel while the menu is open or the panel
// is pinned, and narrows back, keeping its scale. Returns whether the panel
// is wanted.
bool update_window_width(Run& r) {
    const bool wanted = r.menu.open || r.flags.help_panel;
    if (wanted == bool(r.loop.panel_shown)) return wanted;
    if (r.window && !(SDL_GetWindowFlags(r.window) & fixed_size_flags)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(r.window, &w, &h);
        const int n = resize_scale(w, h, r.loop.panel_shown);
        const int new_w = n * (wanted ? canvas_width : canvas_game_width);
        SDL_SetWindowSize(r.window, new_w, n * canvas_height);
        keep_on_screen(r.window, new_w);
    }
    r.flags.redraw = 1;
    return wanted;
}

PassFlags pass_flags(const Run& r) {
    PassFlags p;
    p.paused = r.flags.paused;
    p.rewinding = r.flags.rewinding;
    p.menu_open = r.menu.open;
    p.redraw = r.flags.redraw;
    p.focus_paused = r.flags.focus_paused;
    p.tick_stop = next_script_tick(r.scripts, r.pacing.tick_count);
    return p;
}

// Composes the machine picture and the pages into the canvas; false when
// the picture of the previous pass stays.
bool compose(Run& r, uint64_t now) {
    const ShellFlags& f = r.flags;
    r.draw.redraw = r.draw.redraw || f.redraw;
    r.flags.redraw = 0;
    ComposePass pass;
    pass.moved_sprites = r.pacing.sprite_motion && !r.options.fast && !f.paused && !f.rewinding &&
                         !r.menu.open && !r.bindings_page.open && !f.focus_paused;
    pass.menu_open = r.menu.open;
    pass.blend = video::sprite_blend(r.pacing.tick_deadline, static_cast<double>(now), r.pacing.tick_period);
    pass.tiles_only = r.options.tiles_only;
    pass.board_sprites = r.options.board_sprites;
    if (!video::compose_picture(r.game.roms, r.game.machine, r.game.sprites, r.draw, pass)) return false;

    overlay::copy_machine_picture(video::machine_picture, overlay::canvas);
    overlay::PageView view;
    view.menu_open = r.menu.open;
    view.bindings_shown = r.bindings_page.open;
    view.help_panel = f.help_panel;
    view.paused = f.paused;
    view.focus_paused = f.focus_paused;
    view.game_in_play = machine::read_byte(r.game.machine.board, ram::main_state) == 3 &&
                        machine::read_byte(r.game.machine.board, ram::sub_state) == 3;
    view.now_ms = SDL_GetTicks();
    view.now_ms64 = SDL_GetTicks64();
    view.banner_until = r.pads.banner.deadline;
    overlay::draw_pages(video::graphics, overlay::canvas, view, r.pages, r.page_clock, r.toasts, r.game.summary_until);
    ++r.pacing.pictures_drawn;
    return true;
}

// The picture step, the drawing pass with the --shot picture, the present
// and the wait after it.
void draw_and_present(Run& r, uint64_t now) {
    const PassFlags flags = pass_flags(r);
    const PictureStep step = pacing::picture_step(r.pacing, r.pacing_options, flags, r.clock);
    if (step == PictureStep::skip) return;
    const bool composed = step == PictureStep::compose && compose(r, now);
    r.display.frame.menu_open = r.menu.open;
    video::draw_frame(r.renderer, r.window, r.frame, r.display.frame, composed, overlay::canvas, r.surround);
    if (video::shot_due(r.options.shot_path, r.options.tick_limit, r.pacing.tick_count))
        video::take_shot(r.renderer, r.options.shot_path);
    SDL_RenderPresent(r.renderer);
    pacing::wait_after_present(r.pacing, r.times, r.pacing_options, flags, r.clock);
    pacing::count_pass_present(r.pacing, r.pacing_stats, r.times, now);
}

}  // namespace

bool check_present_wait(Run& r) {
    PacingState& p = r.pacing;
    if (p.vsync && !p.vsync_on && p.present_waits) return false;
    return pacing::note_present_times(p, p.vsync ? pacing::time_presents(r.renderer) : std::vector<double>{});
}

void set_title(Run& r, const std::string& title) {
    r.title = title;
    if (r.window) SDL_SetWindowTitle(r.window, title.c_str());
}

void handle_event(Run& r, const SDL_Event& e, uint32_t now) {
    // The last-device tracking sees every event first. A press closes a
    // summary page that has been up a moment and then goes on as usual (an
    // Escape that closes it also opens the menu).
    pads::note_device(r.pads, e);
    const bool press = (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_MOUSEBUTTONDOWN ||
                       e.type == SDL_CONTROLLERBUTTONDOWN;
    if (press) close_summary_page(r, now);
    if (e.type == SDL_QUIT) {
        r.flags.running = 0;  // the pass still runs to its end
        return;
    }
    if (e.type == SDL_WINDOWEVENT) {
        window_event(r, e.window.event, now);
        return;
    }
    if (r.flags.focus_paused && focus_paused_event(r, e, now)) return;
    switch (e.type) {
        case SDL_CONTROLLERBUTTONDOWN:
            pad_button_down(r, e.cbutton.button);
            break;
        case SDL_CONTROLLERBUTTONUP:
            pad_button_up(r, e.cbutton.button);
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) key_down(r, e.key.keysym);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            mouse_event(r, e);
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // A pad pulled out while REWIND was held leaves no rewind running.
            if (pads::handle_hotplug(r.pads, e)) r.flags.rewind_held = 0;
            break;
        default:
            break;
    }
}

void rewind_and_status(Run& r, bool backspace_down, uint32_t now) {
    ShellFlags& f = r.flags;
    const bool held =
        !f.paused && !r.bindings_page.open && ((backspace_down && !backspace_bound(r.bindings)) || f.rewind_held);
    if (held && !f.rewinding) {
        f.rewinding = 1;
        r.loop.rewind_frames = 0;
        log::write_line("State: rewinding (release Backspace or the pad button to play on)");
    } else if (!held && f.rewinding) {
        f.rewinding = 0;
        log::write_line("State: rewind stopped " + std::to_string(r.loop.rewind_frames) +
                        " frames back (what you score from now on in this game will not count for the high "
                        "score)");
    }

    // The title tells of an assist as soon as it happens and stops telling
    // when a new game clears the flags; the log says it once in words.
    const uint32_t assists = r.game.keeper.flags;
    if (assists != r.loop.assist_flags_before) {
        const std::string notice = assist_notice_text(assists);
        if (!notice.empty()) log::write_line(notice);
        if (f.status_until == 0 && !f.paused && !r.menu.open && !r.bindings_page.open) set_title(r, r.title_text());
    }

    if (f.status_until != 0 && now > f.status_until) {
        f.status_until = 0;
        if (!r.bindings_page.open)
            set_title(r, f.focus_paused ? std::string(title_focus_pause)
                         : f.paused     ? std::string(title_f1_pause)
                                        : r.title_text());
    }
    r.loop.assist_flags_before = assists;
}

// Nothing that happens while the game stands still, nor the jump of a
// rewind, may be read as a cause (the event detectors join here once they
// exist).
void stand_still(Run& r) {
    const ShellFlags& f = r.flags;
    const bool page = r.menu.open || r.bindings_page.open;
    if (f.paused || f.rewinding || page) {
        pads::forget_history(r.vibration.queue);
        pads::forget_light_bar_history(r.light_bar);
        pads::send_rumble(r.vibration.sender, RumbleRequest{});  // a stop, when the motors run
    }
    if ((f.paused || f.focus_paused || page) && r.light_bar_hook) r.light_bar_hook(true);
}

void run_pass(Run& r) {
    pads::poll_pad(r.pads);  // the triggers become button events of this pass
    update_pointer(r);
    const bool panel_wanted = update_window_width(r);
    const uint8_t menu_open = r.menu.open;

    // What the saves finished since the last pass came to reaches the
    // records (and the log) before this pass's ticks.
    files::collect_saves();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(r, event, SDL_GetTicks());
    // Ctrl+C, SIGTERM or SIGHUP: the pass runs to its end, then the
    // shutdown, which saves as after any other end of the run.
    if (interrupt_signal()) r.flags.running = 0;
    run_scripts(r);

    if (r.loop.present_check_at != 0 && SDL_GetTicks() >= r.loop.present_check_at) {
        r.loop.present_check_at = 0;
        if (check_present_wait(r)) {
            pacing::apply_frame_rate(r.pacing, r.pacing_options, r.clock, r.display.frame_rate, r.display.smooth);
            r.draw.new_tick = true;
            r.draw.tile_cache_stale = true;
        }
        r.flags.redraw = 1;       // the timing presents showed a black window
        r.times.previous_pass = 0;  // the presents timed are no freeze
    }
    const uint64_t now = r.clock.counter();
    pacing::note_stall(r.pacing, r.times, now);
    if (r.flags.keeper_in_use) {
        int count = 0;
        const uint8_t* keys = SDL_GetKeyboardState(&count);
        rewind_and_status(r, keys && count > backspace_scancode && keys[backspace_scancode], SDL_GetTicks());
    }
    if (pacing::tick_step(r.pacing, r.pacing_options, pass_flags(r), r.tick_hooks, now)) {
        r.draw.new_tick = true;
        r.draw.tile_cache_stale = true;
    }
    // While the game stands still nothing of it is read as game events,
    // and vibration and the light bar forget it.
    if (r.flags.paused || r.flags.rewinding || r.menu.open || r.bindings_page.open) forget_event_snapshots(r);
    stand_still(r);
    if (pads::banner_step(r.pads.banner, r.loop.banner_before, SDL_GetTicks64())) r.flags.redraw = 1;

    draw_and_present(r, now);
    if (pacing::run_ends(r.pacing, r.pacing_options, r.clock.counter())) r.flags.running = 0;
    r.loop.menu_open_before = menu_open;
    r.loop.panel_shown = panel_wanted;
}

void run_main_loop(Run& r) {
    do run_pass(r);
    while (r.flags.running);
}

}  // namespace vorblix::app

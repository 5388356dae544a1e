#pragma once
// Everything an interactive run owns, from the start-up to the shutdown: the
// game session (machine and records), the SDL handles, and the shell's own
// flags that the main loop, the tick and the closures share. SDL_main makes one
// and hands it around by reference; nothing in it is global.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "app/menu_model.h"
#include "app/options.h"
#include "app/scripts.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_view.h"
#include "controls/bindings.h"
#include "controls/bindings_page.h"
#include "controls/light_bar.h"
#include "controls/one_button_start.h"
#include "controls/pad_sends.h"
#include "controls/pads.h"
#include "controls/vibration.h"
#include "log/files.h"
#include "log/log.h"
#include "machine/machine.h"
#include "play/achievements.h"
#include "play/audio_pump.h"
#include "play/highscore.h"
#include "play/rewind.h"
#include "play/session.h"
#include "play/slots.h"
#include "play/stats.h"
#include "play/tick.h"
#include "romset/romset.h"
#include "sound/audio.h"
#include "sound/chip.h"
#include "sound/device.h"
#include "video/frame_sdl.h"
#include "video/surround_sdl.h"
#include "video/pacing.h"
#include "video/pages.h"
#include "video/picture.h"

struct SDL_Renderer;
struct SDL_Window;

namespace vorblix::app {

// The shell's flags.
struct ShellFlags {
    uint8_t running = 1;          // the main loop goes on while set
    uint8_t paused = 0;           // no machine ticks run
    uint8_t focus_paused = 0;     // the pause came from losing the window focus; any key resumes
    uint8_t rewinding = 0;
    uint8_t rewind_held = 0;      // the pad's REWIND button is down
    uint8_t redraw = 0;           // a picture must be composed even when no tick ran
    uint8_t settings_in_use = 1;  // the settings folder's files are read and saved, "rules.cfg" searched
    uint8_t purist = 0;
    uint8_t keeper_in_use = 1;    // high score, rewind and states; the status-title timeout
    uint8_t replay_on = 0;        // a replay file was loaded
    uint8_t help_panel = 0;       // the help side panel is pinned
    uint32_t status_until = 0;    // SDL_GetTicks deadline of a status title; 0 = none
};

// What the main loop keeps from one pass to the next.
struct LoopState {
    uint8_t menu_open_before = 1;  // so that the first pass hides the pointer
    uint8_t panel_shown = 0;       // the window is sized for the side panel
    uint32_t focus_back_at = 0;    // SDL_GetTicks when the window last got the focus back
    int32_t rewind_frames = 0;     // rewind steps since rewinding began
    uint32_t assist_flags_before = 0;
    uint64_t banner_before = 0;  // the pad banner's deadline as the previous pass saw it
    uint32_t present_check_at = 0;  // SDL_GetTicks when the present is timed again; 0 = not asked
};

struct Run {
    Run();
    // Releases what is still held, the sound card first (its thread reads
    // records of this run), so that an error exit leaves nothing open.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // >>start-up records
    Options options;
    SettingsPaths paths;  // all empty when there is no settings folder
    // The game itself; before the sound members, so that it outlives the
    // device whose callback reads its chip and pump.
    play::Session game;
    Settings settings;
    ShellFlags flags;
    LoopState loop;
    DisplayChoices display;

    // >>controls and the menu
    Bindings bindings;
    BindingsPage bindings_page;
    uint8_t bindings_from_play = 0;  // the BINDINGS page was opened while the menu was closed
    pads::PadState pads;
    PadSends pad_sends;  // rumble and LED calls to the pad in use
    Vibration vibration;
    LightBar light_bar;
    LightBarHook light_bar_state;
    std::function<void(bool force)> light_bar_hook;
    MenuState menu;
    UiView ui;                  // what the menu and the help panel read
    int32_t pending_reset = 0;  // a RESET TO DEFAULTS asked once: 1 DISPLAY, 2 GAME OPTIONS

    // >>window and drawing
    bool sdl_started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string title;  // the window title as last set
    video::FrameState frame;
    video::SurroundSteps surround;            // the drawing pass's two surround steps
    surround::SurroundState surround_state;  // "surround.png", the cabinet and the ambient picture
    DrawFlags draw;
    overlay::PageHooks pages;  // the menu, help panel, toast, summary and banner pages join here
    overlay::PageClock page_clock;
    overlay::ToastQueue toasts;

    // >>sound (in this order: the closer shuts the device before the
    // callback's record and the game it reads go)
    AudioCallbackData audio;
    AudioDevice device;
    sound::DeviceCloser device_closer{device, audio};

    // >>pacing
    PacingState pacing;  // also the tick count, pictures drawn and start counter
    PacingStats pacing_stats;
    PassTimes times;
    PacingOptions pacing_options;
    PacingClock clock;
    TickHooks tick_hooks;
    TestScripts scripts;

    // >>the tick and the closures
    TickContext tick;
    log::ShowStatus show_status;
    settings::SaveLog controls_save_log;
    settings::SaveLog settings_save_log;
    std::function<std::string()> title_text;  // the title of the running game
};

// Closes the sound card, the textures, the renderer and the window, and
// shuts SDL down; what is already released is skipped. A hash log still
// open (an error exit) is dropped, the old file left as it was. After a
// sound card close that was given up, SDL's audio is left as it is (its
// shutdown would wait on the same close) and the rest of SDL shut down.
void release(Run& run);

}  // namespace vorblix::app

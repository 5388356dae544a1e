// The main loop's event handling and its rewind and title step, on a run
// without a window: focus pause and resume, pause keys and buttons, the end
// of scripted runs, rewinding and the titles that follow a status line.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_loop.h"
#include "app/title.h"
#include "log/log.h"
#include "log/sdl/ticks.h"
#include "support/key_events.h"

namespace vorblix {
namespace {

using test::key;

SDL_Event window(uint8_t which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event pad(uint32_t type, uint8_t button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

SDL_Event event_of(uint32_t type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Each test gets a fresh Run on the heap, and SetUp wires its title to the fixed text "Vorblix"
// and its status messages to app::set_title; a test that swaps in a new Run calls SetUp again when
// it needs these hooks, while the checks that read only flags.running skip it.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        log::text.clear();
        run->title_text = [] { return std::string("Vorblix"); };
        // The status deadline is written into run->flags.status_until, which rewind_and_status
        // later compares with the time it is given to put the state's title back.
        run->show_status = log::make_show_status(
            {[this](const std::string& t) { app::set_title(*run, t); }, nullptr, &run->flags.status_until});
    }
    // The time defaults to 5000 ms; tests pass other times only where timing is what they check.
    void send(const SDL_Event& e, uint32_t now = 5000) { app::handle_event(*run, e, now); }

    std::unique_ptr<app::Run> run = std::make_unique<app::Run>();
};

TEST_F(MainLoop, FocusLossPausesOnlyAGameNothingElseHolds) {
    struct Case {
        const char* what;
        void (*set_up)(app::Run&);
        uint8_t which;
        bool pauses;
    };
    const Case cases[] = {
        {"focus lost", [](app::Run&) {}, SDL_WINDOWEVENT_FOCUS_LOST, true},
        {"minimised", [](app::Run&) {}, SDL_WINDOWEVENT_MINIMIZED, true},
        {"another window event", [](app::Run&) {}, SDL_WINDOWEVENT_MOVED, false},
        {"setting off", [](app::Run& r) { r.settings.pause_on_focus_loss = 0; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"Purist mode", [](app::Run& r) { r.flags.purist = 1; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"scripted", [](app::Run& r) { r.options.scripted = 1; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"replay", [](app::Run& r) { r.flags.replay_on = 1; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"already paused", [](app::Run& r) { r.flags.paused = 1; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"menu open", [](app::Run& r) { r.menu.open = 1; }, SDL_WINDOWEVENT_FOCUS_LOST, false},
    };
    // A new Run and SetUp for every case, so flags and log lines set by one case cannot leak into
    // the next.
    for (const Case& c : cases) {
        run = std::make_unique<app::Run>();
        SetUp();
        c.set_up(*run);
        // Kept so the "already paused" case still expects paused to stay set while focus_paused
        // stays clear: false || 1 gives true.
        const uint8_t paused_before = run->flags.paused;
        send(window(c.which));
        EXPECT_EQ(run->flags.focus_paused, c.pauses) << c.what;
        EXPECT_EQ(run->flags.paused, c.pauses || paused_before) << c.what;
        EXPECT_EQ(run->flags.redraw, c.pauses) << c.what;
        if (c.pauses) {
            // The title is title_text's "Vorblix" with the focus-pause suffix added.
            EXPECT_EQ(run->title, "Vorblix - PAUSED (PRESS ANY KEY)");
            EXPECT_EQ(log::text, "Focus: the window lost focus, the game is paused (press any key to go on)\n");
        } else {
            EXPECT_EQ(log::text, "") << c.what;
        }
    }
}

// A change of the window or its display asks for the present to be timed
// again half a second after the last such change; focus and moves do not.
TEST_F(MainLoop, WindowChangesAskForThePresentToBeTimedAgain) {
    const struct {
        uint8_t which;
        bool asks;
    } cases[] = {
        {SDL_WINDOWEVENT_SIZE_CHANGED, true}, {SDL_WINDOWEVENT_DISPLAY_CHANGED, true},
        {SDL_WINDOWEVENT_MAXIMIZED, true},    {SDL_WINDOWEVENT_RESTORED, true},
        {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_MOVED, false},
    };
    for (const auto& c : cases) {
        run = std::make_unique<app::Run>();
        SetUp();
        send(window(c.which), 7000);
        // The check is asked for 500 ms after the event: 7000 gives 7500, and 0 means none was
        // asked for.
        EXPECT_EQ(run->loop.present_check_at, c.asks ? 7500u : 0u) << int(c.which);
        if (!c.asks) continue;
        // A second change at 7300 moves it to 7800, so the delay counts from the last change, not
        // the first.
        send(window(c.which), 7300);  // a resize comes as many events
        EXPECT_EQ(run->loop.present_check_at, 7800u);
    }
}

TEST_F(MainLoop, AnyKeyButtonOrLateClickEndsTheFocusPause) {
    const std::string resumed = "Focus: going on (a key was pressed)\n";
    // Loses and regains focus at 5000, so focus_back_at is 5000, then clears the log so only the
    // resume lines are compared.
    auto focus_pause = [this] {
        send(window(SDL_WINDOWEVENT_FOCUS_LOST));
        send(window(SDL_WINDOWEVENT_FOCUS_GAINED), 5000);
        EXPECT_EQ(run->loop.focus_back_at, 5000u);
        log::text.clear();
    };
    focus_pause();
    // The second argument marks a key repeat, which must not end the pause.
    send(key(SDLK_ESCAPE, true));  // a repeat is dropped
    EXPECT_TRUE(run->flags.focus_paused);
    // Escape would open the menu on a running game; ending a focus pause swallows it, so running
    // stays set and the title loses its suffix.
    send(key(SDLK_ESCAPE));  // resumes, and does nothing else
    EXPECT_FALSE(run->flags.paused || run->flags.focus_paused);
    EXPECT_TRUE(run->flags.running);
    EXPECT_EQ(run->title, "Vorblix");
    // The first key press also records the keyboard as the last device, before the resume line.
    EXPECT_EQ(log::text, "Input: the last device used is now KEYBOARD\n" + resumed);

    focus_pause();
    // A click 400 ms after focus came back is taken as the click that gave it back; one at 401 ms
    // is a deliberate press and resumes.
    send(event_of(SDL_MOUSEBUTTONDOWN), 5400);  // the click that gave the focus back
    EXPECT_TRUE(run->flags.focus_paused);
    send(event_of(SDL_MOUSEBUTTONDOWN), 5401);
    EXPECT_FALSE(run->flags.focus_paused);
    EXPECT_EQ(log::text, "Input: the last device used is now MOUSE\n" + resumed);

    focus_pause();
    // Any pad button resumes, even one bound to no command.
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(run->flags.focus_paused || run->flags.paused);
}

TEST_F(MainLoop, F1AndThePadPauseFlipThePause) {
    send(key(SDLK_F1));
    EXPECT_TRUE(run->flags.paused);
    EXPECT_EQ(run->title, "Vorblix - PAUSED (F1 resumes)");
    send(key(SDLK_F1, true));  // repeats are ignored
    EXPECT_TRUE(run->flags.paused);
    // A pending status is set by hand to show that resuming clears it.
    run->flags.status_until = 1234;
    send(key(SDLK_F1));
    EXPECT_FALSE(run->flags.paused);
    EXPECT_EQ(run->title, "Vorblix");
    EXPECT_EQ(run->flags.status_until, 0u);
    EXPECT_EQ(log::text, "Input: the last device used is now KEYBOARD\nState: paused\nState: resumed\n");

    // The pause title names whatever paused it: the pad's title differs from F1's.
    run->bindings.pad[pad_pause] = SDL_CONTROLLER_BUTTON_Y;
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y));
    EXPECT_TRUE(run->flags.paused);
    EXPECT_EQ(run->title, "Vorblix - PAUSED (press the pause button again)");
    // Unlike the focus pause, this pause is not ended by any button, only by the pause button
    // again.
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X));  // bound to nothing
    EXPECT_TRUE(run->flags.paused);
}

TEST_F(MainLoop, ScriptedRunsAndReplaysEndOnEscapeAndIgnoreThePause) {
    // Outside scripted runs and replays, Escape opens the menu and a second Escape on its main
    // page closes it without leaving a pause.
    send(key(SDLK_ESCAPE));  // the menu's key: the run goes on
    EXPECT_TRUE(run->flags.running);
    EXPECT_TRUE(run->menu.open);
    send(key(SDLK_ESCAPE));  // back on the main page resumes
    EXPECT_FALSE(run->menu.open);
    EXPECT_FALSE(run->flags.paused);

    // Scripted runs ignore both F1 and the pad's pause button, and Escape ends the run instead of
    // opening the menu.
    run->options.scripted = 1;
    send(key(SDLK_F1));
    EXPECT_FALSE(run->flags.paused);
    run->bindings.pad[pad_pause] = SDL_CONTROLLER_BUTTON_Y;
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y));
    EXPECT_FALSE(run->flags.paused);
    send(key(SDLK_ESCAPE));
    EXPECT_FALSE(run->flags.running);

    // A fresh Run without SetUp: only flags.running is checked, so no title hooks are needed.
    run = std::make_unique<app::Run>();
    run->flags.replay_on = 1;
    send(key(SDLK_ESCAPE));
    EXPECT_FALSE(run->flags.running);

    run = std::make_unique<app::Run>();
    send(event_of(SDL_QUIT));
    EXPECT_FALSE(run->flags.running);
}

TEST_F(MainLoop, RewindFollowsBackspaceOrThePadButton) {
    // The second argument is whether Backspace is held, the third the current time; holding it
    // starts rewinding and logs one line.
    app::rewind_and_status(*run, true, 0);
    EXPECT_TRUE(run->flags.rewinding);
    // Set by hand so the stop line has a known count to report.
    run->loop.rewind_frames = 42;
    // A second held call logs nothing new; releasing logs the stop line with the 42 frames.
    app::rewind_and_status(*run, true, 0);
    app::rewind_and_status(*run, false, 0);
    EXPECT_FALSE(run->flags.rewinding);
    EXPECT_EQ(log::text,
              "State: rewinding (release Backspace or the pad button to play on)\n"
              "State: rewind stopped 42 frames back (what you score from now on in this game will not count for "
              "the high score)\n");

    // Backspace bound to a game key plays; the pad's REWIND rewinds whatever the keys.
    run->bindings.keys[key_coin].key2 = 42;
    // 42 is SDL's scancode for Backspace; once it is bound to coin, a held Backspace plays rather
    // than rewinds.
    app::rewind_and_status(*run, true, 0);
    EXPECT_FALSE(run->flags.rewinding);
    run->bindings.pad[pad_rewind] = SDL_CONTROLLER_BUTTON_B;
    // handle_event records the bound pad button as held, so rewind_and_status rewinds even though
    // the Backspace argument is false.
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
    app::rewind_and_status(*run, false, 0);
    EXPECT_TRUE(run->flags.rewinding);
    // Pausing stops it while the button is still held.
    run->flags.paused = 1;
    // A pause stops the rewind although the pad button is still down.
    app::rewind_and_status(*run, false, 0);
    EXPECT_FALSE(run->flags.rewinding);
    run->flags.paused = 0;
    // After the button-up event nothing is held, so no rewind restarts when the pause ends.
    send(pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B));
    app::rewind_and_status(*run, false, 0);
    EXPECT_FALSE(run->flags.rewinding);
}

TEST_F(MainLoop, ThePadRewindInPuristModeShowsWhyNot) {
    run->flags.keeper_in_use = 0;
    run->pads.purist = 1;  // no last-device line in Purist mode
    run->bindings.pad[pad_rewind] = SDL_CONTROLLER_BUTTON_B;
    // In Purist mode the pad's rewind press gives a status line in both the log and the title and
    // arms status_until instead of rewinding.
    send(pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(log::text, "State: rewind is switched off in Purist mode\n");
    EXPECT_EQ(run->title, "Vorblix - rewind is switched off in Purist mode");
    EXPECT_NE(run->flags.status_until, 0u);
}

// A status title lasts up to and including status_until; one millisecond later the title falls
// back to the one for the pause state and the deadline is cleared to 0.
TEST_F(MainLoop, AStatusTitleEndsInTheTitleOfTheState) {
    struct Case {
        uint8_t paused, focus_paused;
        std::string title;
    };
    const Case cases[] = {
        {0, 0, "Vorblix"},
        {1, 0, "Vorblix - PAUSED (F1 resumes)"},  // also when the pad paused
        {1, 1, "Vorblix - PAUSED (PRESS ANY KEY)"},
    };
    for (const Case& c : cases) {
        run->flags.paused = c.paused;
        run->flags.focus_paused = c.focus_paused;
        run->show_status("saved");
        const uint32_t until = run->flags.status_until;
        EXPECT_EQ(run->title, "Vorblix - saved");
        app::rewind_and_status(*run, false, until);
        EXPECT_EQ(run->title, "Vorblix - saved");
        app::rewind_and_status(*run, false, until + 1);
        EXPECT_EQ(run->title, c.title);
        EXPECT_EQ(run->flags.status_until, 0u);
    }

    // A change of the assist flags brings the game's title back at once and
    // is said once in the log; flags cleared by a new game say nothing.
    run->flags.paused = run->flags.focus_paused = 0;
    run->title = "something else";
    // Setting an assist flag changes the title at the next call; the second call shows the notice
    // is logged only once per change.
    run->game.keeper.flags = assist_rewind;
    run->title_text = [this] { return app::title_text(run->game.keeper); };
    log::text.clear();
    app::rewind_and_status(*run, false, 0);
    app::rewind_and_status(*run, false, 0);
    EXPECT_EQ(run->title, "Vorblix - ASSISTED: REWIND");
    EXPECT_EQ(log::text, "ASSISTED: this game rewound the game, so it does not count for records.\n");
    // Clearing the flags, as a new game does, restores the plain title and logs nothing.
    run->game.keeper.flags = 0;
    log::text.clear();
    app::rewind_and_status(*run, false, 0);
    EXPECT_EQ(run->title, "Vorblix");
    EXPECT_EQ(log::text, "");
}

// Where several assist flags are set, the title names one of them (a loaded state over modded
// rules or rewinding) while the notice lists each in a fixed order; bits above 8 are ignored by
// both texts.
TEST(WindowTitle, TitleAndAssistNotice) {
    struct Case {
        uint32_t flags;
        const char* title;
        const char* notice;
    };
    const Case cases[] = {
        {0, "Vorblix", ""},
        {0x100, "Vorblix - ASSISTED: MODDED", "ASSISTED: this game played with modified rules, so it does not count "
                                              "for records."},
        {0x101, "Vorblix - ASSISTED: STATE LOADED", "ASSISTED: this game loaded a save state and played with "
                                                    "modified rules, so it does not count for records."},
        {0x43, "Vorblix - ASSISTED: STATE LOADED", "ASSISTED: this game loaded a save state, rewound the game and "
                                                   "used a cheat-like help, so it does not count for records."},
        {0x200, "Vorblix", ""},  // bits above 8 mean nothing to either text
        {0x284, "Vorblix - ASSISTED: START LEVEL", "ASSISTED: this game started at a later level and used a test "
                                                   "set-up, so it does not count for records."},
    };
    for (const Case& c : cases) {
        HighScoreKeeper keeper;
        keeper.flags = c.flags;
        EXPECT_EQ(app::title_text(keeper), c.title) << c.flags;
        EXPECT_EQ(app::assist_notice_text(c.flags), c.notice) << c.flags;
    }
}

}  // namespace
}  // namespace vorblix

namespace vorblix {
namespace {

// stand_still drops queued vibration and the light-bar flash and sends one stop rumble (both
// motors at zero) when the game is paused, rewinding or behind the menu or the BINDINGS page, and
// calls the light-bar hook with force set for all but rewinding; a focus pause forces the hook but
// keeps the effects.
TEST(MainLoopStandingStill, VibrationAndTheLightBarForgetTheGameAndTheHookIsForced) {
    struct Case {
        const char* what;
        void (*set_up)(app::Run&);
        bool forgets;
        bool forced;
    };
    const Case cases[] = {
        {"running", [](app::Run&) {}, false, false},
        {"paused", [](app::Run& r) { r.flags.paused = 1; }, true, true},
        {"rewinding", [](app::Run& r) { r.flags.rewinding = 1; }, true, false},
        {"the menu open", [](app::Run& r) { r.menu.open = 1; }, true, true},
        {"the BINDINGS page open", [](app::Run& r) { r.bindings_page.open = 1; }, true, true},
        {"focus-paused", [](app::Run& r) { r.flags.focus_paused = 1; }, false, true},
    };
    for (const Case& c : cases) {
        auto run = std::make_unique<app::Run>();
        app::Run& r = *run;
        // Shut here so that only each case's set_up decides whether the menu counts as open.
        r.menu.open = 0;
        int stand_in = 0;
        // A non-null controller made from a local int, with rumble marked available, gives the
        // sender a pad to send to; it is never opened and is set back to null at the end of the
        // case.
        r.pads.pad.controller = reinterpret_cast<_SDL_GameController*>(&stand_in);
        r.pads.pad.has_rumble = 1;
        int stops = 0;
        // Counts only stop requests, where both motor strengths are zero.
        r.pad_sends.rumble = [&](uint16_t l, uint16_t h, uint32_t) { stops += l == 0 && h == 0; };
        r.vibration.sender.pad = &r.pads.pad;
        r.vibration.sender.sends = &r.pad_sends;
        // A running previous request and a queued death effect give stand_still something to
        // forget and stop.
        r.vibration.sender.last = RumbleRequest{0.5f, 0, 0, 0};
        r.vibration.queue.has_previous = 1;
        r.vibration.queue.effects.push_back({rumble_death, 3, 1});
        r.light_bar.has_previous = 1;
        r.light_bar.flash_kind = flash_death;
        std::vector<bool> calls;
        r.light_bar_hook = [&](bool force) { calls.push_back(force); };
        c.set_up(r);
        app::stand_still(r);
        EXPECT_EQ(r.vibration.queue.has_previous, c.forgets ? 0 : 1) << c.what;
        EXPECT_EQ(r.vibration.queue.effects.empty(), c.forgets) << c.what;
        EXPECT_EQ(r.light_bar.flash_kind, c.forgets ? flash_none : flash_death) << c.what;
        EXPECT_EQ(stops, c.forgets ? 1 : 0) << c.what;
        EXPECT_EQ(calls, c.forced ? std::vector<bool>{true} : std::vector<bool>{}) << c.what;
        r.pads.pad.controller = nullptr;  // not a real controller to close
    }
}

}  // namespace
}  // namespace vorblix

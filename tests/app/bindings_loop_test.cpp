// The BINDINGS page and the pad through the main loop's event handling on a
// run without a window: opening from play or from the menu, keys, pad
// buttons and the mouse routed to the page, the live bindings after each
// accepted change, and a virtual pad plugged in, its trigger captured as a
// binding, and pulled out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bindings_events.h"
#include "app/controls_file.h"
#include "app/main_loop.h"
#include "app/menu_events.h"
#include "log/log.h"
#include "video/graphics.h"
#include "video/pages.h"
#include "support/key_events.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using test::key;

SDL_Event button(uint8_t b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = b;
    e.cbutton.state = 1;
    return e;
}
SDL_Event mouse_button(uint8_t b) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = b;
    return e;
}

const SDL_Event esc = key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), f1 = key(SDLK_F1, SDL_SCANCODE_F1),
                f5 = key(SDLK_F5, SDL_SCANCODE_F5), f9 = key(SDLK_F9, SDL_SCANCODE_F9),
                f10 = key(SDLK_F10, SDL_SCANCODE_F10), enter = key(SDLK_RETURN, SDL_SCANCODE_RETURN),
                down = key(SDLK_DOWN, SDL_SCANCODE_DOWN), bksp = key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
                s_key = key(SDLK_s, SDL_SCANCODE_S), e_key = key(SDLK_e, SDL_SCANCODE_E);

// The "Controls: " lines of the log; a save to saved_path reads "SAVED".
std::vector<std::string> controls_lines(const std::string& saved_path = "") {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log::text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log::text.substr(start, end - start);
        if (line.rfind("Controls: ", 0) != 0) continue;
        lines.push_back(line == "Controls: saved to " + saved_path ? "SAVED" : line);
    }
    return lines;
}

class BindingsLoop : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<app::Run>();
        dir = std::make_unique<test::TempDir>();
        run->paths.controls = dir->file("controls.cfg");
        log::text.clear();
        run->title_text = [] { return std::string("Vorblix"); };
        run->pads.purist = 1;  // the last-device lines are not what these tests look at
    }
    void send(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) app::handle_event(*run, e, 5000);
    }

    std::unique_ptr<app::Run> run;
    std::unique_ptr<test::TempDir> dir;
};

TEST_F(BindingsLoop, KeyAndButtonSequencesChangeTheLiveBindings) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::function<void(Bindings&)> expect;  // the live bindings, from the standard ones
        std::vector<std::string> lines;
        bool page_open, menu_open;
        const char* title;
    };
    const Case cases[] = {
        {"F9 from play, S onto UP key 1, Escape back to the game",
         {f9, enter, s_key, esc},
         [](Bindings& b) { b.keys[0].key1 = SDL_SCANCODE_S, b.keys[1].key2 = SDL_SCANCODE_UP; },
         {"Controls: bindings screen opened", "SAVED", "Controls: S WAS ON DOWN - SWAPPED",
          "Controls: S WAS ON DOWN - SWAPPED"},
         false, false, "Vorblix"},
        {"from the menu, F10 without a pad opens on the keys; Escape goes back to the menu",
         {esc, f10, enter, e_key, esc},
         [](Bindings& b) { b.keys[0].key1 = SDL_SCANCODE_E; },
         {"Controls: no standard gamepad is connected (the screen opens on the keys)",
          "Controls: bindings screen opened", "SAVED", "Controls: UP = E", "Controls: UP = E"},
         false, true, "Vorblix - MENU"},
        {"F5 is reserved and Escape cancels the capture",
         {f9, enter, f5, esc},
         [](Bindings&) {},
         {"Controls: bindings screen opened", "Controls: ESC AND F KEYS ARE RESERVED",
          "Controls: CANCELLED - NOTHING CHANGED"},
         true, true, "Vorblix - BINDINGS"},
        {"the pad moves to COIN's button and binds the right trigger; B goes back",
         {f9, button(12), button(12), button(12), button(12), button(14), button(14), button(0), button(11),
          button(101), button(1)},
         [](Bindings& b) { b.pad[pad_coin] = 101; },
         {"Controls: bindings screen opened", "Controls: D-PAD MOVES GULPO - TRY ANOTHER", "SAVED",
          "Controls: COIN = RIGHTTRIGGER", "Controls: COIN = RIGHTTRIGGER"},
         false, false, "Vorblix"},
        {"Backspace clears, the pad's X clears the other key",
         {f9, bksp, key(SDLK_d, SDL_SCANCODE_D), button(2)},
         [](Bindings& b) { b.keys[0] = {0, 0}; },
         {"Controls: bindings screen opened", "SAVED", "Controls: UP KEY 1 CLEARED", "SAVED",
          "Controls: UP KEY 2 CLEARED - NO KEY LEFT"},
         true, true, "Vorblix - BINDINGS"},
        {"no other key handling while the page is open",
         {f9, f1, down, f1, key(SDLK_F12, SDL_SCANCODE_F12)},
         [](Bindings&) {},
         {"Controls: bindings screen opened"},
         true, true, "Vorblix - BINDINGS"},
    };
    for (const Case& c : cases) {
        SetUp();
        send(c.events);
        Bindings expected;
        c.expect(expected);
        EXPECT_EQ(run->bindings, expected) << c.what;
        EXPECT_EQ(controls_lines(run->paths.controls), c.lines) << c.what;
        // "controls.cfg" holds each accepted change at once; no change, no file.
        Bindings saved;
        std::string messages;
        EXPECT_EQ(settings::load_controls_file(run->paths.controls, &saved, &messages), !(expected == Bindings{}))
            << c.what;
        EXPECT_EQ(saved, expected) << c.what;
        EXPECT_EQ(run->bindings_page.open, c.page_open) << c.what;
        EXPECT_EQ(run->menu.open, c.menu_open) << c.what;
        EXPECT_EQ(run->flags.paused, c.menu_open) << c.what;
        EXPECT_EQ(run->title, c.title) << c.what;
    }
}

TEST_F(BindingsLoop, TheMouseSelectsClicksScrollsAndGoesBack) {
    send({esc, f9});
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;  // away from the user: a row up, wrapping to REWIND
    menu::bindings_mouse(*run, wheel, true, 0, 0);
    EXPECT_EQ(run->bindings_page.row, 11);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    menu::bindings_mouse(*run, wheel, true, 0, 0);
    EXPECT_EQ(run->bindings_page.row, 0);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    menu::bindings_mouse(*run, motion, true, 200, 46 + 15 * 5);
    EXPECT_EQ(run->bindings_page.row, 5);
    EXPECT_EQ(run->bindings_page.column, 1);
    menu::bindings_mouse(*run, motion, true, 8, 46);  // left of the area the mouse may pick from
    EXPECT_EQ(run->bindings_page.row, 5);

    menu::bindings_mouse(*run, mouse_button(SDL_BUTTON_LEFT), true, 50, 46 + 15 * 7);
    EXPECT_EQ(run->bindings_page.capturing, 1);
    menu::bindings_mouse(*run, mouse_button(SDL_BUTTON_RIGHT), true, 0, 0);
    EXPECT_TRUE(run->bindings_page.open);
    menu::bindings_mouse(*run, mouse_button(SDL_BUTTON_RIGHT), true, 0, 0);
    EXPECT_FALSE(run->bindings_page.open);
    EXPECT_TRUE(run->menu.open);
    EXPECT_EQ(run->title, "Vorblix - MENU");
    const std::vector<std::string> expected = {
        "Controls: bindings screen opened",
        "Controls: mouse wheel to row 11",
        "Controls: mouse wheel to row 0",
        "Controls: mouse click on row 7, column 2 (waiting for a key)",
        "Controls: mouse right click (cancelled)",
        "Controls: mouse right click (back)",
    };
    EXPECT_EQ(controls_lines(), expected);
}

// A virtual Xbox 360 pad plugged in while the program runs: the hot-plug
// events reach the pads through the main loop, F10 opens on COIN's pad
// button, the held right trigger becomes button 101 and is bound, and the
// pad pulled out while REWIND is held stops the rewind.
TEST_F(BindingsLoop, AVirtualPadPluggedInCapturedAndPulledOut) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    run->pads.purist = 0;
    auto pump = [this] {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) app::handle_event(*run, e, 5000);
    };
    pump();
    log::text.clear();

    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.vendor_id = pads::family_ids("xbox360").vendor;
    d.product_id = pads::family_ids("xbox360").product;
    d.name = "Virtual test pad";
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&d), 0) << SDL_GetError();
    pump();
    ASSERT_NE(run->pads.pad.controller, nullptr);
    EXPECT_NE(log::text.find("Gamepad connected: Virtual test pad\nVibration: Xbox pad, no rumble motors, no "
                             "trigger motors, setting off\nGamepad icon: XBOX connected\n"),
              std::string::npos)
        << log::text;
    EXPECT_EQ(run->pads.banner.kind, pad_kind_xbox);

    // The pictures the main loop composes: the banner over the game ("XBOX
    // CONNECTED", 140 wide, so from column 42), then the BINDINGS page with
    // the pad's icon at the right of its title.
    menu::install_pages(*run);
    auto compose = [this](bool menu_open) {
        auto c = std::make_unique<Canvas>();
        overlay::PageView view;
        view.menu_open = menu_open;
        view.bindings_shown = run->bindings_page.open;
        view.now_ms64 = SDL_GetTicks64();
        view.banner_until = run->pads.banner.deadline;
        uint32_t summary_until = 0;
        overlay::draw_pages(video::graphics, *c, view, run->pages, run->page_clock, run->toasts, summary_until);
        return c;
    };
    const auto with_banner = compose(false);
    EXPECT_EQ(with_banner->pixels[4 * canvas_width + 42], 0x00FF00u);
    EXPECT_EQ(with_banner->pixels[4 * canvas_width + 41], 0u);

    send({f10, enter});
    const auto page = compose(true);
    EXPECT_EQ(page->pixels[6 * canvas_width + 8], 0xFFFF00u);                  // the page's outline
    EXPECT_EQ(page->pixels[13 * canvas_width + 316 - 8 * 8 + 2], 0x40B050u);   // "XBOX PAD": the icon
    EXPECT_EQ(page->pixels[4 * canvas_width + 42], 0u);  // no banner over the menu
    EXPECT_EQ(run->bindings_page.row, 4);
    EXPECT_EQ(run->bindings_page.column, controls::column_pad);
    EXPECT_EQ(run->bindings_page.capturing, 1);
    SDL_Joystick* j = SDL_GameControllerGetJoystick(run->pads.pad.controller);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_PumpEvents();
    EXPECT_EQ(pads::poll_pad(run->pads), 1);
    pump();
    EXPECT_EQ(run->bindings.pad[pad_coin], controls::right_trigger_code);
    EXPECT_NE(log::text.find("Input: the last device used is now PAD (XBOX)\nControls: saved to " +
                             run->paths.controls + "\nControls: COIN = RIGHTTRIGGER\n"),
              std::string::npos)
        << log::text;
    send({esc});  // opened from play: the page and the menu close
    EXPECT_FALSE(run->menu.open);

    run->flags.rewind_held = 1;
    log::text.clear();
    SDL_JoystickDetachVirtual(0);
    pump();
    EXPECT_EQ(run->pads.pad.controller, nullptr);
    EXPECT_EQ(run->flags.rewind_held, 0);
    EXPECT_EQ(run->pads.triggers.right, 0);
    EXPECT_NE(log::text.find("Gamepad icon: XBOX removed\nGamepad removed\n"), std::string::npos) << log::text;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace vorblix

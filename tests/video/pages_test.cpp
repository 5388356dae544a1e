/*
 * Tests overlay::draw_pages by binding every page hook to a recorder that appends a name, then
 * comparing the names drawn in one pass. The Pages fixture keeps its clock, toast queue and
 * summary deadline across calls to draw, so tests that draw several times see toast timing and
 * summary clearing carry over. Each case in the table test gets a fresh fixture with toast 7
 * queued and the summary shown until 500 ms.
 */
#include "video/pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorblix {
namespace {

// Records the pages in the order they were drawn.
struct Recorder {
    std::vector<std::string> drawn;
    overlay::PageHooks hooks;
    Recorder() {
        // Builds a hook that records the given name; the name is a string literal pointer captured
        // by value, so it outlives the lambda.
        const auto page = [this](const char* name) { return [this, name](Canvas&) { drawn.push_back(name); }; };
        hooks.bindings_page = page("bindings");
        hooks.refresh_ui_view = [this] { drawn.push_back("refresh"); };
        hooks.menu_page = page("menu");
        hooks.help_panel = page("help");
        // The toast hook records its id, so a test can tell which queued toast is showing.
        hooks.toast = [this](Canvas&, int32_t id) { drawn.push_back("toast " + std::to_string(id)); };
        hooks.summary_page = page("summary");
        hooks.pad_banner = page("banner");
    }
};

struct Pages {
    std::unique_ptr<GraphicsTable> font = std::make_unique<GraphicsTable>();
    std::unique_ptr<Canvas> canvas = std::make_unique<Canvas>();
    Recorder rec;
    overlay::PageClock clock;
    overlay::ToastQueue toasts;
    // Passed to draw_pages by reference; the summary test shows it reset to 0 once a pass outside
    // the menu reaches it.
    uint32_t summary_until = 0;

    std::vector<std::string> draw(const overlay::PageView& view) {
        // Cleared first so the returned list holds only this pass.
        rec.drawn.clear();
        overlay::draw_pages(*font, *canvas, view, rec.hooks, clock, toasts, summary_until);
        return rec.drawn;
    }
};

// Fields other than game_in_play and now_ms keep their defaults.
overlay::PageView in_play(uint32_t now_ms) {
    overlay::PageView v;
    v.game_in_play = true;
    v.now_ms = now_ms;
    return v;
}

using Names = std::vector<std::string>;

// With summary_until 500, every case at now_ms 100 still shows the summary, while "banner time
// over" at 900 shows nothing, because 900 has reached both the summary's 500 and the banner's 900.
TEST(PageOrder, EachSituationDrawsItsPagesInOrder) {
    const struct {
        const char* what;
        overlay::PageView view;
        Names drawn;
    } cases[] = {
        {"menu with its help panel",
         {.menu_open = true, .help_panel = false, .now_ms = 100, .now_ms64 = 100, .banner_until = 900},
         {"refresh", "menu", "help"}},
        {"BINDINGS page alone",
         {.menu_open = true, .bindings_shown = true, .now_ms = 100, .now_ms64 = 100, .banner_until = 900},
         {"bindings"}},
        {"play with the help panel",
         {.help_panel = true, .game_in_play = true, .now_ms = 100, .now_ms64 = 100, .banner_until = 900},
         {"refresh", "help", "toast 7", "summary", "banner"}},
        {"play without it", {.game_in_play = true, .now_ms = 100}, {"toast 7", "summary"}},
        {"attract mode: no toast", {.now_ms = 100, .now_ms64 = 100, .banner_until = 900}, {"summary", "banner"}},
        {"key pause: no page, no toast", {.paused = true, .game_in_play = true, .now_ms = 100}, {"summary"}},
        {"focus pause", {.paused = true, .focus_paused = true, .game_in_play = true, .now_ms = 100}, {"summary"}},
        {"banner time over", {.now_ms = 900, .now_ms64 = 900, .banner_until = 900}, {}},
        {"banner past the 32-bit wrap",
         {.now_ms = 100, .now_ms64 = 5'000'000'000, .banner_until = 5'000'003'500},
         {"summary", "banner"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case keeps clock and toast state from leaking between cases.
        Pages p;
        p.toasts.ids = {7};
        p.summary_until = 500;
        EXPECT_EQ(p.draw(c.view), c.drawn);
    }
}

TEST(PageOrder, FocusPauseDrawsThePausedPageOverTheHelpPanel) {
    Pages p;
    for (uint32_t& px : p.canvas->pixels) px = 0xFFFFFF;
    overlay::PageView v;
    v.help_panel = true;
    v.paused = v.focus_paused = true;
    EXPECT_EQ(p.draw(v), (Names{"refresh", "help"}));
    // White dimmed by halving each channel: 0xFF becomes 0x7F.
    EXPECT_EQ(p.canvas->pixels[0], 0x7F7F7Fu);            // the game area is dimmed
    EXPECT_EQ(p.canvas->pixels[122 * canvas_width + 32], 0xFFFF00u);  // the box outline
    EXPECT_EQ(p.canvas->pixels[300], 0xFFFFFFu);          // the panel is not
}

// The menu pass at 1500 hides the summary without clearing it; the next pass outside the menu at
// 1500, which is at or past 1000, clears it.
TEST(PageOrder, SummaryPageUntilItsTimeThenCleared) {
    Pages p;
    p.summary_until = 1000;
    EXPECT_EQ(p.draw({.now_ms = 999}), (Names{"summary"}));
    EXPECT_EQ(p.draw({.menu_open = true, .now_ms = 1500}), (Names{"refresh", "menu", "help"}));
    EXPECT_EQ(p.summary_until, 1000u) << "the menu hides it and leaves its time alone";
    EXPECT_EQ(p.draw({.now_ms = 1500}), Names{});
    EXPECT_EQ(p.summary_until, 0u);
}

// previous_ms 1000 and a pass at 1100 give a first step of 100 ms, which pops toast 3 from ids and
// counts that step as its time shown.
TEST(PageOrder, ToastsShowThreeSecondsOfCountingTimeOneAfterTheOther) {
    Pages p;
    p.toasts.ids = {3, 4};
    p.clock.previous_ms = 1000;
    EXPECT_EQ(p.draw(in_play(1100)), (Names{"toast 3"}));  // taken with its first step as time
    EXPECT_EQ(p.toasts.showing, 3);
    EXPECT_EQ(p.toasts.shown_ms, 100u);
    EXPECT_EQ(p.toasts.ids, (std::vector<int32_t>{4}));

    // A long gap between two composing passes counts 200 ms at most.
    p.draw(in_play(6100));
    // The 5000 ms gap from 1100 to 6100 is capped at 200, so 100 + 200 = 300.
    EXPECT_EQ(p.toasts.shown_ms, 300u);

    // Paused or in the menu the toast neither shows nor advances, but the
    // gaps are still measured.
    overlay::PageView paused = in_play(6150);
    paused.paused = true;
    EXPECT_EQ(p.draw(paused), Names{});
    overlay::PageView menu = in_play(6200);
    menu.menu_open = true;
    p.draw(menu);
    // The paused and menu passes still move the clock to 6200, so the first loop step counts 100
    // ms, not the whole gap.
    EXPECT_EQ(p.toasts.shown_ms, 300u);

    uint32_t now = 6200;
    int shown = 0;
    while (p.toasts.showing == 3) {
        now += 100;
        if (!p.draw(in_play(now)).empty()) ++shown;
    }
    // From 300, 27 steps of 100 ms reach 3000; the first 26 leave 400 to 2900, so they are drawn,
    // and the 27th is not.
    EXPECT_EQ(now, 6200u + 27 * 100) << "3000 ms in all";
    EXPECT_EQ(shown, 26) << "drawn while below 3000 ms";
    // Once toast 3 has finished, the next pass takes toast 4 from the queue and leaves it empty.
    EXPECT_EQ(p.draw(in_play(now + 100)), (Names{"toast 4"}));
    EXPECT_TRUE(p.toasts.ids.empty());
}

}  // namespace
}  // namespace vorblix

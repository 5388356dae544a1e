// The light bar's colour choice without SDL: modes, the fade, the flashes,
// the warm-up and sending only changes.
#include <gtest/gtest.h>

#include <vector>

#include "controls/light_bar.h"

namespace vorblix {
namespace {

// A level in play: hero at (100, 100), every ghost far away.
LightBarSnapshot playing() {
    LightBarSnapshot s;
    s.game_state = 3;
    s.sub_state = 3;
    s.hero_x = s.hero_y = 100;
    s.ghost_x = {10, 10, 10, 10};
    s.ghost_y = {10, 10, 10, 10};
    s.lives = 3;
    s.dots_eaten = 100;
    s.score = 5000;
    return s;
}

// A light bar past its warm-up that has sent the safe colour.
LightBar warm() {
    LightBar lb;
    Rgb out;
    const LightBarSnapshot s = playing();
    for (int i = 0; i < 330; ++i)
        pads::light_bar_step(lb, true, false, false, &s, &out);
    return lb;
}

// One in-game call: whether a colour was sent, and which.
struct Sent {
    bool sent;
    Rgb colour;
};
Sent in_game(LightBar& lb, const LightBarSnapshot& s) {
    Rgb out{1, 2, 3};
    const bool sent = pads::light_bar_step(lb, true, false, false, &s, &out);
    return {sent, out};
}

TEST(LightBar, ModeColours) {
    struct Case {
        const char* what;
        void (*change)(LightBarSnapshot&);
        int mode;
        Rgb colour;
    };
    const Case cases[] = {
        {"safe", [](LightBarSnapshot&) {}, light_safe, {255, 204, 0}},
        {"a ghost 27 away", [](LightBarSnapshot& s) { s.ghost_x[1] = 73; s.ghost_y[1] = 110; }, light_near_ghost,
         {95, 0, 0}},
        {"a ghost on the hero", [](LightBarSnapshot& s) { s.ghost_x[3] = s.ghost_y[3] = 100; }, light_near_ghost,
         {255, 0, 0}},
        {"a frightened ghost on the hero",
         [](LightBarSnapshot& s) { s.ghost_x[3] = s.ghost_y[3] = 100; s.ghost_frightened[3] = 1; }, light_safe,
         {255, 204, 0}},
        {"a dying hero is safe, not near a ghost",
         [](LightBarSnapshot& s) { s.ghost_x[0] = s.ghost_y[0] = 100; s.dying = 1; }, light_safe, {255, 204, 0}},
        {"game over", [](LightBarSnapshot& s) { s.sub_state = 7; }, light_dark, {0, 0, 0}},
        {"no game", [](LightBarSnapshot& s) { s.game_state = 1; }, light_dark, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        LightBarSnapshot s = playing();
        c.change(s);
        LightBar lb;
        lb.ticks = 320;
        Rgb out;
        ASSERT_TRUE(pads::light_bar_step(lb, true, false, false, &s, &out)) << c.what;
        EXPECT_EQ(lb.mode, c.mode) << c.what;
        EXPECT_EQ(out, c.colour) << c.what;
        EXPECT_EQ(lb.mode_changed, 1) << c.what;
    }
}

TEST(LightBar, DarkForTheWarmUpThenSafeAndTheSameColourIsSentOnce) {
    LightBar lb;
    const LightBarSnapshot s = playing();
    std::vector<int> sent_at;
    for (int t = 1; t <= 330; ++t)
        if (in_game(lb, s).sent) sent_at.push_back(t);
    EXPECT_EQ(sent_at, (std::vector<int>{1, 321}))
        << "dark once, then the safe colour in full (no fade out of the dark), then nothing";
    EXPECT_EQ(lb.last, (Rgb{255, 204, 0}));
}

TEST(LightBar, FadingMovesEachChannelAtMost32ATick) {
    LightBar lb = warm();
    ASSERT_EQ(lb.last, (Rgb{255, 204, 0}));
    LightBarSnapshot s = playing();
    s.frightened = 1;
    std::vector<Rgb> colours;
    for (int t = 0; t < 9; ++t) {
        const Sent r = in_game(lb, s);
        if (r.sent) colours.push_back(r.colour);
    }
    const std::vector<Rgb> want = {{223, 190, 32},  {191, 190, 64},  {159, 190, 96},  {140, 190, 128},
                                   {140, 190, 160}, {140, 190, 192}, {140, 190, 224}, {140, 190, 255}};
    EXPECT_EQ(colours, want);
    EXPECT_EQ(lb.mode, light_frightened);
}

TEST(LightBar, TheMenuTheOptionAndPurist) {
    LightBar lb = warm();
    Rgb out;
    ASSERT_TRUE(pads::light_bar_step(lb, true, false, true, nullptr, &out));
    EXPECT_EQ(out, (Rgb{0, 0, 48}));
    EXPECT_EQ(lb.mode, light_menu);
    EXPECT_FALSE(pads::light_bar_step(lb, true, false, true, nullptr, &out)) << "the same colour again";
    // Back in game the first colour goes out in full: the menu stopped the fade.
    EXPECT_EQ(in_game(lb, playing()).colour, (Rgb{255, 204, 0}));
    ASSERT_TRUE(pads::light_bar_step(lb, false, false, true, nullptr, &out));
    EXPECT_EQ(out, (Rgb{0, 0, 0}));
    EXPECT_EQ(lb.mode, light_option_off);

    // Neutral (Purist) sends its blue once, and only after something was sent.
    ASSERT_TRUE(pads::light_bar_step(lb, true, true, false, nullptr, &out));
    EXPECT_EQ(out, (Rgb{0, 32, 255}));
    EXPECT_FALSE(pads::light_bar_step(lb, true, true, false, nullptr, &out));
    LightBar fresh;
    EXPECT_FALSE(pads::light_bar_step(fresh, true, true, true, nullptr, &out));
}

TEST(LightBar, FlashesStartOnTheirEventAndFadeBack) {
    // A death: red in full on its first tick whatever the mode colour, the
    // mode "safe", and twice over 72 ticks.
    LightBar lb = warm();
    LightBarSnapshot s = playing();
    s.ghost_x[0] = s.ghost_y[0] = 100;
    in_game(lb, s);  // near a ghost
    s.dying = 1;
    Sent r = in_game(lb, s);
    EXPECT_EQ(lb.flash_started, flash_death);
    EXPECT_EQ(lb.mode, light_safe);
    EXPECT_EQ(r.colour, (Rgb{255, 0, 0}));
    std::vector<int> full_red;
    for (int age = 1; age < 80; ++age) {
        r = in_game(lb, s);
        EXPECT_EQ(lb.flash_started, flash_none);
        if (r.sent && r.colour == Rgb{255, 0, 0}) full_red.push_back(age);
        if (age == 18) {
            EXPECT_EQ(r.colour, (Rgb{255, 102, 0})) << "half-way back to the safe yellow";
        }
    }
    EXPECT_EQ(full_red, (std::vector<int>{36})) << "the second of the two flashes";
    EXPECT_EQ(lb.flash_kind, flash_none);

    // The 244th dot starts "round cleared" once; an extra life needs points.
    struct Case {
        void (*change)(LightBarSnapshot&);
        int flash;
    };
    const Case cases[] = {
        {[](LightBarSnapshot& s) { s.dots_eaten = 244; }, flash_round_cleared},
        {[](LightBarSnapshot& s) { s.lives += 1; s.score += 10; }, flash_extra_life},
        {[](LightBarSnapshot& s) { s.lives += 1; }, flash_none},
        {[](LightBarSnapshot& s) { s.lives += 1; s.score += 10; s.player = 1; }, flash_none},
    };
    for (const Case& c : cases) {
        LightBar bar = warm();
        LightBarSnapshot next = playing();
        c.change(next);
        in_game(bar, next);
        EXPECT_EQ(bar.flash_started, c.flash);
        in_game(bar, next);
        EXPECT_EQ(bar.flash_started, flash_none) << "a value that stays starts nothing";
    }

    // A flash does not outlast a pause.
    LightBar paused = warm();
    LightBarSnapshot dots = playing();
    dots.dots_eaten = 244;
    in_game(paused, dots);
    pads::forget_light_bar_history(paused);
    EXPECT_EQ(in_game(paused, dots).colour, (Rgb{255, 204, 0}));
}

}  // namespace
}  // namespace vorblix

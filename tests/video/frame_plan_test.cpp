/*
 * Checks how frame settings and the window size become a drawing plan, and when the frame log
 * speaks. `all_on` gives the baseline settings that each case changes one or two fields of. A
 * `FrameLog` remembers what it last reported, so repeated calls with the same state add nothing to
 * `log::text`. Each logging test clears `log::text` first so only its own lines are compared.
 */
#include "video/frame_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "log/log.h"

namespace vorblix {
namespace {

using video::FramePlan;
using video::FrameSettings;

// Every look is on here, so a case that turns something off in its plan traces back to the one
// field it changed.
FrameSettings all_on() {
    FrameSettings s;
    s.mask = 1;
    s.glow = 2;
    s.curve = 1;
    s.scanlines = true;
    return s;
}

TEST(FramePlan, WhatEachPassDraws) {
    FrameSettings flat = all_on();
    flat.curve = 0;
    FrameSettings menu = all_on();
    menu.menu_open = true;
    FrameSettings panel = all_on();
    panel.help_panel = true;
    FrameSettings purist = all_on();
    purist.purist = true;
    purist.fill = true;
    FrameSettings fill = flat;
    fill.fill = true;

    const struct {
        const char* what;
        FrameSettings settings;
        int window_w, window_h;
        int picture_w, game_width;
        // The 672 game width is the 224-wide game at whole scale 3 (3 × 224 = 672, 3 × 288 = 864).
        // At scale 1.9 scanlines drop out, while at exactly 2 they stay. The curved cases drop
        // them too.
        bool curved, glow, scanlines, mask, vignette, surround;
    } cases[] = {
        {"curve bends and leaves out the scanlines", all_on(), 672, 864, 224, 672, true, true, false, true, true, true},
        {"flat with scanlines at scale 3", flat, 672, 864, 224, 672, false, true, true, true, false, true},
        {"scale 1.9: no scanlines", fill, 425, 547, 224, 425, false, true, false, true, false, true},
        {"scale exactly 2", fill, 448, 576, 224, 448, false, true, true, true, false, true},
        {"the menu goes flat, with the panel", menu, 1056, 864, 352, 672, false, true, true, true, false, true},
        {"help panel bends only the game", panel, 1056, 864, 352, 672, true, true, false, true, true, true},
        {"Purist: nothing, and no fill", purist, 1000, 900, 224, 672, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FramePlan p = video::plan_frame(c.settings, c.window_w, c.window_h);
        EXPECT_EQ(p.picture_w, c.picture_w);
        EXPECT_EQ(p.game_width, c.game_width);
        EXPECT_EQ(p.curved, c.curved);
        EXPECT_EQ(p.glow, c.glow);
        EXPECT_EQ(p.scanlines, c.scanlines);
        EXPECT_EQ(p.mask, c.mask);
        EXPECT_EQ(p.vignette, c.vignette);
        EXPECT_EQ(p.surround, c.surround);
    }
    // Purist mode keeps whole-number scaling whatever the SCALING setting.
    const FramePlan p = video::plan_frame(purist, 1000, 900);
    EXPECT_TRUE(p.layout.whole);
    EXPECT_EQ(p.layout.width, 672);
}

TEST(FramePlan, LayoutLineWhenTheWindowOrPictureChanges) {
    log::text.clear();
    video::FrameLog log;
    Layout l;
    // Scale 3 centred: x = (1000 − 672) / 2 = 164, y = (900 − 864) / 2 = 18. The second identical
    // call logs nothing.
    video::compute_layout(l, 1000, 900, 224, 288, false);
    video::log_layout(log, 1000, 900, l);
    video::log_layout(log, 1000, 900, l);
    EXPECT_EQ(log::text, "Layout: window 1000x900, picture 164,18 672x864\n");

    video::log_layout(log, 1001, 900, l);  // the window only
    // The 352-wide picture fits only at scale 2 (1001 / 352 ≈ 2.84), giving 704x576 at ((1001 −
    // 704) / 2 = 148, (900 − 576) / 2 = 162).
    video::compute_layout(l, 1001, 900, 352, 288, false);
    video::log_layout(log, 1001, 900, l);  // the picture only
    EXPECT_EQ(log::text,
              "Layout: window 1000x900, picture 164,18 672x864\n"
              "Layout: window 1001x900, picture 164,18 672x864\n"
              "Layout: window 1001x900, picture 148,162 704x576\n");
}

TEST(FramePlan, CurveLineWhenTheBendChanges) {
    log::text.clear();
    video::FrameLog log;
    FrameSettings s = all_on();
    video::log_curve(log, s);
    video::log_curve(log, s);
    s.menu_open = true;
    video::log_curve(log, s);
    s.menu_open = false;
    video::log_curve(log, s);
    EXPECT_EQ(log::text,
              "Curve: on (picture bent)\n"
              "Curve: flat while the menu is open\n"
              "Curve: on (picture bent)\n");

    // Curve off or Purist mode: nothing said, and nothing remembered.
    log::text.clear();
    // A fresh log, so the silent calls below can be seen to leave nothing remembered: the later
    // all-on call still logs.
    video::FrameLog quiet;
    FrameSettings off;
    video::log_curve(quiet, off);
    FrameSettings purist = all_on();
    purist.purist = true;
    video::log_curve(quiet, purist);
    EXPECT_EQ(log::text, "");
    video::log_curve(quiet, all_on());
    EXPECT_EQ(log::text, "Curve: on (picture bent)\n");
}

TEST(FramePlan, ShotOnlyOnceTheTickLimitIsReached) {
    // A tick limit of 0 never makes a shot due. Otherwise it is due once the ticks reach the
    // limit, and an empty path means it was already taken.
    EXPECT_FALSE(video::shot_due("shot.png", 0, 500)) << "--shot without --ticks";
    EXPECT_FALSE(video::shot_due("shot.png", 100, 99));
    EXPECT_TRUE(video::shot_due("shot.png", 100, 100));
    EXPECT_TRUE(video::shot_due("shot.png", 100, 101));
    EXPECT_FALSE(video::shot_due("", 100, 100)) << "taken already";
}

}  // namespace
}  // namespace vorblix

// Whole drawing passes on SDL's dummy video driver (its software renderer),
// read back with SDL_RenderReadPixels before the present.
#include "video/frame_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "log/log.h"
#include "support/png_reader.h"
#include "render_fixture.h"
#include "support/temp_dir.h"
#include "video/crt.h"

namespace vorblix {
namespace {

using video::FrameSettings;

struct Drawn {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

class FramePass : public testing::Test {
protected:
    std::unique_ptr<Canvas> canvas = std::make_unique<Canvas>();
    void SetUp() override { test::synthetic_canvas(*canvas); }

    // One composing pass in a fresh window of width x height.
    Drawn draw(int width, int height, const FrameSettings& settings) {
        test::RenderWindow w(width, height, "dummy", SDL_RENDERER_SOFTWARE);
        EXPECT_EQ(w.error, "");
        Drawn d;
        if (!w.error.empty()) return d;
        w.draw(settings, *canvas);
        d.pixels = w.read_back(d.width, d.height);
        return d;
    }

    uint32_t canvas_at(int x, int y) const { return canvas->pixels[y * canvas_width + x]; }
};

int channel(uint32_t p, int shift) { return int(p >> shift) & 0xFF; }

// Each channel of p is about factor times that of q.
void expect_scaled(uint32_t p, uint32_t q, double factor, const char* what) {
    for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(p, shift), channel(q, shift) * factor, 2.0) << what;
}

// Window pixels of a whole-number layout from (x0, y0) that differ from the
// canvas columns they show.
int pixels_unlike_canvas(const Drawn& d, const Canvas& c, int scale, int x0, int y0, int columns) {
    int n = 0;
    for (int y = 0; y < canvas_height * scale; ++y)
        for (int x = 0; x < columns * scale; ++x)
            n += d.at(x0 + x, y0 + y) != c.pixels[(y / scale) * canvas_width + x / scale];
    return n;
}

TEST_F(FramePass, FlatPictureAtWholeScalesShowsTheCanvasExactly) {
    log::text.clear();
    const Drawn d = draw(448, 576, {});
    ASSERT_EQ(d.width, 448);
    EXPECT_EQ(pixels_unlike_canvas(d, *canvas, 2, 0, 0, 224), 0);
    EXPECT_EQ(d.at(200, 250), test::centre_colour);
    EXPECT_EQ(log::text, "Layout: window 448x576, picture 0,0 448x576\n");

    // With the side panel, centred in a wider window with black around it.
    FrameSettings panel;
    panel.help_panel = true;
    const Drawn p = draw(1100, 864, panel);
    EXPECT_EQ(pixels_unlike_canvas(p, *canvas, 3, 22, 0, 352), 0);
    EXPECT_EQ(p.at(10, 400), 0u);
    EXPECT_EQ(p.at(1090, 400), 0u);

    // Purist mode draws the same plain picture whatever the settings say.
    FrameSettings purist;
    purist.purist = true;
    purist.fill = true;
    purist.mask = purist.glow = purist.curve = 2;
    purist.scanlines = true;
    const Drawn q = draw(470, 600, purist);
    EXPECT_EQ(pixels_unlike_canvas(q, *canvas, 2, 11, 12, 224), 0);
}

TEST_F(FramePass, ScanlinesAndMaskDarkenTheirColumns) {
    FrameSettings s;
    s.scanlines = true;
    const Drawn d = draw(448, 576, s);
    // Scale 2: one line one pixel wide at the right edge of each game column.
    const int y = test::centre_y * 2 + 10, x = test::centre_x * 2 + 10;
    EXPECT_EQ(d.at(x, y), test::centre_colour);
    expect_scaled(d.at(x + 1, y), test::centre_colour, 145.0 / 255, "scanline");
    EXPECT_EQ(d.at(x + 2, y), test::centre_colour);

    // The mask keeps one channel of each column and takes the others to
    // 150/255: red, green, blue stripes from the game area's left edge.
    FrameSettings m;
    m.mask = 2;
    const Drawn k = draw(448, 576, m);
    for (int column = x; column < x + 3; ++column) {
        const uint32_t kept = 0xFF0000u >> (8 * (column % 3));
        EXPECT_EQ(k.at(column, y) & kept, test::centre_colour & kept) << column;
        expect_scaled(k.at(column, y) & ~kept, test::centre_colour & ~kept, 150.0 / 255, "mask");
    }
}

TEST_F(FramePass, GlowIsAddedOverThePicture) {
    for (uint32_t& p : canvas->pixels) p = 0;
    overlay::fill_rect(*canvas, 100, 140, 8, 8, 0xFFFFFF);
    overlay::fill_rect(*canvas, 20, 20, 30, 30, 0x808000);
    FrameSettings s;
    s.glow = 1;
    const Drawn d = draw(224, 288, s);  // scale 1: the glow texture lies pixel on pixel
    std::vector<uint32_t> glow(224 * 288);
    crt::apply_glow(canvas->pixels, canvas_width, 224, 288, 1, glow.data());
    int unlike = 0;
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 224; ++x) {
            uint32_t sum = 0;
            for (int shift : {0, 8, 16})
                sum |= uint32_t(std::min(255, channel(canvas_at(x, y), shift) + channel(glow[y * 224 + x], shift)))
                       << shift;
            unlike += d.at(x, y) != sum;
        }
    EXPECT_EQ(unlike, 0);
    EXPECT_GT(channel(d.at(98, 143), 0), 0) << "light beside the white block";
    EXPECT_EQ(d.at(60, 100), 0u) << "none far from it";
}

TEST_F(FramePass, GlowOffAndPassesThatDoNotCompose) {
    test::RenderWindow w(224, 288, "dummy", SDL_RENDERER_SOFTWARE);
    ASSERT_EQ(w.error, "");
    FrameSettings s;
    s.glow = 2;
    w.draw(s, *canvas);
    ASSERT_NE(w.frame.textures.glow, nullptr);
    int width = 0, height = 0;
    const std::vector<uint32_t> glowing = w.read_back(width, height);

    // Glow level 0: the glow texture stays but is neither made nor drawn.
    s.glow = 0;
    w.draw(s, *canvas);
    Drawn plain{width, height, w.read_back(width, height)};
    EXPECT_EQ(pixels_unlike_canvas(plain, *canvas, 1, 0, 0, 224), 0);
    EXPECT_NE(plain.pixels, glowing);

    // A pass that does not compose shows the textures of the last one that
    // did, whatever the canvas holds now.
    s.glow = 2;
    const std::unique_ptr<Canvas> other = std::make_unique<Canvas>();
    video::draw_frame(w.renderer, w.window, w.frame, s, false, *other, {});
    EXPECT_EQ(w.read_back(width, height), glowing);
}

TEST_F(FramePass, CurvedPictureBendsTheGameAreaOnly) {
    log::text.clear();
    FrameSettings s;
    s.curve = 2;
    s.help_panel = true;
    const Drawn d = draw(1056, 864, s);
    // The centre stays in place; the edges are drawn inwards, the corners
    // most (by 51 pixels here), leaving black behind.
    EXPECT_EQ(d.at(336, 432), test::centre_colour);
    EXPECT_EQ(d.at(3, 3), 0u);
    EXPECT_EQ(d.at(20, 432), 0u);
    EXPECT_EQ(d.at(668, 860), 0u);
    // The corner block now starts near (51, 66), darkened by the vignette.
    std::vector<uint32_t> vignette(size_t(672) * 864);
    crt::vignette_pixels(672, 864, 2, vignette.data());
    expect_scaled(d.at(62, 80), test::corner_colour, channel(vignette[80 * 672 + 62], 0) / 255.0, "corner");
    // The side panel is copied flat beside it (the smooth texture leaves a
    // plain area unchanged).
    EXPECT_EQ(d.at(1000, 800), test::panel_colour);
    EXPECT_EQ(d.at(680, 10), test::panel_colour);
    EXPECT_EQ(log::text, "Layout: window 1056x864, picture 0,0 1056x864\nCurve: on (picture bent)\n");

    FrameSettings flat;
    flat.help_panel = true;
    EXPECT_EQ(draw(1056, 864, flat).at(3, 3), test::corner_colour);
}

// The largest difference in any channel between two pixels.
int pixel_difference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(channel(a, shift) - channel(b, shift)));
    return largest;
}

TEST_F(FramePass, CurveBentOnTheCpuIsTheMeshSampledSmooth) {
    const struct {
        const char* name;
        int width, height;
        int level;  // glow, curve and mask
        bool help_panel;
        bool surround;
    } cases[] = {
        {"strongest look at scale 3", 672, 864, 2, false, false},
        {"light look at scale 2 with the side panel", 704, 576, 1, true, false},
        {"strongest look at a scale of 2.6, over a surround", 700, 750, 2, false, true},
        {"curve alone, glow and mask off", 448, 576, 0, false, false},
    };
    // A surround that is not plain: the mask and vignette darken it the same
    // way on both paths, and it shows where the mesh does not reach.
    SDL_Renderer* renderer = nullptr;
    video::SurroundSteps surround;
    surround.draw = [&renderer](const Layout&, int window_w, int window_h) {
        for (int y = 0; y < window_h; y += 16) {
            SDL_SetRenderDrawColor(renderer, uint8_t(y), uint8_t(255 - y / 4), 0x80, 0xFF);
            const SDL_Rect band{0, y, window_w, 16};
            SDL_RenderFillRect(renderer, &band);
        }
        return true;
    };
    const std::unique_ptr<Canvas> blank = std::make_unique<Canvas>();
    for (const auto& c : cases) {
        FrameSettings s;
        s.glow = s.mask = c.level;
        s.curve = c.level == 0 ? 2 : c.level;
        s.help_panel = c.help_panel;
        s.fill = true;
        std::vector<uint32_t> pictures[2];
        for (bool on_cpu : {true, false}) {
            test::RenderWindow w(c.width, c.height, "dummy", SDL_RENDERER_SOFTWARE);
            ASSERT_EQ(w.error, "");
            renderer = w.renderer;
            w.frame.bend_on_cpu = on_cpu;
            // The second pass reuses the map and the textures; the third
            // composes nothing and shows the last canvas, not the one it is given.
            const video::SurroundSteps steps = c.surround ? surround : video::SurroundSteps{};
            video::draw_frame(w.renderer, w.window, w.frame, s, true, *canvas, steps);
            video::draw_frame(w.renderer, w.window, w.frame, s, true, *canvas, steps);
            video::draw_frame(w.renderer, w.window, w.frame, s, false, *blank, steps);
            EXPECT_EQ(w.frame.curve_map.picture.empty(), !on_cpu) << c.name;
            int width = 0, height = 0;
            pictures[on_cpu] = w.read_back(width, height);
        }
        // The CPU's game area is the map's picture of the canvas and its
        // glow (over a surround, blended with it). Elsewhere (the side panel,
        // the surround, the corners the mesh does not reach) the two
        // pictures are the same but along the mesh's outline. (The software
        // renderer's own mesh samples nearest and leaves texel columns out,
        // so inside the bent area it differs at the edges of what the canvas
        // shows.)
        int width = 0, height = 0;
        test::RenderWindow probe(c.width, c.height, "dummy", SDL_RENDERER_SOFTWARE);
        const video::FramePlan plan = probe.draw(s, *canvas);
        const video::FrameState& f = probe.frame;
        std::vector<uint32_t> bent(size_t(plan.game_width) * size_t(plan.layout.height));
        crt::compose_curved_picture(f.curve_map, f.shown_canvas.data(), plan.glow ? f.glow_pixels.data() : nullptr,
                                    plan.mask ? s.mask : 0, 0, bent.data(), plan.game_width);
        (void)probe.read_back(width, height);
        size_t outside_differ = 0, inside_differ = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const int ax = x - plan.layout.x, ay = y - plan.layout.y;
                const bool in_area = ax >= 0 && ay >= 0 && ax < plan.game_width && ay < plan.layout.height;
                const size_t j = in_area ? size_t(ay) * size_t(plan.game_width) + size_t(ax) : 0;
                if (in_area && f.curve_map.picture[j] >= 0) {
                    if (!c.surround) inside_differ += (pictures[1][i] & 0xFFFFFF) != (bent[j] & 0xFFFFFF);
                } else {
                    outside_differ += pixel_difference(pictures[0][i], pictures[1][i]) > 2;
                }
            }
        }
        EXPECT_EQ(inside_differ, 0u) << c.name;
        EXPECT_LE(outside_differ, size_t(2 * (width + height))) << c.name << ": along the mesh's outline at most";
        std::printf("%s: %zu pixels outside the bent area unlike the renderer's mesh\n", c.name, outside_differ);
    }
}

// A pass with nothing new shows the bent picture it has instead of bending
// the same canvas again; a new canvas, another mask level or another window
// size bends anew.
TEST_F(FramePass, BentPictureIsShownAgainUntilSomethingChanges) {
    test::RenderWindow w(672, 864, "dummy", SDL_RENDERER_SOFTWARE);
    ASSERT_EQ(w.error, "");
    FrameSettings s;
    s.glow = s.mask = s.curve = 2;
    int width = 0, height = 0;
    w.draw(s, *canvas);
    const std::vector<uint32_t> first = w.read_back(width, height);
    ASSERT_FALSE(w.frame.shown_canvas.empty());
    // What would be bent now differs; a pass that composes nothing must not bend it.
    for (uint32_t& p : w.frame.shown_canvas) p ^= 0x00FFFFFF;
    const std::unique_ptr<Canvas> blank = std::make_unique<Canvas>();
    video::draw_frame(w.renderer, w.window, w.frame, s, false, *blank, {});
    EXPECT_EQ(w.read_back(width, height), first);
    s.mask = 1;
    video::draw_frame(w.renderer, w.window, w.frame, s, false, *blank, {});
    EXPECT_NE(w.read_back(width, height), first) << "another mask level";
    s.mask = 2;
    w.draw(s, *canvas);
    EXPECT_EQ(w.read_back(width, height), first) << "the canvas composed again";
    w.resize(448, 576);
    for (uint32_t& p : w.frame.shown_canvas) p ^= 0x00FFFFFF;
    video::draw_frame(w.renderer, w.window, w.frame, s, false, *blank, {});
    const std::vector<uint32_t> smaller = w.read_back(width, height);
    w.draw(s, *canvas);
    EXPECT_NE(w.read_back(width, height), smaller) << "a new size bent the changed canvas";
}

TEST_F(FramePass, MenuOpenDrawsFlat) {
    log::text.clear();
    test::RenderWindow w(1056, 864, "dummy", SDL_RENDERER_SOFTWARE);
    ASSERT_EQ(w.error, "");
    FrameSettings s;
    s.curve = 1;
    s.glow = 2;
    s.mask = 1;
    int width = 0, height = 0;
    w.draw(s, *canvas);
    EXPECT_EQ(w.read_back(width, height)[3 * width + 192 + 3], 0u) << "bent: the corner is black";
    s.menu_open = true;
    w.draw(s, *canvas);
    EXPECT_NE(w.read_back(width, height)[3 * width + 3], 0u) << "flat: the corner is drawn";
    s.menu_open = false;
    w.draw(s, *canvas);
    EXPECT_EQ(w.read_back(width, height)[3 * width + 192 + 3], 0u);
    EXPECT_NE(w.frame.textures.glow, nullptr);
    // The software renderer's curve is bent on the CPU, mask and vignette
    // included.
    EXPECT_NE(w.frame.textures.bent, nullptr);
    EXPECT_EQ(log::text,
              "Layout: window 1056x864, picture 192,0 672x864\n"
              "Curve: on (picture bent)\n"
              "Layout: window 1056x864, picture 0,0 1056x864\n"
              "Curve: flat while the menu is open\n"
              "Layout: window 1056x864, picture 192,0 672x864\n"
              "Curve: on (picture bent)\n");
}

TEST_F(FramePass, ShotWritesWhatWasDrawnOnce) {
    log::text.clear();
    test::TempDir dir;
    test::RenderWindow w(448, 576, "dummy", SDL_RENDERER_SOFTWARE);
    ASSERT_EQ(w.error, "");
    w.draw({}, *canvas);
    int width = 0, height = 0;
    const std::vector<uint32_t> drawn = w.read_back(width, height);

    std::string path = dir.file("shot.png");
    const std::string wanted = path;
    EXPECT_TRUE(video::take_shot(w.renderer, path));
    EXPECT_EQ(path, "") << "taken once";
    const test::ReadPicture shot = test::read_png(wanted);
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(shot.width, 448);
    EXPECT_EQ(shot.height, 576);
    EXPECT_EQ(shot.pixels, drawn);

    std::string bad = dir.file("no/such/folder/shot.png");
    const std::string bad_wanted = bad;
    EXPECT_FALSE(video::take_shot(w.renderer, bad));
    EXPECT_EQ(bad, "");
    EXPECT_EQ(log::text.substr(log::text.find("Shot: ")),
              "Shot: wrote " + wanted + " (448x576)\nShot: could not write " + bad_wanted + " (cannot write " +
                  bad_wanted + ".tmp: No such file or directory)\n");
}

}  // namespace
}  // namespace vorblix

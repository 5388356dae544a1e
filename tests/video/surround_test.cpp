// The surround: the ambient block average, the centre crop, the generated
// cabinet at known pixels, and the three surrounds drawn around the picture
// by whole drawing passes on SDL's dummy video driver.
#include "video/surround.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "log/log.h"
#include "render_fixture.h"
#include "video/surround_sdl.h"

namespace vorblix {
namespace {

// pack_rgb clamps each channel to 0 to 255 and sets the top byte to 0xFF. For example, (-5, 300,
// 128) gives 0xFF00FF80.
uint32_t rgb(int r, int g, int b) { return surround::pack_rgb(r, g, b); }

TEST(Surround, BlockAverage) {
    // The ambient picture of a white game area: 255 x 155 / 255 everywhere.
    std::vector<uint32_t> white(size_t(canvas_width) * canvas_height, 0xFFFFFF);
    std::vector<uint32_t> out(28 * 36, 0);
    // Averages the first 224 columns of each canvas_width-wide row into 28 × 36 blocks of 8 × 8.
    // White then dims to 255 × 155 / 255 = 155, which is 0x9B.
    surround::block_average(white.data(), canvas_width, 224, 288, 28, 36, out.data());
    for (uint32_t p : out) ASSERT_EQ(p, 0xFF9B9B9Bu);

    const struct {
        const char* name;
        std::vector<uint32_t> src;
        int src_w, src_h, out_w, out_h;
        std::vector<uint32_t> expected;
    } cases[] = {
        // Blocks of columns 0..0 and 1..2.
        {"uneven blocks", {0x000000, 0xFFFFFF, 0xFFFFFF}, 3, 1, 2, 1, {0xFF000000, 0xFF9B9B9B}},
        {"an average of a block", {0x0000FF, 0x000000, 0x00FF00, 0x000000}, 4, 1, 1, 1, {0xFF002626}},
        // A source smaller than the output: each block at least one pixel.
        {"blocks of one pixel",
         {0xFF0000, 0x00FF00},
         2, 1, 4, 1,
         {0xFF9B0000, 0xFF9B0000, 0xFF009B00, 0xFF009B00}},
        {"the top byte ignored", {0xAA000000}, 1, 1, 1, 1, {0xFF000000}},
        {"an empty source", {}, 0, 0, 2, 1, {0xFF000000, 0xFF000000}},
    };
    for (const auto& c : cases) {
        // The output is pre-filled with a marker, so every output pixel must be written for the
        // comparison to pass.
        std::vector<uint32_t> got(c.expected.size(), 0x12345678);
        // The source stride is passed as src_w, so the rows are tightly packed.
        surround::block_average(c.src.data(), c.src_w, c.src_w, c.src_h, c.out_w, c.out_h, got.data());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Surround, CentreCrop) {
    const struct {
        int src_w, src_h, target_w, target_h;
        SDL_Rect expected;
    } cases[] = {
        {400, 300, 1920, 1080, {0, 37, 400, 225}},  // taller than the target: rows cut
        {100, 400, 1000, 1000, {0, 150, 100, 100}},
        {1920, 1080, 400, 300, {240, 0, 1440, 1080}},  // wider: columns cut
        {28, 36, 28, 36, {0, 0, 28, 36}},
        {1, 1000, 1000, 1, {0, 500, 1, 1}},  // at least one row, offset from the row count before that
        {0, 36, 100, 100, {0, 0, 0, 36}},    // any size 0: the whole source
        {28, 36, 0, 100, {0, 0, 28, 36}},
        {28, 36, 100, -1, {0, 0, 28, 36}},
    };
    for (const auto& c : cases) {
        // The rectangle is pre-filled with 9s, so every field must be set by centre_crop.
        SDL_Rect r{9, 9, 9, 9};
        surround::centre_crop(r, c.src_w, c.src_h, c.target_w, c.target_h);
        EXPECT_TRUE(r.x == c.expected.x && r.y == c.expected.y && r.w == c.expected.w && r.h == c.expected.h)
            << c.src_w << "x" << c.src_h << " into " << c.target_w << "x" << c.target_h << ": " << r.x << "," << r.y
            << " " << r.w << "x" << r.h;
    }
}

TEST(Surround, HelpersAndGlyphs) {
    EXPECT_EQ(surround::pack_rgb(-5, 300, 128), 0xFF00FF80u);
    std::vector<uint32_t> buffer(4 * 3, 0);
    // The rectangle starting at x = −2 with width 4 is clipped to columns 0 to 1. Height 9 from
    // row 1 is clipped to rows 1 to 2 of the 3-row buffer.
    surround::fill_rect(buffer.data(), 4, 3, {-2, 1, 4, 9}, 7);  // clipped to columns 0-1, rows 1-2
    surround::fill_rect(buffer.data(), 4, 3, {3, 0, -1, 2}, 9);  // nothing
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0, 0, 0, 0, 7, 7, 0, 0, 7, 7, 0, 0}));

    EXPECT_STREQ(surround::glyph5x7('V'), "10001100011000110001100010101000100");
    EXPECT_STREQ(surround::glyph5x7('0'), "01110100011001110101110011000101110");
    EXPECT_STREQ(surround::glyph5x7('.'), "00000000000000000000000000011000110");
    // A glyph is 35 characters, five columns by seven rows of '0' and '1'. Lower case, punctuation
    // other than '.', space and NUL all come back blank.
    for (char c : {'a', '?', ' ', '\0'}) EXPECT_STREQ(surround::glyph5x7(c), std::string(35, '0').c_str()) << c;
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(std::strlen(surround::glyph5x7(c)), 35u) << c;
}

struct Spot {
    int x, y;
    uint32_t colour;
    const char* what;
};

// The buffer starts at 0, so any pixel draw_cabinet skips keeps a top byte of 0.
std::vector<uint32_t> cabinet(int W, int H, const SDL_Rect& game) {
    std::vector<uint32_t> p(size_t(W) * size_t(H), 0);
    surround::draw_cabinet(p.data(), W, H, game);
    return p;
}

void expect_spots(const std::vector<uint32_t>& pixels, int W, const std::vector<Spot>& spots, const char* layout) {
    for (const Spot& s : spots)
        EXPECT_EQ(pixels[size_t(s.y) * W + s.x], s.colour) << layout << ": " << s.what << " at " << s.x << "," << s.y;
}

TEST(Surround, GeneratedCabinet) {
    // A picture of 840 x 1080 filling the height of 1920 x 1080: border 24,
    // no marquee and no panel (the frame starts at row 0), the body 1428
    // wide from column 246, trim unit 3, bands 6 wide.
    {
        const int W = 1920;
        const std::vector<uint32_t> p = cabinet(W, 1080, {540, 0, 840, 1080});
        expect_spots(p, W,
                     {
                         {245, 500, rgb(10, 10, 14), "background left of the body"},
                         {246, 500, rgb(240, 150, 90), "outer column of the left band"},
                         {251, 500, rgb(200, 80, 36), "left band"},
                         {300, 0, rgb(20, 22, 33), "body, dark at the top and the sides"},
                         {1619, 0, rgb(20, 22, 33), "body, mirrored"},
                         {344, 700, rgb(70, 90, 150), "left light trim"},
                         {353, 700, rgb(52, 66, 110), "left dark trim"},
                         {1575, 700, rgb(70, 90, 150), "right light trim"},
                         {1564, 700, rgb(52, 66, 110), "right dark trim"},
                         {1668, 500, rgb(200, 80, 36), "right band"},
                         {1673, 500, rgb(240, 150, 90), "outer column of the right band"},
                         {1674, 500, rgb(10, 10, 14), "background right of the body"},
                         {516, 0, rgb(154, 154, 184), "lit left column of the frame"},
                         {517, 1079, rgb(90, 90, 120), "frame"},
                         {539, 500, rgb(20, 20, 30), "dark line"},
                         {540, 0, rgb(0, 0, 0), "game area"},
                         {1379, 1079, rgb(0, 0, 0), "game area"},
                         {1380, 500, rgb(20, 20, 30), "dark line"},
                     },
                     "840 x 1080");
        // Three columns further in, the pixel is no longer the light trim.
        EXPECT_NE(p[size_t(700) * W + 347], rgb(70, 90, 150));
        // Lighter towards the middle and towards the bottom.
        EXPECT_LT(p[size_t(0) * W + 300] & 0xFF, p[size_t(0) * W + 500] & 0xFF);
        EXPECT_LT(p[size_t(0) * W + 300] & 0xFF, p[size_t(1079) * W + 300] & 0xFF);
    }
    // Scale 2 in 1280 x 1024 (448 x 576 at 416, 224): the marquee above with
    // the name and two lamps, the panel with its slots below.
    {
        const int W = 1280;
        // 448 × 576 is twice 224 × 288, centred: (1280 − 448) / 2 = 416 and (1024 − 576) / 2 =
        // 224.
        const std::vector<uint32_t> p = cabinet(W, 1024, {416, 224, 448, 576});
        expect_spots(p, W,
                     {
                         {399, 121, rgb(210, 160, 50), "marquee edge"},
                         {404, 126, rgb(70, 14, 96), "top of the marquee's gradient"},
                         {542, 143, rgb(60, 15, 88), "gradient inside the V"},
                         {537, 143, rgb(255, 205, 60), "the V's top-left cell"},
                         {542, 148, rgb(40, 8, 20), "the V's shadow"},
                         {439, 161, rgb(255, 235, 150), "left lamp"},
                         {841, 161, rgb(255, 235, 150), "right lamp"},
                         {495, 823, rgb(60, 62, 84), "panel edge"},
                         {497, 825, rgb(12, 12, 18), "panel inside"},
                         {502, 830, rgb(30, 32, 44), "first slot"},
                         {516, 834, rgb(30, 32, 44), "first slot's far corner"},
                         {517, 830, rgb(12, 12, 18), "between slots"},
                         {762, 860, rgb(30, 32, 44), "last slot of the last row"},
                         {778, 860, rgb(12, 12, 18), "no slot past the row's end"},
                         {502, 870, rgb(12, 12, 18), "no fifth row"},
                         {399, 207, rgb(154, 154, 184), "frame corner"},
                         {400, 208, rgb(90, 90, 120), "frame"},
                         {415, 223, rgb(20, 20, 30), "dark line"},
                         {416, 224, rgb(0, 0, 0), "game area"},
                         {260, 50, rgb(240, 150, 90), "band edge"},
                         {263, 50, rgb(200, 80, 36), "band"},
                         {312, 50, rgb(70, 90, 150), "light trim"},
                         {318, 50, rgb(52, 66, 110), "dark trim"},
                         {961, 50, rgb(52, 66, 110), "right dark trim"},
                         {1019, 50, rgb(240, 150, 90), "right band edge"},
                         {0, 0, rgb(10, 10, 14), "background"},
                     },
                     "448 x 576");
    }
    // Small and odd windows and rectangles stay inside the buffer.
    const struct {
        int W, H;
        SDL_Rect game;
    } odd[] = {{1, 1, {0, 0, 1, 1}}, {300, 200, {-50, -40, 400, 300}}, {64, 900, {10, 700, 40, 10}},
               {500, 400, {600, 500, 0, 0}}, {2, 3, {1, 1, -5, -5}}, {700, 700, {100, 600, 500, 40}}};
    for (const auto& c : odd) {
        // Every pixel ending with a top byte of 0xFF shows the whole buffer was drawn. This holds
        // even when the game rectangle lies partly or wholly outside the window, or has a zero or
        // negative size.
        for (uint32_t v : cabinet(c.W, c.H, c.game)) ASSERT_EQ(v >> 24, 0xFFu) << c.W << "x" << c.H;
    }
}

// >>whole drawing passes

struct SurroundPass {
    // Holds what the last pass read back from the window, together with the frame plan that pass
    // used.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    video::FramePlan plan;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // True for window pixels outside the game picture's rectangle.
    bool outside(int x, int y) const {
        const Layout& l = plan.layout;
        return x < l.x || y < l.y || x >= l.x + l.width || y >= l.y + l.height;
    }
};

class SurroundDrawn : public testing::Test {
protected:
    // The canvas is heap-allocated and filled in SetUp. state carries the surround's textures and
    // picture across every pass of a draw call.
    std::unique_ptr<Canvas> canvas = std::make_unique<Canvas>();
    surround::SurroundState state;
    void SetUp() override { test::synthetic_canvas(*canvas); }

    // Composing passes in one window of each size in turn; what the last
    // pass drew.
    SurroundPass draw(int32_t mode, const std::vector<std::pair<int, int>>& sizes, video::FrameSettings settings = {}) {
        // The window opens at the first size on the dummy driver with a software renderer.
        test::RenderWindow w(sizes[0].first, sizes[0].second, "dummy", SDL_RENDERER_SOFTWARE);
        EXPECT_EQ(w.error, "");
        SurroundPass d;
        if (!w.error.empty()) return d;
        video::SurroundSteps steps;
        // compose and draw share this test's state and mode, so whatever the compose step builds
        // is what the draw step uses.
        steps.compose = [&](const Canvas& c) { surround::compose(state, mode, c); };
        steps.draw = [&](const Layout& l, int window_w, int window_h) {
            return surround::draw(w.renderer, state, mode, l, window_w, window_h);
        };
        for (const auto& [width, height] : sizes) {
            // Each pass overwrites the plan, so only the last size's plan is kept.
            w.resize(width, height);
            d.plan = video::draw_frame(w.renderer, w.window, w.frame, settings, true, *canvas, steps);
        }
        d.pixels = w.read_back(d.width, d.height);
        // Frees the textures while the renderer in w still exists, since w is destroyed on return.
        surround::destroy_textures(state);
        return d;
    }
};

TEST_F(SurroundDrawn, GeneratedCabinetAroundThePicture) {
    // The cabinet is remade when the window size changes.
    const SurroundPass d = draw(surround::cabinet, {{700, 650}, {1000, 700}});
    ASSERT_EQ(d.width, 1000);
    const Layout& l = d.plan.layout;
    ASSERT_EQ(l.width, 448);
    // Draws the expected cabinet in memory for the final window size and the layout's rectangle.
    const std::vector<uint32_t> drawn = cabinet(1000, 700, {l.x, l.y, l.width, l.height});
    int differ = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (d.outside(x, y) && d.at(x, y) != (drawn[size_t(y) * 1000 + x] & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
    // A point of the synthetic canvas, at twice its canvas coordinates, must still show the
    // canvas's own colour.
    EXPECT_EQ(d.at(l.x + 2 * test::centre_x + 4, l.y + 2 * test::centre_y + 4), test::centre_colour) << "the picture";
}

TEST_F(SurroundDrawn, AmbientSpreadsTheDimmedPicture) {
    overlay::fill_rect(*canvas, 0, 0, canvas_game_width, canvas_height, 0xFFFFFF);
    overlay::fill_rect(*canvas, canvas_game_width, 0, canvas_width - canvas_game_width, canvas_height, 0xFF0000);
    SurroundPass d = draw(surround::ambient, {{1000, 700}});
    // Only the game columns count: the panel's red is not in it.
    EXPECT_EQ(d.at(3, 3), 0x9B9B9Bu);
    EXPECT_EQ(d.at(990, 690), 0x9B9B9Bu);
    EXPECT_EQ(d.at(d.plan.layout.x + 10, d.plan.layout.y + 10), 0xFFFFFFu) << "the picture";

    // A picture that fills the window exactly: nothing around it.
    d = draw(surround::ambient, {{448, 576}});
    EXPECT_EQ(d.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d.at(447, 575), 0xFFFFFFu);
}

TEST_F(SurroundDrawn, UsersPictureCroppedToTheWindow) {
    // Columns 0-31 red, 32-95 green, 96-127 blue: a square window shows the
    // green middle.
    SurroundPicture& p = state.picture;
    p.width = 128;
    p.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) p.pixels.push_back(x < 32 ? 0xFFFF0000 : x < 96 ? 0xFF00FF00 : 0xFF0000FF);
    // A square window crops the 128 × 64 picture to 64 × 64 at x = (128 − 64) / 2 = 32, which
    // keeps only columns 32 to 95.
    const SurroundPass d = draw(surround::cabinet, {{700, 700}});
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 350}, {350, 20}, {640, 350}, {350, 680}})
        EXPECT_EQ(d.at(x, y), 0x00FF00u) << x << "," << y;
    EXPECT_EQ(state.picture.width, 128) << "kept";
}

TEST(SurroundTextures, APictureWithoutATextureFallsBackOnce) {
    // No renderer makes no texture: the picture is dropped with one line,
    // and the cabinet that takes its place cannot be made either.
    surround::SurroundState state;
    state.picture.width = state.picture.height = 64;
    state.picture.pixels.assign(64 * 64, 0xFF102030);
    Layout layout;
    // A 224 × 288 picture at x = 100 in a 424 × 288 window.
    layout.x = 100, layout.width = 224, layout.height = 288;
    log::text.clear();
    EXPECT_FALSE(surround::draw(nullptr, state, surround::cabinet, layout, 424, 288));
    EXPECT_EQ(log::text, "Surround: the picture could not be used on this graphics card (too large); using the "
                         "generated cabinet\n");
    EXPECT_EQ(state.picture.width, 0);
    EXPECT_TRUE(state.picture.pixels.empty());
    // With the picture gone, the cabinet and ambient modes both fail without logging anything
    // further.
    EXPECT_FALSE(surround::draw(nullptr, state, surround::cabinet, layout, 424, 288));
    EXPECT_FALSE(surround::draw(nullptr, state, surround::ambient, layout, 424, 288));
    // Exactly one newline, at the very end, means a single line was logged.
    EXPECT_EQ(log::text.find('\n'), log::text.size() - 1) << "said once";
}

TEST_F(SurroundDrawn, BlackAndPuristDrawNothing) {
    video::FrameSettings purist;
    purist.purist = true;
    // Black mode with default settings, then cabinet and ambient with purist set. Each must leave
    // the corners at 0.
    for (const auto& [mode, settings] : {std::pair{surround::black, video::FrameSettings{}},
                                         std::pair{surround::cabinet, purist}, std::pair{surround::ambient, purist}}) {
        const SurroundPass d = draw(mode, {{1000, 700}}, settings);
        EXPECT_EQ(d.at(3, 3), 0u) << mode;
        EXPECT_EQ(d.at(990, 690), 0u) << mode;
    }
}

}  // namespace
}  // namespace vorblix

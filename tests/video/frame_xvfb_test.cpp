// The drawing pass in a real X window: this test program runs itself again
// under Xvfb, where the child test draws the flat picture with scanlines and
// the curved picture and takes a screenshot of the screen after each; the
// parent then checks the screenshots at known pixels. Skipped where xvfb-run
// or ImageMagick's import is missing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "render_fixture.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "video/crt.h"

namespace vorblix {
namespace {

constexpr const char* shots_variable = "VORBLIX_XVFB_SHOTS";
constexpr const char* import_program = "/usr/bin/import";
constexpr int window_w = 672, window_h = 864;  // scale 3 at the top-left of the screen

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (end > at && ::access((dirs.substr(at, end - at) + "/" + name).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

int channel(uint32_t p, int shift) { return int(p >> shift) & 0xFF; }

void expect_near_colour(uint32_t p, uint32_t q, double factor, const char* what) {
    for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(p, shift), channel(q, shift) * factor, 3.0) << what;
}

TEST(XvfbWindow, FlatWithScanlinesAndCurvedPictures) {
    if (!on_path("xvfb-run") || ::access(import_program, X_OK) != 0)
        GTEST_SKIP() << "xvfb-run or " << import_program << " is not installed";
    test::TempDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = dir.file("child.log");
    // The child's own leak check would count what the X and GL libraries keep.
    const std::string command = "env SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " + std::string(shots_variable) +
                                "='" + dir.path.string() + "' timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                                self + "' --gtest_filter=XvfbWindowChild.* > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << test::read_file(log);

    const test::ReadPicture flat = test::read_png(dir.file("flat.png"));
    const test::ReadPicture curved = test::read_png(dir.file("curved.png"));
    ASSERT_TRUE(flat.ok && curved.ok) << test::read_file(log);
    ASSERT_EQ(flat.width, 1280);
    ASSERT_EQ(flat.height, 1024);

    // Flat at scale 3: a scanline one pixel wide at x = 3i - 1 darkens its
    // column to 145/255; the pixels between keep the colour.
    const int y = test::centre_y * 3 + 40;
    for (int x = test::centre_x * 3; x < test::centre_x * 3 + 9; ++x) {
        if (x % 3 == 2)
            expect_near_colour(flat.at(x, y), test::centre_colour, 145.0 / 255, "scanline");
        else
            expect_near_colour(flat.at(x, y), test::centre_colour, 1.0, "between the scanlines");
    }
    expect_near_colour(flat.at(4, 4), test::corner_colour, 1.0, "flat corner");

    // Curved: the centre in place, the corners drawn inwards with black
    // behind them, the corner block darkened by the vignette.
    expect_near_colour(curved.at(window_w / 2, window_h / 2), test::centre_colour, 1.0, "curved centre");
    EXPECT_EQ(curved.at(3, 3), 0u);
    EXPECT_EQ(curved.at(window_w - 4, window_h - 4), 0u);
    std::vector<uint32_t> vignette(size_t(window_w) * window_h);
    crt::vignette_pixels(window_w, window_h, 2, vignette.data());
    expect_near_colour(curved.at(62, 80), test::corner_colour, channel(vignette[80 * window_w + 62], 0) / 255.0,
                       "curved corner block");
}

// Presents the pass twice (so that the X server has surely shown it) and
// takes a screenshot of the whole screen.
void show_and_shoot(test::RenderWindow& w, const video::FrameSettings& settings, const Canvas& canvas,
                    const std::string& path) {
    for (int i = 0; i < 2; ++i) {
        w.draw(settings, canvas);
        SDL_RenderPresent(w.renderer);
        SDL_PumpEvents();
        SDL_Delay(150);
    }
    const std::string command = std::string(import_program) + " -window root '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Runs only inside the test above.
TEST(XvfbWindowChild, DrawAndShoot) {
    const char* dir = std::getenv(shots_variable);
    if (!dir) GTEST_SKIP() << "runs under Xvfb, started by XvfbWindow.FlatWithScanlinesAndCurvedPictures";
    // The renderer the program asks for, as the program would get it here.
    test::RenderWindow w(window_w, window_h, nullptr, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    ASSERT_EQ(w.error, "");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(w.renderer, &info) == 0) std::printf("Renderer: %s\n", info.name);
    auto canvas = std::make_unique<Canvas>();
    test::synthetic_canvas(*canvas);

    video::FrameSettings flat;
    flat.scanlines = true;
    show_and_shoot(w, flat, *canvas, std::string(dir) + "/flat.png");
    video::FrameSettings curved;
    curved.curve = 2;
    show_and_shoot(w, curved, *canvas, std::string(dir) + "/curved.png");
}

}  // namespace
}  // namespace vorblix

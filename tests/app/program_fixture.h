#pragma once
// The built program run end to end in a folder of its own: the synthetic ROM
// set, a settings folder under a home of its own, SDL's dummy video and
// audio drivers and never a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play/achievements.h"
#include "support/graphics_encoder.h"
#include "support/png_reader.h"
#include "support/run_program.h"
#include "support/synthetic_roms.h"
#include "support/temp_dir.h"
#include "video/graphics.h"

namespace vorblix::test {

struct ProgramSandbox {
    TempDir dir;

    // The folder the program runs in.
    std::string folder() const { return dir.path.string(); }
    // The settings folder that XDG_CONFIG_HOME gives.
    std::string settings_folder() const { return dir.file("config/gulpo-port"); }
    std::string out_path() const { return dir.file("stdout.txt"); }

    // The environment of a run: a home of its own, dummy drivers; extra
    // entries come last and win.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = {"HOME=" + dir.file("home"), "XDG_CONFIG_HOME=" + dir.file("config"),
                                        "APPDATA", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // Runs the program with args and --no-dialog; the exit code.
    int run(std::vector<std::string> args, const std::vector<std::string>& extra_env = {}) const {
        args.push_back("--no-dialog");
        return run_program(args, out_path(), dir.file("stderr.txt"), folder(), environment(extra_env));
    }
#ifndef _WIN32
    // The same with standard output a pipe that nobody reads any more.
    int run_into_closed_pipe(std::vector<std::string> args) const {
        args.push_back("--no-dialog");
        return run_program_into_closed_pipe(args, dir.file("stderr.txt"), folder(), environment());
    }
#endif
    // What the last run logged.
    std::string out() const { return read_file(out_path()); }
};

// A shell line that waits (up to 20 s) for the first "Layout: window" line
// in the program's log, the sign that its first picture is drawn.
inline std::string wait_for_first_picture(const std::string& log) {
    return "for i in $(seq 200); do grep -q '^Layout: window' '" + log + "' && break; sleep 0.1; done\n";
}

// The shell command that runs the shell script under Xvfb with a screen of
// screen_w x screen_h, in the sandbox's folder with its home, X11 video and
// dummy audio, its output in the sandbox's "xvfb.log". X's own libraries
// keep memory the leak check would count: it is off.
inline std::string xvfb_command(const ProgramSandbox& box, const std::string& script, int screen_w, int screen_h) {
    return "cd '" + box.folder() + "' && env HOME='" + box.dir.file("home") + "' XDG_CONFIG_HOME='" +
           box.dir.file("config") + "' SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
           "timeout 120 xvfb-run -a -s '-screen 0 " + std::to_string(screen_w) + "x" + std::to_string(screen_h) +
           "x24' sh '" + script + "' > '" + box.dir.file("xvfb.log") + "' 2>&1";
}

// The lines of text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// The keys of the achievements that a run's log says it unlocked, in the
// order of its lines.
inline std::vector<std::string> unlocked_keys(const std::string& out) {
    std::vector<std::string> keys;
    for (const std::string& line : lines_of(out))
        for (const AchievementDef& d : achievements::table())
            if (line.starts_with(std::string("Achievement unlocked: ") + d.title + " at machine frame "))
                keys.push_back(d.key);
    return keys;
}

// Each wanted line appears in text, in this order, as a whole line; a wanted
// line ending in "..." matches every line that begins with the part before.
// Paths in both are compared with '/' for their separators (test::slashes).
inline ::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& wanted) {
    const std::vector<std::string> lines = lines_of(slashes(text));
    size_t next = 0;
    for (const std::string& wanted_line : wanted) {
        const std::string w = slashes(wanted_line);
        const bool prefix = w.size() >= 3 && w.ends_with("...");
        const std::string stem = prefix ? w.substr(0, w.size() - 3) : w;
        while (next < lines.size() && !(prefix ? lines[next].starts_with(stem) : lines[next] == w)) ++next;
        if (next == lines.size()) return ::testing::AssertionFailure() << "missing or out of order: " << w << "\nlog:\n" << text;
        ++next;
    }
    return ::testing::AssertionSuccess();
}

// The synthetic maze as the window shows it, the picture's top-left corner
// at (x0, y0) and scale pixels per picture pixel: wall cells in the wall
// colour at both borders and inside, a dot cell with its dot in the middle.
inline void expect_synthetic_maze(const ReadPicture& shot, int x0, int y0, int scale) {
    GraphicsTable g;
    ASSERT_TRUE(video::decode_graphics(synthetic_rom_set(), g));
    const int set = synthetic::colour_maze * 4;
    struct Point {
        int x, y;  // picture pixel
        int value;  // the tile's pixel value there
        const char* what;
    };
    const Point points[] = {
        {4, 8 * 10 + 4, 1, "left border wall"},
        {8 * 27 + 4, 8 * 20 + 4, 1, "right border wall"},
        {8 + 4, 8 * 6 + 4, 1, "inner wall"},
        {8 + 4, 8 * 3 + 4, 2, "the dot of a dot cell"},
        {8, 8 * 3, 0, "around the dot"},
    };
    for (const Point& p : points) {
        const int x = x0 + p.x * scale + scale / 2, y = y0 + p.y * scale + scale / 2;
        ASSERT_TRUE(x < shot.width && y < shot.height) << p.what;
        EXPECT_EQ(shot.at(x, y), video::lookup_colour(g, set + p.value)) << p.what << " at " << x << "," << y;
    }
}

// The digits of count cells in a row from picture pixel (cell_x, cell_y)
// on, as the picture shows them, the picture's top-left corner at (x0, y0)
// and scale pixels per picture pixel: each cell read by which of its
// pixels are lit (a channel above lit_above) and matched against the
// synthetic font's digits, ' ' for a blank cell and '?' for a cell that is
// neither.
inline std::string shown_digits(const ReadPicture& shot, int x0, int y0, int scale, int cell_x, int cell_y,
                                int count, int lit_above = 0) {
    std::string digits;
    for (int cell = 0; cell < count; ++cell) {
        const int cx = cell_x + 8 * cell, cy = cell_y;
        auto lit = [&](int x, int y) {
            const int px = x0 + (cx + x) * scale + scale / 2, py = y0 + (cy + y) * scale + scale / 2;
            if (px >= shot.width || py >= shot.height) return false;
            const uint32_t p = shot.at(px, py);
            return int(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF})) > lit_above;
        };
        char shown = '?';
        for (const char c : std::string(" 0123456789")) {
            const TilePixels glyph = font_glyph(c);
            bool same = true;
            for (int i = 0; i < 64 && same; ++i) same = lit(i % 8, i / 8) == (c != ' ' && glyph[size_t(i)] != 0);
            if (same) shown = c;
        }
        digits += shown;
    }
    return digits;
}

// The six score digits of player 1 as the picture shows them on the second
// row (the score's leftmost digit at 0x43FC is picture column 8, row 8).
inline std::string shown_score(const ReadPicture& shot, int x0, int y0, int scale, int lit_above = 0) {
    return shown_digits(shot, x0, y0, scale, 8, 8, 6, lit_above);
}

// A score as the game draws it: six digits, up to four leading zeros blank.
inline std::string score_as_drawn(unsigned long score) {
    std::string digits = std::to_string(score % 1000000);
    digits.insert(0, 6 - digits.size(), '0');
    for (size_t i = 0; i < 4 && digits[i] == '0'; ++i) digits[i] = ' ';
    return digits;
}

}  // namespace vorblix::test

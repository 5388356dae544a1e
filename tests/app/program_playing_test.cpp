// The built program on the playing synthetic set (the reconstructions of the
// translated routines with the test program's own maze game around them):
// a minute of autoplay passes, and the picture at the end shows the maze,
// the score and the actors. And the small program that writes the synthetic
// sets as zips, with its exit codes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "program_fixture.h"
#include "romset/loader.h"
#include "support/wav_reader.h"
#include "video/crt.h"

namespace vorblix {
namespace {

namespace fs = std::filesystem;

// The picture's pixels of one colour inside a rectangle of it.
int count(const test::ReadPicture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.pixels[static_cast<size_t>(y) * p.width + x] == colour;
    return n;
}

int lit(const test::ReadPicture& p, int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0) - count(p, 0x000000, x0, y0, x1, y1);
}

TEST(ProgramPlaying, AMinuteOfAutoplayPassesAndTheEndPictureShowsTheGame) {
    test::ProgramSandbox box;
    fs::create_directories(box.dir.file("set"));
    const std::string zip = test::write_synthetic_rom_zip(box.dir.file("set"), test::SyntheticVariant::playing);
    const std::string png = box.dir.file("end.png");
    ASSERT_EQ(box.run({"--rom", zip, "--autoplay", "60", "--dump-end", png}), 0) << box.out();
    EXPECT_TRUE(test::lines_in_order(box.out(), {"Autoplay: ...", "End state: main state ...",
                                                 "PASS autoplay: the game started and Gulpo ate dots under "
                                                 "joystick control."}))
        << box.out();

    const test::ReadPicture p = test::read_png(png);
    ASSERT_TRUE(p.ok && p.width == 224 && p.height == 288);
    // The score's digits are those of the score in the game's RAM.
    const size_t at = box.out().find("End state: ");
    ASSERT_NE(at, std::string::npos);
    int state = 0, level = 0, lives = 0, dots = 0, credits = 0;
    unsigned long score = 0;
    ASSERT_EQ(std::sscanf(box.out().c_str() + at,
                          "End state: main state %d, level state %d, lives %d, dots eaten %d, score %lu, credits %d.",
                          &state, &level, &lives, &dots, &score, &credits),
              6)
        << box.out();
    EXPECT_GT(score, 0u);
    EXPECT_EQ(test::shown_score(p, 0, 0, 1), test::score_as_drawn(score));
    // The maze: its walls (colour set 0x1F: green) fill much of rows 16-271.
    EXPECT_GT(count(p, 0x00FF00, 0, 16, 224, 272), 20000);
    // The label on the top row, the score's digits on the row below it (how
    // many pixels they light depends on the score reached).
    EXPECT_GT(lit(p, 0, 0, 224, 8), 20);
    EXPECT_GT(lit(p, 0, 8, 224, 16), 30);
    // The actors over the maze: the hero a yellow disc (sprite colour set
    // 3), each ghost a disc of its own colour (sets 15, 5, 6 and 7: red,
    // magenta, cyan, orange), or blue (set 0x11) while frightened.
    GraphicsTable g;
    ASSERT_TRUE(video::decode_graphics(test::synthetic_rom_set(test::SyntheticVariant::playing), g));
    EXPECT_GT(count(p, video::lookup_colour(g, 3 * 4 + 1), 0, 16, 224, 272), 80) << "the hero";
    std::set<uint32_t> ghosts;
    for (const int set : {15, 5, 6, 7, 0x11}) {
        const uint32_t colour = video::lookup_colour(g, set * 4 + 1);
        if (count(p, colour, 0, 16, 224, 272) > 80) ghosts.insert(colour);
    }
    EXPECT_GE(ghosts.size(), 3u) << "the ghosts in colours of their own";
}

// The picture a bent window shows, brought back to the 224 x 288 game
// picture: each game pixel takes the window pixel whose texture coordinate
// in the mesh lies nearest its centre (the picture fills the window), with
// the vignette undone.
test::ReadPicture unbent(const test::ReadPicture& shot, int curve_level) {
    const Layout layout{0, 0, shot.width, shot.height, shot.width / 224.0, shot.width % 224 == 0};
    auto mesh = std::make_unique<crt::CurveMesh>();
    crt::CurveMap map;
    test::ReadPicture out;
    if (!crt::update_curve_map(map, *mesh, curve_level, shot.width, layout)) return out;
    out.ok = true;
    out.width = 224;
    out.height = 288;
    out.pixels.assign(224 * 288, 0);
    std::vector<double> nearest(224 * 288, 1.0);
    for (size_t i = 0; i < map.picture.size(); ++i) {
        double x = 0, y = 0;
        if (!crt::curve_map_texel(map, i, x, y)) continue;
        const int tx = int(x), ty = int(y);
        if (tx < 0 || tx >= 224 || ty < 0 || ty >= 288) continue;
        const double off = std::abs(x - tx - 0.5) + std::abs(y - ty - 0.5);
        const size_t at = size_t(ty) * 224 + size_t(tx);
        if (off < nearest[at]) {
            nearest[at] = off;
            // The vignette's darkening taken out again, so that the edge
            // reads like the middle.
            const uint32_t p = shot.pixels[i], grey = std::max<uint32_t>(map.vignette[i], 1);
            uint32_t undone = 0;
            for (const int shift : {16, 8, 0})
                undone |= std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / grey) << shift;
            out.pixels[at] = undone;
        }
    }
    return out;
}

// The GAME SUMMARY page of the playing set's autoplay game reads the same
// in a bent picture as in a flat one: the digits of its score, its level
// and its time, and the score and high score at the top (a pixel with a
// channel above half is lit: the text is white and cyan on dark blue or
// black).
TEST(ProgramPlaying, TheSummaryPageReadsTheSameWithTheCurve) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    auto page_text = [](const test::ReadPicture& p, int scale, int lit_above) {
        return test::shown_digits(p, 0, 0, scale, 156, 110, 4, lit_above) + "|" +
               test::shown_digits(p, 0, 0, scale, 180, 126, 1, lit_above) + "|" +
               test::shown_digits(p, 0, 0, scale, 140, 174, 6, lit_above) + "|" +
               test::shown_score(p, 0, 0, scale, lit_above) + "|" +
               test::shown_digits(p, 0, 0, scale, 88, 8, 6, lit_above);
    };
    std::string flat;
    for (const char* curve : {"off", "light", "strong"}) {
        const std::string shot = box.dir.file(std::string(curve) + ".png");
        ASSERT_EQ(box.run({"--scripted", "--fast", "--ticks", "4700", "--curve", curve, "--shot", shot}), 0)
            << box.out();
        ASSERT_TRUE(test::lines_in_order(box.out(), {"Stats: game over, summary page shown (...", "Shot: wrote ..."}))
            << box.out();
        const test::ReadPicture p = test::read_png(shot);
        ASSERT_TRUE(p.ok && p.width % 224 == 0 && p.width / 224 == p.height / 288) << curve;
        if (flat.empty()) {
            flat = page_text(p, p.width / 224, 127);
            EXPECT_EQ(flat.substr(0, 7), "1090|1|") << flat;
            continue;
        }
        EXPECT_EQ(page_text(unbent(p, curve[0] == 'l' ? 1 : 2), 1, 127), flat) << curve;
    }
}

// A game on the test pad with the sound card open (SDL's dummy driver): a
// coin, START 1, the joystick right and then down to an energizer, whose
// frightened ghosts the hero runs into. The capture holds sound at the
// coin, at the first dot, at the energizer and at the ghost eaten, and a
// long silence while the attract screen waits for the coin. Where a tick's
// sound lies in the capture moves with the card: later by the samples it
// played as silence, earlier by the sound frames dropped as too late, both
// as the exit report counts them.
TEST(ProgramPlaying, TheCapturedAudioHoldsTheGamesSoundsAtItsEvents) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::playing);
    const std::string events = box.dir.file("events.txt"), wav = box.dir.file("capture.wav");
    ASSERT_EQ(box.run({"--virtual-pad", "--pad-virtual",
                       "5500:b4=1,5800:b4=0,6000:b6=1,6000:b14=1,6300:b6=0,9630:b14=0,9630:b12=1", "--ticks", "900",
                       "--events", events, "--audio-capture", wav}),
              0)
        << box.out();
    const std::string out = box.out();
    unsigned long long made = 0, callbacks = 0, underruns = 0, missing = 0, dropped = 0, late = 0;
    const size_t report = out.rfind("\nAudio: ", out.find(" frames of sound made")) + 1;
    ASSERT_EQ(std::sscanf(out.c_str() + report,
                          "Audio: %llu frames of sound made, %llu callbacks, %llu underruns (%llu samples missing), "
                          "%llu samples dropped",
                          &made, &callbacks, &underruns, &missing, &dropped),
              5)
        << out;
    const size_t guard = out.find("Audio guard: ");
    ASSERT_NE(guard, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + guard,
                          "Audio guard: %*u times the queue was re-set after a dry card or a burst, %llu sound "
                          "frames dropped as too late",
                          &late),
              1)
        << out;

    const std::vector<int16_t> samples = test::read_wav_samples(wav);
    constexpr size_t per_tick = 792;  // 48,000 Hz / 60.606 ticks a second
    auto sound_near = [&](long tick, long frames) {
        const long first = std::max(0L, tick - 3 - static_cast<long>(late + dropped / per_tick));
        const size_t from = static_cast<size_t>(first) * per_tick;
        const size_t to =
            std::min(samples.size(), static_cast<size_t>(tick + frames + 3) * per_tick + static_cast<size_t>(missing));
        for (size_t i = from; i < to; ++i)
            if (samples[i] != 0) return true;
        return false;
    };
    const std::string played = test::read_file(events);
    auto tick_of = [&](const std::string& what) {
        const size_t at = played.find(what);
        if (at == std::string::npos) return -1L;
        return std::strtol(played.c_str() + played.rfind('\n', at) + 1, nullptr, 10);
    };
    const long coin = std::strtol(out.c_str() + out.find("Vibration: COIN at machine frame ") + 33, nullptr, 10);
    const long dot = tick_of(" P1 DOT\n"), energizer = tick_of(" P1 ENERGIZER\n"), eaten = tick_of(" P1 GHOST EATEN");
    ASSERT_GT(coin, 0) << out;
    ASSERT_GT(dot, 0) << played;
    ASSERT_GT(energizer, 0) << played;
    ASSERT_GT(eaten, 0) << played;
    EXPECT_TRUE(sound_near(coin, 10)) << "the coin";
    EXPECT_TRUE(sound_near(dot, 4)) << "a dot";
    EXPECT_TRUE(sound_near(energizer, 30)) << "the energizer";
    EXPECT_TRUE(sound_near(eaten, 20)) << "the ghost eaten";
    // Before the coin nothing sounds but the start-up's own coin: a silence
    // of more than 100 ticks.
    size_t longest = 0, run = 0;
    for (const int16_t v : samples) {
        run = v == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, 100 * per_tick);
}

#ifndef _WIN32  // the writer is run through the shell
TEST(ProgramPlaying, TheSetWriterWritesEachVariantAndRefusesWhatItCannot) {
    test::TempDir dir;
    const std::string tool = WRITE_SYNTHETIC_ROMSET_EXE;
    const struct {
        std::string args;
        int code;
    } cases[] = {
        {"'" + dir.file("a.zip") + "' playing", 0},
        {"'" + dir.file("b.zip") + "'", 0},
        {"'" + dir.file("c.zip") + "' never_starts", 0},
        {"'" + dir.file("d.zip") + "' sometimes", 2},
        {"'" + dir.file("missing/e.zip") + "' playing", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        const int status = std::system((tool + " " + c.args + " > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
    }
    // The zip written is the playing set, which the loader accepts.
    RomSet written;
    std::string error;
    ASSERT_TRUE(romset::load_rom_zip(dir.file("a.zip"), written, error)) << error;
    EXPECT_EQ(written.regions[romset::program],
              test::synthetic_rom_set(test::SyntheticVariant::playing).regions[romset::program]);
    EXPECT_FALSE(fs::exists(dir.file("d.zip")));
}
#endif

}  // namespace
}  // namespace vorblix

// The built program end to end on the synthetic ROM set: the start-up lines
// in order, a run to its tick limit with its exit report, the error exits,
// the files of the settings folder and the audio capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "logic/rules_file.h"
#include "program_fixture.h"
#include "romset/loader.h"
#include "support/wav_reader.h"

namespace vorblix {
namespace {

using test::lines_in_order;

// The value printed after prefix in the line that starts with it.
uint64_t number_after(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return 0;
    return std::strtoull(text.c_str() + at + prefix.size(), nullptr, 10);
}

TEST(ProgramRun, StartsRunsToTheTickLimitAndReportsAtExit) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());  // found as "gulpo.zip" in the current folder
    const std::string report = box.dir.file("report.txt");
    const std::string shot = box.dir.file("shot.png");
    ASSERT_EQ(box.run({"--ticks", "30", "--report", report, "--shot", shot}), 0) << box.out();
    const std::string out = box.out();
    EXPECT_TRUE(lines_in_order(
        out, {"ROM: using gulpo.zip",
              "Settings: no settings file yet (" + box.settings_folder() + "/settings.cfg), using the standard "
              "settings",
              "Game rules: original ROM routines (run as native code, proved equal to the ROM frame by frame)",
              "Purist mode: off",
              "Renderer: ...",
              "Display refresh rate: unknown",
              "Audio: opened, 48000 Hz mono, device buffer 480 samples (10.000000 ms)",
              "Controls: no settings file yet (" + box.settings_folder() + "/controls.cfg), using the standard "
              "controls",
              "High score: no saved score yet (" + box.settings_folder() + "/highscore.txt)",
              "Pacing: exact (60.606 ticks per second)",
              "Frame rate: 60, classic (a picture on every machine tick, shown on every screen refresh); sprite "
              "motion between ticks off",
              "Surround: black",
              "Curve: off",
              "Glow: off",
              "CRT mask: off",
              "Display: whole-number scaling, scanlines off, window frame on",
              "Menu: mouse pointer hidden",
              "Layout: window ...",
              "Shot: wrote " + shot + " (...",
              "Machine at exit: main state 1, lives 0, dots eaten 0, score 0, credits 0.",
              "Ran ...",
              "Measured tick rate: ...",
              "Pacing: ...",
              "Pacing: time between presents average ...",
              "Audio: ...",
              "Audio pitch: ...",
              "Audio guard: ...",
              "Audio delay: ..."}));
    EXPECT_EQ(test::read_file(report), out);

    // The run ends once the tick limit is reached, in the pass that reached it.
    const uint64_t ticks = number_after(out, " s: ");
    EXPECT_GE(ticks, 30u);
    EXPECT_LE(ticks, 34u);
    EXPECT_GE(number_after(out, "machine ticks, "), 1u) << "pictures drawn";

    // The shot shows the maze at the picture's whole-number scale.
    const test::ReadPicture picture = test::read_png(shot);
    ASSERT_TRUE(picture.ok);
    ASSERT_EQ(picture.width % 224, 0);
    const int scale = picture.width / 224;
    EXPECT_EQ(picture.height, 288 * scale);
    test::expect_synthetic_maze(picture, 0, 0, scale);
}

// The dummy video driver's present returns at once: the program finds so
// at start-up, says it, and presents each machine tick's picture once
// instead of drawing again in every pass.
TEST(ProgramRun, PresentThatDoesNotWaitShowsEachPictureOnce) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    ASSERT_EQ(box.run({"--ticks", "90", "--no-audio", "--curve", "strong", "--glow", "strong"}), 0) << box.out();
    const std::string out = box.out();
    EXPECT_TRUE(lines_in_order(out, {"Renderer: software (vsync on), ...",
                                     "Renderer: the present does not wait for the screen (...",
                                     "Pacing: exact (60.606 ticks per second)",
                                     "Frame rate: 60, classic ...", "Ran ..."}));
    EXPECT_NE(out.find(" ms a present), so each picture is presented once and the program sleeps until the next\n"),
              std::string::npos);
    const size_t line = out.rfind('\n', out.find(" presents, ")) + 1;
    unsigned long long presents = 0, ticks = 0, finished = 0, once = 0;
    int end = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + line,
                          "Pacing: %llu presents, %llu machine ticks, %llu pictures finished. Refreshes each picture "
                          "stayed on screen: 1 x %llu%n",
                          &presents, &ticks, &finished, &once, &end),
              4)
        << out;
    EXPECT_GE(ticks, 90u);
    // Every picture was presented once (a busy machine may run several
    // ticks in a pass, so there may be fewer pictures than ticks), and no
    // present showed an old picture again; the one picture still on screen
    // at the end is not finished.
    EXPECT_EQ(out[line + size_t(end)], '\n') << "only pictures that stayed one present";
    EXPECT_EQ(once, finished);
    EXPECT_GE(presents, 2u);
    EXPECT_LE(presents, finished + 1) << out;
}

// A ROM set whose files pass the loader's checks but whose program breaks
// the decoding: an instruction the game never uses at the reset entry.
std::string write_undecodable_rom_zip(const std::string& folder) {
    std::vector<test::ZipEntry> files = test::synthetic_rom_files();
    std::vector<uint8_t>& program = files[0].bytes;
    program[1] = 0x08;  // EX AF,AF'
    test::force_crc32(program, program.size() - 4, romset::rom_files[0].crc);
    const std::vector<uint8_t> zip = test::make_zip(files);
    const std::string path = folder + "/undecodable.zip";
    test::write_file(path, std::string(zip.begin(), zip.end()));
    return path;
}

TEST(ProgramRun, ErrorExitsLogWhyAndWriteTheReport) {
    test::ProgramSandbox box;
    std::filesystem::create_directories(box.dir.file("roms-elsewhere"));
    const std::string rom = test::write_synthetic_rom_zip(box.dir.file("roms-elsewhere"));
    test::write_file(box.dir.file("not-a-zip.zip"), "text, not a zip");
    const std::string undecodable = write_undecodable_rom_zip(box.folder());
    const std::string report = box.dir.file("report.txt");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        std::string line;  // the last line of the log
    };
    const Case cases[] = {
        {"no ROM zip anywhere", {}, {}, 2, "ROM: The ROM file was not found."},
        {"a zip that is no ROM set", {"--rom", "not-a-zip.zip"}, {}, 2, "ROM: This file cannot be used:"},
        {"a program that does not decode", {"--rom", undecodable}, {}, 2, "The ROM zip was not accepted:"},
        {"SDL cannot start", {"--rom", rom}, {"SDL_VIDEODRIVER=no-such-driver"}, 1, "SDL could not start: ..."},
        {"no hash-log file", {"--rom", rom, "--hashlog", box.dir.file("missing/hash.txt")}, {}, 2,
         "Cannot write " + box.dir.file("missing/hash.txt") + " (cannot write " + box.dir.file("missing/hash.txt") +
             ".tmp: No such file or directory)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--report", report});
        EXPECT_EQ(box.run(args, c.env), c.code) << c.what << "\n" << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), {c.line})) << c.what;
        EXPECT_EQ(test::read_file(report), box.out()) << c.what;
        EXPECT_EQ(box.out().find("Renderer: "), std::string::npos) << c.what;
    }
}

TEST(ProgramRun, SettingsFolderFilesAndTheModesThatSkipThem) {
    test::ProgramSandbox box;
    const std::string rom = test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    std::filesystem::create_directories(folder);
    test::write_file(folder + "/rules.cfg", "dot_points 20\nnonsense 1\n");
    test::write_file(folder + "/highscore.txt", "high_score = 1234\n");
    test::write_file(folder + "/settings.cfg", "scanlines on\r\ncurve light\r\npurist on\r\n");
    test::write_file(folder + "/controls.cfg", "up = W\nup\n");
    test::write_file(box.dir.file("game.rep"), "GULPO-REPLAY 1\ndip C9\nframes 5\n0 FF FF\n");
    const std::string settings_loaded = "Settings: loaded " + folder + "/settings.cfg";
    const std::string controls_loaded = "Controls: loaded " + folder + "/controls.cfg";
    const std::string rules_loaded = "Rules file: loaded " + folder + "/rules.cfg (values differ from the standard: MODDED";
    const std::string high_score = "High score: 1234 in " + folder + "/highscore.txt";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
        std::vector<std::string> absent;  // no line begins with these
    };
    const Case cases[] = {
        {{}, {settings_loaded, "Settings: some lines were ignored:",
              "  ignored: purist on   (there is no Purist setting any more: use RESET TO DEFAULTS on the DISPLAY or "
              "GAME OPTIONS page)",
              rules_loaded + ")", "Rules file: some lines were ignored:", "Game rules: READABLE with a rules file (MODDED)",
              "Purist mode: off", controls_loaded, "Controls: some lines of the settings file were ignored:",
              "line 2: no '=' found", high_score, "Curve: light",
              "Display: whole-number scaling, scanlines on, window frame on"}, {}},
        {{"--config", box.dir.file("elsewhere/controls.cfg")},
         {"Settings: no settings file yet (" + box.dir.file("elsewhere/settings.cfg") + "), using the standard settings",
          "Controls: no settings file yet (" + box.dir.file("elsewhere/controls.cfg") + "), using the standard controls",
          "Curve: off"}, {"Rules file: "}},
        {{"--purist"}, {rules_loaded + ", but Purist mode ignores it)",
                        "Game rules: original ROM routines (run as native code, proved equal to the ROM frame by frame)",
                        "Purist mode: ON (no overlay, filters, one-button start, save states, rewind or saved high score)",
                        "Surround: black (Purist)", "Curve: off (Purist)"}, {"High score: "}},
        // Test runs and replays play the standard settings, but keep the
        // controls; a replay keeps the high score.
        {{"--scripted"}, {"Game rules: original ROM routines (run as native code, proved equal to the ROM frame by frame)",
                          controls_loaded, "Curve: off"},
         {"Settings: ", "Rules file: ", "High score: "}},
        {{"--replay", box.dir.file("game.rep")}, {controls_loaded, high_score, "Curve: off"},
         {"Settings: ", "Rules file: "}},
        {{"--no-hiscore", "--rules", "readable"},
         {rules_loaded + ")", "Game rules: READABLE with a rules file (MODDED)"}, {"High score: "}},
        {{"--rules-file", box.dir.file("missing.cfg")},
         {"Rules file: cannot open " + box.dir.file("missing.cfg"),
          "Game rules: original ROM routines (run as native code, proved equal to the ROM frame by frame)", high_score},
         {"Rules file: loaded"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--ticks", "1"});
        EXPECT_EQ(box.run(args), 0) << box.out();
        EXPECT_TRUE(lines_in_order(box.out(), c.lines)) << args[0];
        for (const std::string& line : test::lines_of(box.out()))
            for (const std::string& absent : c.absent) EXPECT_FALSE(line.starts_with(absent)) << args[0] << ": " << line;
    }
}

// The synthetic program's shows_level variant runs the game's level set-up
// at start-up and shows two of its values on the bottom row: a rules file
// that changes them changes the dumped picture, standard values in either
// rules mode and a file that Purist mode ignores do not.
TEST(ProgramRun, RulesFileChangesTheLevelValuesInTheDumpedPicture) {
    test::ProgramSandbox box;
    const std::string rom = test::write_synthetic_rom_zip(box.folder(), test::SyntheticVariant::shows_level);
    const std::string modded = box.dir.file("faster.cfg");
    test::write_file(modded, "gulpo_speed_percent 50\nfrightened_time_percent 200\n");
    const std::string standard = box.dir.file("standard.cfg");
    test::write_file(standard, "gulpo_speed_percent 100\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool changed;
    };
    const Case cases[] = {
        {"original", {}, false},
        {"readable", {"--rules", "readable"}, false},
        {"readable with standard values", {"--rules", "readable", "--rules-file", standard}, false},
        {"modded file", {"--rules-file", modded}, true},
        {"modded file, Purist", {"--purist", "--rules-file", modded}, false},
    };
    std::string original;
    for (const Case& c : cases) {
        const std::string png = box.dir.file(std::string(c.name) + ".png");
        std::vector<std::string> args = {"--rom", rom, "--dump", "5", png};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(box.run(args), 0) << c.name << "\n" << box.out();
        const std::string picture = test::read_file(png);
        ASSERT_FALSE(picture.empty()) << c.name;
        if (original.empty()) original = picture;
        EXPECT_EQ(picture != original, c.changed) << c.name;
    }
}

TEST(ProgramRun, StatisticsEventsAndTheAchievementsFile) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    std::filesystem::create_directories(folder);
    const std::string cfg = folder + "/achievements.cfg";
    const std::string stats = box.dir.file("stats.txt"), events = box.dir.file("events.txt");
    const std::string summary = "Events summary: GAME START 0, GAME OVER 0, DEATH 0, DOT 0, ENERGIZER 0, GHOST EATEN 0, "
                                "FRUIT APPEARED 0, FRUIT EATEN 0, ROUND CLEARED 0, EXTRA LIFE 0, LEVEL 0, PLAYER 0, "
                                "LIVES 0";

    // A damaged file is set aside; the attract screen gives no events, and
    // both files are written (empty) at exit.
    test::write_file(cfg, "garbage\n");
    ASSERT_EQ(box.run({"--ticks", "30", "--stats", stats, "--events", events}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Achievements: the file " + cfg +
                                               " was damaged; it was set aside as achievements.cfg.bad and nothing is "
                                               "unlocked",
                                           "Machine at exit: ...", "Stats: wrote " + stats, summary, "Ran ..."}))
        << box.out();
    EXPECT_EQ(test::read_file(cfg + ".bad"), "garbage\n");
    EXPECT_TRUE(std::filesystem::exists(stats));
    EXPECT_EQ(test::read_file(events), "");

    test::write_file(cfg, "unlocked first_pellet 1700000000\nunlocked round_2 1700000001\n");
    ASSERT_EQ(box.run({"--ticks", "1"}), 0);
    EXPECT_TRUE(lines_in_order(box.out(), {"Achievements: loaded " + cfg + " (2 unlocked)"})) << box.out();

    // Scripted runs keep the achievements too; Purist mode reads them (its
    // menu shows them) and writes neither file; a file that cannot be
    // written is said so.
    const std::string elsewhere = box.dir.file("no-such-folder/stats.txt");
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"--scripted"}, {"Machine at exit: ..."}},
        {{"--purist", "--stats", stats + "2", "--events", events + "2"},
         {"Stats: off in Purist mode", "Events: off in Purist mode"}},
        {{"--stats", elsewhere}, {"Cannot write " + elsewhere + " ..."}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--ticks", "1"});
        ASSERT_EQ(box.run(args), 0) << args[0];
        EXPECT_TRUE(lines_in_order(box.out(), c.lines)) << args[0] << "\n" << box.out();
        EXPECT_NE(test::slashes(box.out()).find(test::slashes("Achievements: loaded " + cfg + " (2 unlocked)")),
                  std::string::npos)
            << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(stats + "2"));
    EXPECT_FALSE(std::filesystem::exists(events + "2"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST(ProgramRun, AudioCaptureHoldsTheSyntheticTone) {
    test::ProgramSandbox box;
    const std::string rom = test::write_synthetic_rom_zip(box.folder());
    const std::string wav = box.dir.file("capture.wav");
    // Four seconds of play, so that even a busy machine delivers stretches of tone.
    ASSERT_EQ(box.run({"--ticks", "240", "--audio-capture", wav}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Audio delay: ...", "Saved the audio handed to the sound card: " + wav}));

    // Voice 0 plays a steady tone of about 440 Hz. The card plays silence
    // before the sound starts and wherever the queue runs dry (often on a
    // loaded machine), so the pitch is the median distance between rising
    // zero crossings: a gap of silence makes one long distance, not a lower
    // pitch.
    const std::vector<int16_t> samples = test::read_wav_samples(wav);
    size_t sounding = 0;
    for (int16_t v : samples) sounding += v != 0;
    std::vector<size_t> periods;
    size_t last_rise = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (!(samples[i - 1] < 0 && samples[i] >= 0)) continue;
        if (last_rise != 0) periods.push_back(i - last_rise);
        last_rise = i;
    }
    ASSERT_GE(sounding, 1000u) << "some sound";
    ASSERT_GE(periods.size(), 10u);
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    EXPECT_NEAR(48000.0 / periods[periods.size() / 2], 440.0, 25.0);
}

}  // namespace
}  // namespace vorblix

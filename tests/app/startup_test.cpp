// The start-up's own decisions: where the ROM zip and the settings folder
// are looked for, when dialogs may appear, the window scale, the display
// choices in force and their lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/records.h"
#include "app/settings.h"
#include "app/startup.h"
#include "log/log.h"
#include "play/slots.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

TEST(Startup, RomCandidatesFollowTheProgramFolder) {
    EXPECT_EQ(app::rom_candidates("/opt/v/"),
              (std::vector<std::string>{"/opt/v/gulpo.zip", "/opt/v/roms/gulpo.zip", "gulpo.zip", "roms/gulpo.zip"}));
    // Without a program folder the first two are the last two again.
    EXPECT_EQ(app::rom_candidates(""),
              (std::vector<std::string>{"gulpo.zip", "roms/gulpo.zip", "gulpo.zip", "roms/gulpo.zip"}));
    EXPECT_EQ(app::rules_file_candidates("/opt/v/", ""), (std::vector<std::string>{"/opt/v/rules.cfg"}));
    EXPECT_EQ(test::slashes(app::rules_file_candidates("/opt/v/", "/home/u/.config/gulpo-port")),
              (std::vector<std::string>{"/opt/v/rules.cfg", "/home/u/.config/gulpo-port/rules.cfg"}));
}

TEST(Startup, EveryTestOptionForbidsDialogs) {
    EXPECT_TRUE(app::dialogs_allowed(Options{}));
    // The paths are assigned as strings: a literal assigned here makes GCC 12
    // for Windows at -O3 warn of an overlapping copy (wrongly, its bug 105329).
    const std::vector<void (*)(Options&)> changes = {
        [](Options& o) { o.no_dialog = 1; },
        [](Options& o) { o.dump_frames = 1; },
        [](Options& o) { o.measure_seconds = 0.5; },
        [](Options& o) { o.tick_limit = 1; },
        [](Options& o) { o.replay_path = std::string("r"); },
        [](Options& o) { o.shot_path = std::string("s"); },
        [](Options& o) { o.hashlog_path = std::string("h"); },
        [](Options& o) { o.scripted = 1; },
        [](Options& o) { o.autoplay_seconds = 1; },  // headless: nobody is there to answer
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        Options o;
        changes[i](o);
        EXPECT_FALSE(app::dialogs_allowed(o)) << "change " << i;
    }
    log::report_path = "report.txt";
    EXPECT_FALSE(app::dialogs_allowed(Options{}));
    log::report_path.clear();
}

TEST(Startup, AScreenlessDriverThatSdlFellBackToIsNoDisplay) {
    const struct {
        const char* requested;  // SDL_VIDEODRIVER, null when unset
        const char* driver;     // what SDL ended up with
        bool found;
    } cases[] = {
        {nullptr, "x11", true},       {nullptr, "wayland", true},   {nullptr, "offscreen", false},
        {nullptr, "dummy", false},    {"", "offscreen", false},     {"dummy", "dummy", true},
        {"offscreen", "offscreen", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::display_found(c.requested, c.driver), c.found)
            << (c.requested ? c.requested : "(unset)") << " " << (c.driver ? c.driver : "(none)");
}

TEST(Startup, WindowScaleFitsTheDesktop) {
    struct Case {
        int32_t scale;
        bool known;
        int32_t w, h, expected;
    };
    const Case cases[] = {
        {3, true, 1920, 1080, 3},
        {4, true, 1920, 1080, 3},  // 1080 - 79 = 1001 is not above 4 x 288
        {9, true, 1920, 1080, 3},
        {1, true, 640, 480, 1},
        {3, true, 1024, 768, 2},
        {3, true, 400, 2000, 1},  // too narrow for 2 x 224
        {9, false, 0, 0, 9},      // no desktop known: kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::window_scale(c.scale, c.known, c.w, c.h), c.expected) << c.scale << " on " << c.w << "x" << c.h;
    // Resized for the side panel: the picture's own whole scale.
    EXPECT_EQ(app::resize_scale(672, 864, false), 3);
    EXPECT_EQ(app::resize_scale(1000, 900, false), 3);
    EXPECT_EQ(app::resize_scale(1056, 864, true), 3);
    EXPECT_EQ(app::resize_scale(100, 100, false), 1);
    // A window widened for the panel moves left as far as it must to stay on
    // the screen: centred on 1,280 pixels at 304, its 1,056 pixels end at 224.
    struct Move {
        int32_t x, w, area_x, area_w, expected;
    };
    const Move moves[] = {
        {304, 1056, 0, 1280, 224},
        {100, 1056, 0, 1280, 100},      // fits: stays
        {304, 1500, 0, 1280, 0},        // wider than the screen: its left edge
        {2500, 1056, 1280, 1920, 2144}, // a second screen to the right
        {-50, 672, 0, 1280, 0},         // off to the left
    };
    for (const Move& m : moves)
        EXPECT_EQ(app::window_x_within(m.x, m.w, m.area_x, m.area_w), m.expected) << m.x << " " << m.w;
}

TEST(Startup, OptionsOverSettingsAndTheirLines) {
    const app::DisplayChoices standard = app::display_choices(Options{}, Settings{});
    EXPECT_EQ(app::display_lines(standard),
              (std::vector<std::string>{"Surround: black", "Curve: off", "Glow: off", "CRT mask: off",
                                        "Display: whole-number scaling, scanlines off, window frame on"}));
    EXPECT_EQ(standard.frame_rate, 1);

    Settings s;
    s.scanlines = 1;
    s.window_frame = 0;
    s.curve = 2;
    s.surround = 1;
    s.frame_rate = 5;
    Options o;
    o.fit = 1;
    o.glow = 1;
    o.crt_mask = 2;
    o.curve = 0;  // an option wins over the setting, also to switch off
    o.frame_rate = 6;
    const app::DisplayChoices d = app::display_choices(o, s);
    EXPECT_EQ(app::display_lines(d),
              (std::vector<std::string>{"Surround: cabinet", "Curve: off", "Glow: light", "CRT mask: strong",
                                        "Display: fill scaling, scanlines on, window frame off"}));
    EXPECT_EQ(d.frame_rate, 6);
    EXPECT_TRUE(d.borderless);

    o.purist = 1;
    s.surround = 2;
    EXPECT_EQ(app::display_lines(app::display_choices(o, s)),
              (std::vector<std::string>{"Surround: black (Purist)", "Curve: off (Purist)", "Glow: off (Purist)",
                                        "CRT mask: off (Purist)",
                                        "Display: fill scaling, scanlines on, window frame off"}));
}

TEST(Startup, SettingsFolderFromTheEnvironment) {
    struct Case {
        const char* appdata;
        const char* xdg;
        const char* home;
        std::string controls;
    };
    const Case cases[] = {
        {"/w/appdata", "/x", "/h", "/w/appdata/GulpoPort/controls.cfg"},
        {"", "/x", "/h", "/x/gulpo-port/controls.cfg"},
        {nullptr, "", "/h", "/h/.config/gulpo-port/controls.cfg"},
        {nullptr, nullptr, "", ""},
        // Relative values are ignored.
        {nullptr, "rel", "/h", "/h/.config/gulpo-port/controls.cfg"},
        {nullptr, "./x", "home", ""},
        {nullptr, "x/../y", "~", ""},
    };
    for (const Case& c : cases) {
        test::Environment env;
        env.set("APPDATA", c.appdata);
        env.set("XDG_CONFIG_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(test::slashes(settings::default_controls_path()), c.controls);
        const app::SettingsPaths paths = app::settings_paths(Options{});
        EXPECT_EQ(test::slashes(paths.controls), c.controls);
        EXPECT_EQ(test::slashes(paths.folder), settings::folder_of(c.controls));
        EXPECT_EQ(test::slashes(paths.settings), c.controls.empty() ? "" : test::slashes(paths.folder) + "/settings.cfg");
    }
    Options config;
    config.config_path = "/c/my/controls.cfg";
    EXPECT_EQ(app::settings_paths(config).folder, "/c/my");
    EXPECT_EQ(test::slashes(app::settings_paths(config).settings), "/c/my/settings.cfg");
    // A bare name and "./" before it give the same folder, the current one,
    // for every file kept there.
    for (const char* bare : {"controls.cfg", "./controls.cfg"}) {
        config.config_path = bare;
        const app::SettingsPaths paths = app::settings_paths(config);
        EXPECT_EQ(paths.folder, ".") << bare;
        EXPECT_EQ(test::slashes(paths.settings), "./settings.cfg") << bare;
        EXPECT_EQ(test::slashes(app::high_score_path(config, paths.controls)), "./highscore.txt") << bare;
        EXPECT_EQ(test::slashes(app::achievements_path(paths.folder)), "./achievements.cfg") << bare;
        EXPECT_EQ(test::slashes(app::records_path(paths.folder)), "./records.cfg") << bare;
        EXPECT_EQ(test::slashes(states::slot_file_path(paths.folder, 2)), "./slot2.sav") << bare;
    }

    // Test runs and replays use no settings file, but the folder is the
    // same: its controls file and "rom_path.txt" are read, and a replay keeps
    // the high score there.
    config.config_path = "/c/my/controls.cfg";
    Options scripted = config, replay = config;
    scripted.scripted = 1;
    replay.replay_path = "game.rep";
    for (const Options& o : {scripted, replay}) {
        EXPECT_FALSE(app::settings_files_used(o));
        const app::SettingsPaths paths = app::settings_paths(o);
        EXPECT_EQ(paths.folder, "/c/my");
        EXPECT_EQ(paths.controls, "/c/my/controls.cfg");
        EXPECT_EQ(test::slashes(app::high_score_path(o, paths.controls)), "/c/my/highscore.txt");
    }
    EXPECT_TRUE(app::settings_files_used(config));
    replay.hiscore_path = "/elsewhere/hs.txt";
    EXPECT_EQ(app::high_score_path(replay, ""), "/elsewhere/hs.txt");
}

// --config names the controls file, whose folder becomes the settings
// folder: what cannot be that file is refused.
TEST(Startup, ConfigPathMustBeAFileOrMissing) {
    test::TempDir dir;
    test::write_file(dir.file("controls.cfg"), "up = W\n");
#ifndef _WIN32
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
#endif
    const struct {
        std::string path;
        const char* why;  // null: usable
    } cases[] = {
        {"", nullptr},
        {dir.file("controls.cfg"), nullptr},
        {dir.file("new/controls.cfg"), nullptr},
        {dir.path.string(), "it is not a file"},
#ifdef _WIN32  // a device name opens the device wherever it stands
        {"NUL", "it is not a file"},
        {dir.file("com1.cfg"), "it is not a file"},
        {"NUL:", "it is not a file"},
        {"COM1:", "it is not a file"},
        {"\\\\?\\" + dir.file("controls.cfg"), nullptr},
        {"\\\\?\\" + dir.file("new.cfg"), nullptr},
#else  // no named pipes or /dev there; NUL is an ordinary name
        {dir.file("pipe"), "it is not a file"},
        {"/dev/null", "it is not a file"},
        {dir.file("NUL"), nullptr},
#endif
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(app::config_path_usable(c.path, &why), c.why == nullptr) << c.path;
        EXPECT_EQ(why, c.why ? c.why : "") << c.path;
    }
}

TEST(Startup, HighScorePath) {
    Options o;
    EXPECT_EQ(test::slashes(app::high_score_path(o, "/h/gulpo-port/controls.cfg")), "/h/gulpo-port/highscore.txt");
    EXPECT_EQ(test::slashes(app::high_score_path(o, "")), "./highscore.txt");
    o.hiscore_path = "/elsewhere/hs.txt";
    EXPECT_EQ(app::high_score_path(o, ""), "/elsewhere/hs.txt");
    o.no_hiscore = 1;
    EXPECT_EQ(app::high_score_path(o, "/h/gulpo-port/controls.cfg"), "");
}

}  // namespace
}  // namespace vorblix

#include "app/options.h"

#include <gtest/gtest.h>

#include "log/log.h"

namespace vorblix {
namespace {

const std::string unknown = "Unknown option: ";
const std::string bad_fps = "--fps must be 30, 60, 75, 100, 120, 144 or unlocked";
const std::string bad_pacing = "--pacing must be exact or smooth";
const std::string overlay_note =
    "Note: --overlay was removed in version 2.1.0 (the F3 debug overlay is gone); the option is "
    "ignored";

struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    void (*expect)(Options& o);     // turns the defaults into the expected record
    std::vector<std::string> lines = {};
    bool go_on = true;
    std::string report_path = "";
};

void defaults(Options&) {}

// Every option once with a good value, in an order unlike the parser's.
const std::vector<std::string> every_option = {
    "--no-board-sprites", "--tiles-only", "--no-hiscore", "--hiscore", "hs.txt",
    "--fast", "--pad-virtual", "0:a", "--virtual-type", "ps5", "--pad-symbols", "ps4",
    "--vibration", "light", "--virtual-pad", "--pad-buttons", "10:a", "--write-rules-file",
    "std.cfg", "--rules-file", "my.cfg", "--rules", "readable", "--purist", "--events",
    "ev.txt", "--stats", "st.txt", "--test-clear", "dots", "--hashlog", "h.log", "--replay",
    "r.rpl", "--stall", "500:250", "--burst", "100:50", "--config", "c/controls.cfg",
    "--cmd-at", "60:7", "--keys", "30:F1", "--sim-refresh", "59.94", "--ticks", "600",
    "--pacing", "smooth", "--fps", "144", "--overlay", "--borderless", "--crt-mask", "strong",
    "--glow", "light", "--curve", "s", "--surround", "ambient", "--no-dialog", "--shot",
    "shot.png", "--scanlines", "--fit", "--report", "rep.txt", "--dump-end", "end.png",
    "--autoplay", "12.5", "--audio-capture", "a.wav", "--no-audio", "--scripted",
    "--measure", "2.25", "--dump", "7", "d.png", "--scale", "5", "--rom", "g.zip"};

void every_option_set(Options& o) {
    o.config_path = "c/controls.cfg";
    o.rom_path = "g.zip";
    o.dump_path = "d.png";
    o.no_dialog = 1;
    o.scale = 5;
    o.dump_frames = 7;
    o.measure_seconds = 2.25;
    o.autoplay_seconds = 12.5;
    o.dump_end_path = "end.png";
    o.tiles_only = 1;
    o.board_sprites = 0;
    o.scripted = 1;
    o.no_audio = 1;
    o.audio_capture_path = "a.wav";
    o.crt_mask = 2;
    o.glow = 1;
    o.curve = 2;
    o.surround_mode = 2;
    o.frame_rate = 5;
    o.fit = 1;
    o.scanlines = 1;
    o.borderless = 1;
    o.smooth_pacing = 1;
    o.hiscore_path = "hs.txt";
    o.no_hiscore = 1;
    o.burst = "100:50";
    o.stall = "500:250";
    o.tick_limit = 600;
    o.sim_refresh = 59.94;
    o.keys = "30:F1";
    o.cmd_at = "60:7";
    o.shot_path = "shot.png";
    o.events_path = "ev.txt";
    o.stats_path = "st.txt";
    o.test_clear = "dots";
    o.replay_path = "r.rpl";
    o.hashlog_path = "h.log";
    o.pad_buttons = "10:a";
    o.pad_virtual = "0:a";
    o.purist = 1;
    o.fast = 1;
    o.virtual_pad = 1;
    o.rules_file = "my.cfg";
    o.write_rules_file = "std.cfg";
    o.rules_readable = 1;
    o.virtual_type = "ps5";
    o.vibration = 1;
    o.pad_symbols = 2;
}

const Case cases[] = {
    {"no arguments", {}, defaults},
    {"every option", every_option, every_option_set, {overlay_note}, true, "rep.txt"},

    // Words chosen by their first letter, and the words with a fallback.
    {"first letters",
     {"--surround", "c", "--curve", "light", "--glow", "strong", "--crt-mask", "x"},
     [](Options& o) { o.surround_mode = 1; o.curve = 1; o.glow = 2; o.crt_mask = 0; }},
    {"other first letters",
     {"--surround", "black", "--curve", "", "--glow", "Light", "--crt-mask", "loud"},
     [](Options& o) { o.surround_mode = 0; o.curve = 0; o.glow = 0; o.crt_mask = 1; }},
    {"fallback words",
     {"--vibration", "strong", "--pad-symbols", "switch", "--rules", "original"},
     [](Options& o) { o.vibration = 2; o.pad_symbols = 0; o.rules_readable = 0; }},
    {"vibration off, xbox symbols", {"--vibration", "off", "--pad-symbols", "xbox"},
     [](Options& o) { o.vibration = 0; o.pad_symbols = 1; }},
    {"fps 30", {"--fps", "30"}, [](Options& o) { o.frame_rate = 0; }},
    {"fps unlocked", {"--fps", "unlocked"}, [](Options& o) { o.frame_rate = 6; }},
    {"pacing exact changes nothing", {"--pacing", "exact"}, defaults},
    {"virtual type attaches the pad", {"--virtual-type", "ps5"},
     [](Options& o) { o.virtual_type = "ps5"; o.virtual_pad = 1; }},
    {"a value is taken as it stands", {"--rom", "--scale", "--report", "--fps"},
     [](Options& o) { o.rom_path = "--scale"; }, {}, true, "--fps"},

    // Later occurrences win.
    {"repeated scale", {"--scale", "2", "--scale", "6"}, [](Options& o) { o.scale = 6; }},
    {"repeated rules", {"--rules", "readable", "--rules", "x"}, defaults},
    {"repeated fps", {"--fps", "30", "--fps", "120"}, [](Options& o) { o.frame_rate = 4; }},
    {"repeated report", {"--report", "a.txt", "--report", "b.txt"}, defaults, {}, true, "b.txt"},
    {"smooth then exact stays smooth", {"--pacing", "smooth", "--pacing", "exact"},
     [](Options& o) { o.smooth_pacing = 1; }},

    // Numbers: atoi and atof readings, bounds, text beyond any range.
    {"scale 0", {"--scale", "0"}, [](Options& o) { o.scale = 1; }},
    {"scale -5", {"--scale", "-5"}, [](Options& o) { o.scale = 1; }},
    {"scale not a number", {"--scale", "x"}, [](Options& o) { o.scale = 1; }},
    {"scale 9 is kept", {"--scale", "9"}, [](Options& o) { o.scale = 9; }},
    {"scale atoi reading", {"--scale", "  +4px"}, [](Options& o) { o.scale = 4; }},
    {"scale above the bound", {"--scale", "17"}, [](Options& o) { o.scale = app::max_scale; }},
    {"scale beyond 64 bits", {"--scale", "99999999999999999999999"},
     [](Options& o) { o.scale = app::max_scale; }},
    {"scale beyond 64 bits, negative", {"--scale", "-99999999999999999999999"},
     [](Options& o) { o.scale = 1; }},
    {"ticks beyond 32 bits", {"--ticks", "4294967297"},
     [](Options& o) { o.tick_limit = app::max_ticks; }},
    {"ticks not a number", {"--ticks", "x"}, defaults},
    {"ticks negative", {"--ticks", "-3"}, defaults},
    {"dump frames not a number", {"--dump", "x", "d.png"}, [](Options& o) { o.dump_path = "d.png"; }},
    {"dump frames beyond the bound", {"--dump", "2147483647", "d.png"},
     [](Options& o) { o.dump_frames = app::max_ticks; o.dump_path = "d.png"; }},
    {"seconds beyond double", {"--measure", "1e999", "--autoplay", "-1e999"},
     [](Options& o) { o.measure_seconds = app::max_seconds; }},
    {"seconds above the bound", {"--measure", "1e6", "--autoplay", "0x10"},
     [](Options& o) { o.measure_seconds = app::max_seconds; o.autoplay_seconds = 16.0; }},
    {"seconds nan and words", {"--measure", "nan", "--autoplay", "soon"}, defaults},
    {"sim refresh too slow", {"--sim-refresh", "1e-300"},
     [](Options& o) { o.sim_refresh = app::min_sim_refresh; }},
    {"sim refresh too fast", {"--sim-refresh", "inf"},
     [](Options& o) { o.sim_refresh = app::max_sim_refresh; }},
    {"sim refresh off", {"--sim-refresh", "-60"}, defaults},

    // The three errors; parsing stops at the first.
    {"unknown option", {"--help"}, defaults, {unknown + "--help"}, false},
    {"no short forms or equals", {"--scale=2"}, defaults, {unknown + "--scale=2"}, false},
    {"no positional arguments", {"gulpo.zip"}, defaults, {unknown + "gulpo.zip"}, false},
    {"value option at the end", {"--scripted", "--rom"}, [](Options& o) { o.scripted = 1; },
     {unknown + "--rom"}, false},
    {"dump with one value", {"--dump", "5"}, defaults, {unknown + "--dump"}, false},
    {"bad fps", {"--scale", "5", "--fps", "90", "--scale", "2"}, [](Options& o) { o.scale = 5; },
     {bad_fps}, false},
    {"fps at the end", {"--fps"}, defaults, {unknown + "--fps"}, false},
    {"bad pacing", {"--pacing", "fast"}, defaults, {bad_pacing}, false},
    {"report before the error", {"--report", "r.txt", "--overlay", "--bogus"}, defaults,
     {overlay_note, unknown + "--bogus"}, false, "r.txt"},
    {"report after the error", {"--bogus", "--report", "r.txt"}, defaults, {unknown + "--bogus"},
     false},
};

TEST(OptionsTest, ParsesEveryArgumentVector) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::report_path.clear();
        std::vector<const char*> argv = {"vorblix"};
        for (const std::string& arg : c.args) argv.push_back(arg.c_str());
        Options parsed;
        const app::ParseResult result =
            app::parse_options(static_cast<int>(argv.size()), argv.data(), parsed);
        Options expected;
        c.expect(expected);
        EXPECT_TRUE(parsed == expected);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.go_on, c.go_on);
        EXPECT_EQ(result.exit_code, c.go_on ? 0 : 2);
        EXPECT_EQ(log::report_path, c.report_path);
    }
    log::report_path.clear();
}

}  // namespace
}  // namespace vorblix

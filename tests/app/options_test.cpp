/*
 * Tests app::parse_options table by table. Each Case gives the arguments and a function that turns
 * a default Options into the expected record. A Case also lists the lines the parse must emit,
 * whether the program goes on, and what log::report_path must hold afterwards. The parse() helper
 * puts a program name before the arguments and clears the global report path first, so cases do
 * not leak into each other. A second table, refusals, checks that each unacceptable value ends the
 * parse with exit code 2 and a single line naming what the option takes.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include "log/log.h"

namespace vorblix {
namespace {

const std::string unknown = "Unknown option: ";
const std::string bad_fps = "--fps must be 30, 60, 75, 100, 120, 144 or unlocked";
const std::string bad_pacing = "--pacing must be exact or smooth";
// --overlay is accepted with only this note; parsing goes on, as the "every option" case shows.
const std::string overlay_note =
    "Note: --overlay was removed in version 2.1.0 (the F3 debug overlay is gone); the option is "
    "ignored";

// One parse expectation; the defaulted members describe a clean parse that emits nothing, goes on
// and sets no report path.
struct Case {
    const char* name;
    std::vector<std::string> args;  // after the program name
    void (*expect)(Options& o);     // turns the defaults into the expected record
    std::vector<std::string> lines = {};
    bool go_on = true;
    // --report sets log::report_path rather than a field of Options, so it is checked here.
    std::string report_path = "";
};

// For cases whose options must leave the record exactly as default-constructed.
void defaults(Options&) {}

// Every option once with a good value, in an order unlike the parser's
// (--scripted, which cannot go with --replay, has a case of its own).
const std::vector<std::string> every_option = {
    "--no-board-sprites", "--tiles-only", "--no-hiscore", "--hiscore", "hs.txt",
    "--fast", "--pad-virtual", "0:a", "--virtual-type", "ps5", "--pad-symbols", "ps4",
    "--vibration", "light", "--virtual-pad", "--pad-buttons", "10:a", "--write-rules-file",
    "std.cfg", "--rules-file", "my.cfg", "--rules", "readable", "--purist", "--events",
    "ev.txt", "--stats", "st.txt", "--test-clear", "dots", "--hashlog", "h.log", "--replay",
    "r.rpl", "--stall", "500:250", "--burst", "100:50", "--config", "c/controls.cfg",
    "--cmd-at", "60:7", "--keys", "30:F1", "--sim-refresh", "59.94", "--ticks", "600",
    "--pacing", "smooth", "--fps", "144", "--overlay", "--borderless", "--crt-mask", "strong",
    "--glow", "light", "--curve", "strong", "--surround", "ambient", "--no-dialog", "--shot",
    "shot.png", "--scanlines", "--fit", "--report", "rep.txt", "--dump-end", "end.png",
    "--autoplay", "12.5", "--audio-capture", "a.wav", "--no-audio",
    "--measure", "2.25", "--dump", "7", "d.png", "--scale", "5", "--rom", "g.zip"};

// The expected record for every_option. The display words map to numbers: strong is 2, light is 1
// and ambient is 2. --pad-symbols ps4 gives 2 and --virtual-type also sets virtual_pad.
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
    o.no_audio = 1;
    o.audio_capture_path = "a.wav";
    o.crt_mask = 2;
    o.glow = 1;
    o.curve = 2;
    o.surround_mode = 2;
    // --fps values are stored as their index in the list 30, 60, 75, 100, 120, 144, unlocked, so
    // 144 gives 5 (30 gives 0, 120 gives 4, unlocked gives 6).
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

// Cases read top to bottom. A value option takes the next argument even if it starts with "--", so
// --rom keeps "--scale". The last occurrence wins, but a word other than readable sets rules back
// to 0, and exact pacing does not clear an earlier smooth. Errors stop the parse: options before
// the error (scale 5, the report path) stay set and later ones are never read.
const Case cases[] = {
    {"no arguments", {}, defaults},
    {"every option", every_option, every_option_set, {overlay_note}, true, "rep.txt"},
    {"scripted", {"--scripted"}, [](Options& o) { o.scripted = 1; }},

    // The display words by their first letter; anything else is black or off.
    {"whole words",
     {"--surround", "cabinet", "--curve", "light", "--glow", "strong", "--crt-mask", "off"},
     [](Options& o) { o.surround_mode = 1; o.curve = 1; o.glow = 2; o.crt_mask = 0; }},
    {"first letters", {"--surround", "a", "--curve", "s", "--glow", "lumpy", "--crt-mask", "sausage"},
     [](Options& o) { o.surround_mode = 2; o.curve = 2; o.glow = 1; o.crt_mask = 2; }},
    {"other words are black and off",
     {"--surround", "boxed", "--curve", "Light", "--glow", "", "--crt-mask", "x"},
     [](Options& o) { o.surround_mode = 0; o.curve = 0; o.glow = 0; o.crt_mask = 0; }},
    {"cabinet by its letter", {"--surround", "c"}, [](Options& o) { o.surround_mode = 1; }},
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

    // Numbers read whole; --scale and --sim-refresh keep their clamps.
    {"scale 0", {"--scale", "0"}, [](Options& o) { o.scale = 1; }},
    {"scale -5", {"--scale", "-5"}, [](Options& o) { o.scale = 1; }},
    {"scale 9 is kept", {"--scale", "9"}, [](Options& o) { o.scale = 9; }},
    {"scale above the bound", {"--scale", "17"}, [](Options& o) { o.scale = app::max_scale; }},
    {"scale beyond 64 bits", {"--scale", "99999999999999999999999"},
     [](Options& o) { o.scale = app::max_scale; }},
    {"scale beyond 64 bits, negative", {"--scale", "-99999999999999999999999"},
     [](Options& o) { o.scale = 1; }},
    {"ticks at the bounds", {"--ticks", "10000000", "--ticks", "1"}, [](Options& o) { o.tick_limit = 1; }},
    {"dump 0 is no dump", {"--dump", "0", "d.png"}, [](Options& o) { o.dump_path = "d.png"; }},
    {"dump frames at the bound", {"--dump", "10000000", "d.png"},
     [](Options& o) { o.dump_frames = app::max_ticks; o.dump_path = "d.png"; }},
    {"seconds at the bounds", {"--measure", "86400", "--autoplay", "0"},
     [](Options& o) { o.measure_seconds = app::max_seconds; }},
    {"sim refresh too slow", {"--sim-refresh", "0.001"},
     [](Options& o) { o.sim_refresh = app::min_sim_refresh; }},
    {"sim refresh off", {"--sim-refresh", "-60"}, defaults},
    // The errors; parsing stops at the first.
    {"unknown option", {"--help"}, defaults, {unknown + "--help"}, false},
    {"no short forms or equals", {"--scale=2"}, defaults, {unknown + "--scale=2"}, false},
    {"no positional arguments", {"gulpo.zip"}, defaults, {unknown + "gulpo.zip"}, false},
    {"an unknown option's control bytes are escaped", {"--\x1b]0;pwned\x07"}, defaults,
     {unknown + "--\\x1B]0;pwned\\x07"}, false},
    {"value option at the end", {"--scripted", "--rom"}, [](Options& o) { o.scripted = 1; },
     {unknown + "--rom"}, false},
    {"dump with one value", {"--dump", "5"}, defaults, {unknown + "--dump"}, false},
    {"bad fps", {"--scale", "5", "--fps", "90", "--scale", "2"}, [](Options& o) { o.scale = 5; },
     {bad_fps}, false},
    {"fps at the end", {"--fps"}, defaults, {unknown + "--fps"}, false},
    {"replay with scripted", {"--replay", "r.rpl", "--scripted"},
     [](Options& o) { o.replay_path = "r.rpl"; o.scripted = 1; }, {"--replay and --scripted cannot go together"},
     false},
    {"bad pacing", {"--pacing", "fast"}, defaults, {bad_pacing}, false},
    {"report before the error", {"--report", "r.txt", "--overlay", "--bogus"}, defaults,
     {overlay_note, unknown + "--bogus"}, false, "r.txt"},
    {"report after the error", {"--bogus", "--report", "r.txt"}, defaults, {unknown + "--bogus"},
     false},
};

// Parses the arguments after the program name, with no report path set before.
app::ParseResult parse(const std::vector<std::string>& args, Options& parsed) {
    // report_path is global and stays set between calls, so it is cleared before every parse.
    log::report_path.clear();
    // argv[0] is a program name, as the parser expects; the c_str pointers stay valid because args
    // outlives the call.
    std::vector<const char*> argv = {"vorblix"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return app::parse_options(static_cast<int>(argv.size()), argv.data(), parsed);
}

// A value that is not what its option takes ends the parse with the line
// that says what the option takes.
struct Refusal {
    // The arguments and the one line the parse must print.
    std::vector<std::string> args;
    std::string line;
};

// Each refusal line ends with the refused value in double quotes, control bytes shown as \xNN (ESC
// becomes \x1B).
const std::string ticks_take = "--ticks needs a whole number of frames from 1 to 10000000, not ";
const std::string dump_take = "--dump needs a whole number of frames from 0 to 10000000 and a file name, not ";
const std::string seconds_take = " needs a number of seconds from 0 to 86400, not ";
const std::string file_take = " needs a file name, not \"\"";

// Numbers must be plain decimal text in range: "1e3", " 30", "30x", "0x10", nan and infinities are
// refused. Too-large --scale text is clamped, yet "  +4px" is refused. Every file-name option
// refuses the empty string.
const Refusal refusals[] = {
    {{"--ticks", "abc"}, ticks_take + "\"abc\""},
    {{"--ticks", "-5"}, ticks_take + "\"-5\""},
    {{"--ticks", "0"}, ticks_take + "\"0\""},
    {{"--ticks", "1e3"}, ticks_take + "\"1e3\""},
    {{"--ticks", "30x"}, ticks_take + "\"30x\""},
    {{"--ticks", " 30"}, ticks_take + "\" 30\""},
    {{"--ticks", "10000001"}, ticks_take + "\"10000001\""},
    {{"--ticks", "4294967297"}, ticks_take + "\"4294967297\""},
    {{"--ticks", "5\x1b[2J"}, ticks_take + "\"5\\x1B[2J\""},
    {{"--dump", "abc", "x.png"}, dump_take + "\"abc\" \"x.png\""},
    {{"--dump", "-1", "x.png"}, dump_take + "\"-1\" \"x.png\""},
    {{"--dump", "2147483647", "x.png"}, dump_take + "\"2147483647\" \"x.png\""},
    {{"--dump", "5", ""}, dump_take + "\"5\" \"\""},
    {{"--measure", "nan"}, "--measure" + seconds_take + "\"nan\""},
    {{"--measure", "1e999"}, "--measure" + seconds_take + "\"1e999\""},
    {{"--measure", "86400.5"}, "--measure" + seconds_take + "\"86400.5\""},
    {{"--autoplay", "-1"}, "--autoplay" + seconds_take + "\"-1\""},
    {{"--autoplay", "0x10"}, "--autoplay" + seconds_take + "\"0x10\""},
    {{"--autoplay", "soon"}, "--autoplay" + seconds_take + "\"soon\""},
    {{"--scale", "x"}, "--scale needs a whole number (below 1 counts as 1, above 16 as 16), not \"x\""},
    {{"--scale", "  +4px"}, "--scale needs a whole number (below 1 counts as 1, above 16 as 16), not \"  +4px\""},
    {{"--sim-refresh", "inf"},
     "--sim-refresh needs a number of refreshes a second up to 1000 (0 or below: none; below 1 counts as 1), not "
     "\"inf\""},
    {{"--sim-refresh", "1e-300"},
     "--sim-refresh needs a number of refreshes a second up to 1000 (0 or below: none; below 1 counts as 1), not "
     "\"1e-300\""},
    {{"--shot", ""}, "--shot" + file_take},
    {{"--report", ""}, "--report" + file_take},
    {{"--hashlog", ""}, "--hashlog" + file_take},
    {{"--stats", ""}, "--stats" + file_take},
    {{"--events", ""}, "--events" + file_take},
    {{"--dump-end", ""}, "--dump-end" + file_take},
    {{"--audio-capture", ""}, "--audio-capture" + file_take},
    {{"--write-rules-file", ""}, "--write-rules-file" + file_take},
    {{"--hiscore", ""}, "--hiscore" + file_take},
    {{"--rom", ""}, "--rom needs the path of the ROM zip, not \"\""},
    {{"--config", ""}, "--config needs the path of the controls file, not \"\""},
    {{"--replay", ""}, "--replay needs the path of a replay file, not \"\""},
    {{"--rules-file", ""}, "--rules-file needs the path of a rules file, not \"\""},
};

// Each refusal must print exactly its line and stop with exit code 2; an empty --report value must
// not leave a report path behind.
TEST(OptionsTest, RefusesValuesTheOptionDoesNotTake) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.line);
        Options parsed;
        const app::ParseResult result = parse(c.args, parsed);
        EXPECT_EQ(result.lines, std::vector<std::string>{c.line});
        EXPECT_FALSE(result.go_on);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(log::report_path.empty()) << "an empty --report names no report";
    }
}

// Options are compared as whole records with operator==, so a field the parse sets but the case
// does not expect fails the test. The exit code is 0 exactly when the parse goes on.
TEST(OptionsTest, ParsesEveryArgumentVector) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options parsed;
        const app::ParseResult result = parse(c.args, parsed);
        Options expected;
        c.expect(expected);
        EXPECT_TRUE(parsed == expected);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.go_on, c.go_on);
        EXPECT_EQ(result.exit_code, c.go_on ? 0 : 2);
        EXPECT_EQ(log::report_path, c.report_path);
    }
    // Clears the report path the last case may have set, so later tests start without one.
    log::report_path.clear();
}

}  // namespace
}  // namespace vorblix

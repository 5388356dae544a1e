#pragma once
// The command line: every option into one Options record. Plain C++ without
// SDL, so that tests parse argument vectors directly.
#include <cstdint>
#include <string>
#include <vector>

namespace vorblix {

// What the command line asked for. A field whose option has a matching
// setting keeps -1 (or 0 for the switches that can only turn on) when the
// option is not given, and the setting applies.
struct Options {
    std::string config_path;
    std::string rom_path;
    std::string dump_path;
    std::string program_folder;  // filled by the start-up, not by an option
    uint8_t settings_folder_refused = 0;  // set by the start-up (refuse_settings_folder), not by an option
    uint8_t no_dialog = 0;
    int32_t scale = 3;
    int32_t dump_frames = 0;
    double measure_seconds = 0.0;
    double autoplay_seconds = 0.0;
    std::string dump_end_path;
    uint8_t tiles_only = 0;
    uint8_t board_sprites = 1;
    uint8_t scripted = 0;
    uint8_t no_audio = 0;
    std::string audio_capture_path;
    int32_t crt_mask = -1;       // 0 off, 1 light, 2 strong
    int32_t glow = -1;           // 0 off, 1 light, 2 strong
    int32_t curve = -1;          // 0 off, 1 light, 2 strong
    int32_t surround_mode = -1;  // 0 black, 1 cabinet, 2 ambient
    int32_t frame_rate = -1;     // 0..6: 30, 60, 75, 100, 120, 144, unlocked
    uint8_t fit = 0;
    uint8_t scanlines = 0;
    uint8_t borderless = 0;
    uint8_t smooth_pacing = 0;
    std::string hiscore_path;
    uint8_t no_hiscore = 0;
    std::string burst;
    std::string stall;
    int32_t tick_limit = 0;  // 0: no limit
    double sim_refresh = 0.0;
    std::string keys;
    std::string cmd_at;
    std::string shot_path;
    std::string events_path;
    std::string stats_path;
    std::string test_clear;
    std::string replay_path;
    std::string hashlog_path;
    std::string pad_buttons;
    std::string pad_virtual;
    uint8_t purist = 0;
    uint8_t fast = 0;
    uint8_t virtual_pad = 0;
    std::string rules_file;
    std::string write_rules_file;
    uint8_t rules_readable = 0;
    std::string virtual_type;
    int32_t vibration = -1;    // 0 off, 1 light, 2 full
    int32_t pad_symbols = -1;  // 0 auto, 1 xbox, 2 ps4, 3 ps5

    friend bool operator==(const Options&, const Options&) = default;
};

namespace app {

// Bounds of the numbers that size the window or the length of a run, so
// that no option can make the program allocate or wait without limit.
inline constexpr int32_t max_scale = 16;             // 5632 x 4608 pixels with the panel
inline constexpr int32_t max_ticks = 10'000'000;     // about 46 hours at the machine rate
inline constexpr double max_seconds = 86'400.0;      // one day, for --measure and --autoplay
inline constexpr double min_sim_refresh = 1.0;       // at most one second per simulated refresh
inline constexpr double max_sim_refresh = 1'000.0;

// The end of parsing: go on with the start-up, or end the run with exit_code.
// lines are the log lines the parse produced, in order; the caller logs them.
struct ParseResult {
    bool go_on = true;
    int exit_code = 0;
    std::vector<std::string> lines;
};

// Reads the options after the program name into options (which holds the
// defaults). --report sets log::report_path at once, so that a later error
// still writes the report. Parsing stops with exit code 2 and one line that
// says why at an unknown option (a value option without its value is one), a
// number that does not read whole or lies outside its range, a bad --fps or
// --pacing word, an empty file name, and --replay with --scripted. The
// display words are read by their first letter, --vibration and
// --pad-symbols fall back on full and auto: those words are never refused.
ParseResult parse_options(int argc, const char* const* argv, Options& options);

}  // namespace app
}  // namespace vorblix

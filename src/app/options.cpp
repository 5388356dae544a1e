#include "app/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "log/log.h"

namespace vorblix::app {
namespace {

using Lines = std::vector<std::string>;

// One option: its name, how many arguments it takes as values, and what it
// does with them. apply returns false after adding the error line for a bad
// value.
struct OptionDef {
    std::string_view name;
    int values;
    bool (*apply)(Options& o, const std::string* v, Lines& lines);
};

// off 0, light 1, strong 2, by the first letter of the word.
int32_t strength(const std::string& word) {
    if (word.starts_with('l')) return 1;
    if (word.starts_with('s')) return 2;
    return 0;
}

int32_t frame_rate_index(const std::string& word) {
    static const char* const rates[] = {"30", "60", "75", "100", "120", "144", "unlocked"};
    for (int32_t i = 0; i < 7; ++i) {
        if (word == rates[i]) return i;
    }
    return -1;
}

// The options in the order they are tried; a name matches only when all of
// its values follow it.
const std::vector<OptionDef>& option_table() {
    static const std::vector<OptionDef> table = {
        {"--rom", 1, [](Options& o, const std::string* v, Lines&) { o.rom_path = v[0]; return true; }},
        {"--scale", 1,
         [](Options& o, const std::string* v, Lines&) {
             // Below 1 becomes 1; the start-up lowers it further to fit the desktop.
             o.scale = to_int(v[0], 1, max_scale);
             return true;
         }},
        {"--dump", 2,
         [](Options& o, const std::string* v, Lines&) {
             o.dump_frames = to_int(v[0], 0, max_ticks);
             o.dump_path = v[1];
             return true;
         }},
        {"--measure", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.measure_seconds = to_double(v[0], 0.0, max_seconds);
             return true;
         }},
        {"--scripted", 0, [](Options& o, const std::string*, Lines&) { o.scripted = 1; return true; }},
        {"--no-audio", 0, [](Options& o, const std::string*, Lines&) { o.no_audio = 1; return true; }},
        {"--audio-capture", 1,
         [](Options& o, const std::string* v, Lines&) { o.audio_capture_path = v[0]; return true; }},
        {"--autoplay", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.autoplay_seconds = to_double(v[0], 0.0, max_seconds);
             return true;
         }},
        {"--dump-end", 1, [](Options& o, const std::string* v, Lines&) { o.dump_end_path = v[0]; return true; }},
        {"--report", 1,
         [](Options&, const std::string* v, Lines&) {
             // At once: an error later on the line is then written to this file.
             log::report_path = v[0];
             return true;
         }},
        {"--fit", 0, [](Options& o, const std::string*, Lines&) { o.fit = 1; return true; }},
        {"--scanlines", 0, [](Options& o, const std::string*, Lines&) { o.scanlines = 1; return true; }},
        {"--shot", 1, [](Options& o, const std::string* v, Lines&) { o.shot_path = v[0]; return true; }},
        {"--no-dialog", 0, [](Options& o, const std::string*, Lines&) { o.no_dialog = 1; return true; }},
        {"--surround", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.surround_mode = v[0].starts_with('c') ? 1 : v[0].starts_with('a') ? 2 : 0;
             return true;
         }},
        {"--curve", 1, [](Options& o, const std::string* v, Lines&) { o.curve = strength(v[0]); return true; }},
        {"--glow", 1, [](Options& o, const std::string* v, Lines&) { o.glow = strength(v[0]); return true; }},
        {"--crt-mask", 1,
         [](Options& o, const std::string* v, Lines&) { o.crt_mask = strength(v[0]); return true; }},
        {"--borderless", 0, [](Options& o, const std::string*, Lines&) { o.borderless = 1; return true; }},
        {"--overlay", 0,
         [](Options&, const std::string*, Lines& lines) {
             lines.push_back(
                 "Note: --overlay was removed in version 2.1.0 (the F3 debug overlay is gone); the "
                 "option is ignored");
             return true;
         }},
        {"--fps", 1,
         [](Options& o, const std::string* v, Lines& lines) {
             const int32_t index = frame_rate_index(v[0]);
             if (index < 0) {
                 lines.push_back("--fps must be 30, 60, 75, 100, 120, 144 or unlocked");
                 return false;
             }
             o.frame_rate = index;
             return true;
         }},
        {"--pacing", 1,
         [](Options& o, const std::string* v, Lines& lines) {
             // "exact" leaves the choice to the setting: the option can only switch smooth on.
             if (v[0] == "smooth") {
                 o.smooth_pacing = 1;
             } else if (v[0] != "exact") {
                 lines.push_back("--pacing must be exact or smooth");
                 return false;
             }
             return true;
         }},
        {"--ticks", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.tick_limit = to_int(v[0], 0, max_ticks);
             return true;
         }},
        {"--sim-refresh", 1,
         [](Options& o, const std::string* v, Lines&) {
             // 0 and below mean no simulated display; a very slow one would stall every pass.
             double rate = to_double(v[0], 0.0, max_sim_refresh);
             if (rate > 0.0) rate = std::max(rate, min_sim_refresh);
             o.sim_refresh = rate;
             return true;
         }},
        {"--keys", 1, [](Options& o, const std::string* v, Lines&) { o.keys = v[0]; return true; }},
        {"--cmd-at", 1, [](Options& o, const std::string* v, Lines&) { o.cmd_at = v[0]; return true; }},
        {"--config", 1, [](Options& o, const std::string* v, Lines&) { o.config_path = v[0]; return true; }},
        {"--burst", 1, [](Options& o, const std::string* v, Lines&) { o.burst = v[0]; return true; }},
        {"--stall", 1, [](Options& o, const std::string* v, Lines&) { o.stall = v[0]; return true; }},
        {"--replay", 1, [](Options& o, const std::string* v, Lines&) { o.replay_path = v[0]; return true; }},
        {"--hashlog", 1, [](Options& o, const std::string* v, Lines&) { o.hashlog_path = v[0]; return true; }},
        {"--test-clear", 1, [](Options& o, const std::string* v, Lines&) { o.test_clear = v[0]; return true; }},
        {"--stats", 1, [](Options& o, const std::string* v, Lines&) { o.stats_path = v[0]; return true; }},
        {"--events", 1, [](Options& o, const std::string* v, Lines&) { o.events_path = v[0]; return true; }},
        {"--purist", 0, [](Options& o, const std::string*, Lines&) { o.purist = 1; return true; }},
        {"--rules", 1,
         [](Options& o, const std::string* v, Lines&) {
             // Any other word: as if not given, so the RULES setting decides.
             o.rules_readable = v[0] == "readable" ? 1 : 0;
             return true;
         }},
        {"--rules-file", 1, [](Options& o, const std::string* v, Lines&) { o.rules_file = v[0]; return true; }},
        {"--write-rules-file", 1,
         [](Options& o, const std::string* v, Lines&) { o.write_rules_file = v[0]; return true; }},
        {"--pad-buttons", 1,
         [](Options& o, const std::string* v, Lines&) { o.pad_buttons = v[0]; return true; }},
        {"--virtual-pad", 0, [](Options& o, const std::string*, Lines&) { o.virtual_pad = 1; return true; }},
        {"--vibration", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.vibration = v[0] == "off" ? 0 : v[0] == "light" ? 1 : 2;
             return true;
         }},
        {"--pad-symbols", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.pad_symbols = v[0] == "xbox" ? 1 : v[0] == "ps4" ? 2 : v[0] == "ps5" ? 3 : 0;
             return true;
         }},
        {"--virtual-type", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.virtual_type = v[0];
             o.virtual_pad = 1;
             return true;
         }},
        {"--pad-virtual", 1,
         [](Options& o, const std::string* v, Lines&) {
             o.pad_virtual = v[0];
             o.virtual_pad = 1;
             return true;
         }},
        {"--fast", 0, [](Options& o, const std::string*, Lines&) { o.fast = 1; return true; }},
        {"--hiscore", 1, [](Options& o, const std::string* v, Lines&) { o.hiscore_path = v[0]; return true; }},
        {"--no-hiscore", 0, [](Options& o, const std::string*, Lines&) { o.no_hiscore = 1; return true; }},
        {"--tiles-only", 0, [](Options& o, const std::string*, Lines&) { o.tiles_only = 1; return true; }},
        {"--no-board-sprites", 0,
         [](Options& o, const std::string*, Lines&) { o.board_sprites = 0; return true; }},
    };
    return table;
}

}  // namespace

int32_t to_int(const std::string& text, int32_t lo, int32_t hi) {
    // strtoll reads exactly what atoi reads; on overflow it gives LLONG_MAX or
    // LLONG_MIN, which the bounds then bring to the nearer end.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, lo, hi));
}

double to_double(const std::string& text, double lo, double hi) {
    // strtod reads exactly what atof reads; on overflow it gives +-HUGE_VAL.
    double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value)) value = 0.0;
    return std::clamp(value, lo, hi);
}

ParseResult parse_options(int argc, const char* const* argv, Options& options) {
    ParseResult result;
    const auto stop = [&result] {
        result.go_on = false;
        result.exit_code = 2;
        return result;
    };
    const auto& table = option_table();
    for (int i = 1; i < argc;) {
        const std::string_view arg = argv[i];
        const int left = argc - i - 1;
        const auto def = std::find_if(table.begin(), table.end(), [&](const OptionDef& d) {
            return d.name == arg && d.values <= left;
        });
        if (def == table.end()) {
            result.lines.push_back("Unknown option: " + std::string(arg));
            return stop();
        }
        std::string values[2];
        for (int k = 0; k < def->values; ++k) values[k] = argv[i + 1 + k];
        if (!def->apply(options, values, result.lines)) return stop();
        i += 1 + def->values;
    }
    return result;
}

}  // namespace vorblix::app

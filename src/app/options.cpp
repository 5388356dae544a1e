#include "app/options.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "log/files.h"
#include "log/log.h"
#include "log/numbers.h"

namespace vorblix::app {
namespace {

using Lines = std::vector<std::string>;

// One option: its name, how many arguments it takes as values, what they
// are (for the message of a bad value) and what it does with
// them. apply returns false for a bad value; the parser then says that the
// option needs what it takes, or gives refusal when the option has its own
// message.
struct OptionDef {
    std::string_view name;
    int values;
    std::string_view what;
    bool (*apply)(Options& o, const std::string* v, Lines& lines);
    std::string_view refusal = {};
};

constexpr std::string_view a_file = "a file name";

// A file the run reads or writes: an empty name would silently read or
// write nothing, and the run would go on as if the option were not given.
bool file_path(std::string& field, const std::string& value) {
    field = value;
    return !value.empty();
}

constexpr std::string_view frame_rates[] = {"30", "60", "75", "100", "120", "144", "unlocked"};

// A word read by its first letter: the index of the letter in letters plus
// 1, or 0 (off, black) for any other word.
int32_t first_letter(const std::string& word, std::string_view letters) {
    const size_t at = word.empty() ? std::string_view::npos : letters.find(word[0]);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// A word of a fixed list, matched whole: the field becomes its index.
bool set_word(int32_t& field, const std::string& word, std::span<const std::string_view> words) {
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end()) return false;
    field = static_cast<int32_t>(found - words.begin());
    return true;
}

// A whole number of frames in lo..max_ticks.
bool set_frames(int32_t& field, const std::string& text, int64_t lo) {
    const auto n = files::whole_number_in(text, lo, max_ticks);
    if (n) field = static_cast<int32_t>(*n);
    return n.has_value();
}

bool set_seconds(double& field, const std::string& text) {
    const auto s = files::decimal_number_in(text, 0.0, max_seconds);
    if (s) field = *s;
    return s.has_value();
}

static_assert(max_ticks == 10'000'000, "the option texts name the bound");
static_assert(max_seconds == 86'400.0, "the option texts name the bound");
static_assert(max_scale == 16, "the option texts name the bound");

// The options in the order they are tried. The values are the arguments
// that follow the name, taken as they stand.
const std::vector<OptionDef>& option_table() {
    static const std::vector<OptionDef> table = {
        {"--rom", 1, "the path of the ROM zip",
         [](Options& o, const std::string* v, Lines&) { return file_path(o.rom_path, v[0]); }},
        {"--scale", 1, "a whole number (below 1 counts as 1, above 16 as 16)",
         [](Options& o, const std::string* v, Lines&) {
             // Below 1 becomes 1; the start-up lowers it further to fit the desktop.
             const auto n = files::whole_number(v[0]);
             if (n) o.scale = static_cast<int32_t>(std::clamp<int64_t>(*n, 1, max_scale));
             return n.has_value();
         }},
        {"--dump", 2, "a whole number of frames from 0 to 10000000 and a file name",
         [](Options& o, const std::string* v, Lines&) {
             // 0 frames is no dump.
             return set_frames(o.dump_frames, v[0], 0) && file_path(o.dump_path, v[1]);
         }},
        {"--measure", 1, "a number of seconds from 0 to 86400",
         [](Options& o, const std::string* v, Lines&) { return set_seconds(o.measure_seconds, v[0]); }},
        {"--scripted", 0, "", [](Options& o, const std::string*, Lines&) { o.scripted = 1; return true; }},
        {"--no-audio", 0, "", [](Options& o, const std::string*, Lines&) { o.no_audio = 1; return true; }},
        {"--audio-capture", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.audio_capture_path, v[0]); }},
        {"--autoplay", 1, "a number of seconds from 0 to 86400",
         [](Options& o, const std::string* v, Lines&) { return set_seconds(o.autoplay_seconds, v[0]); }},
        {"--dump-end", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.dump_end_path, v[0]); }},
        {"--report", 1, a_file,
         [](Options&, const std::string* v, Lines&) {
             // At once: an error later on the line is then written to this file.
             return file_path(log::report_path, v[0]);
         }},
        {"--fit", 0, "", [](Options& o, const std::string*, Lines&) { o.fit = 1; return true; }},
        {"--scanlines", 0, "", [](Options& o, const std::string*, Lines&) { o.scanlines = 1; return true; }},
        {"--shot", 1, a_file, [](Options& o, const std::string* v, Lines&) { return file_path(o.shot_path, v[0]); }},
        {"--no-dialog", 0, "", [](Options& o, const std::string*, Lines&) { o.no_dialog = 1; return true; }},
        {"--surround", 1, "a word (cabinet, ambient or black)",
         [](Options& o, const std::string* v, Lines&) { o.surround_mode = first_letter(v[0], "ca"); return true; }},
        {"--curve", 1, "a word (light, strong or off)",
         [](Options& o, const std::string* v, Lines&) { o.curve = first_letter(v[0], "ls"); return true; }},
        {"--glow", 1, "a word (light, strong or off)",
         [](Options& o, const std::string* v, Lines&) { o.glow = first_letter(v[0], "ls"); return true; }},
        {"--crt-mask", 1, "a word (light, strong or off)",
         [](Options& o, const std::string* v, Lines&) { o.crt_mask = first_letter(v[0], "ls"); return true; }},
        {"--borderless", 0, "", [](Options& o, const std::string*, Lines&) { o.borderless = 1; return true; }},
        {"--overlay", 0, "",
         [](Options&, const std::string*, Lines& lines) {
             lines.push_back(
                 "Note: --overlay was removed in version 2.1.0 (the F3 debug overlay is gone); the "
                 "option is ignored");
             return true;
         }},
        {"--fps", 1, "30, 60, 75, 100, 120, 144 or unlocked",
         [](Options& o, const std::string* v, Lines&) { return set_word(o.frame_rate, v[0], frame_rates); },
         "--fps must be 30, 60, 75, 100, 120, 144 or unlocked"},
        {"--pacing", 1, "exact or smooth",
         [](Options& o, const std::string* v, Lines&) {
             // "exact" leaves the choice to the setting: the option can only switch smooth on.
             if (v[0] == "smooth") o.smooth_pacing = 1;
             return v[0] == "smooth" || v[0] == "exact";
         },
         "--pacing must be exact or smooth"},
        {"--ticks", 1, "a whole number of frames from 1 to 10000000",
         [](Options& o, const std::string* v, Lines&) { return set_frames(o.tick_limit, v[0], 1); }},
        {"--sim-refresh", 1, "a number of refreshes a second up to 1000 (0 or below: none; below 1 counts as 1)",
         [](Options& o, const std::string* v, Lines&) {
             // 0 and below mean no simulated display; a very slow one would stall every pass.
             const auto rate = files::decimal_number_in(v[0], std::numeric_limits<double>::lowest(), max_sim_refresh);
             if (rate) o.sim_refresh = *rate > 0.0 ? std::max(*rate, min_sim_refresh) : 0.0;
             return rate.has_value();
         }},
        {"--keys", 1, "a list of KEY@FRAME items",
         [](Options& o, const std::string* v, Lines&) { o.keys = v[0]; return true; }},
        {"--cmd-at", 1, "a list of FRAME:WORD items",
         [](Options& o, const std::string* v, Lines&) { o.cmd_at = v[0]; return true; }},
        {"--config", 1, "the path of the controls file",
         [](Options& o, const std::string* v, Lines&) { return file_path(o.config_path, v[0]); }},
        {"--burst", 1, "FRAME:MS", [](Options& o, const std::string* v, Lines&) { o.burst = v[0]; return true; }},
        {"--stall", 1, "a list of FRAME:MS items",
         [](Options& o, const std::string* v, Lines&) { o.stall = v[0]; return true; }},
        {"--replay", 1, "the path of a replay file",
         [](Options& o, const std::string* v, Lines&) { return file_path(o.replay_path, v[0]); }},
        {"--hashlog", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.hashlog_path, v[0]); }},
        {"--test-clear", 1, "a list of LEVEL,SCORE,FRAMES entries",
         [](Options& o, const std::string* v, Lines&) { o.test_clear = v[0]; return true; }},
        {"--stats", 1, a_file, [](Options& o, const std::string* v, Lines&) { return file_path(o.stats_path, v[0]); }},
        {"--events", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.events_path, v[0]); }},
        {"--purist", 0, "", [](Options& o, const std::string*, Lines&) { o.purist = 1; return true; }},
        {"--rules", 1, "a rules mode (readable)",
         [](Options& o, const std::string* v, Lines&) {
             // Any other word: as if not given, so the RULES setting decides.
             o.rules_readable = v[0] == "readable" ? 1 : 0;
             return true;
         }},
        {"--rules-file", 1, "the path of a rules file",
         [](Options& o, const std::string* v, Lines&) { return file_path(o.rules_file, v[0]); }},
        {"--write-rules-file", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.write_rules_file, v[0]); }},
        {"--pad-buttons", 1, "a list of MS:BUTTON items",
         [](Options& o, const std::string* v, Lines&) { o.pad_buttons = v[0]; return true; }},
        {"--virtual-pad", 0, "", [](Options& o, const std::string*, Lines&) { o.virtual_pad = 1; return true; }},
        {"--vibration", 1, "off, light or full",
         [](Options& o, const std::string* v, Lines&) {
             o.vibration = v[0] == "off" ? 0 : v[0] == "light" ? 1 : 2;
             return true;
         }},
        {"--pad-symbols", 1, "xbox, ps4 or ps5",
         [](Options& o, const std::string* v, Lines&) {
             o.pad_symbols = v[0] == "xbox" ? 1 : v[0] == "ps4" ? 2 : v[0] == "ps5" ? 3 : 0;
             return true;
         }},
        {"--virtual-type", 1, "a pad type (xbox360, xboxone, ps4 or ps5)",
         [](Options& o, const std::string* v, Lines&) {
             o.virtual_type = v[0];
             o.virtual_pad = 1;
             return true;
         }},
        {"--pad-virtual", 1, "a list of MS:aN=V or MS:bN=V items",
         [](Options& o, const std::string* v, Lines&) {
             o.pad_virtual = v[0];
             o.virtual_pad = 1;
             return true;
         }},
        {"--fast", 0, "", [](Options& o, const std::string*, Lines&) { o.fast = 1; return true; }},
        {"--hiscore", 1, a_file,
         [](Options& o, const std::string* v, Lines&) { return file_path(o.hiscore_path, v[0]); }},
        {"--no-hiscore", 0, "", [](Options& o, const std::string*, Lines&) { o.no_hiscore = 1; return true; }},
        {"--tiles-only", 0, "", [](Options& o, const std::string*, Lines&) { o.tiles_only = 1; return true; }},
        {"--no-board-sprites", 0, "",
         [](Options& o, const std::string*, Lines&) { o.board_sprites = 0; return true; }},
    };
    return table;
}

// The values as the message quotes them, control bytes escaped.
std::string quoted(const std::string* values, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k ? " \"" : "\"") + files::printable(values[k]) + "\"";
    return text;
}

}  // namespace

ParseResult parse_options(int argc, const char* const* argv, Options& options) {
    ParseResult result;
    const auto stop = [&result](std::string line) {
        result.lines.push_back(std::move(line));
        result.go_on = false;
        result.exit_code = 2;
        return result;
    };
    const auto& table = option_table();
    for (int i = 1; i < argc;) {
        const std::string_view arg = argv[i];
        const int left = argc - i - 1;
        const auto def = std::find_if(table.begin(), table.end(), [&](const OptionDef& d) { return d.name == arg; });
        // A value option without its values matches no option.
        if (def == table.end() || def->values > left)
            return stop("Unknown option: " + files::printable(std::string(arg)));
        std::string values[2];
        for (int k = 0; k < def->values; ++k) values[k] = argv[i + 1 + k];
        if (!def->apply(options, values, result.lines)) {
            if (!def->refusal.empty()) return stop(std::string(def->refusal));
            return stop(std::string(def->name) + " needs " + std::string(def->what) + ", not " +
                        quoted(values, def->values));
        }
        i += 1 + def->values;
    }
    // A replay's inputs and the scripted inputs would both drive the game:
    // the replay would be named and then not played.
    if (options.scripted && !options.replay_path.empty()) return stop("--replay and --scripted cannot go together");
    return result;
}

}  // namespace vorblix::app

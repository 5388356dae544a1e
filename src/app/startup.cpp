/*
 * Carries out the start-up before a run. It works out the settings-folder paths, checks the
 * --config path, finds and loads the ROM zip, decodes its program and graphics, resets the machine
 * and loads the rules. load_game runs these steps in a fixed order and stops at the first failure,
 * logging why and ending through end_run with exit code 2. The other helpers are small and pure:
 * the window's scale and placement, the display choices and their log lines, and the high-score
 * path.
 */
#include "app/startup.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/first_run_ui.h"
#include "app/run_files.h"
#include "log/file_start.h"
#include "log/files.h"
#include "log/link_owners.h"
#include "log/log.h"
#include "log/paths.h"
#include "logic/rules.h"
#include "logic/rules_file.h"
#include "machine/decoded_program.h"
#include "machine/routine_table.h"
#include "native/table.h"
#include "romset/firstrun.h"
#include "romset/loader.h"
#include "video/graphics.h"
#include "video/picture.h"
#include "video/png_file.h"

namespace vorblix::app {
namespace {

const char* level_word(int32_t level) {
    return level == 1 ? "light" : level == 2 ? "strong" : "off";
}

// A message that holds outside text (the --rom path, a reason from the zip)
// as the log shows it: control bytes escaped line by line, the message's own
// line breaks kept, nothing cut.
std::string printable_lines(const std::string& text) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t end = text.find('\n', at);
        // Each line is escaped on its own so the breaks between lines survive; the whole text's
        // length is passed as printable's second argument.
        out += files::printable(text.substr(at, end == std::string::npos ? std::string::npos : end - at), text.size());
        if (end == std::string::npos) return out;
        out += '\n';
        at = end + 1;
    }
}

void log_rom_message(const std::string& text) { log::write_line("ROM: " + printable_lines(text)); }

bool refuse(int& exit_code, const std::string& line) {
    log::write_line(printable_lines(line));
    // Returns false so a caller can refuse and leave in one return statement; exit_code is 2 once
    // end_run has written any requested report.
    exit_code = end_run(2);
    return false;
}

}  // namespace

bool settings_files_used(const Options& options) { return !options.scripted && options.replay_path.empty(); }

SettingsPaths settings_paths(const Options& options) {
    SettingsPaths paths;
    // A refused folder leaves all three paths empty, which the rest of the start-up takes as
    // having no settings folder.
    if (options.settings_folder_refused) return paths;
    paths.controls = options.config_path.empty() ? settings::default_controls_path() : options.config_path;
    paths.folder = settings::folder_of(paths.controls);
    paths.settings = settings::file_in_folder(paths.folder, "settings.cfg");
    return paths;
}

void refuse_settings_folder(Options& options) {
    const std::string folder = settings_paths(options).folder;
    std::string why;
    // An empty folder needs no check. A refusal sets a flag that makes settings_paths return empty
    // paths from then on, so this has to run before load_game and anything else that asks for the
    // paths.
    if (folder.empty() || files::links_allow(folder, files::LinkUse::folder, &why)) return;
    options.settings_folder_refused = 1;
    log::write_line("Settings: " + folder + " is not used as the settings folder (" + why + ")");
}

bool config_path_usable(const std::string& config_path, std::string* why) {
    std::error_code ec;
    const auto status = files::path_status(config_path, ec);
    // An empty path (the default is used), a path that is not there yet, and an ordinary file are
    // accepted. Anything else, a folder for example, is refused, and why gets the error text when
    // the status query itself failed.
    if (config_path.empty() || status.type() == std::filesystem::file_type::not_found ||
        std::filesystem::is_regular_file(status))
        return true;
    if (why) *why = ec ? ec.message() : files::not_a_file;
    return false;
}

std::vector<std::string> rom_candidates(const std::string& program_folder) {
    // The program folder comes first, then the current folder; program_folder ends in a separator,
    // and when it is empty the first two names repeat the last two.
    return {program_folder + "gulpo.zip", program_folder + "roms/gulpo.zip", "gulpo.zip",
            "roms/gulpo.zip"};
}

bool dialogs_allowed(const Options& o) {
    // The headless autoplay is a test run too: nobody answers a dialog there.
    return !o.no_dialog && o.dump_frames < 1 && !(o.autoplay_seconds > 0) && !(o.measure_seconds > 0) && o.tick_limit < 1 &&
           o.replay_path.empty() && log::report_path.empty() && o.shot_path.empty() &&
           o.hashlog_path.empty() && !o.scripted;
}

bool load_game(Options& options, RomSet& roms, Machine& machine, int& exit_code) {
    // The settings folder is the folder of the controls file: a folder, a
    // pipe or a device named there would make its parent the settings folder.
    std::string why;
    if (!config_path_usable(options.config_path, &why))
        return refuse(exit_code, "--config needs the path of the controls file; " +
                                     files::printable(options.config_path) + " cannot be one (" + why + ")");

    // >>the ROM zip
    const std::vector<std::string> candidates = rom_candidates(options.program_folder);
    const FirstRunUi ui = stoppable_first_run_ui();
    const SettingsPaths paths = settings_paths(options);
    const firstrun::Logger logger = log_rom_message;
    const char* rom_name = options.rom_path.empty() ? "the ROM zip" : "--rom";
    if (!firstrun::find_rom_zip(options.rom_path, candidates, paths.folder,
                                dialogs_allowed(options) ? &ui : nullptr, logger)) {
        exit_code = end_run(2);  // the finder has said why
        return false;
    }
    // The zip found by the search is an input too.
    if (!files_apart(options, options.rom_path, rom_name, exit_code)) return false;
    log_rom_message("using " + options.rom_path);
    std::string error;
    if (!romset::load_rom_zip(options.rom_path, roms, error))
        return refuse(exit_code, "The ROM zip was not accepted:\n" + error);
    // A program that does not decode is not the game's: refused like a bad zip.
    if (!native::install_rom_program(roms, error))
        return refuse(exit_code, "The ROM zip was not accepted:\n" + error);
    if (!video::decode_graphics(roms, video::graphics))
        return refuse(exit_code, "The graphics ROMs could not be decoded.");

    // >>the machine and the rules
    machine::reset(machine, roms);
    if (!native::build_routine_table(error))
        return refuse(exit_code, "The ROM zip was not accepted:\n" + error);
    logic::reset_rules(logic::loaded_rules());
    // Set before any rules file is read, so a run without one still has its routines; the call
    // after the read picks up what the file changed.
    machine.routines = native::set_rules_mode(options.purist != 0, options.rules_readable != 0);
    if (!options.rules_file.empty()) {
        // A rules file that cannot be read is only logged, and the run goes on with the rules as
        // reset just above.
        if (!read_rules_logged(options.rules_file, false, &error)) log::write_line("Rules file: " + error);
        // A modded file switches to the readable rules, except in Purist mode.
        machine.routines = native::set_rules_mode(options.purist != 0, options.rules_readable != 0);
    }
    return true;
}

bool read_rules_logged(const std::string& path, bool purist, std::string* error) {
    std::string ignored;
    RulesRecord& rules = logic::loaded_rules();
    if (!logic::read_rules_file(path, rules, &ignored, error)) return false;
    log::write_line(logic::rules_loaded_line(path, rules, purist));
    if (!ignored.empty()) log::write_line("Rules file: some lines were ignored:\n" + ignored);
    return true;
}

std::vector<std::string> rules_file_candidates(const std::string& program_folder,
                                               const std::string& settings_folder) {
    std::vector<std::string> candidates = {program_folder + "rules.cfg"};
    if (!settings_folder.empty())
        candidates.push_back(files::utf8_path(files::fs_path(settings_folder) / "rules.cfg"));
    return candidates;
}

bool display_found(const char* requested, const char* driver) {
    // An explicitly requested driver counts as a display. Otherwise the offscreen and dummy
    // drivers, which show nothing, do not, and a null driver name counts as found.
    if (requested && *requested) return true;
    const std::string name = driver ? driver : "";
    return name != "offscreen" && name != "dummy";
}

int32_t window_scale(int32_t scale, bool desktop_known, int32_t desktop_w, int32_t desktop_h) {
    int32_t n = std::max(scale, 1);
    // The loop lowers n until both sizes fit. Scale 4 on 1920 by 1080: 1080 - 79 = 1001 is not
    // above 288 * 4 = 1152, so n drops to 3, where 1001 is above 864 and 1920 is at least 672. A
    // scale of 1 is never lowered.
    if (!desktop_known || n < 2) return n;
    while (n > 1 && (desktop_w < 224 * n || desktop_h - 79 <= 288 * n)) --n;
    return n;
}

int32_t resize_scale(int32_t w, int32_t h, bool panel_shown) {
    // The largest whole scale that fits both ways, never below 1. At 1000 by 900 with the panel
    // shown, 900 / 288 = 3 and 1000 / 352 = 2, so the scale is 2.
    return std::max(1, std::min(h / 288, w / (panel_shown ? 352 : 224)));
}

int32_t window_x_within(int32_t x, int32_t w, int32_t area_x, int32_t area_w) {
    // Computed in 64 bits so that x + w and area_x + area_w cannot overflow. A window past the
    // right edge moves left, then its left edge is held to area_x, which wins when the window is
    // wider than the area. For x 1800, w 400 and an area from 0 to 1920, x becomes 1520.
    const int64_t right = int64_t{area_x} + area_w;
    if (int64_t{x} + w > right) x = static_cast<int32_t>(std::max<int64_t>(right - w, INT32_MIN));
    return std::max(x, area_x);
}

DisplayChoices display_choices(const Options& o, const Settings& s) {
    // -1 marks an option not given, so the saved setting applies; the on/off options can only
    // switch a setting on, never off.
    auto pick = [](int32_t option, int32_t setting) { return option != -1 ? option : setting; };
    DisplayChoices d;
    d.frame.purist = o.purist != 0;
    d.frame.help_panel = s.help_panel != 0;
    d.frame.scanlines = o.scanlines || s.scanlines;
    d.frame.fill = o.fit || s.fill;
    d.frame.mask = pick(o.crt_mask, s.crt_mask);
    d.frame.glow = pick(o.glow, s.glow);
    d.frame.curve = pick(o.curve, s.curve);
    d.smooth = o.smooth_pacing || s.smooth;
    d.borderless = o.borderless || !s.window_frame;
    d.surround = pick(o.surround_mode, s.surround);
    d.frame_rate = pick(o.frame_rate, s.frame_rate);
    return d;
}

std::string high_score_path(const Options& options, const std::string& controls_path) {
    // With no settings folder the file falls back to the current folder, unlike "settings.cfg",
    // which is then not kept.
    if (options.no_hiscore) return "";
    if (!options.hiscore_path.empty()) return options.hiscore_path;
    const std::string folder = settings::folder_of(controls_path);
    return files::utf8_path(files::fs_path(folder.empty() ? "." : folder) / "highscore.txt");
}

std::vector<std::string> display_lines(const DisplayChoices& d) {
    const bool purist = d.frame.purist;
    // Purist mode reports every effect as off or black, whatever the stored levels.
    const char* surround = purist            ? "black (Purist)"
                           : d.surround == 1 ? "cabinet"
                           : d.surround == 2 ? "ambient"
                                             : "black";
    auto level = [purist](int32_t value) { return std::string(purist ? "off (Purist)" : level_word(value)); };
    return {std::string("Surround: ") + surround,
            "Curve: " + level(d.frame.curve),
            "Glow: " + level(d.frame.glow),
            "CRT mask: " + level(d.frame.mask),
            std::string("Display: ") + (d.frame.fill ? "fill" : "whole-number") + " scaling, scanlines " +
                (d.frame.scanlines ? "on" : "off") + ", window frame " + (d.borderless ? "off" : "on")};
}

bool write_machine_picture(const std::string& path) {
    std::string error;
    if (video::write_png_file(path, video::machine_picture.pixels, picture_width, picture_height, &error))
        return true;
    log::write_line("Could not write " + path + " (" + error + ")");
    return false;
}

// Callers return its result, so the exit code passes through unchanged once any report has been
// written.
int end_run(int exit_code) {
    std::string error;
    // The line cannot be in the file that failed, but standard output has it.
    if (!log::report_path.empty() && !log::write_report(&error))
        log::write_line("Could not write the report " + log::report_path + " (" + error + ")");
    return exit_code;
}

}  // namespace vorblix::app

#pragma once
// The start-up that every run shares (the ROM zip, the graphics, the machine
// with its routine table, the rules) and the small decisions of the
// interactive start-up, kept apart from SDL so that tests call them directly.
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "machine/machine.h"
#include "romset/romset.h"
#include "video/frame_plan.h"

namespace vorblix::app {

// The controls file and the settings folder of a run; all empty when there
// is no settings folder.
struct SettingsPaths {
    std::string controls;  // the --config value, else settings::default_controls_path
    std::string folder;    // its folder ("." for a bare file name); empty without a controls path
    std::string settings;  // "settings.cfg" in that folder; empty without one
};

// The display choices in force: the settings with the options over them.
struct DisplayChoices {
    video::FrameSettings frame;  // Purist mode, help panel, fill, mask, glow, curve, scanlines
    uint8_t smooth = 0;
    uint8_t borderless = 0;
    int32_t surround = 0;    // 0 black, 1 cabinet, 2 ambient
    int32_t frame_rate = 1;  // index of pacing::frame_rates
};

// False for a scripted run and a replay: they neither read nor save
// "settings.cfg" and search no "rules.cfg", so that a test run plays the
// standard game. They still read "rom_path.txt" and the controls file (the
// controls are saved when changed), keep achievements and personal bests
// like every run with a settings folder, and a replay keeps the high score.
bool settings_files_used(const Options& options);

// The settings folder of a run and its files (the same for every run); none
// when the start-up refused the folder.
SettingsPaths settings_paths(const Options& options);

// A run as root keeps nothing in a settings folder that is, or lies under,
// a link of another user to a folder that user may not write
// (files::links_allow): the folder is refused as if there were none
// (options.settings_folder_refused), and the log says why. Called once, before
// anything of the folder is used.
void refuse_settings_folder(Options& options);

// False with the reason in *why when --config names something that cannot
// be the controls file: a folder, a pipe or a device (a missing file is
// fine: it is made when the controls are saved).
bool config_path_usable(const std::string& config_path, std::string* why);

// Where the ROM zip is looked for: next to the program, in its "roms"
// folder, then the same two relative to the current folder.
std::vector<std::string> rom_candidates(const std::string& program_folder);

// False when an option says that nobody may be there to answer a dialog.
bool dialogs_allowed(const Options& options);

// The ROM zip found, loaded and accepted; the graphics decoded; the program
// decoded and the machine reset with its routine table; the rules chosen and
// a --rules-file read. False with exit_code 2 when the run ends here (the
// reason is logged and the report written).
bool load_game(Options& options, RomSet& roms, Machine& machine, int& exit_code);

// Reads a rules file into the loaded rules and logs what was loaded, with
// the lines that were ignored. False with the reader's error (not logged).
bool read_rules_logged(const std::string& path, bool purist, std::string* error);

// "rules.cfg" next to the program, then in the settings folder when known.
std::vector<std::string> rules_file_candidates(const std::string& program_folder,
                                               const std::string& settings_folder);

// False when SDL fell back on its own to a video driver without a screen
// (offscreen or dummy) because no display was found: the run would go on
// invisible for ever. A driver that was asked for (requested: the
// SDL_VIDEODRIVER value, null when unset) is always accepted.
bool display_found(const char* requested, const char* driver);

// The window scale: scale, lowered while it is 2 or more and the window
// would not fit a known desktop (79 pixels kept free for the task bar).
int32_t window_scale(int32_t scale, bool desktop_known, int32_t desktop_w, int32_t desktop_h);

// The scale of a window of w x h resized for the side panel or back: the
// whole scale its picture has now (352 columns wide while the panel is
// shown, else 224), at least 1.
int32_t resize_scale(int32_t w, int32_t h, bool panel_shown);

// The left edge for a window w wide whose left edge is x, moved as little
// as needed to lie within a desktop area from area_x, area_w wide (its left
// edge first when the window is wider), so that a window widened for the
// side panel does not run off the screen.
int32_t window_x_within(int32_t x, int32_t w, int32_t area_x, int32_t area_w);

// The display choices of the options over the settings.
DisplayChoices display_choices(const Options& options, const Settings& settings);

// The high-score file: none with --no-hiscore, the --hiscore value, else
// "highscore.txt" in the settings folder (or the current folder without
// one), in every kind of run; a scripted or Purist run keeps no high score
// whatever the path.
std::string high_score_path(const Options& options, const std::string& controls_path);

// The five lines that tell the display choices in force.
std::vector<std::string> display_lines(const DisplayChoices& display);

// Writes the report file when --report named one and returns exit_code; a
// report that cannot be written is said on standard output.
int end_run(int exit_code);

// Writes the machine picture as it was last drawn to path as PNG. False
// after logging "Could not write " + path with the reason.
bool write_machine_picture(const std::string& path);

}  // namespace vorblix::app

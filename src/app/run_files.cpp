/*
 * Gathers the files a run will write and the files it reads or keeps, then looks for an output
 * that names one of them. run_files builds the two labelled lists from the options and the
 * settings paths. file_clash walks the outputs in order and compares each one with the earlier
 * outputs, with every input, and with the settings folder and each folder above it. files_apart
 * runs both before anything is written; on a clash it logs the line and sets the exit code from
 * end_run(2).
 */
#include "app/run_files.h"

#include <filesystem>

#include "log/files.h"
#include "log/log.h"
#include "log/paths.h"
#include "play/slots.h"
#include "romset/firstrun.h"

namespace vorblix::app {

RunFiles run_files(const Options& o, const SettingsPaths& paths, const std::string& rom_path,
                   const std::string& rom_name) {
    RunFiles f;
    // Empty paths are options that were not given; they are left out, so they can never clash.
    const auto output = [&f](const char* name, const std::string& path) {
        if (!path.empty()) f.outputs.push_back({name, path});
    };
    output("--report", log::report_path);
    // The dump path is an output only when at least one frame is to be dumped.
    if (o.dump_frames >= 1) output("--dump", o.dump_path);
    output("--dump-end", o.dump_end_path);
    output("--shot", o.shot_path);
    output("--audio-capture", o.audio_capture_path);
    output("--events", o.events_path);
    output("--stats", o.stats_path);
    output("--hashlog", o.hashlog_path);
    output("--write-rules-file", o.write_rules_file);
    // Read at the start and written when a game sets a record.
    if (!o.no_hiscore) output("--hiscore", o.hiscore_path);

    const auto input = [&f](const std::string& name, const std::string& path) {
        if (!path.empty()) f.inputs.push_back({name, path});
    };
    input(rom_name, rom_path);
    input("--replay", o.replay_path);
    input("--rules-file", o.rules_file);
    // Named after the option only when --config gave the controls file.
    input(o.config_path.empty() ? "the controls file" : "--config", paths.controls);
    input("surround.png next to the program", o.program_folder + "surround.png");
    input("rules.cfg next to the program", o.program_folder + "rules.cfg");
    // Every file of the settings folder: an output there would spoil the
    // next run that reads it, whichever kind of run this one is.
    const std::string& folder = paths.folder;
    f.settings_folder = folder;
    if (!folder.empty()) {
        const auto in_folder = [&](const char* name) {
            input(std::string(name) + " in the settings folder", files::utf8_path(files::fs_path(folder) / name));
        };
        in_folder("settings.cfg");
        in_folder("rules.cfg");
        in_folder("records.cfg");
        in_folder("achievements.cfg");
        if (o.hiscore_path.empty()) in_folder("highscore.txt");
        input("rom_path.txt in the settings folder", firstrun::rom_path_file(folder));
        // The eight save-state slots, each named by its own file name.
        for (int slot = 1; slot <= 8; ++slot) {
            const std::string path = states::slot_file_path(folder, slot);
            input(files::utf8_path(files::fs_path(path).filename()) + " in the settings folder", path);
        }
    }
    return f;
}

namespace {

// The settings folder made absolute (without "." and ".." parts), then
// each folder on its path up to the root.
std::vector<std::string> folder_and_parents(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // When the absolute path cannot be made, the folder as given is used, so the list may then
    // start with a relative path.
    fs::path at = fs::absolute(files::fs_path(folder), ec);
    if (ec) at = files::fs_path(folder);
    at = at.lexically_normal();
    // For example, "/home/u/cfg/" normalizes to a path with an empty file name, and its parent
    // "/home/u/cfg" is the folder itself; the loop then adds "/home/u", "/home" and "/". The guard
    // leaves a bare root as it is.
    if (at.filename().empty() && at.has_relative_path()) at = at.parent_path();  // a trailing separator
    std::vector<std::string> out;
    for (;;) {
        out.push_back(files::utf8_path(at));
        const fs::path up = at.parent_path();
        // The root is its own parent, and a relative path runs out to an empty one; either ends
        // the walk.
        if (up.empty() || up == at) return out;
        at = up;
    }
}

}  // namespace

std::string file_clash(const RunFiles& f, std::string* path) {
    const std::vector<std::string> folders =
        f.settings_folder.empty() ? std::vector<std::string>{} : folder_and_parents(f.settings_folder);
    for (size_t i = 0; i < f.outputs.size(); ++i) {
        const RunFile& out = f.outputs[i];
        const auto clash = [&](const std::string& what) {
            if (path) *path = out.path;
            return what + "; nothing was written";
        };
        const auto same = [&](const RunFile& other) {
            return clash(out.name + " and " + other.name + " name the same file (" + files::printable(out.path) + ")");
        };
        // Only earlier outputs are compared, so each pair of outputs is reported once, under the
        // later one.
        for (size_t k = 0; k < i; ++k)
            if (files::same_file(out.path, f.outputs[k].path)) return same(f.outputs[k]);
        for (const RunFile& in : f.inputs)
            if (files::same_file(out.path, in.path)) return same(in);
        for (size_t k = 0; k < folders.size(); ++k) {
            if (!files::same_file(out.path, folders[k])) continue;
            // Index 0 is the folder itself; the others are its parents.
            const std::string folder =
                k == 0 ? "the settings folder"
                       : "a folder on the path of the settings folder " + files::printable(folders[0]);
            return clash(out.name + " names " + folder + " (" + files::printable(out.path) +
                         "): a file there would keep the settings from being saved");
        }
    }
    return "";
}

bool files_apart(const Options& options, const std::string& rom_path, const std::string& rom_name,
                 int& exit_code) {
    std::string path;
    const std::string line = file_clash(run_files(options, settings_paths(options), rom_path, rom_name), &path);
    if (line.empty()) return true;
    log::write_line(line);
    // A report of the clash would itself write over the other file.
    if (!log::report_path.empty() && files::same_file(log::report_path, path)) log::report_path.clear();
    exit_code = end_run(2);
    return false;
}

}  // namespace vorblix::app

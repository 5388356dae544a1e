#include "app/run_files.h"

#include "log/files.h"
#include "log/log.h"
#include "log/paths.h"
#include "play/slots.h"
#include "romset/firstrun.h"

namespace vorblix::app {

RunFiles run_files(const Options& o, const SettingsPaths& paths, const std::string& rom_path,
                   const std::string& rom_name) {
    RunFiles f;
    const auto output = [&f](const char* name, const std::string& path) {
        if (!path.empty()) f.outputs.push_back({name, path});
    };
    output("--report", log::report_path);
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
    input(o.config_path.empty() ? "the controls file" : "--config", paths.controls);
    input("surround.png next to the program", o.program_folder + "surround.png");
    input("rules.cfg next to the program", o.program_folder + "rules.cfg");
    // Every file of the settings folder: an output there would spoil the
    // next run that reads it, whichever kind of run this one is.
    const std::string& folder = paths.folder;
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
        for (int slot = 1; slot <= 8; ++slot) {
            const std::string path = states::slot_file_path(folder, slot);
            input(files::utf8_path(files::fs_path(path).filename()) + " in the settings folder", path);
        }
    }
    return f;
}

std::string file_clash(const RunFiles& f, std::string* path) {
    for (size_t i = 0; i < f.outputs.size(); ++i) {
        const RunFile& out = f.outputs[i];
        const auto clash = [&](const RunFile& other) {
            if (path) *path = out.path;
            return out.name + " and " + other.name + " name the same file (" + files::printable(out.path) +
                   "); nothing was written";
        };
        for (size_t k = 0; k < i; ++k)
            if (files::same_file(out.path, f.outputs[k].path)) return clash(f.outputs[k]);
        for (const RunFile& in : f.inputs)
            if (files::same_file(out.path, in.path)) return clash(in);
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

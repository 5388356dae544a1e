#pragma once
// The files a run writes and the files it reads or keeps, so that no option
// can write over another file of the same run (the ROM zip, a replay, the
// settings folder's files, or another output).
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"

namespace vorblix::app {

// A file of the run and what names it: an option ("--stats") or the file's
// own name where the run finds it by itself.
struct RunFile {
    std::string name;
    std::string path;
};

struct RunFiles {
    std::vector<RunFile> outputs;  // written by options: --report, --dump, --stats ...
    std::vector<RunFile> inputs;   // read or kept: ROM zip, replay, rules, settings folder ...
    // No output may be this folder or a folder on its path, made yet or
    // not: a file there would keep the folder from being made.
    std::string settings_folder;
};

// The files of a run of these options. rom_path is the ROM zip in use (the
// --rom value before the search); rom_name what named it.
RunFiles run_files(const Options& options, const SettingsPaths& paths, const std::string& rom_path,
                   const std::string& rom_name);

// The first output that is the same file as an input or an earlier output,
// or that is the settings folder or a folder on its path: the line that
// names both, and in *path that output's path. Empty when every output is a
// file of its own.
std::string file_clash(const RunFiles& files, std::string* path = nullptr);

// Checks the run's files before anything is written. False after logging
// the clash; the report is then written only when it is not part of it
// (exit_code 2).
bool files_apart(const Options& options, const std::string& rom_path, const std::string& rom_name,
                 int& exit_code);

}  // namespace vorblix::app

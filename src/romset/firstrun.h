#pragma once
// Finding the ROM zip at start-up: the expected places, the path remembered
// in "rom_path.txt", and in an interactive run a message box and the system's
// file chooser.
#include <functional>
#include <string>
#include <vector>

namespace vorblix {

// The two first-run dialogs. Both are plain functions (they capture nothing).
struct FirstRunUi {
    // Shows text with the button and "Close"; true when the button was chosen.
    bool (*ask)(const std::string& title, const std::string& text, const std::string& button) = nullptr;
    // Lets the user pick a file; true with its path.
    bool (*choose)(std::string& path) = nullptr;
    // False when this system has no file chooser to run; null: there is one.
    bool (*chooser_found)() = nullptr;
    // Why the last ask showed no box (no desktop); empty when it was shown.
    // Null: a box is always shown.
    std::string (*ask_failure)() = nullptr;
};

namespace firstrun {

using Logger = std::function<void(const std::string& text)>;

// Finds a ROM zip that loads. path is the --rom value or empty on input; on
// success it holds the path that loaded. False after the reason was logged
// through logger (or, silently, after the 50th pick). Without a ui nothing
// waits for the user.
bool find_rom_zip(std::string& path, const std::vector<std::string>& candidates,
                  const std::string& settings_folder, const FirstRunUi* ui, const Logger& logger);

// The text shown when no ROM zip was found; folder (may be empty) is where
// the user should put it.
std::string rom_missing_text(const std::string& folder);

// What the search for the ROM zip saw, for the not-found text.
struct RomSearch {
    std::string folder;                 // where the user should put it (may be empty)
    std::vector<std::string> searched;  // every place looked in, in order
    std::string remembered;             // the path in "rom_path.txt"; empty when none
    std::string rom_path_file;          // "rom_path.txt" in the settings folder; empty without one
};
// The not-found text with every place searched, a remembered zip that is
// not there any more, and --rom. no_dialog empty: the dialog offers
// "Choose file"; else no dialog can pick the file and no_dialog says why.
std::string rom_missing_text(const RomSearch& search, const std::string& no_dialog);
// The reason said when a run shows no dialog at all.
std::string no_dialog_text();
// The text shown when the zip at path was refused with the loader's error.
std::string rom_rejected_text(const std::string& path, const std::string& error);
// The settings folder + "/rom_path.txt"; empty without a settings folder.
std::string rom_path_file(const std::string& settings_folder);
// The remembered path; empty when there is none or it cannot be read.
std::string load_remembered_rom_path(const std::string& settings_folder);
// The text logged when the user asked for the file chooser and this system
// has none.
std::string no_chooser_text();
// Remembers path for the next start; false with the reason in *error (when
// given) when there is no settings folder or the file cannot be written.
bool remember_rom_path(const std::string& settings_folder, const std::string& path,
                       std::string* error = nullptr);
// The system's file chooser for the ROM zip; true with the picked path,
// false on cancel, on failure or when this system has no chooser.
bool choose_rom_file(std::string& path);
// True when this system has a file chooser that choose_rom_file can run.
bool file_chooser_found();

}  // namespace firstrun
}  // namespace vorblix

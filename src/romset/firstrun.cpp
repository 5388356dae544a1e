/*
 * Finds the ROM zip at startup and loads it once to check it. The order is: the path the caller
 * gives, else the first candidate that opens, else the path remembered from an earlier run. A
 * missing or rejected file is explained in a box whose button opens a chooser, and each pick is
 * loaded in turn. rom_missing_text and rom_rejected_text build the box texts. remember_rom_path
 * writes a picked path to rom_path.txt in the settings folder, and load_remembered_rom_path reads
 * it back on a later run.
 */
#include "romset/firstrun.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "log/file_read.h"
#include "log/file_start.h"
#include "log/files.h"
#include "log/paths.h"
#include "romset/loader.h"

namespace vorblix::firstrun {
namespace {

// The number of files the user may pick in one run. Each pick lowers the count, and when it
// reaches zero find_rom_zip returns false at once.
constexpr int max_choices = 50;

// A candidate is taken when it is a regular file that opens, and also when
// something else stands under its name (a folder, a pipe, a device): the
// loader then refuses it and says why, rather than the name being passed
// over in silence.
// Nothing here opens anything but a regular file, so no pipe can block.
bool can_open(const std::string& path) {
    std::error_code ec;
    const auto status = files::path_status(path, ec);
    if (!std::filesystem::exists(status)) return false;
    if (!std::filesystem::is_regular_file(status)) return true;
    // A regular file that exists but cannot be opened is passed over, so the search moves on to
    // the next place.
    std::FILE* f = files::open_regular_file(path);
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The places searched: the candidates as given (an empty one is skipped)
// and the remembered path.
std::vector<std::string> places(const std::vector<std::string>& candidates) {
    // The order is kept, so the first candidate that opens wins.
    std::vector<std::string> out;
    for (const std::string& c : candidates)
        if (!c.empty()) out.push_back(c);
    return out;
}

// The part of the first candidate before its last slash or backslash, used as the folder named in
// the missing text. For example, "/opt/game/gulpo.zip" gives "/opt/game" and a bare "gulpo.zip"
// gives "".
std::string folder_of(const std::vector<std::string>& candidates) {
    if (candidates.empty()) return "";
    const std::string& first = candidates.front();
    const size_t cut = first.find_last_of("/\\");
    return cut == std::string::npos ? "" : first.substr(0, cut);
}

}  // namespace

bool find_rom_zip(std::string& path, const std::vector<std::string>& candidates,
                  const std::string& settings_folder, const FirstRunUi* ui, const Logger& logger) {
    // A path the caller gives skips the search completely. It is loaded as it stands, even when
    // nothing is there, so the loader's error is what the user sees.
    std::string trying = path;
    RomSearch search;
    search.folder = folder_of(candidates);
    search.rom_path_file = rom_path_file(settings_folder);
    if (trying.empty()) {
        search.searched = places(candidates);
        for (const std::string& candidate : search.searched) {
            if (can_open(candidate)) {
                trying = candidate;
                break;
            }
        }
        // The remembered file is read only when no candidate opens, so a zip beside the program
        // wins over an earlier choice.
        if (trying.empty()) {
            search.remembered = load_remembered_rom_path(settings_folder);
            if (!search.remembered.empty() && can_open(search.remembered)) trying = search.remembered;
        }
    }
    // The text of a run in which no dialog can pick the file says so, and
    // does not ask for a click.
    const auto missing_text = [&](const std::string& no_dialog) { return rom_missing_text(search, no_dialog); };

    int choices_left = max_choices;
    bool chosen = false;
    // Each pass loads the file in trying. A pass that does not return shows one box and takes one
    // pick for the next pass.
    for (;;) {
        std::string text;
        std::string button;
        if (!trying.empty()) {
            RomSet roms;
            std::string error;
            if (romset::load_rom_zip(trying, roms, error)) {
                // path is written only on success, so on every false return it keeps the caller's
                // value.
                path = trying;
                std::string why;
                // The zip is used anyway; the user learns why it will be asked for again.
                if (chosen && rom_path_file(settings_folder).empty())
                    logger("the ROM zip is not remembered, as there is no settings folder; it is used for this run "
                           "only");
                else if (chosen && !remember_rom_path(settings_folder, trying, &why))
                    logger("could not remember the ROM zip in " + rom_path_file(settings_folder) + " (" +
                           why + "); it is used for this run only");
                // A load that succeeds returns true even when remembering the path failed; that
                // failure is only logged.
                return true;
            }
            text = rom_rejected_text(trying, error);
            button = "Choose another file";
        } else {
            // With nothing to try, no places are given to rom_missing_text, so its text offers the
            // "Choose file" button.
            text = missing_text("");
            button = "Choose file";
        }
        // Without a box and a chooser callback, no dialog can appear. When nothing was found, the
        // explanation is logged with the no-dialog text, which names --rom instead of a button.
        if (!ui || !ui->ask || !ui->choose) {
            logger(trying.empty() ? missing_text(no_dialog_text()) : text);
            return false;
        }
        // chooser_found is optional; when it is left unset, a chooser is taken to exist.
        if (ui->chooser_found && !ui->chooser_found()) {
            // Nothing to pick the file with: the box only explains.
            const std::string explained = trying.empty() ? missing_text(no_chooser_text()) : text + "\n\n" + no_chooser_text();
            ui->ask("Vorblix - ROM needed", explained, "OK");
            logger(explained);
            return false;
        }
        // When ask returns false, ask_failure tells the two cases apart. An empty failure means
        // the user closed the box; otherwise the box could not be shown, and the reason is added
        // to the log line.
        if (!ui->ask("Vorblix - ROM needed", text, button)) {
            const std::string failure = ui->ask_failure ? ui->ask_failure() : std::string();
            if (failure.empty()) logger(text);  // closed by the user
            else if (trying.empty()) logger(missing_text("The dialog could not be shown (" + failure + ")."));
            else logger(text + "\n\nThe dialog could not be shown (" + failure + ").");
            return false;
        }
        std::string picked;
        // A cancelled chooser or an empty pick ends the search, and the text of the last box is
        // logged.
        if (!ui->choose(picked) || picked.empty()) {
            logger(text);
            return false;
        }
        trying = picked;
        chosen = true;
        if (--choices_left == 0) return false;
    }
}

// Gives the text for a folder alone: nothing searched, nothing remembered, and a dialog assumed.
std::string rom_missing_text(const std::string& folder) {
    RomSearch search;
    search.folder = folder;
    return rom_missing_text(search, "");
}

// An empty no_dialog means a dialog offers "Choose file". A non-empty one replaces that offer with
// --rom advice and adds the reason no dialog is shown. The list of places appears only when any
// were searched or remembered.
std::string rom_missing_text(const RomSearch& search, const std::string& no_dialog) {
    std::string text = "The ROM file was not found.\n\nThis program does not contain the game itself. You need "
                       "your own copy of the game's ROM set: a zip file named gulpo.zip.\n\n";
    if (!search.remembered.empty())
        text += "The gulpo.zip chosen in an earlier run is no longer at " + search.remembered +
                " (it may have been moved or deleted).\n\n";
    text += "Put gulpo.zip in the same folder as this program" +
            (search.folder.empty() ? std::string() : " (" + search.folder + ")") + " and start the program again.\n";
    text += no_dialog.empty() ? "Or click \"Choose file\" to pick it now; the program will remember your choice.\n"
                              : "Or start the program with --rom followed by the path of your gulpo.zip.\n";
    if (!no_dialog.empty()) text += "\n" + no_dialog + "\n";
    if (!search.searched.empty() || !search.remembered.empty()) {
        text += "\nPlaces searched:";
        for (const std::string& place : search.searched) text += "\n  " + place;
        if (!search.remembered.empty()) text += "\n  " + search.remembered + " (remembered in " + search.rom_path_file + ")";
        text += "\n";
    }
    if (no_dialog.empty()) text += "You can also name the zip with --rom when you start the program.\n";
    // Every branch above ends the text with "\n", so this drops exactly the final newline.
    text.pop_back();
    return text;
}

std::string no_dialog_text() {
    return "No dialog was shown: this run shows none (--no-dialog, or an option for test runs such as --ticks "
           "or --replay).";
}

// Maps the loader's error to a plain reason: the first table entry whose text occurs in the error
// wins. Wrong sizes or checksums are the reason when none matches. The full error always follows
// under Details.
std::string rom_rejected_text(const std::string& path, const std::string& error) {
    static const struct {
        const char* found;
        const char* reason;
    } reasons[] = {
        {"not a zip", "It is not a zip file, or it is damaged."},
        {"Cannot open", "The file could not be opened. It may have been moved or deleted."},
        {"far too large", "It is far too large to be the ROM zip."},
        {"is missing from the zip",
         "It is a zip file, but some of the game's files are missing from it. It looks like a "
         "different game or an incomplete set."},
        {"is encrypted",
         "It is a zip file protected by a password. The program needs a plain zip file: pack the "
         "ROM files again without a password."},
        {"is packed with a method",
         "It is a zip file packed with a method that the program cannot unpack. Pack the ROM files "
         "again as a standard zip (\"deflate\" or no compression)."},
    };
    // An error that matches no table entry keeps this reason.
    std::string reason =
        "Some of the files inside are not the original ones (wrong size or checksum). It may be a "
        "modified or different version of the ROM set, or the zip is damaged.";
    for (const auto& r : reasons) {
        if (error.find(r.found) != std::string::npos) {
            reason = r.reason;
            break;
        }
    }
    // A file that is there but could not be opened has a reason of its own
    // ("Permission denied", a link loop, not a file): it is said in place of
    // "moved or deleted".
    const size_t put = error.rfind("). Put your own gulpo.zip there.");
    // For example, "Cannot open /x/gulpo.zip (Permission denied). Put your own gulpo.zip there."
    // gives put at ")." and open at the " (" before it, so the reason becomes "The file could not
    // be opened (Permission denied).".
    const size_t open = put == std::string::npos ? put : error.rfind(" (", put);
    if (error.starts_with("Cannot open") && open != std::string::npos)
        reason = "The file could not be opened (" + error.substr(open + 2, put - open - 2) + ").";
    return "This file cannot be used:\n" + path + "\n\n" + reason +
           "\n\nThe program needs the complete, unmodified ROM set of the game, as one zip file "
           "named gulpo.zip.\n\nDetails: " +
           error;
}

std::string rom_path_file(const std::string& settings_folder) {
    // An empty result means there is nowhere to remember a path; find_rom_zip and
    // remember_rom_path test for it.
    return settings_folder.empty() ? "" : settings_folder + "/rom_path.txt";
}

std::string load_remembered_rom_path(const std::string& settings_folder) {
    const std::string file = rom_path_file(settings_folder);
    if (file.empty()) return "";
    std::FILE* f = files::open_regular_file(file);
    if (!f) return "";
    char buffer[4096] = {};
    // At most 4095 bytes are read. strnlen then cuts at the first NUL byte, so a file holding one
    // is read only up to it.
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    // Read as the other text files are: a byte-order mark (Notepad's) is skipped.
    std::string text = files::without_byte_order_mark(std::string(buffer, strnlen(buffer, got)));
    // Only trailing newlines, returns and spaces are cut; leading blanks stay part of the path.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string no_chooser_text() {
    return "No file chooser was found on this system (zenity or kdialog), so the ROM zip cannot be "
           "picked here. Start the program with --rom PATH to name your gulpo.zip, or put it in the "
           "same folder as this program.";
}

bool remember_rom_path(const std::string& settings_folder, const std::string& path, std::string* error) {
    const std::string file = rom_path_file(settings_folder);
    if (file.empty()) {
        if (error) *error = "no settings folder found";
        return false;
    }
    std::error_code ignored;
    // A folder that cannot be created is not reported here, because the write below then fails and
    // gives the error.
    std::filesystem::create_directories(files::fs_path(settings_folder), ignored);
    return files::write_atomically(file, path + "\n", error);
}

}  // namespace vorblix::firstrun

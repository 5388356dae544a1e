#include "play/slots.h"

#include <cstring>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "log/files.h"
#include "log/saver.h"
#include "log/file_read.h"
#include "log/file_start.h"
#include "log/paths.h"
#include "machine/ram_map.h"
#include "play/states.h"

namespace vorblix::states {
namespace {
namespace fs = std::filesystem;

constexpr uint8_t header_magic[4] = {'G', 'L', 'S', 'V'};
constexpr size_t header_size = 20;
// A slot file is a header and a state of a few kilobytes; a much larger
// file is not one of ours and is not read into memory.
constexpr size_t max_slot_file_bytes = 64 * 1024;

bool valid_slot(int slot) { return slot >= 1 && slot <= 8; }

uint8_t byte_at(const Machine& m, uint16_t address) { return machine::read_byte(m.board, address); }

uint32_t current_score(const Machine& m) {
    return play::read_bcd_score(m.board, byte_at(m, ram::current_player) ? ram::score_2 : ram::score_1);
}

uint64_t le(std::span<const uint8_t> bytes, size_t at, int n) {
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | bytes[at + k];
    return v;
}

void put_le(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The file's last-write time in unix seconds; 0 when it cannot be read.
int64_t file_time(const std::string& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(files::fs_path(path), ec);
    if (ec) return 0;
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// "%m-%d %H%M" in local time; empty when the C library cannot make a date of
// the time (a header may hold any 64-bit value).
std::string date_text(int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    if (static_cast<int64_t>(t) != time) return "";
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return "";
#else
    if (!localtime_r(&t, &tm)) return "";
#endif
    char text[32];
    if (std::strftime(text, sizeof text, "%m-%d %H%M", &tm) == 0) return "";
    return text;
}

enum class SlotFile { ok, missing, refused };

SlotFile read_slot(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    std::string text, why;
    const files::ReadStatus status = files::read_whole_file(path, max_slot_file_bytes, text, &why);
    if (status == files::ReadStatus::missing) {
        if (error) *error = "there is no saved state yet (" + path + ")";
        return SlotFile::missing;
    }
    if (status != files::ReadStatus::read) {
        // Said as it is: a slot file that is there is not "empty".
        if (error) *error = status == files::ReadStatus::too_large ? "not a saved state (too large)" : path + ": " + why;
        return SlotFile::refused;
    }
    out.assign(text.begin(), text.end());
    return SlotFile::ok;
}

void show(SlotStore& store, const std::string& text) {
    if (store.show_status)
        store.show_status(text);
    else
        log::write_line("State: " + text);
}

// The label without the slot number and its blank.
std::string label_text(int slot, const SlotInfo& info) {
    std::string label;
    slot_label(label, slot, info);
    return label.substr(2);
}

}  // namespace

std::string slot_file_path(const std::string& folder, int slot) {
    if (folder.empty() || !valid_slot(slot)) return "";
    const std::string name = slot == 1 ? "quicksave.sav" : "slot" + std::to_string(slot) + ".sav";
    return files::utf8_path(files::fs_path(folder) / name);
}

bool read_slot_file(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
    return read_slot(path, out, error) == SlotFile::ok;
}

void make_slot_container(const Machine& m, std::span<const uint8_t> blob, int64_t time,
                         std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(header_size + blob.size());
    out.insert(out.end(), header_magic, header_magic + sizeof header_magic);
    out.push_back(1);
    out.push_back(byte_at(m, ram::current_player) ? 2 : 1);
    out.push_back(byte_at(m, ram::lives));
    const uint8_t level = byte_at(m, ram::level);
    out.push_back(level == 255 ? 255 : static_cast<uint8_t>(level + 1));
    put_le(out, current_score(m), 4);
    put_le(out, static_cast<uint64_t>(time), 8);
    out.insert(out.end(), blob.begin(), blob.end());
}

bool parse_slot_container(std::span<const uint8_t> file, std::vector<uint8_t>& state,
                          SlotInfo* info) {
    if (info) *info = SlotInfo{};
    if (file.empty()) {
        state.clear();
        return false;
    }
    const bool header = file.size() >= header_size &&
                        std::equal(header_magic, header_magic + 4, file.begin()) && file[4] == 1;
    const auto body = header ? file.subspan(header_size) : file;
    state.assign(body.begin(), body.end());
    if (info) {
        info->present = 1;
        info->raw = header ? 0 : 1;
        if (header) {
            info->player = file[5];
            info->lives = file[6];
            info->round = file[7];
            info->score = static_cast<int32_t>(static_cast<uint32_t>(le(file, 8, 4)));
            info->time = static_cast<int64_t>(le(file, 12, 8));
        }
    }
    return true;
}

bool read_slot_info(const std::string& path, SlotInfo& info) {
    info = SlotInfo{};
    std::vector<uint8_t> start;
    if (!files::read_file_start(path, 24, start) || start.empty()) return false;
    std::vector<uint8_t> state;
    parse_slot_container(start, state, &info);
    if (info.raw) info.time = file_time(path);
    return true;
}

void refresh_slot_infos(SlotStore& store) {
    std::vector<uint8_t> state;
    for (int slot = 1; slot <= 8; ++slot) {
        SlotInfo& info = store.infos[slot];
        // A memory copy exists only while the slot's last save could not be
        // written, so it is newer than any file there.
        if (!store.memory[slot].empty())
            parse_slot_container(store.memory[slot], state, &info);
        else
            read_slot_info(slot_file_path(store.folder, slot), info);
    }
}

void slot_label(std::string& out, int slot, const SlotInfo& info) {
    out = std::to_string(slot) + " ";
    if (!info.present) {
        out += "EMPTY";
    } else {
        const std::string date = date_text(info.time);
        if (info.raw) {
            out += date.empty() ? "OLD SAVE" : "OLD SAVE " + date;
        } else {
            if (!date.empty()) out += date + " ";
            // Appended piece by piece: the compiler cannot see the bounds of a
            // literal joined to a temporary string, and warns at no fault.
            out += 'L';
            out += std::to_string(std::min(info.round, 99));
            out += ' ';
            out += std::to_string(info.score);
        }
    }
    if (out.size() > 24) out.resize(24);
}

bool save_to_slot(SlotStore& store, int slot) {
    if (!valid_slot(slot)) return false;
    const Machine& m = *store.machine;
    std::vector<uint8_t> blob, file;
    write_state(m, *store.chip, blob, store.keeper->flags != 0 ? 1 : 0);
    make_slot_container(m, blob, static_cast<int64_t>(std::time(nullptr)), file);

    // The memory copy serves (the menu shows it, a load takes it) until the
    // file holds the same game, so the slot is saved from here on and said
    // so at once; only a file that cannot be written is said again once its
    // save is done, and the copy then stays for the rest of the run.
    store.memory[slot] = file;
    refresh_slot_infos(store);
    const std::string n = std::to_string(slot);
    const std::string shown = " (" + label_text(slot, store.infos[slot]) + ", lives " +
                              std::to_string(store.infos[slot].lives) + ")";
    log::write_line("State: slot " + n + " saved" + shown);
    show(store, slot == 1 ? "saved (F4 loads it)" : "saved to slot " + n);
    struct Outcome {
        std::vector<uint8_t> file;
        bool written = false;
        bool done = false;  // the outcome is taken in
        std::string error;
    };
    const auto out = std::make_shared<Outcome>();
    out->file = std::move(file);
    const std::string path = slot_file_path(store.folder, slot);
    files::queue_save(
        path, files::SaveKind::other, [out, path] { out->written = files::write_atomically(path, out->file, &out->error); },
        [&store, out, slot, n, shown] {
            out->done = true;
            if (out->written) {
                // A later save of the slot keeps its own copy until it is done.
                if (store.memory[slot] == out->file) store.memory[slot].clear();
                refresh_slot_infos(store);
                return;
            }
            const std::string& error = out->error;
            log::write_line("State: slot " + n + " kept in memory only (the file could not be written: " + error +
                            ")" + shown);
            show(store, slot == 1 ? "kept in memory only, the file could not be written (" + error + ")"
                                  : "saved to slot " + n + " (memory only: the file could not be written)");
        },
        [n, path](const files::SaveLoss& loss) {
            log::write_line("State: slot " + n + " " + files::not_saved_words(loss) + " to " + path + " (" +
                            loss.reason + ")");
        });
    // Known here when the save ran at once; a save under way counts as written.
    return !out->done || out->written;
}

bool load_from_slot(SlotStore& store, int slot, bool* was_empty) {
    if (was_empty) *was_empty = false;
    if (!valid_slot(slot)) return false;
    const std::string n = std::to_string(slot);
    const std::string path = slot_file_path(store.folder, slot);
    std::string error;
    std::vector<uint8_t> file;
    // A memory copy is newer than the file (the save after the file failed),
    // so a failed save never brings back an older game.
    const bool from_memory = !store.memory[slot].empty();
    if (from_memory) {
        file = store.memory[slot];
    } else {
        switch (read_slot(path, file, &error)) {
            case SlotFile::missing:
                if (was_empty) *was_empty = true;
                log::write_line("State: slot " + n + " is empty");
                show(store, slot == 1 ? "nothing saved yet (F2 saves)" : "slot " + n + " is empty");
                return false;
            case SlotFile::refused:
                show(store, "could not load: " + error);
                return false;
            case SlotFile::ok:
                break;
        }
    }
    std::vector<uint8_t> state;
    SlotInfo info;
    if (!parse_slot_container(file, state, &info)) {
        if (was_empty) *was_empty = true;
        show(store, "slot " + n + " is empty");
        return false;
    }
    if (info.raw && !from_memory) info.time = file_time(path);

    Machine& m = *store.machine;
    const uint32_t score_before = current_score(m);
    const uint32_t lives_before = byte_at(m, ram::lives);
    uint8_t assist = 1;
    if (!read_state(m, *store.chip, state, &error, &assist)) {
        show(store, "could not load: " + error);
        return false;
    }

    if (store.sync_sprites) store.sync_sprites();
    HighScoreKeeper& keeper = *store.keeper;
    keeper.flags |= assist_state_loaded;
    keeper.best = 0;
    // A state saved before any assist brings its high score with it.
    if (assist == 0) keeper.carried = play::read_bcd_score(m.board, ram::high_score);
    keeper.previous_state = byte_at(m, ram::main_state);
    rewind_clear(*store.rewind);
    if (store.redraw) *store.redraw = 1;

    const bool counts =
        byte_at(m, ram::main_state) == 3 && byte_at(m, ram::current_player) == 0 && (m.board.dip & 0x0C) == 0x08;
    if (store.after_load) store.after_load(counts);
    log::write_line(std::string("Achievements: after the load the game ") +
                    (counts ? "still counts for achievements"
                            : "does not count for achievements (not a running one-player game "
                              "with 3 lives)"));
    log::write_line("State: slot " + n + " loaded (" + label_text(slot, info) + "; score before the load " +
                    std::to_string(score_before) + ", in the machine now " + std::to_string(current_score(m)) +
                    "; lives before the load " + std::to_string(lives_before) + ", in the machine now " +
                    std::to_string(byte_at(m, ram::lives)) + ")");
    show(store,
         "loaded (the high score is now the one this state had; what you score from now on in "
         "this game will not count for records, but achievements still count)");
    return true;
}

void sync_sprite_history(SpriteHistory& history, const Machine& m) {
    const Board& b = m.board;
    std::memcpy(history.previous_attr, b.sprite_attr, sizeof b.sprite_attr);
    std::memcpy(history.current_attr, b.sprite_attr, sizeof b.sprite_attr);
    std::memcpy(history.previous_xy, b.sprite_xy, sizeof b.sprite_xy);
    std::memcpy(history.current_xy, b.sprite_xy, sizeof b.sprite_xy);
}

}  // namespace vorblix::states

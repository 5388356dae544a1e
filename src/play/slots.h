#pragma once
// Eight save slots: files in the settings folder ("quicksave.sav" for slot 1,
// "slot2.sav" to "slot8.sav"), each a "GLSV" header of what the slot menu
// shows and a machine state. A slot whose file cannot be written is kept in
// memory for the rest of the run.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "log/log.h"
#include "machine/machine.h"
#include "play/highscore.h"
#include "play/rewind.h"
#include "sound/chip.h"
#include "video/picture.h"

namespace vorblix {

// What a slot shows.
struct SlotInfo {
    uint8_t present = 0;
    uint8_t raw = 0;   // a bare state without the header ("OLD SAVE")
    int64_t time = 0;  // save time, unix seconds
    int32_t score = 0;
    int32_t round = 0;
    int32_t lives = 0;
    int32_t player = 0;
};

// The slots and everything a save, a load or a rewind step works on. The
// application builds it once; the pointers are to its own records (machine,
// chip, keeper and rewind must be set, the others may stay null).
struct SlotStore {
    std::string folder;  // the settings folder; empty = no slot files
    Machine* machine = nullptr;
    SoundChip* chip = nullptr;
    HighScoreKeeper* keeper = nullptr;
    RewindRing* rewind = nullptr;
    uint8_t* redraw = nullptr;                     // the main loop's redraw flag
    std::array<SlotInfo, 9> infos{};               // index 0 is not used
    std::array<std::vector<uint8_t>, 9> memory{};  // slot files that could not be written
    log::ShowStatus show_status;                   // the status line

    // What other records do after a jump in the game; each may be empty.
    // The sprite history takes the machine's sprites (sync_sprite_history).
    std::function<void()> sync_sprites;
    // After a load: vibration, both event logs, the achievement run (told
    // whether it still counts) and the light bar forget the running game.
    std::function<void(bool achievements_count)> after_load;
    // After a rewind step: the statistics' event log forgets its snapshot and
    // the achievement run stops counting.
    std::function<void()> after_rewind;
    // The main loop's counters that a rewind step advances.
    int32_t* frames_rewound = nullptr;
    uint64_t* tick_count = nullptr;
    int32_t* ticks_this_pass = nullptr;
};

namespace states {

// The folder joined with the slot's file name; empty for an empty folder or
// a slot outside 1..8.
std::string slot_file_path(const std::string& folder, int slot);
// The whole slot file. False with "there is no saved state yet (" + path +
// ")" when it cannot be opened, or "not a saved state (too large)".
bool read_slot_file(const std::string& path, std::vector<uint8_t>& out, std::string* error);
// The slot file: the header from the machine's RAM, then blob.
void make_slot_container(const Machine& m, std::span<const uint8_t> blob, int64_t time,
                         std::vector<uint8_t>& out);
// Splits a slot file into its state and what the slot shows; a file without
// the header is a bare state. False (info zeroed) only for empty input.
bool parse_slot_container(std::span<const uint8_t> file, std::vector<uint8_t>& state,
                          SlotInfo* info);
// What the slot file at path shows, from its first bytes; a bare state takes
// the file's last-write time. False when it cannot be opened or is empty.
bool read_slot_info(const std::string& path, SlotInfo& info);
// Refreshes what slots 1..8 show; a slot kept in memory shows that copy.
void refresh_slot_infos(SlotStore& store);
// "N EMPTY", "N OLD SAVE <date>" or "N <date> L<round> <score>", at most 24
// characters. A time that is no date leaves the date out.
void slot_label(std::string& out, int slot, const SlotInfo& info);

// Saves the running game into slot 1..8, with its log and status lines;
// the file is written away from the game loop once the saver runs. The slot
// is kept in memory until its file is written (for the rest of the run when
// it cannot be, which is said once that write is done). True when the file
// was written or its save is under way; false when the slot is kept in
// memory only or is outside 1..8.
bool save_to_slot(SlotStore& store, int slot);
// Loads slot 1..8 and tells the jump to the other records. True only when a
// state was put in place; on failure the status line tells why, and
// *was_empty (when given) says whether the slot simply held nothing.
bool load_from_slot(SlotStore& store, int slot, bool* was_empty = nullptr);

// Sets both halves of a sprite history (the four 16-byte arrays
// previous_attr, current_attr, previous_xy, current_xy) to the machine's
// sprite attribute and coordinate bytes.
void sync_sprite_history(SpriteHistory& history, const Machine& m);

}  // namespace states
}  // namespace vorblix

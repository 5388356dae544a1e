#pragma once
// Per-level personal bests: for levels 1 to 21 the best score reached at
// the end of the level and the fewest machine frames spent in it, over every
// counted game, kept in "records.cfg" in the settings folder.
#include <array>
#include <cstdint>
#include <string>

#include "log/file_read.h"
#include "log/shared_file.h"

namespace vorblix {

struct PersonalBest {
    int32_t best_score = 0;
    uint32_t fewest_frames = 0;  // both 0: no result yet
};

struct PersonalBests {
    std::array<PersonalBest, 21> levels;  // index = level - 1
    uint8_t save_failed = 0;  // the last write failed (logged): a best is not in the file yet
};

namespace records {

// Folds one finished level into the table: a result without points or frames
// is ignored, levels above 21 count as level 21 (below 1 as level 1), an
// empty entry takes the result whole, else a higher score and fewer frames
// each replace their own value. True when anything changed.
bool fold_level_result(PersonalBests& bests, int32_t level, int32_t score, uint32_t frames);

// The file's text: the header line, then "level L score S frames F" for
// every level with a result.
std::string personal_bests_text(const PersonalBests& bests);

// Reads path into bests: each line that reads "level %d score %d frames %u"
// with a level of 1 to 21 and a score of 0 or more sets that level (a later
// line wins); other lines are skipped. A missing or unreadable file leaves
// bests as they are; the status says which, with the reason in *why. No
// line is logged.
files::ReadStatus read_personal_bests(PersonalBests& bests, const std::string& path, std::string* why = nullptr);
// The same for the file's text.
void read_personal_bests_text(PersonalBests& bests, const std::string& text);

// Another copy's table into ours, level by level: the higher score and the
// fewer frames; an empty entry takes the other whole.
void merge_personal_bests(PersonalBests& bests, const PersonalBests& there);
// Under the file's lock: merges what the file holds now into bests (another
// copy of the program may have saved since this one read it) and writes the
// result, waiting up to wait_ms for the lock. False with the reason; bests
// keep the merged values either way.
bool save_personal_bests_merged(PersonalBests& bests, const std::string& path, std::string& error,
                                int wait_ms = files::play_wait_ms);

// Folds a finished level in and, when it improved a best (or one is still
// unsaved) and path is not empty, saves the table merged with the file,
// away from the game loop once the saver runs. A failed write is logged
// once, with its reason, until a write succeeds again; the bests stay
// unsaved and the next level result tries again.
void keep_level_result(PersonalBests& bests, const std::string& path, int32_t level, int32_t score, uint32_t frames);
// At exit: unsaved bests saved once more, waiting up to wait_ms for the
// lock; when that fails too, the log says they are not saved and why.
void save_personal_bests_at_exit(PersonalBests& bests, const std::string& path, int wait_ms);

}  // namespace records
}  // namespace vorblix

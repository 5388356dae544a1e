/*
 * Keeps the per-level table of best scores and fewest frames, and converts it to and from its text
 * file. A finished level is folded into the table, and an improvement queues a save on the saver.
 * The save's work step reads the file under its lock, merges it with a copy of the table and
 * writes the result. Its completion step merges that result back into the live table and logs the
 * outcome, while a separate handler logs a save that was lost. Merging always keeps the higher
 * score and the fewer frames, so several copies of the program can share one file.
 */
#include "play/personal_bests.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "log/files.h"
#include "log/log.h"
#include "log/saver.h"
#include "log/shared_file.h"

namespace vorblix::records {
namespace {

// A file line with score 0 and frames 0 also reads back as empty.
bool empty(const PersonalBest& e) { return e.best_score == 0 && e.fewest_frames == 0; }

// Another copy's entry into ours: the higher score and the fewer frames.
void merge_entry(PersonalBest& mine, const PersonalBest& there) {
    // A fewest_frames of 0 means no time is known, so it never wins the minimum; for example, mine
    // {500, 0} merged with there {300, 900} gives {500, 900}.
    if (empty(there)) return;
    if (empty(mine)) {
        mine = there;
        return;
    }
    mine.best_score = std::max(mine.best_score, there.best_score);
    if (there.fewest_frames != 0 && (mine.fewest_frames == 0 || there.fewest_frames < mine.fewest_frames))
        mine.fewest_frames = there.fewest_frames;
}

// The bests saved away from the game loop, and the save's log lines;
// at_exit: the last try.
void save_bests(PersonalBests& bests, const std::string& path, int wait_ms, bool at_exit) {
    // With no path nothing is queued, and save_failed keeps its value.
    if (path.empty()) return;
    struct Outcome {
        PersonalBests saved_bests;  // with what the file held merged in
        bool saved = false;
        std::string error;
    };
    // The worker and the completion step share the outcome, and the worker works on this copy
    // rather than the live table. The completion step holds a reference to bests, so the table
    // must still exist when that step runs.
    const auto out = std::make_shared<Outcome>();
    out->saved_bests = bests;
    files::queue_save(
        path, files::SaveKind::record,
        [out, path, wait_ms] {
            out->saved = save_personal_bests_merged(out->saved_bests, path, out->error, wait_ms);
        },
        [&bests, out, path, at_exit] {
            // The live table may have gained results while the save ran, so the saved values are
            // merged in rather than copied over.
            merge_personal_bests(bests, out->saved_bests);
            files::log_kept_save("Records", "personal bests", path, out->saved, out->error, at_exit,
                                 bests.save_failed);
        },
        [path](const files::SaveLoss& loss) {
            log::write_line(std::string("Records: the new personal bests ") + files::not_saved_words(loss, true) +
                            " to " + path + " (" + loss.reason + ")");
        });
}

}  // namespace

bool fold_level_result(PersonalBests& bests, int32_t level, int32_t score, uint32_t frames) {
    if (score <= 0 || frames == 0) return false;
    // Levels outside the range are clamped: level 25 goes to index 20 and level 0 to index 0.
    PersonalBest& e = bests.levels[static_cast<size_t>(std::clamp(level, 1, 21) - 1)];
    if (empty(e)) {
        e = PersonalBest{score, frames};
        return true;
    }
    bool changed = false;
    if (score > e.best_score) e.best_score = score, changed = true;
    if (frames < e.fewest_frames) e.fewest_frames = frames, changed = true;
    return changed;
}

std::string personal_bests_text(const PersonalBests& bests) {
    std::string text =
        "# Gulpo port personal bests (one line per level: best score at the end of the level, fastest time in "
        "machine frames, 60.606 per second)\n";
    for (size_t i = 0; i < bests.levels.size(); ++i) {
        const PersonalBest& e = bests.levels[i];
        if (empty(e)) continue;
        // The longest possible line, "level 21 score -2147483648 frames 4294967295", fits in 80
        // bytes.
        char line[80];
        std::snprintf(line, sizeof line, "level %d score %d frames %u\n", static_cast<int>(i + 1), e.best_score,
                      e.fewest_frames);
        text += line;
    }
    return text;
}

void read_personal_bests_text(PersonalBests& bests, const std::string& text) {
    std::istringstream in(files::without_byte_order_mark(text));
    std::string line;
    while (std::getline(in, line)) {
        int level = 0, score = 0;
        unsigned frames = 0;
        // The header line starts with "#", so it fails this match and is skipped; text after the
        // three numbers is ignored.
        if (std::sscanf(line.c_str(), "level %d score %d frames %u", &level, &score, &frames) != 3) continue;
        // Frames are not checked, so a line with score 0 and frames 0 leaves that level empty.
        if (level < 1 || level > 21 || score < 0) continue;
        bests.levels[static_cast<size_t>(level - 1)] = PersonalBest{score, frames};
    }
}

files::ReadStatus read_personal_bests(PersonalBests& bests, const std::string& path, std::string* why) {
    std::string text;
    const files::ReadStatus status = files::read_whole_file(path, files::small_text_cap, text, why);
    // A missing or unreadable file leaves bests untouched.
    if (status == files::ReadStatus::read) read_personal_bests_text(bests, text);
    return status;
}

void merge_personal_bests(PersonalBests& bests, const PersonalBests& there) {
    for (size_t i = 0; i < bests.levels.size(); ++i) merge_entry(bests.levels[i], there.levels[i]);
}

bool save_personal_bests_merged(PersonalBests& bests, const std::string& path, std::string& error, int wait_ms) {
    return files::merge_into_file(
        path, files::small_text_cap,
        [&](const std::string& now, std::string& merged, std::string&) {
            PersonalBests there;
            read_personal_bests_text(there, now);
            // This updates bests itself, which in the queued save is the worker's copy; the
            // callback always asks for a write.
            merge_personal_bests(bests, there);
            merged = personal_bests_text(bests);
            return files::Merge::write;
        },
        &error, files::Unreadable::keep, wait_ms);
}

void keep_level_result(PersonalBests& bests, const std::string& path, int32_t level, int32_t score, uint32_t frames) {
    // A best whose save failed is saved with the next result, better or not.
    if (fold_level_result(bests, level, score, frames) || bests.save_failed)
        save_bests(bests, path, files::play_wait_ms, false);
}

void save_personal_bests_at_exit(PersonalBests& bests, const std::string& path, int wait_ms) {
    // A save still under way says itself how it ends.
    if (bests.save_failed && !files::save_outstanding(path)) save_bests(bests, path, wait_ms, true);
}

}  // namespace vorblix::records

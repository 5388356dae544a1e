#include "play/achievements.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "log/file_read.h"
#include "log/files.h"
#include "log/log.h"
#include "log/paths.h"
#include "log/saver.h"
#include "log/shared_file.h"

namespace vorblix::achievements {
namespace {

constexpr const char* file_header =
    "# Gulpo port achievements (unlocked KEY UNIX-TIME); delete a line to lock it again";

enum Id : int32_t {
    first_pellet = 0,
    first_fruit = 1,
    fruit_cherry = 2,
    fruit_key = 9,
    fruit_five = 10,
    chain_1 = 11,
    chain_2 = 12,
    chain_4 = 14,
    chain_fruit = 15,
    round_2 = 16,
    round_17 = 20,
    peaceful = 21,
};

bool chain_of_four(const GameEvent& e) { return e.kind == event_ghost_eaten && e.value == 4; }

int32_t fruit_kind_count(const Achievements& a) { return std::popcount(a.fruit_kinds & 0xFFu); }

// A GAME START decides whether the new game counts: player 1 with three lives.
void start_game(Achievements& a, const GameEvent& e) {
    a.run_counts = e.value == 3 && e.player == 1;
    a.level = 1;
    a.streak = 0;
    a.ghost_eaten_this_round = a.died_this_round = 0;
    a.chains_this_round = a.fruits_this_round = 0;
    a.fruit_kinds = 0;
}

void update_counters(Achievements& a, const GameEvent& e) {
    switch (e.kind) {
        case event_level:
            a.chains_this_round = a.fruits_this_round = 0;
            a.ghost_eaten_this_round = a.died_this_round = 0;
            a.level = e.value;
            break;
        case event_ghost_eaten:
            a.ghost_eaten_this_round = 1;
            if (e.value == 4) ++a.chains_this_round;
            break;
        case event_death: a.died_this_round = 1; break;
        case event_round_cleared:
            a.streak = a.ghost_eaten_this_round || a.died_this_round ? 0 : a.streak + 1;
            break;
        case event_fruit_eaten:
            ++a.fruits_this_round;
            if (e.value >= 0 && e.value <= 7) a.fruit_kinds |= 1u << e.value;
            break;
        default: break;
    }
}

void process_event(Achievements& a, const GameEvent& e, bool counting, int64_t now) {
    if (e.kind == event_game_start) start_game(a, e);
    a.unlocked_by_event.clear();
    if (!counting) {
        // A game that was not standard or assisted at any moment never
        // counts again, even when the setting is put back.
        a.run_counts = 0;
    } else if (a.run_counts && e.player == 1) {
        update_counters(a, e);
        for (int32_t id = 0; id < achievement_total; ++id) {
            if (a.unlocked[size_t(id)] || !condition_met(a, id, e)) continue;
            a.unlocked[size_t(id)] = 1;
            a.unlock_time[size_t(id)] = now;
            a.dirty = 1;
            a.unlocked_by_event.push_back(id);
        }
    }
    a.unlocked_this_tick.insert(a.unlocked_this_tick.end(), a.unlocked_by_event.begin(), a.unlocked_by_event.end());
    ++a.events_processed;
}

// The file's line of a kept line.
std::string kept_file_line(const std::string& kept) { return "unlocked " + kept + "\n"; }

// Leaves out the oldest kept lines (the first in the file) until the file's
// text is no larger than the reader takes; returns how many were left out.
size_t fit_kept_lines(Achievements& a) {
    size_t size = file_text(a).size();
    size_t drop = 0;
    for (; size > max_file_bytes && drop < a.kept_lines.size(); ++drop)
        size -= kept_file_line(a.kept_lines[drop]).size();
    a.kept_lines.erase(a.kept_lines.begin(), a.kept_lines.begin() + std::ptrdiff_t(drop));
    return drop;
}

int key_index(const char* key) {
    for (int i = 0; i < achievement_total; ++i)
        if (std::string(table()[size_t(i)].key) == key) return i;
    return -1;
}

// What a save came to, for the main thread to take in.
struct SaveOutcome {
    Achievements record;       // the record saved, with what the file held merged in
    bool saved = false;
    std::string error;
    std::string set_aside_as;  // the damaged file was set aside under this name
    size_t left_out = 0;       // kept lines left out to fit the file's cap
};

// The save itself, on the record of the outcome: merged with the file under
// its lock, waiting up to wait_ms. Touches nothing else: it may run on the
// saver's thread.
void save_now(SaveOutcome& out, const std::string& path, int wait_ms) {
    Achievements& a = out.record;
    out.saved = files::merge_into_file(
        path, max_file_bytes,
        [&](const std::string& now, std::string& merged, std::string& why) {
            Achievements there;
            if (read_text(there, now)) {
                // What another copy of the program unlocked since this one
                // read the file stays.
                merge_unlocked(a, there);
            } else {
                // Nothing in it reads: kept aside for the user to look at,
                // as at start-up, and the run's unlocks written.
                out.set_aside_as = files::set_aside(path, ".bad");
                if (out.set_aside_as.empty()) {
                    why = "it is damaged and could not be set aside";
                    return files::Merge::fail;
                }
            }
            // The kept lines must not grow the file past what its reader
            // takes, or every unlock would be lost at the next start.
            out.left_out = fit_kept_lines(a);
            merged = file_text(a);
            return files::Merge::write;
        },
        &out.error, files::Unreadable::keep, wait_ms);
}

// The outcome taken into the record, with the save's log lines; at_exit:
// the last try.
void take_outcome(Achievements& a, const SaveOutcome& out, const std::string& path, bool at_exit) {
    if (!out.set_aside_as.empty())
        log::write_line("Achievements: the file " + path + " was damaged; it was set aside as " +
                        files::utf8_path(files::fs_path(out.set_aside_as).filename()));
    if (out.saved && out.left_out > 0)
        log::write_line("Achievements: " + path + " would have grown past 1 MB: left out the oldest " +
                        std::to_string(out.left_out) + (out.left_out == 1 ? " line" : " lines") +
                        " of achievements this version does not know");
    if (out.saved) {
        // What other copies had saved comes in; the record is clean unless
        // something was unlocked while the save was under way, which is
        // then saved at the next tick.
        bool newer = false;
        for (size_t i = 0; i < a.unlocked.size(); ++i) newer |= a.unlocked[i] && !out.record.unlocked[i];
        merge_unlocked(a, out.record);
        // The kept lines as written, the oldest left out to fit.
        a.kept_lines = out.record.kept_lines;
        if (newer)
            a.retry_tick = 0;
        else
            a.dirty = 0;
    }
    files::log_kept_save("Achievements", "unlocks", path, out.saved, out.error, at_exit, a.save_failed);
}

// A dirty record saved away from the game loop.
void save_and_log(Achievements& a, const std::string& path, int wait_ms, bool at_exit) {
    if (!a.dirty || path.empty()) return;
    const auto out = std::make_shared<SaveOutcome>();
    out->record = a;
    files::queue_save(
        path, files::SaveKind::record, [out, path, wait_ms] { save_now(*out, path, wait_ms); },
        [&a, out, path, at_exit] { take_outcome(a, *out, path, at_exit); },
        [path](const files::SaveLoss& loss) {
            log::write_line(std::string("Achievements: the new unlocks ") + files::not_saved_words(loss, true) + " to " +
                            path + " (" + loss.reason + ")");
        });
}

}  // namespace

const std::array<AchievementDef, achievement_total>& table() {
    static const std::array<AchievementDef, achievement_total> rows = {{
        {"first_pellet", "POWER UP", "EAT A POWER PELLET."},
        {"first_fruit", "FRUIT SALAD", "EAT A BONUS FRUIT."},
        {"fruit_cherry", "CHERRY PICKER", "EAT A CHERRY IN ROUND 1."},
        {"fruit_strawberry", "BERRY GOOD", "EAT A STRAWBERRY IN ROUND 2."},
        {"fruit_orange", "ZESTY", "EAT AN ORANGE IN ROUND 3 OR 4."},
        {"fruit_apple", "APPLE A DAY", "EAT AN APPLE IN ROUND 5 OR 6."},
        {"fruit_melon", "SWEET MELON", "EAT A MELON IN ROUND 7 OR 8."},
        {"fruit_skyvane", "SPACE SNACK", "EAT A SKYVANE IN ROUND 9 OR 10."},
        {"fruit_bell", "BELL RINGER", "EAT A BELL IN ROUND 11 OR 12."},
        {"fruit_key", "KEY MASTER", "EAT A KEY IN ROUND 13 OR LATER."},
        {"fruit_five", "FRUIT BASKET", "EAT FIVE DIFFERENT FRUITS IN ONE GAME."},
        {"chain_1", "GHOST BUSTER", "EAT ALL FOUR GHOSTS ON ONE POWER PELLET."},
        {"chain_2", "DOUBLE CHAIN", "DO IT TWICE IN ONE ROUND."},
        {"chain_3", "TRIPLE CHAIN", "DO IT THREE TIMES IN ONE ROUND."},
        {"chain_4", "CHAIN REACTION", "DO IT ON ALL FOUR PELLETS OF A ROUND."},
        {"chain_fruit", "GHOST FEAST", "FOUR CHAINS AND TWO FRUITS IN ONE ROUND."},
        {"round_2", "WARMING UP", "CLEAR ROUND 2."},
        {"round_5", "HIGH FIVE", "CLEAR ROUND 5."},
        {"round_9", "NINE LIVES", "CLEAR ROUND 9."},
        {"round_13", "LUCKY THIRTEEN", "CLEAR ROUND 13."},
        {"round_17", "SEVENTEEN", "CLEAR ROUND 17."},
        {"peaceful", "PEACEFUL RUN", "CLEAR THREE ROUNDS IN A ROW WITHOUT EATING A GHOST OR DYING."},
    }};
    return rows;
}

const std::array<int32_t, 5>& round_levels() {
    static const std::array<int32_t, 5> levels = {2, 5, 9, 13, 17};
    return levels;
}

const char* title_of(int32_t id) {
    return table()[size_t(id >= 0 && id < achievement_total ? id : 0)].title;
}

// >>the file

bool read_text(Achievements& a, const std::string& file_text) {
    const std::string text = files::without_byte_order_mark(file_text);
    Achievements read = a;
    int counted = 0, scanned = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '\r' || line[0] == '#') continue;
        ++counted;
        char key[100] = {};
        long long time = 0;
        if (std::sscanf(line.c_str(), "unlocked %99s %lld", key, &time) < 1) continue;
        ++scanned;
        const int id = key_index(key);
        if (id >= 0) {
            read.unlocked[size_t(id)] = 1;
            read.unlock_time[size_t(id)] = time;  // the same key twice: the last wins
        } else {
            read.kept_lines.push_back(std::string(key) + " " + std::to_string(time));
        }
    }
    if (counted > 0 && scanned == 0) return false;
    a = std::move(read);
    return true;
}

int read_file(Achievements& a, const std::string& path, uint8_t* set_aside, std::string* why,
              std::string* set_aside_as) {
    if (set_aside) *set_aside = 0;
    std::string text;
    const files::ReadStatus status = files::read_whole_file(path, max_file_bytes, text, why);
    if (status == files::ReadStatus::missing) return 0;
    if (status != files::ReadStatus::read) return -1;
    if (read_text(a, text)) return 1;
    // Nothing in it could be read: it is kept aside for the user to look
    // at, rather than overwritten by the next unlock.
    const std::string name = files::set_aside(path, ".bad");
    if (name.empty()) {
        if (why) *why = "it is damaged and could not be set aside";
        return -1;
    }
    if (set_aside) *set_aside = 1;
    if (set_aside_as) *set_aside_as = name;
    return 1;
}

std::string file_text(const Achievements& a) {
    std::string text = std::string(file_header) + "\n";
    for (int i = 0; i < achievement_total; ++i)
        if (a.unlocked[size_t(i)])
            text += std::string("unlocked ") + table()[size_t(i)].key + " " +
                    std::to_string(a.unlock_time[size_t(i)]) + "\n";
    for (const std::string& kept : a.kept_lines) text += kept_file_line(kept);
    return text;
}

void merge_unlocked(Achievements& a, const Achievements& there) {
    for (size_t i = 0; i < size_t(achievement_total); ++i) {
        if (!there.unlocked[i]) continue;
        // Both unlocked it: the first unlock is the one kept.
        if (!a.unlocked[i] || (there.unlock_time[i] != 0 && there.unlock_time[i] < a.unlock_time[i]))
            a.unlock_time[i] = there.unlock_time[i];
        a.unlocked[i] = 1;
    }
    // The keys held, looked up rather than searched: a file near the cap
    // keeps some 30,000 lines, which a search per line took seconds over.
    const auto key_of = [](const std::string& line) { return line.substr(0, line.find(' ')); };
    std::unordered_set<std::string> held;
    for (const std::string& mine : a.kept_lines) held.insert(key_of(mine));
    for (const std::string& line : there.kept_lines)
        if (held.insert(key_of(line)).second) a.kept_lines.push_back(line);
}

void save_if_dirty(Achievements& a, const std::string& path, int wait_ms) { save_and_log(a, path, wait_ms, false); }

void save_at_exit(Achievements& a, const std::string& path, int wait_ms) {
    // A save still under way says itself how it ends.
    if (!files::save_outstanding(path)) save_and_log(a, path, wait_ms, true);
}

// >>the rules

bool condition_met(const Achievements& a, int32_t id, const GameEvent& e) {
    if (id < 0 || id >= achievement_total) return false;
    const bool fruit = e.kind == event_fruit_eaten;
    if (id == first_pellet) return e.kind == event_energizer;
    if (id == first_fruit) return fruit;
    if (id >= fruit_cherry && id <= fruit_key) return fruit && e.value == id - fruit_cherry;
    if (id == fruit_five) return fruit && fruit_kind_count(a) > 4;
    if (id == chain_1) return chain_of_four(e);
    if (id >= chain_2 && id <= chain_4) return chain_of_four(e) && a.chains_this_round > id - chain_1;
    if (id == chain_fruit)
        return (e.kind == event_ghost_eaten || fruit) && a.chains_this_round > 3 && a.fruits_this_round > 1;
    if (id >= round_2 && id <= round_17)
        return e.kind == event_round_cleared && a.level == round_levels()[size_t(id - round_2)];
    return e.kind == event_round_cleared && a.streak > 2;  // peaceful
}

void process_events(Achievements& a, const GameEventLog& log, bool counting, int64_t now) {
    a.unlocked_this_tick.clear();
    if (log.events.size() < a.events_processed) a.events_processed = 0;
    while (a.events_processed < log.events.size()) process_event(a, log.events[a.events_processed], counting, now);
}

int32_t goal(int32_t id) {
    switch (id) {
        case fruit_five: return 5;
        case chain_2: return 2;
        case chain_2 + 1: return 3;
        case chain_4: return 4;
        case chain_fruit: return 6;
        case peaceful: return 3;
        default: return id >= round_2 && id <= round_17 ? round_levels()[size_t(id - round_2)] : 0;
    }
}

int32_t progress(const Achievements& a, int32_t id) {
    if (!a.run_counts) return 0;
    int32_t sum = 0;
    if (id == fruit_five) sum = fruit_kind_count(a);
    else if (id >= chain_2 && id <= chain_4) sum = a.chains_this_round;
    else if (id == chain_fruit) sum = std::min(a.chains_this_round, 4) + std::min(a.fruits_this_round, 2);
    else if (id >= round_2 && id <= round_17) sum = a.level - 1;
    else if (id == peaceful) sum = a.streak;
    return std::clamp(sum, 0, goal(id));
}

uint64_t unlocked_bits(const Achievements& a) {
    uint64_t bits = 0;
    for (int i = 0; i < achievement_total; ++i)
        if (a.unlocked[size_t(i)]) bits |= uint64_t{1} << i;
    return bits;
}

int32_t unlocked_count(const Achievements& a) { return std::popcount(unlocked_bits(a)); }

void after_load(Achievements& a, int32_t level, bool counts) {
    a.level = level;
    a.run_counts = counts ? 1 : 0;
    a.streak = 0;
    a.ghost_eaten_this_round = a.died_this_round = 0;
    a.chains_this_round = a.fruits_this_round = 0;
    a.fruit_kinds = 0;
}

void draw_toast(const GraphicsTable& font, Canvas& c, int32_t id) {
    overlay::fill_rect(c, 8, 26, 208, 30, 0x000028);
    overlay::draw_rect(c, 8, 26, 208, 30, 0x00C000);
    overlay::draw_text(font, c, 32, 31, "ACHIEVEMENT UNLOCKED", 0x00FF00);
    const std::string title = title_of(id);
    overlay::draw_text(font, c, 112 - 4 * int(title.size()), 43, title.c_str(), 0xFFFFFF);
}

}  // namespace vorblix::achievements

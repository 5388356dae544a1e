#include "app/records.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/menu_model.h"
#include "app/settings.h"
#include "log/files.h"
#include "log/log.h"
#include "log/saver.h"
#include "log/shared_file.h"
#include "machine/ram_map.h"
#include "video/graphics.h"

namespace vorblix::app {
namespace {

// The part of the exit's bound after the last lock wait has ended, for the
// saves to report what that wait came to.
constexpr int outcome_grace_ms = 500;

// A key press this soon after the summary page appeared is one the player
// meant for the game.
constexpr uint32_t summary_grace_ms = 700;

static_assert(achievement_count == achievement_total);

// The achievement table as the menu reads it.
const AchievementText* menu_achievement_texts() {
    static const std::array<AchievementText, achievement_total> texts = [] {
        std::array<AchievementText, achievement_total> t{};
        for (int i = 0; i < achievement_total; ++i) {
            const AchievementDef& d = achievements::table()[size_t(i)];
            t[size_t(i)] = AchievementText{d.title, d.description};
        }
        return t;
    }();
    return texts.data();
}

// path through a temporary file, with the reason when it fails.
bool write_text_file(const std::string& path, const std::string& text) {
    std::string error;
    if (files::write_atomically(path, text, &error, files::Folders::existing)) return true;
    log::write_line("Cannot write " + path + " (" + error + ")");
    return false;
}

// Without a settings folder there is nowhere to keep what the run adds:
// said at the start, never dropped without a word.
void log_not_kept(const char* area, const char* what) {
    log::write_line(std::string(area) + ": not kept, as there is no settings folder; the " + what +
                    " of this run are lost when it ends");
}

}  // namespace

std::string achievements_path(const std::string& settings_folder) {
    return settings::file_in_folder(settings_folder, "achievements.cfg");
}

std::string records_path(const std::string& settings_folder) {
    return settings::file_in_folder(settings_folder, "records.cfg");
}

void start_personal_bests(Run& r) {
    r.game.personal_bests = PersonalBests{};
    r.game.records_path = records_path(r.paths.folder);
    if (r.game.records_path.empty()) {
        log_not_kept("Records", "personal bests");
        return;
    }
    std::string why;
    if (records::read_personal_bests(r.game.personal_bests, r.game.records_path, &why) == files::ReadStatus::read ||
        why.empty())
        return;
    // Never replaced unread: the earlier bests may be in it.
    log::write_line("Records: " + settings::unread_line(r.game.records_path, why));
    r.game.records_path.clear();
}

void start_records(Run& r) {
    r.game.run_stats = RunStats{};
    r.game.events = GameEventLog{};
    r.game.stats_text.clear();
    r.game.taken_results.clear();
    stats::reset_run_stats(r.game.run_stats, true);
    menu::set_achievement_table(menu_achievement_texts());

    r.game.achievements = Achievements{};
    r.game.achievements_path = achievements_path(r.paths.folder);
    if (r.game.achievements_path.empty()) {
        log_not_kept("Achievements", "unlocks");
        return;
    }
    uint8_t set_aside = 0;
    std::string why, set_aside_as;
    const int result = achievements::read_file(r.game.achievements, r.game.achievements_path, &set_aside, &why, &set_aside_as);
    if (result == 0) return;
    if (result < 0) {
        // Never replaced unread: earlier unlocks may be in it.
        log::write_line("Achievements: " + settings::unread_line(r.game.achievements_path, why));
        r.game.achievements_path.clear();
    } else if (set_aside)
        log::write_line("Achievements: the file " + r.game.achievements_path + " was damaged; it was set aside as " +
                        std::filesystem::path(set_aside_as).filename().string() + " and nothing is unlocked");
    else
        log::write_line("Achievements: loaded " + r.game.achievements_path + " (" +
                        std::to_string(achievements::unlocked_count(r.game.achievements)) + " unlocked)");
}

void install_record_pages(Run& r) {
    r.pages.toast = [](Canvas& c, int32_t id) { achievements::draw_toast(video::graphics, c, id); };
    r.pages.summary_page = [&r](Canvas& c) { stats::draw_summary_page(video::graphics, c, r.game.summary); };
}

void forget_event_snapshots(Run& r) {
    r.game.events.has_previous = 0;
    stats::reset_run_stats(r.game.run_stats, false);
}

void records_after_load(Run& r, bool achievements_count) {
    forget_event_snapshots(r);
    achievements::after_load(r.game.achievements, machine::read_byte(r.game.machine.board, ram::level) + 1, achievements_count);
}

void records_after_rewind(Run& r) {
    stats::reset_run_stats(r.game.run_stats, false);
    r.game.achievements.run_counts = 0;
}

void reset_game_records(Run& r) {
    r.game.events.has_previous = 0;
    r.game.events.calls = 0;
    stats::reset_run_stats(r.game.run_stats, true);
    r.game.achievements.run_counts = 0;
    r.toasts = overlay::ToastQueue{};
    r.game.summary_until = 0;
}

bool close_summary_page(Run& r, uint32_t now_ms) {
    if (r.game.summary_until == 0 || now_ms - r.game.summary_shown_at <= summary_grace_ms) return false;
    r.game.summary_until = 0;
    r.flags.redraw = 1;
    log::write_line("Stats: summary page closed (a key was pressed)");
    return true;
}

void save_kept_records(Run& r) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(files::exit_wait_ms);
    const auto left_ms = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now());
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    };
    const auto log_keeper_message = [&r] {
        if (!r.game.keeper.message.empty()) log::write_line(r.game.keeper.message);
        r.game.keeper.message.clear();
    };
    // One bound for everything: no lock wait, on either thread, goes on
    // into the last part of it, so that a wait the bound ends still reports
    // its own reason in time.
    files::set_lock_deadline(end - std::chrono::milliseconds(outcome_grace_ms));
    // The records' saves queued first (the game's end judged just now among
    // them), so that the last tries see what they came to; they go before
    // the other saves, so this waits for one other save at most.
    files::wait_for_saves(left_ms(), true);
    log_keeper_message();
    records::save_pending_high_score(r.game.keeper, files::exit_wait_ms);
    achievements::save_at_exit(r.game.achievements, r.game.achievements_path, files::exit_wait_ms);
    records::save_personal_bests_at_exit(r.game.personal_bests, r.game.records_path, files::exit_wait_ms);
    files::finish_saves(left_ms());
    files::set_lock_deadline({});
    log_keeper_message();
}

void write_stats_and_events(Run& r) {
    const Options& o = r.options;
    if (!o.stats_path.empty()) {
        if (r.flags.purist)
            log::write_line("Stats: off in Purist mode");
        else if (write_text_file(o.stats_path, stats::stats_file_text(r.game.run_stats, r.game.stats_text, r.game.machine.board,
                                                                      r.pacing.tick_count)))
            log::write_line("Stats: wrote " + o.stats_path);
    }
    if (!o.events_path.empty()) {
        if (r.flags.purist)
            log::write_line("Events: off in Purist mode");
        else if (write_text_file(o.events_path, stats::events_file_text(r.game.events)))
            log::write_line(stats::events_summary_line(r.game.events));
    }
}

}  // namespace vorblix::app

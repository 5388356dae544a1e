// Fuzzes the readers of the text files a user may edit or bring along: the
// rules file, settings.cfg, controls.cfg, a replay, records.cfg and
// achievements.cfg. The first byte picks the reader, the rest is the file.
// No input may crash a reader; every message it gives shows the file's
// bytes escaped (no control byte but the line ends); and what a reader took
// in is written back by its writer in a form that reads back the same.
#include <cstdlib>
#include <string>

#include "app/controls_file.h"
#include "app/settings.h"
#include "logic/rules_file.h"
#include "play/achievements.h"
#include "play/personal_bests.h"
#include "play/replay.h"

namespace {

using namespace vorblix;

// Line ends between messages are the only control bytes allowed.
void expect_escaped(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) std::abort();
    }
}

void rules(const std::string& text) {
    RulesRecord record;
    std::string warnings;
    logic::parse_rules_text(text, record, &warnings);
    expect_escaped(warnings);
}

void settings_file(const std::string& text) {
    Settings s;
    std::string messages;
    settings::parse_settings_text(text, &s, &messages);
    expect_escaped(messages);
    Settings again;
    std::string none;
    settings::parse_settings_text(settings::settings_file_text(s), &again, &none);
    if (!(again == s) || !none.empty()) std::abort();
}

void controls_file(const std::string& text) {
    Bindings b;
    std::string messages;
    settings::parse_controls_text(text, &b, &messages);
    expect_escaped(messages);
}

void replay_file(const std::string& text) {
    Replay r;
    std::string error;
    if (!replay::read_text(r, text, error)) {
        expect_escaped(error);
        return;
    }
    if (r.lines.empty() || r.lines.front().frame != 0) std::abort();
    for (size_t i = 1; i < r.lines.size(); ++i)
        if (r.lines[i].frame <= r.lines[i - 1].frame) std::abort();
}

void records_file(const std::string& text) {
    PersonalBests bests;
    records::read_personal_bests_text(bests, text);
    PersonalBests again;
    records::read_personal_bests_text(again, records::personal_bests_text(bests));
    for (size_t i = 0; i < bests.levels.size(); ++i) {
        const PersonalBest& e = bests.levels[i];
        if (e.best_score < 0) std::abort();
        // An entry of both zeros is empty and not written.
        if ((e.best_score != 0 || e.fewest_frames != 0) &&
            (again.levels[i].best_score != e.best_score || again.levels[i].fewest_frames != e.fewest_frames))
            std::abort();
    }
}

void achievements_file(const std::string& text) {
    Achievements a;
    if (!achievements::read_text(a, text)) return;
    Achievements again;
    if (!achievements::read_text(again, achievements::file_text(a))) std::abort();
    if (achievements::file_text(again) != achievements::file_text(a)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: rules(text); break;
        case 1: settings_file(text); break;
        case 2: controls_file(text); break;
        case 3: replay_file(text); break;
        case 4: records_file(text); break;
        default: achievements_file(text); break;
    }
    return 0;
}

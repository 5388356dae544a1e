/*
 * Holds the loaded and pristine rules records and the original_rules flag, which picks between
 * them for active_rules. Every record starts with standard values when constructed. Of the two,
 * only the loaded one can be changed. choose_rules_mode, readable_rules_on and rules_mode_line
 * share one test of the purist and readable flags and the loaded record's modded byte, so with the
 * same flags they agree. active_rules reads only the flag, so it follows the last
 * choose_rules_mode call.
 */
#include "logic/rules.h"

#include <algorithm>

namespace vorblix {

RulesRecord::RulesRecord() { logic::reset_rules(*this); }

bool RulesRecord::is_standard() const {
    for (const auto& row : percent)
        if (std::any_of(std::begin(row), std::end(row), [](int32_t v) { return v != 100; })) return false;
    for (const auto& row : dots)
        if (std::any_of(std::begin(row), std::end(row), [](int32_t v) { return v != -1; })) return false;
    // modded is left out, so a record flagged modded that holds standard values still counts as
    // standard.
    return std::equal(std::begin(points), std::end(points), logic::standard_points.begin()) &&
           extra_life_score == 0;
}

namespace logic {

uint8_t original_rules = 0;

RulesRecord& loaded_rules() {
    // The record is built on the first call and kept for the program's life; each call returns the
    // same record, which callers may change.
    static RulesRecord record;
    return record;
}

const RulesRecord& active_rules() {
    // pristine is const, so while original_rules is set the loaded record's values are not what
    // the game reads.
    static const RulesRecord pristine;
    return original_rules ? pristine : loaded_rules();
}

void reset_rules(RulesRecord& r) {
    r.modded = 0;
    for (auto& row : r.percent) std::fill(std::begin(row), std::end(row), 100);
    for (auto& row : r.dots) std::fill(std::begin(row), std::end(row), -1);
    std::copy(standard_points.begin(), standard_points.end(), r.points);
    r.extra_life_score = 0;
}

bool readable_rules_on(bool purist, bool readable) {
    if (purist) return false;
    if (readable) return true;
    // With neither flag set, the readable rules run only when the loaded record's modded byte is
    // nonzero.
    return loaded_rules().modded != 0;
}

void choose_rules_mode(bool purist, bool readable) {
    original_rules = readable_rules_on(purist, readable) ? 0 : 1;
}

const char* rules_mode_line(bool purist, bool readable) {
    if (!readable_rules_on(purist, readable))
        return "Game rules: original ROM routines (run as native code, proved equal to the ROM frame "
               "by frame)";
    if (loaded_rules().modded) return "Game rules: READABLE with a rules file (MODDED)";
    return "Game rules: READABLE (the proved readable rules in src/logic run instead of the ROM "
           "routines)";
}

}  // namespace logic
}  // namespace vorblix

#pragma once
// The game's changeable values (speeds, times, dot limits, points, the
// extra-life score), the two records that hold them and the rules mode that
// chooses which of them the game reads.
#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace vorblix {

constexpr int rules_levels = 22;  // element 0 unused by rules files; levels 1-21

struct RulesRecord {
    RulesRecord();
    uint8_t modded = 0;  // 1 when the values differ from the standard ones
    // Rows: 0 hero speed, 1 ghost speed, 2 phase time, 3 frightened time (percent).
    int32_t percent[4][rules_levels];
    // Rows: dots left for the red ghost's first and second speed-up, dots before
    // the pink, cyan and orange ghosts leave the house; -1 = the game's own.
    int32_t dots[5][rules_levels];
    // Dot, energizer, ghosts 1-4, the eight bonus items.
    int32_t points[14];
    int32_t extra_life_score = 0;  // 0 = the BONUS LIFE setting

    // True when every value is standard (modded is not compared).
    bool is_standard() const;
};

namespace logic {

// Points in the order of RulesRecord::points.
inline constexpr std::array<int32_t, 14> standard_points = {10,  50,  200, 400,  800,  1600, 100,
                                                            300, 500, 700, 1000, 2000, 3000, 5000};

// 1: the game reads the pristine record; 0: the loaded one.
extern uint8_t original_rules;

// The record a rules file is read into (standard values on the first call).
RulesRecord& loaded_rules();
// The record in force: the pristine one while original_rules is set.
const RulesRecord& active_rules();
// Puts the standard values into the record and clears modded.
void reset_rules(RulesRecord& record);

// The rules-mode rule: purist -> original; else readable -> readable; else
// readable exactly when the loaded record is modded. Sets original_rules
// (native::set_rules_mode does this and hands the machine its table).
void choose_rules_mode(bool purist, bool readable);
// Whether the readable rules are in force for these flags (the opposite of
// original_rules after choose_rules_mode with the same flags).
bool readable_rules_on(bool purist, bool readable);
// The start-up line that tells which rules run.
const char* rules_mode_line(bool purist, bool readable);

}  // namespace logic
}  // namespace vorblix

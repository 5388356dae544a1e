#pragma once
// The window title of the running game and the assist notice: once the game
// has been helped (a state loaded, a rewind, the cheat, modified rules) the
// title says "ASSISTED" with the first kind, and the log says in words why
// the game does not count for records.
#include <cstdint>
#include <string>

#include "play/highscore.h"

namespace vorblix::app {

// "Vorblix", or "Vorblix - ASSISTED: " + the label of the lowest assist flag
// the keeper holds. Flags without a label (above bit 8) are ignored.
std::string title_text(const HighScoreKeeper& keeper);

// "ASSISTED: this game " + the descriptions of the flags joined with ", " and
// a last " and " + ", so it does not count for records."; empty without a
// flag that has a description.
std::string assist_notice_text(uint32_t flags);

}  // namespace vorblix::app

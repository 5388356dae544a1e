/*
 * Both texts walk the assist flag table in its order: the title names only the first flag that is
 * set, and the notice lists the description of every flag that is set.
 */
#include "app/title.h"

#include <vector>

namespace vorblix::app {

std::string title_text(const HighScoreKeeper& keeper) {
    for (const AssistFlagInfo& info : records::assist_flag_table())
        if (keeper.flags & info.bit) return std::string("Vorblix - ASSISTED: ") + info.label;
    return "Vorblix";
}

std::string assist_notice_text(uint32_t flags) {
    std::vector<const char*> parts;
    for (const AssistFlagInfo& info : records::assist_flag_table())
        if (flags & info.bit) parts.push_back(info.description);
    if (parts.empty()) return "";
    std::string text = "ASSISTED: this game ";
    for (size_t k = 0; k < parts.size(); ++k) {
        // Every part after the first gets ", " in front of it, but the last gets " and ", so three
        // parts read "a, b and c".
        if (k > 0) text += k + 1 == parts.size() ? " and " : ", ";
        text += parts[k];
    }
    return text + ", so it does not count for records.";
}

}  // namespace vorblix::app

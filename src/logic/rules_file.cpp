/*
 * Writes and reads the rules text file. One fixed key table drives both directions: each key's
 * kind, index and range tell the parser where a value goes, and its help text becomes the comment
 * line the writer puts above it. Reading goes from read_rules_file through a size-capped
 * whole-file read to parse_rules_text. That parser resets the record, applies each valid `key
 * value` line, reports each rejected line as one warning, and finally sets modded from
 * is_standard. write_rules_file replaces any existing file as a whole. write_new_rules_file
 * refuses to touch an existing path and flushes to disk before closing.
 */
#include "logic/rules_file.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "log/file_read.h"
#include "log/files.h"
#include "log/paths.h"

namespace vorblix::logic {
namespace {

// A rules file is a few kilobytes; anything this large is not one.
constexpr size_t max_rules_file_bytes = 1 << 20;

// The "1 to 21" promised here is the level range parse_rules_text enforces for a `.N` suffix.
const char* const header =
    "# Vorblix rules file (rules.cfg). One comment line, then one `key value` line. Put this file "
    "next to Vorblix.exe (or in the settings folder).\n"
    "# While a value differs from the standard one, the game uses the readable rules, the window "
    "title says MODDED and the game does not count for records.\n"
    "# Add .N to a level key to change only level N (1 to 21), e.g. `ghost_speed_percent.5 70`. A "
    "wrong line is reported in the log and ignored.\n";

// The value the writer prints for each key. Percent keys print 100 and dot-count keys print -1,
// the value the parser also accepts for kind 1 as "original". Point keys take standard_points at
// their index, so dot_points (kind 2, index 0) prints standard_points[0]. The extra-life score
// prints 0.
int32_t standard_value(const RulesKey& key) {
    switch (key.kind) {
        case 0: return 100;
        case 1: return -1;
        case 2: return standard_points[key.index];
        default: return 0;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lines are split on '\n' only, so stripping '\r' here is what makes CRLF files parse. A line of
// only blanks comes back empty.
std::string trim_line(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// An optional sign, then at least one digit, nothing after; values past 32
// bits saturate (the range check then rejects them).
bool parse_whole(const std::string& s, int32_t& out) {
    // Example: "-12" consumes the sign, then reads 1 and 2 into 12, which becomes -12. A lone sign
    // or an empty string returns false at the next check.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // Once v passes 2^40, later digits are still checked but no longer added. v therefore
        // stays far inside long long yet above INT32_MAX, so "99999999999" clamps to INT32_MAX.
        if (v <= INT64_C(1) << 40) v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    out = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    return true;
}

void warn(std::string* warnings, int line_number, const std::string& message, const std::string& line) {
    if (!warnings) return;
    // The line is echoed to a terminal: control bytes escaped, a long one cut.
    *warnings += "  line " + std::to_string(line_number) + ": " + message + " (ignored): " +
                 files::printable(line) + "\n";
}

// Takes ownership of f: a non-null stream is always closed here, even when the write fails. A null
// stream is reported as "cannot write <path>".
bool write_text(std::FILE* f, const std::string& path, std::string* error) {
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    const std::string text = rules_file_text();
    // On the disk before the menu says it is written: a power cut must not
    // leave an empty rules.cfg, which the menu would then never replace.
    const bool whole = std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
                       files::flush_stream_to_disk(f) == 0;
    const bool closed = std::fclose(f) == 0;  // a failed close can lose the buffered text
    // A short write, a failed disk flush and a failed close all give the same "write failed".
    if (!whole || !closed) {
        if (error) *error = "write failed";
        return false;
    }
    return true;
}

}  // namespace

// Built once on first call and shared by the writer and the parser, in file order. There are 4
// percent rows (kind 0), 5 dot rows (kind 1), 14 point elements (kind 2) and one extra-life key
// (kind 3), which is 24 keys. The dot keys have min 0; their -1 is let through by a special case
// in the parser.
const std::vector<RulesKey>& rules_keys() {
    static const std::vector<RulesKey> keys = {
        {"gulpo_speed_percent", 0, 0, 20, 200,
         "Gulpo's speed in percent of the original (100 = original; 80 = slower, 120 = faster). Add .N "
         "for one level, e.g. gulpo_speed_percent.3"},
        {"ghost_speed_percent", 0, 1, 20, 200,
         "The ghosts' speed (normal, frightened and tunnel) in percent of the original (100 = "
         "original)"},
        {"phase_time_percent", 0, 2, 10, 1000,
         "How long the scatter and chase phases last, in percent of the original (50 = half as "
         "long)"},
        {"frightened_time_percent", 0, 3, 0, 1000,
         "How long the ghosts stay blue after an energizer, in percent of the original (0 = they are "
         "not frightened at all)"},
        {"hastor1_dots_left", 1, 0, 0, 244,
         "Grellik's first speed-up (Cruise Hastor) starts when this many dots are left (-1 = the "
         "original number of the level)"},
        {"hastor2_dots_left", 1, 1, 0, 244,
         "Grellik's second speed-up starts when this many dots are left (-1 = original)"},
        {"wispet_house_dots", 1, 2, 0, 244,
         "Dots Gulpo must eat before Wispet leaves the ghost house (-1 = original; Wispet is normally "
         "out at once)"},
        {"murklo_house_dots", 1, 3, 0, 244,
         "Dots Gulpo must eat before Murklo leaves the ghost house (-1 = original)"},
        {"tockle_house_dots", 1, 4, 0, 244,
         "Dots Gulpo must eat before Tockle leaves the ghost house (-1 = original)"},
        {"dot_points", 2, 0, 0, 99990, "Points for a dot (a multiple of 10)"},
        {"energizer_points", 2, 1, 0, 99990, "Points for an energizer (a multiple of 10)"},
        {"ghost1_points", 2, 2, 0, 99990, "Points for the first ghost eaten with one energizer"},
        {"ghost2_points", 2, 3, 0, 99990, "Points for the second ghost"},
        {"ghost3_points", 2, 4, 0, 99990, "Points for the third ghost"},
        {"ghost4_points", 2, 5, 0, 99990, "Points for the fourth ghost"},
        {"cherry_points", 2, 6, 0, 99990, "Points for the cherry"},
        {"strawberry_points", 2, 7, 0, 99990, "Points for the strawberry"},
        {"orange_points", 2, 8, 0, 99990, "Points for the orange"},
        {"apple_points", 2, 9, 0, 99990, "Points for the apple"},
        {"melon_points", 2, 10, 0, 99990, "Points for the melon"},
        {"skyvane_points", 2, 11, 0, 99990, "Points for the Skyvane flagship"},
        {"bell_points", 2, 12, 0, 99990, "Points for the bell"},
        {"key_points", 2, 13, 0, 99990, "Points for the key"},
        {"extra_life_score", 3, 0, 0, 990000,
         "The score that gives the extra life (0 = the BONUS LIFE setting of the menu: 10000, 15000 or "
         "20000; a multiple of 10)"},
    };
    return keys;
}

// The 3 header lines plus two lines per key give 51 lines for the 24 keys.
std::string rules_file_text() {
    std::string text = header;
    for (const RulesKey& key : rules_keys())
        text += "# " + key.help + "\n" + key.name + " " + std::to_string(standard_value(key)) + "\n";
    return text;
}

bool write_rules_file(const std::string& path, std::string* error) {
    // Whole or not at all, and never onto a pipe or a device (an open of a
    // pipe would wait for ever): the reason follows the usual two messages.
    std::string why;
    if (files::write_atomically(path, rules_file_text(), &why, files::Folders::existing)) return true;
    // Example: a reason "write failed: disk full" yields "write failed (write failed: disk full)".
    // Any other reason yields "cannot write <path> (reason)".
    if (error) *error = (why.starts_with("write failed") ? "write failed" : "cannot write " + path) + " (" + why + ")";
    return false;
}

// Shares write_text with nothing else, so this path gets the explicit disk flush before close.
bool write_new_rules_file(const std::string& path, std::string* error) {
    // "x": fails when anything exists at path, checked by the create itself.
    return write_text(files::open_file(path, "wbx"), path, error);
}

// The record is reset before any line is read, so keys absent from the text end up standard rather
// than keeping earlier values.
void parse_rules_text(const std::string& file_text, RulesRecord& record, std::string* warnings) {
    reset_rules(record);
    // Marks which per-level entries a `.N` line has set, indexed by kind (0 or 1), row and level.
    // A later plain line for the same key must leave those entries alone.
    bool level_set[2][5][rules_levels] = {};

    // Editors on Windows start a UTF-8 file with a byte-order mark.
    const std::string text = files::without_byte_order_mark(file_text);
    size_t start = 0;
    // Counts lines from 1 for the warnings. A final line with no '\n' is still parsed before the
    // break below.
    for (int line_number = 1;; ++line_number) {
        const size_t end = text.find('\n', start);
        const std::string line =
            trim_line(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Trimming happens first, so blank lines and indented '#' comments are skipped too.
        if (!line.empty() && line[0] != '#') {
            // Run at once, so each rejection can `return warn(...)` and go on to the next line.
            [&] {
                // The key ends at the first space or tab, and the rest is trimmed into the value.
                // "key   5" is accepted, but "key 5 6" fails as not a whole number.
                const size_t gap = line.find_first_of(" \t");
                if (gap == std::string::npos) return warn(warnings, line_number, "a key and a value are needed", line);
                std::string name = line.substr(0, gap);
                const std::string value_text = trim_line(line.substr(gap));
                int32_t level = 0;
                // Example: "ghost_speed_percent.5 70" becomes name ghost_speed_percent with level
                // 5. ".0", ".22" and a bare "." are rejected, while ".+5" passes parse_whole.
                const size_t dot = name.find('.');
                if (dot != std::string::npos) {
                    if (!parse_whole(name.substr(dot + 1), level) || level < 1 || level > 21)
                        return warn(warnings, line_number, "the level after the dot must be 1 to 21", line);
                    name.resize(dot);
                }
                const RulesKey* key = nullptr;
                // Exact, case-sensitive match on the name after any level suffix has been removed.
                for (const RulesKey& k : rules_keys())
                    if (k.name == name) key = &k;
                if (!key) return warn(warnings, line_number, "unknown key", line);
                int32_t value = 0;
                if (!parse_whole(value_text, value))
                    return warn(warnings, line_number, "the value must be a whole number", line);
                // Example: murklo_house_dots 300 gives "the value must be -1 or 0 to 244". For
                // percent keys, -1 is out of range like any other value below min.
                if ((value < key->min || value > key->max) && !(key->kind == 1 && value == -1)) {
                    return warn(warnings, line_number,
                                std::string("the value must be ") + (key->kind == 1 ? "-1 or " : "") +
                                    std::to_string(key->min) + " to " + std::to_string(key->max),
                                line);
                }
                // Points and the extra-life score have one value each, so a level suffix is
                // rejected. This is checked only after the range and multiple-of-10 checks.
                if (key->kind >= 2) {
                    if (value % 10 != 0)
                        return warn(warnings, line_number, "the value must be a multiple of 10", line);
                    if (level) return warn(warnings, line_number, "this key has no level", line);
                    if (key->kind == 2) record.points[key->index] = value;
                    else record.extra_life_score = value;
                    return;
                }
                // For kinds 0 and 1, a `.N` line writes one level and flags it, while a plain line
                // fills every unflagged level from 1 to 21. "k 80" and "k.5 70" in either order
                // therefore give level 5 = 70 and every other level 80. Element 0 of the row is
                // never written here.
                int32_t(&row)[rules_levels] =
                    key->kind == 0 ? record.percent[key->index] : record.dots[key->index];
                bool(&flags)[rules_levels] = level_set[key->kind][key->index];
                if (level) {
                    row[level] = value;
                    flags[level] = true;
                } else {
                    for (int l = 1; l <= 21; ++l)
                        if (!flags[l]) row[l] = value;
                }
            }();
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // modded reflects the final record after every line has been applied, not whether any
    // individual line was accepted.
    record.modded = record.is_standard() ? 0 : 1;
}

// On failure the record is left untouched, because the reset happens only inside parse_rules_text.
bool read_rules_file(const std::string& path, RulesRecord& record, std::string* warnings,
                     std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot open " + path + why;
        return false;
    };
    // Only a regular file is read: a folder or a pipe under the name is
    // reported, never waited on.
    std::string text, why;
    // Capped at 1 MiB. A missing file gives "cannot open <path>" with no reason appended.
    const files::ReadStatus status = files::read_whole_file(path, max_rules_file_bytes, text, &why);
    if (status == files::ReadStatus::missing) return fail("");
    if (status == files::ReadStatus::too_large) return fail(" (it is too large to be a rules file)");
    if (status != files::ReadStatus::read) return fail(" (" + why + ")");
    parse_rules_text(text, record, warnings);
    return true;
}

// purist changes only the wording; the record decides between "all values standard" and MODDED.
std::string rules_loaded_line(const std::string& path, const RulesRecord& record, bool purist) {
    std::string line = "Rules file: loaded " + path;
    if (!record.modded) return line + " (all values standard)";
    return line + " (values differ from the standard: MODDED" +
           (purist ? ", but Purist mode ignores it)" : ")");
}

}  // namespace vorblix::logic

/*
 * Parses one embedded reconstruction: the assembled image is copied into a 16,384-byte buffer
 * padded with zeros, then the source text is walked line by line. "; run" and "; data" lines add
 * address ranges, "; entry" lines open a new entry, and the "; cost" and "; exit" lines that
 * follow attach to the most recent entry; all other lines are ignored. Runs are sorted by first
 * address once the text is read, while data ranges and entries keep file order. Recon::entry
 * searches the entries in order, so with duplicate addresses the first one wins.
 */
#include "native/recon_files.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace vorblix::test {
namespace {

// Four upper-case hexadecimal digits at text[at].
bool hex4(std::string_view text, size_t at, uint16_t& out) {
    // Exactly four upper-case digits are needed, so "19CD" gives 0x19CD while "19cd" or a shorter
    // tail fails.
    if (text.size() < at + 4) return false;
    uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') v = v * 16 + static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<uint32_t>(c - 'A' + 10);
        else return false;
    }
    out = static_cast<uint16_t>(v);
    return true;
}

// Also true for an empty view, so a line that ends right after its last field passes.
bool only_space(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A decimal number with optional thousands commas, then the word after it.
bool number_then(std::string_view& text, std::string_view word, uint32_t& out) {
    size_t i = 0;
    uint64_t v = 0;
    bool any = false;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ','); ++i) {
        // Commas are skipped wherever they stand, so "1,234" reads as 1234.
        if (text[i] == ',') continue;
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        any = true;
        // Checked after each digit, so v is below 2^32 before it is multiplied and the uint64_t
        // cannot overflow.
        if (v > UINT32_MAX) return false;
    }
    // The word must follow the digits directly, so a formula such as "177 + 43*j T" fails here at
    // " +".
    if (!any || !text.substr(i).starts_with(word)) return false;
    out = static_cast<uint32_t>(v);
    // Consumes the digits and the word, so the next call starts on the following field.
    text.remove_prefix(i + word.size());
    return true;
}

// "<what>: <T> T, <M1> M1"
bool parse_cost(std::string_view text, ReconCost& out) {
    // The last ": " is taken, so a what that contains ": " itself stays whole.
    const size_t colon = text.rfind(": ");
    if (colon == std::string_view::npos) return false;
    out.what = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 2);
    // For example, "walk: 1,234 T, 56 M1" gives what "walk", 1234 T-states and 56 M1, with nothing
    // left over.
    if (!number_then(rest, " T, ", out.t_states) || !number_then(rest, " M1", out.m1)) return false;
    return only_space(rest);
}

}  // namespace

bool parse_recon(const ReconFileBytes& file, Recon& out, std::string& error) {
    out.name = file.name;
    out.image.assign(file.image.begin(), file.image.end());
    if (out.image.size() > 16384) {
        error = "the image is larger than 16,384 bytes";
        return false;
    }
    // An image shorter than 16,384 bytes is padded with zeros; only a longer one is rejected.
    out.image.resize(16384, 0);
    const std::string text(file.source.begin(), file.source.end());
    size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Past the text's end when the last line has no newline, which ends the loop.
        start = end + 1;
        ++line_number;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        uint16_t first = 0, last = 0;
        // "; run XXXX-YYYY" and "; data XXXX-YYYY": a range of addresses.
        const std::string_view word = line.starts_with("; run") ? "run" : line.starts_with("; data") ? "data" : "";
        if (!word.empty()) {
            // This is 6 for "; run " and 7 for "; data ". A line such as "; runner" fails because
            // line[at - 1] is not a space. Each check runs only when the earlier ones pass, so no
            // index here reaches past the line.
            const size_t at = 3 + word.size();  // the first digit
            if (!(line.size() > at + 4 && line[at - 1] == ' ' && hex4(line, at, first) && line[at + 4] == '-' &&
                  hex4(line, at + 5, last) && only_space(line.substr(at + 9)) && first <= last)) {
                error = where + "not of the form \"; " + std::string(word) + " XXXX-YYYY\": " + std::string(line);
                return false;
            }
            (word == "run" ? out.runs : out.data).push_back({first, last});
        } else if (line.starts_with("; entry")) {
            if (!(line.starts_with("; entry ") && hex4(line, 8, first) && only_space(line.substr(12)))) {
                error = where + "not of the form \"; entry XXXX\": " + std::string(line);
                return false;
            }
            // A repeated address is kept as a second entry.
            out.entries.push_back({first, {}, {}});
        } else if (line.starts_with("; cost ") || line.starts_with("; exit ")) {
            // Costs and exits belong to the entry above them, so they must come after an "; entry"
            // line.
            if (out.entries.empty()) {
                error = where + "a cost or exit line before any entry line";
                return false;
            }
            if (line.starts_with("; exit ")) {
                std::string_view exit = line.substr(7);
                while (!exit.empty() && (exit.back() == ' ' || exit.back() == '\t')) exit.remove_suffix(1);
                out.entries.back().exit = std::string(exit);
                continue;
            }
            ReconCost cost;
            // A line that is not plain figures, such as a formula, is kept whole in what with
            // numeric false and zero figures.
            if (!parse_cost(line.substr(7), cost)) cost = {std::string(line.substr(7)), 0, 0, false};
            out.entries.back().costs.push_back(cost);
        }
    }
    // On this error, out keeps whatever was read before it.
    if (out.runs.empty()) {
        error = "no \"; run XXXX-YYYY\" line";
        return false;
    }
    // Sorted so that the layout check can find overlaps by comparing neighbours only.
    std::sort(out.runs.begin(), out.runs.end(),
              [](const native::DecodedRun& x, const native::DecodedRun& y) { return x.first < y.first; });
    return true;
}

const ReconEntry* Recon::entry(uint16_t address) const {
    for (const ReconEntry& e : entries)
        if (e.address == address) return &e;
    return nullptr;
}

}  // namespace vorblix::test

#include "play/replay.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "log/file_read.h"
#include "log/files.h"
#include "log/numbers.h"
#include "log/paths.h"

namespace vorblix::replay {
namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next white-space separated word of line from at (empty at the end).
std::string next_word(const std::string& line, size_t& at) {
    while (at < line.size() && is_space(line[at])) ++at;
    const size_t begin = at;
    while (at < line.size() && !is_space(line[at])) ++at;
    return line.substr(begin, at - begin);
}

// A word as a number within 0..hi, read whole (so "-5", "abc", "FFF" or
// twenty digits are refused rather than wrapped or cut).
std::optional<uint32_t> word_number(const std::string& word, uint32_t hi, int base) {
    const auto n = files::whole_number_in(word, 0, hi, base);
    if (!n) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

}  // namespace

bool read_file(Replay& replay, const std::string& path, std::string& error) {
    std::string text, why;
    const files::ReadStatus status = files::read_whole_file(path, max_file_bytes, text, &why);
    if (status == files::ReadStatus::missing) return fail(error, "cannot open " + path);
    if (status != files::ReadStatus::read) return fail(error, "cannot open " + path + " (" + why + ")");
    return read_text(replay, text, error);
}

bool read_text(Replay& replay, const std::string& text, std::string& error) {
    std::istringstream in(files::without_byte_order_mark(text));
    replay = Replay{};
    bool header = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t at = 0;
        const std::string first = next_word(line, at);
        if (!header) {
            if (first != "GULPO-REPLAY" || next_word(line, at) != "1") return fail(error, "not a GULPO-REPLAY 1 file");
            header = true;
        } else if (first == "dip") {
            const auto dip = word_number(next_word(line, at), 0xFF, 16);
            if (!dip || !next_word(line, at).empty())
                return fail(error, "bad dip line (the DIP byte is a hex byte, 00 to FF): " + files::printable(line));
            replay.dip = static_cast<uint8_t>(*dip);
        } else if (first == "frames") {
            const auto frames = word_number(next_word(line, at), UINT32_MAX, 10);
            if (!frames || !next_word(line, at).empty())
                return fail(error, "bad frames line (a whole number from 0 to 4294967295): " + files::printable(line));
            replay.frames = *frames;
        } else {
            // The frame in decimal, then in0 and in1 as hex bytes, and nothing more.
            const auto frame = word_number(first, UINT32_MAX, 10);
            const auto in0 = word_number(next_word(line, at), 0xFF, 16);
            const auto in1 = word_number(next_word(line, at), 0xFF, 16);
            if (!frame || !in0 || !in1 || !next_word(line, at).empty())
                return fail(error, "bad line: " + files::printable(line));
            const ReplayLine r{*frame, static_cast<uint8_t>(*in0), static_cast<uint8_t>(*in1)};
            if (!replay.lines.empty() && r.frame <= replay.lines.back().frame)
                return fail(error, "frame numbers must increase: " + files::printable(line));
            replay.lines.push_back(r);
        }
    }
    if (!header) return fail(error, "empty file");
    if (replay.lines.empty() || replay.lines.front().frame != 0)
        return fail(error, "the first input line must be for frame 0");
    return true;
}

void inputs_at(const Replay& replay, uint32_t frame, uint8_t& in0, uint8_t& in1) {
    ReplayCursor cursor;
    inputs_at(replay, cursor, frame, in0, in1);
}

void inputs_at(const Replay& replay, ReplayCursor& cursor, uint32_t frame, uint8_t& in0, uint8_t& in1) {
    const std::vector<ReplayLine>& lines = replay.lines;
    if (cursor.line >= lines.size() || lines[cursor.line].frame > frame) {
        // An earlier frame than the last one (or a new replay): find its line.
        const auto after = std::upper_bound(lines.begin(), lines.end(), frame,
                                            [](uint32_t f, const ReplayLine& l) { return f < l.frame; });
        cursor.line = after == lines.begin() ? 0 : static_cast<size_t>(after - lines.begin()) - 1;
    }
    while (cursor.line + 1 < lines.size() && lines[cursor.line + 1].frame <= frame) ++cursor.line;
    if (lines.empty() || lines[cursor.line].frame > frame) {
        in0 = in1 = 0xFF;
        return;
    }
    in0 = lines[cursor.line].in0;
    in1 = lines[cursor.line].in1;
}

void autoplay_step(AutoplayState& s, InputPorts& ports) {
    const uint64_t f = s.frame++;
    machine::set_input(ports, machine::input_coin, f >= 400 && f <= 404);
    machine::set_input(ports, machine::input_start1, f >= 420 && f <= 423);
    for (int d = machine::input_up; d <= machine::input_down; ++d) machine::set_input(ports, d, false);
    if (f <= 429) return;
    if (s.hold <= 0) {
        s.x = s.x * 1'664'525u + 1'013'904'223u;
        s.direction = static_cast<int32_t>((s.x >> 24) & 3);  // 0 UP, 1 LEFT, 2 RIGHT, 3 DOWN
        s.hold = static_cast<int32_t>((s.x >> 16) & 31) + 10;
    }
    --s.hold;
    machine::set_input(ports, s.direction, true);
}

}  // namespace vorblix::replay

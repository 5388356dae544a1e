#include "play/replay.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "log/files.h"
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

// strtoul of a word, kept within 32 bits (a larger number reads as the
// largest, where a bare cast would wrap it to a small one).
uint32_t word_value(const std::string& word, int base) {
    const unsigned long long v = std::strtoull(word.c_str(), nullptr, base);
    return static_cast<uint32_t>(std::min<unsigned long long>(v, std::numeric_limits<uint32_t>::max()));
}

// A hexadecimal number as scanf's %x reads one from text at (blanks first);
// false without one.
bool read_hex(const std::string& line, size_t& at, uint32_t& out) {
    const char* begin = line.c_str() + at;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(begin, &end, 16);
    if (end == begin) return false;
    at += static_cast<size_t>(end - begin);
    out = static_cast<uint32_t>(v);
    return true;
}

bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

}  // namespace

bool read_file(Replay& replay, const std::string& path, std::string& error) {
    std::error_code ignored;
    std::ifstream in;
    if (!std::filesystem::is_directory(files::fs_path(path), ignored)) in.open(files::fs_path(path), std::ios::binary);
    if (!in.is_open()) return fail(error, "cannot open " + path);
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
            replay.dip = static_cast<uint8_t>(word_value(next_word(line, at), 16));
        } else if (first == "frames") {
            replay.frames = word_value(next_word(line, at), 10);
        } else {
            ReplayLine r;
            r.frame = word_value(first, 10);
            uint32_t in0 = 0, in1 = 0;
            if (!read_hex(line, at, in0) || !read_hex(line, at, in1))
                return fail(error, "bad line: " + files::printable(line));
            r.in0 = static_cast<uint8_t>(in0);
            r.in1 = static_cast<uint8_t>(in1);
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

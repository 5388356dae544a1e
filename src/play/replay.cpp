#include "play/replay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "log/file_read.h"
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

// A word read as the C library's strtoull reads it: an optional sign, then
// the digits of the base (in base 16 an optional "0x"), and whatever follows
// them ignored; a word without digits reads 0.
struct ReadNumber {
    uint64_t value = 0;
    bool digits = false;   // at least one digit was read
    bool fits_32 = true;   // the number lies in 0..4294967295 (no minus, no overflow)
};

ReadNumber read_number(const std::string& word, int base) {
    ReadNumber n;
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    n.value = std::strtoull(start, &end, base);
    n.digits = end != start;
    // strtoull takes "-5" for 2^64 - 5.
    const bool negative = !word.empty() && word[0] == '-' && n.value != 0;
    n.fits_32 = errno != ERANGE && !negative && n.value <= UINT32_MAX;
    return n;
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
            // Read leniently: a word that is not hex gives 0, the low 8 bits are kept.
            replay.dip = static_cast<uint8_t>(read_number(next_word(line, at), 16).value);
        } else if (first == "frames") {
            // The one number refused: a count that wrapped into 32 bits (a
            // minus sign, or too many digits) would run for ever or stop at
            // once, not for the frames the file names.
            const ReadNumber frames = read_number(next_word(line, at), 10);
            if (!frames.fits_32)
                return fail(error, "bad frames line (a whole number from 0 to 4294967295): " + files::printable(line));
            replay.frames = static_cast<uint32_t>(frames.value);
        } else {
            // The frame in decimal (no digits read as 0), then in0 and in1 as
            // hex numbers, of which the low 8 bits are kept; text after them
            // is ignored. A frame that does not fit 32 bits would land on
            // another frame, so it is refused like ports that do not read.
            const ReadNumber frame = read_number(first, 10);
            const ReadNumber in0 = read_number(next_word(line, at), 16);
            const ReadNumber in1 = read_number(next_word(line, at), 16);
            if (!frame.fits_32 || !in0.digits || !in1.digits) return fail(error, "bad line: " + files::printable(line));
            const ReplayLine r{static_cast<uint32_t>(frame.value), static_cast<uint8_t>(in0.value), static_cast<uint8_t>(in1.value)};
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

#pragma once
// Two input sources that stand in for a player, so that runs can be
// repeated exactly: replay files, which list the input ports by machine
// frame (with the DIP byte they were recorded with), and the seeded autoplay
// generator of --scripted runs (a coin, START 1, then random directions).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace vorblix {

// One change of the input ports: in0 and in1 (active low, 0xFF = nothing
// pressed) hold from frame until the frame of the next line.
struct ReplayLine {
    uint32_t frame = 0;
    uint8_t in0 = 0xFF;
    uint8_t in1 = 0xFF;
};

struct Replay {
    uint8_t dip = 0xC9;
    uint32_t frames = 0;  // how many ticks the replay runs
    std::vector<ReplayLine> lines;  // frames strictly increasing, the first at 0
};

// Where a replay run stands: the line in force for the last frame looked up.
struct ReplayCursor {
    size_t line = 0;
};

// The seeded generator of --scripted runs.
struct AutoplayState {
    uint64_t frame = 0;
    int32_t hold = 0;      // frames the current direction is still held
    uint32_t x = 12345;    // the generator value
    int32_t direction = 1; // input index 0 UP, 1 LEFT, 2 RIGHT, 3 DOWN
};

namespace replay {

// Reads a replay file: "GULPO-REPLAY 1", then "dip" (hex) and "frames"
// (decimal) lines anywhere (the last one wins) and "frame in0 in1" lines
// (the frame in decimal, two hex numbers); empty lines and lines that start
// with '#' are skipped, a CR before the LF is dropped. Numbers are read as
// the C library reads them: a word that is no number reads 0, text after
// the digits is ignored, and of the DIP byte and the ports the low 8 bits
// are kept. Only a frame number that does not fit 32 bits is refused, as
// are ports that do not read at all. False with the reason in error:
// "cannot open P", "not a GULPO-REPLAY 1 file", "bad frames line (...): L",
// "bad line: L", "frame numbers must increase: L", "empty file", "the first
// input line must be for frame 0". The record keeps what was read before an
// error.
bool read_file(Replay& replay, const std::string& path, std::string& error);
// The same for the text of a replay file.
bool read_text(Replay& replay, const std::string& text, std::string& error);
// The largest replay file read: some 20 hours of input that changes every
// frame.
inline constexpr size_t max_file_bytes = size_t{64} << 20;

// The ports for frame: those of the last line whose frame is at most frame,
// 0xFF and 0xFF before the first line.
void inputs_at(const Replay& replay, uint32_t frame, uint8_t& in0, uint8_t& in1);
// The same through a cursor, for frames looked up in increasing order (one
// step forward at most per line passed; an earlier frame starts over).
void inputs_at(const Replay& replay, ReplayCursor& cursor, uint32_t frame, uint8_t& in0, uint8_t& in1);

// One frame of the generator, before the frame runs: COIN at frames
// 400-404, START 1 at 420-423, and from frame 430 a direction drawn from the
// generator and held for 10 to 41 frames; everything else released.
void autoplay_step(AutoplayState& state, InputPorts& ports);

}  // namespace replay
}  // namespace vorblix

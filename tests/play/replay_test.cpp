/*
 * Checks the replay file reader, the lookup of inputs by frame, and the seeded autoplay. A table
 * of file texts is written one at a time to the same temporary file. Each text is read into a
 * Replay that already holds a stale line, and the test compares the DIP byte, the frame count, the
 * input lines and, on failure, the error text. Further cases cover paths that are refused before
 * reading: a missing file, a folder, a pipe, a device and an oversized file. The other tests check
 * that inputs_at gives the same answer with or without a cursor, and that autoplay repeats the
 * same coin, start and joystick sequence from a fresh state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "play/replay.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

TEST(ReplayFile, ReaderTable) {
    test::TempDir dir;
    const std::string path = dir.file("run.txt");
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::string error;
        uint8_t dip;
        uint32_t frames;
        std::vector<ReplayLine> lines;
    };
    const std::string header = "GULPO-REPLAY 1\n";
    // Cases without a dip line expect 0xC9, and cases without a frames line expect 0. These are
    // the values the reader leaves when a file does not set them.
    const Case cases[] = {
        {"canonical", header + "dip C9\nframes 600\n# frame in0 in1 (hex, active low; a value holds until the next line)\n"
                               "0 FF FF\n100 FE FF\n",
         true, "", 0xC9, 600, {{0, 0xFF, 0xFF}, {100, 0xFE, 0xFF}}},
        {"CR LF line ends", "GULPO-REPLAY 1\r\ndip 4B\r\nframes 5\r\n0 FF FF\r\n3 FD 7F\r\n", true, "", 0x4B, 5,
         {{0, 0xFF, 0xFF}, {3, 0xFD, 0x7F}}},
        {"comments, empty lines, dip and frames anywhere, the last one wins",
         "# made by hand\n\nGULPO-REPLAY 1 extra words\n0 FF FF\nframes 10\n\n# note\n7 fe DF\ndip 0B\nframes 20\n"
         "dip 4\n",
         true, "", 0x04, 20, {{0, 0xFF, 0xFF}, {7, 0xFE, 0xDF}}},
        {"no frames line: the count stays 0", header + "0 FF FF\n", true, "", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        {"the largest numbers", header + "frames 4294967295\n0 FF FF\n4294967295 00 0\n", true, "", 0xC9,
         4294967295u, {{0, 0xFF, 0xFF}, {4294967295u, 0x00, 0x00}}},
        {"nothing at all", "", false, "empty file", 0xC9, 0, {}},
        {"comments only", "# one\n\n# two\n", false, "empty file", 0xC9, 0, {}},
        {"wrong header word", "GULPO-REPLAY 2\n0 FF FF\n", false, "not a GULPO-REPLAY 1 file", 0xC9, 0, {}},
        {"dip before the header", "dip C9\n" + header, false, "not a GULPO-REPLAY 1 file", 0xC9, 0, {}},
        {"header only", header + "dip 4B\nframes 9\n", false, "the first input line must be for frame 0", 0x4B, 9, {}},
        {"first line after frame 0", header + "1 FF FF\n", false, "the first input line must be for frame 0", 0xC9, 0,
         {{1, 0xFF, 0xFF}}},
        {"second line for frame 0", header + "0 FF FF\n0 FE FF\n", false, "frame numbers must increase: 0 FE FF", 0xC9,
         0, {{0, 0xFF, 0xFF}}},
        {"frames going back", header + "0 FF FF\n9 FE FF\r\n4 FF FF\n", false, "frame numbers must increase: 4 FF FF",
         0xC9, 0, {{0, 0xFF, 0xFF}, {9, 0xFE, 0xFF}}},
        {"one hex number", header + "0 FF FF\n5 FE\n", false, "bad line: 5 FE", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        // Numbers read as the C library reads them: no digits give 0, text
        // after the digits is ignored, the DIP byte and the ports keep their
        // low 8 bits.
        {"a frame word that is no number reads 0", header + "start FF FF\n", true, "", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        {"a frame with letters after it", header + "0 FF FF\n30x FE FF\n", true, "", 0xC9, 0,
         {{0, 0xFF, 0xFF}, {30, 0xFE, 0xFF}}},
        {"a port beyond a byte keeps its low 8 bits", header + "0 1FF FF\n", true, "", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        {"a port written with 0x", header + "0 0xFE 7f\n", true, "", 0xC9, 0, {{0, 0xFE, 0x7F}}},
        {"words after the ports", header + "0 FF FF extra\n", true, "", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        {"a dip that is not hex reads 0", header + "dip zz\n0 FF FF\n", true, "", 0x00, 0, {{0, 0xFF, 0xFF}}},
        {"a dip beyond a byte", header + "dip 14B\n0 FF FF\n", true, "", 0x4B, 0, {{0, 0xFF, 0xFF}}},
        {"a dip without its value reads 0", header + "dip\n0 FF FF\n", true, "", 0x00, 0, {{0, 0xFF, 0xFF}}},
        {"frames with letters after them", header + "frames 10x\n0 FF FF\n", true, "", 0xC9, 10, {{0, 0xFF, 0xFF}}},
        {"frames that are no number read 0", header + "frames abc\n0 FF FF\n", true, "", 0xC9, 0, {{0, 0xFF, 0xFF}}},
        {"frames in exponent form read up to the e", header + "frames 1e3\n0 FF FF\n", true, "", 0xC9, 1,
         {{0, 0xFF, 0xFF}}},
        {"hex that is not hex", header + "0 FF XY\n", false, "bad line: 0 FF XY", 0xC9, 0, {}},
        // A frame number that does not fit 32 bits is never wrapped into it.
        {"negative frames", header + "frames -5\n0 FF FF\n", false,
         "bad frames line (a whole number from 0 to 4294967295): frames -5", 0xC9, 0, {}},
        {"frames beyond 32 bits", header + "frames 4294967296\n", false,
         "bad frames line (a whole number from 0 to 4294967295): frames 4294967296", 0xC9, 0, {}},
        {"frames of twenty digits", header + "frames 99999999999999999999\n", false,
         "bad frames line (a whole number from 0 to 4294967295): frames 99999999999999999999", 0xC9, 0, {}},
        {"a negative frame", header + "-1 FF FF\n", false, "bad line: -1 FF FF", 0xC9, 0, {}},
        {"a frame beyond 32 bits", header + "4294967296 FF FF\n", false, "bad line: 4294967296 FF FF", 0xC9, 0, {}},
        {"a line of blanks is an input line", header + "0 FF FF\n  \n", false, "bad line:   ", 0xC9, 0,
         {{0, 0xFF, 0xFF}}},
    };
    // Every case overwrites the same path, so each read sees only that case's text.
    for (const Case& c : cases) {
        test::write_file(path, c.text);
        Replay r;
        // None of the expected line lists holds this frame-42 line, so a passing run shows that
        // every read, failed or not, starts from empty lines.
        r.lines.push_back({42, 0, 0});  // what an earlier read left
        std::string error;
        EXPECT_EQ(replay::read_file(r, path, error), c.ok) << c.what;
        // The error text is compared only on failure; what it holds after a successful read is not
        // checked.
        if (!c.ok) {
            EXPECT_EQ(error, c.error) << c.what;
        }
        EXPECT_EQ(r.dip, c.dip) << c.what;
        EXPECT_EQ(r.frames, c.frames) << c.what;
        // ASSERT stops this case on a size mismatch before the loop indexes past the shorter
        // vector.
        ASSERT_EQ(r.lines.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(r.lines[i].frame, c.lines[i].frame) << c.what << " line " << i;
            EXPECT_EQ(r.lines[i].in0, c.lines[i].in0) << c.what << " line " << i;
            EXPECT_EQ(r.lines[i].in1, c.lines[i].in1) << c.what << " line " << i;
        }
    }

    Replay r;
    std::string error;
    EXPECT_FALSE(replay::read_file(r, dir.file("missing.txt"), error));
    EXPECT_EQ(error, "cannot open " + dir.file("missing.txt"));
    // What is there but is no file is refused unopened, with the reason.
    EXPECT_FALSE(replay::read_file(r, dir.path.string(), error)) << "a folder";
    EXPECT_EQ(error, "cannot open " + dir.path.string() + " (it is not a file)");
#ifndef _WIN32  // no named pipes or /dev there
    // mkfifo creates a named pipe, readable and writable only by its owner, at the given path.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(replay::read_file(r, dir.file("pipe"), error)) << "a pipe would block the start";
    EXPECT_EQ(error, "cannot open " + dir.file("pipe") + " (it is not a file)");
    EXPECT_FALSE(replay::read_file(r, "/dev/zero", error)) << "a device never ends";
    EXPECT_EQ(error, "cannot open /dev/zero (it is not a file)");
#endif
    // resize_file pads the header with zero bytes up to one byte past max_file_bytes. The size
    // alone is enough to trigger the refusal.
    const std::string big = dir.file("big.replay");
    test::write_file(big, header);
    std::filesystem::resize_file(big, replay::max_file_bytes + 1);
    EXPECT_FALSE(replay::read_file(r, big, error));
    EXPECT_EQ(error, "cannot open " + big + " (it is larger than 64 MB)");

    // An editor's byte-order mark before the header is no part of it.
    test::write_file(path, "\xEF\xBB\xBF" + header + "0 FF FF\n");
    EXPECT_TRUE(replay::read_file(r, path, error)) << error;

    // Control bytes of a damaged line are not put into the log as they are.
    test::write_file(path, header + "0 FF FF\n1 \x1b[2J\n");
    EXPECT_FALSE(replay::read_file(r, path, error));
    EXPECT_EQ(error, "bad line: 1 \\x1B[2J");
}

TEST(ReplayFile, InputsHoldUntilTheNextLineWithOrWithoutACursor) {
    Replay r;
    r.lines = {{0, 0xFF, 0xFF}, {100, 0xFE, 0xFF}, {101, 0xFD, 0x7F}, {400, 0xFF, 0xDF}};
    // Each line's inputs hold until the next line's frame. Because the next line starts at frame
    // 101, the line for frame 100 covers that one frame only.
    const auto expected = [](uint32_t f) -> std::pair<int, int> {
        if (f < 100) return {0xFF, 0xFF};
        if (f == 100) return {0xFE, 0xFF};
        if (f < 400) return {0xFD, 0x7F};
        return {0xFF, 0xDF};
    };
    // One cursor is used for every lookup, so its state carries over. The backward jumps (to 99
    // after 449, then to 0) and the frames past the last line (5000, 4000000000) must still match
    // the cursor-free lookup.
    ReplayCursor cursor;
    // Forward one frame at a time, then jumps forward and back.
    std::vector<uint32_t> frames;
    for (uint32_t f = 0; f < 450; ++f) frames.push_back(f);
    for (uint32_t f : {99u, 0u, 100u, 5000u, 101u, 4'000'000'000u, 399u}) frames.push_back(f);
    for (uint32_t f : frames) {
        // All four outputs start at 0, so a lookup that wrote nothing would fail the checks
        // against the expected 0xFF values.
        uint8_t in0 = 0, in1 = 0, cin0 = 0, cin1 = 0;
        replay::inputs_at(r, f, in0, in1);
        replay::inputs_at(r, cursor, f, cin0, cin1);
        EXPECT_EQ(in0, expected(f).first) << f;
        EXPECT_EQ(in1, expected(f).second) << f;
        EXPECT_EQ(cin0, in0) << "cursor at " << f;
        EXPECT_EQ(cin1, in1) << "cursor at " << f;
    }

    uint8_t in0 = 0, in1 = 0;
    ReplayCursor fresh;
    // An empty Replay with a new cursor reads 0xFF on both ports; since the ports are active low,
    // that means nothing pressed.
    replay::inputs_at(Replay{}, fresh, 7, in0, in1);
    EXPECT_EQ(in0, 0xFF) << "a replay without lines reads released";
    EXPECT_EQ(in1, 0xFF);
}

TEST(Autoplay, CoinStartThenSeededDirections) {
    // The first draw after 12345 is LEFT held 35 frames (430-464), the second
    // UP held 38 frames from 465.
    AutoplayState s;
    InputPorts ports;
    std::vector<std::pair<uint8_t, uint8_t>> first_run;
    // The ports are active low, so a held input clears a bit. COIN clears 0x20 of in0, START 1
    // clears 0x20 of in1, LEFT clears 0x02 of in0 and UP clears 0x01 of in0. Frames after 502 fall
    // under later draws and are not checked here.
    for (int f = 0; f < 520; ++f) {
        replay::autoplay_step(s, ports);
        first_run.push_back({ports.in0, ports.in1});
        uint8_t in0 = 0xFF, in1 = 0xFF;
        if (f >= 400 && f <= 404) in0 &= 0xDF;  // COIN
        if (f >= 420 && f <= 423) in1 &= 0xDF;  // START 1
        if (f >= 430 && f <= 464) in0 &= 0xFD;  // LEFT
        if (f >= 465 && f <= 502) in0 &= 0xFE;  // UP
        if (f <= 502) {
            EXPECT_EQ(ports.in0, in0) << "frame " << f;
            EXPECT_EQ(ports.in1, in1) << "frame " << f;
        }
    }
    // The state counts one frame per autoplay_step call: 520 calls give 520.
    EXPECT_EQ(s.frame, 520u);

    // A second generator from the start gives the same sequence.
    AutoplayState again;
    InputPorts other;
    for (int f = 0; f < 520; ++f) {
        replay::autoplay_step(again, other);
        ASSERT_EQ(other.in0, first_run[f].first) << f;
        ASSERT_EQ(other.in1, first_run[f].second) << f;
    }
}

}  // namespace
}  // namespace vorblix

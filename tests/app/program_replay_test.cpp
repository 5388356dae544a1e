// The built program's reproducible runs on the synthetic ROM set: a
// --scripted run's hash log and exit hash, the same run recorded as a
// replay file and played back, and the replay's start-up errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "play/replay.h"
#include "program_fixture.h"
#include "support/steered_game.h"

namespace vorblix {
namespace {

using test::lines_in_order;

// The autoplay generator's inputs for frames 0 to frames - 1 as a replay
// file: one line for every change of the ports.
std::string autoplay_as_replay(uint32_t frames) {
    AutoplayState state;
    return test::replay_text(frames, [&](uint32_t, InputPorts& ports) { replay::autoplay_step(state, ports); });
}

std::string exit_hash_line(const std::string& out) {
    for (const std::string& line : test::lines_of(out))
        if (line.starts_with("Machine hash after ")) return line;
    return "";
}

TEST(ProgramReplay, ScriptedRunsRepeatAndTheirReplayGivesTheSameHashLog) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string first = box.dir.file("first.txt"), second = box.dir.file("second.txt");

    // The autoplay starts the game at frame 420 and moves from 430 on.
    ASSERT_EQ(box.run({"--scripted", "--fast", "--ticks", "600", "--hashlog", first}), 0) << box.out();
    const std::string scripted_out = box.out();
    ASSERT_EQ(box.run({"--scripted", "--fast", "--ticks", "600", "--hashlog", second}), 0) << box.out();
    const std::string log = test::read_file(first);
    EXPECT_EQ(test::read_file(second), log) << "the same run twice";
    EXPECT_EQ(exit_hash_line(box.out()), exit_hash_line(scripted_out));

    const std::vector<std::string> lines = test::lines_of(log);
    ASSERT_GE(lines.size(), 600u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = std::to_string(i + 1) + " ";
        ASSERT_TRUE(lines[i].starts_with(prefix)) << lines[i];
        ASSERT_EQ(lines[i].size(), prefix.size() + 40) << lines[i];
        EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << lines[i];
    }
    const std::string exit_line = exit_hash_line(scripted_out);
    EXPECT_TRUE(exit_line.starts_with("Machine hash after " + std::to_string(lines.size()) + " ticks: ")) << exit_line;
    EXPECT_EQ(exit_line.size(), std::string("Machine hash after  ticks: ").size() + 16 +
                                    std::to_string(lines.size()).size());
    EXPECT_TRUE(lines_in_order(scripted_out, {"Machine at exit: main state 3, ...", "Ran ...", exit_line}))
        << "the game was started and played";

    // The same inputs as a replay file: the run stops at its frame count and
    // logs the same picture hashes line for line.
    const std::string replay_path = box.dir.file("run.game.replay");
    const uint32_t frames = static_cast<uint32_t>(lines.size());
    test::write_file(replay_path, autoplay_as_replay(frames));
    const std::string replayed = box.dir.file("replayed.txt");
    ASSERT_EQ(box.run({"--replay", replay_path, "--fast", "--hashlog", replayed}), 0) << box.out();
    EXPECT_TRUE(lines_in_order(box.out(), {"Replay: " + replay_path + " (" + std::to_string(frames) + " frames)",
                                           exit_line}));
    EXPECT_EQ(box.out().find("Audio: opened"), std::string::npos) << "a replay plays without sound";
    EXPECT_EQ(test::read_file(replayed), log);

    // Neither kind of run reads or writes the settings file.
    EXPECT_FALSE(std::filesystem::exists(box.settings_folder() + "/settings.cfg"));
}

TEST(ProgramReplay, AReplayThatDoesNotReadStopsTheStart) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string path = box.dir.file("bad.replay");
    struct Case {
        const char* text;  // nullptr: no file
        std::string line;
    };
    const Case cases[] = {
        {nullptr, "Replay: cannot open " + path},
        {"GULPO-REPLAY 1\nframes 10\n", "Replay: the first input line must be for frame 0"},
        {"GULPO-REPLAY 1\n0 FF FF\n0 FE FF\n", "Replay: frame numbers must increase: 0 FE FF"},
        // A frame count that does not fit 32 bits is never wrapped into one.
        {"GULPO-REPLAY 1\nframes -5\n0 FF FF\n",
         "Replay: bad frames line (a whole number from 0 to 4294967295): frames -5"},
        {"GULPO-REPLAY 1\nframes 10\n0 FF XY\n", "Replay: bad line: 0 FF XY"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.text) test::write_file(path, c.text);
        EXPECT_EQ(box.run({"--replay", path}), 2) << c.line;
        const std::vector<std::string> out = test::lines_of(box.out());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.line);
        EXPECT_EQ(box.out().find("Renderer: "), std::string::npos);
    }
}

}  // namespace
}  // namespace vorblix

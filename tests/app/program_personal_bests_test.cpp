// The built program keeps "records.cfg" in the settings folder: --test-clear
// entries stand in for cleared levels, the file read at start-up is merged
// with them, and scripted runs and replays leave the folder alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_fixture.h"

namespace vorblix {
namespace {

const std::string header =
    "# Gulpo port personal bests (one line per level: best score at the end of the level, fastest time in machine "
    "frames, 60.606 per second)\n";

TEST(ProgramPersonalBests, KeptInTheSettingsFolderExceptInScriptedRuns) {
    test::ProgramSandbox box;
    test::write_synthetic_rom_zip(box.folder());
    const std::string folder = box.settings_folder();
    const std::string records = folder + "/records.cfg";
    std::filesystem::create_directories(folder);
    test::write_file(records, "level 2 score 800 frames 900\nlevel 3 score 6000 frames 2500\nlevel 22 score 1 frames 1\n");

    // Entries at ticks 400, 520 and 640: level 3 gets fewer frames (not the
    // lower score), level 25 counts as 21, the last does not parse.
    ASSERT_EQ(box.run({"--fast", "--no-audio", "--ticks", "700", "--test-clear", "3,5000,2000;25,900,70;x"}), 0)
        << box.out();
    EXPECT_EQ(test::read_file(records), header +
                                            "level 2 score 800 frames 900\n"
                                            "level 3 score 6000 frames 2000\n"
                                            "level 21 score 900 frames 70\n");

    const std::string before = test::read_file(records);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--scripted"}, {"--purist"}}) {
        std::vector<std::string> run = args;
        run.insert(run.end(), {"--fast", "--no-audio", "--ticks", "450", "--test-clear", "1,99999,1"});
        ASSERT_EQ(box.run(run), 0) << box.out();
        EXPECT_EQ(test::read_file(records), before) << args[0];
    }
}

}  // namespace
}  // namespace vorblix

// Runs the built program: a bad command line ends it with code 2 and, once
// --report has been read, leaves the log in the report file.
#include <gtest/gtest.h>

#include <filesystem>

#include "logic/rules_file.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorblix {
namespace {

using test::run_program;

TEST(CommandLineExitTest, ParseErrorsExitWithTwoAndWriteTheReport) {
    test::TempDir dir;
    const std::string out = dir.file("stdout.txt");
    const std::string report = dir.file("report.txt");
    const std::string bad_fps = "--fps must be 30, 60, 75, 100, 120, 144 or unlocked\n";

    EXPECT_EQ(run_program({"--report", report, "--fps", "90"}, out), 2);
    EXPECT_EQ(test::read_file(report), bad_fps);
    EXPECT_EQ(test::read_file(out), bad_fps);

    // The report holds every line logged before the error, and replaces an old file.
    test::write_file(report, "an older report\n");
    EXPECT_EQ(run_program({"--overlay", "--report", report, "--ticks"}, out), 2);
    EXPECT_EQ(test::read_file(report),
              "Note: --overlay was removed in version 2.1.0 (the F3 debug overlay is gone); the "
              "option is ignored\nUnknown option: --ticks\n");

    // An error before --report writes no report.
    std::filesystem::remove(report);
    EXPECT_EQ(run_program({"--pacing", "fast", "--report", report}, out), 2);
    EXPECT_EQ(test::read_file(out), "--pacing must be exact or smooth\n");
    EXPECT_FALSE(std::filesystem::exists(report));

    EXPECT_EQ(run_program({"--help"}, out), 2);
    EXPECT_EQ(test::read_file(out), "Unknown option: --help\n");
}

TEST(CommandLineExitTest, WriteRulesFileWritesAndEnds) {
    test::TempDir dir;
    const std::string out = dir.file("stdout.txt");
    const std::string rules = dir.file("rules.cfg");
    EXPECT_EQ(run_program({"--write-rules-file", rules}, out), 0);
    EXPECT_EQ(test::read_file(out), "Rules file: wrote the standard rules to " + rules + "\n");
    EXPECT_EQ(test::read_file(rules), logic::rules_file_text());

    const std::string bad = dir.file("missing/rules.cfg");
    const std::string report = dir.file("report.txt");
    EXPECT_EQ(run_program({"--report", report, "--write-rules-file", bad}, out), 2);
    EXPECT_EQ(test::read_file(out),
              "Rules file: cannot write " + bad + " (cannot write " + bad + ".tmp: No such file or directory)\n");
    EXPECT_EQ(test::read_file(report), test::read_file(out));
}

}  // namespace
}  // namespace vorblix

// Runs the built program: a bad command line ends it with code 2 and, once
// --report has been read, leaves the log in the report file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/program_fixture.h"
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

// A value that is not what its option takes ends the run at once with the
// one line that says what the option takes, before any ROM zip is looked
// for; an echoed argument has its control bytes escaped.
TEST(CommandLineExitTest, BadValuesEndTheRunWithWhatTheOptionTakes) {
    test::ProgramSandbox box;
    const std::string ticks = "--ticks needs a whole number of frames from 1 to 10000000, not ";
    const std::string seconds = " needs a number of seconds from 0 to 86400, not ";
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--dump", "abc", "x.png"},
         "--dump needs a whole number of frames from 0 to 10000000 and a file name, not \"abc\" \"x.png\""},
        {{"--ticks", "abc"}, ticks + "\"abc\""},
        {{"--ticks", "-5"}, ticks + "\"-5\""},
        {{"--ticks", "1e3"}, ticks + "\"1e3\""},
        {{"--ticks", "30x"}, ticks + "\"30x\""},
        {{"--measure", "nan"}, "--measure" + seconds + "\"nan\""},
        {{"--autoplay", "-1"}, "--autoplay" + seconds + "\"-1\""},
        {{"--shot", ""}, "--shot needs a file name, not \"\""},
        {{"--rules-file", ""}, "--rules-file needs the path of a rules file, not \"\""},
        {{"--config", ""}, "--config needs the path of the controls file, not \"\""},
        {{"--replay", ""}, "--replay needs the path of a replay file, not \"\""},
        {{"--replay", "r.txt", "--scripted"}, "--replay and --scripted cannot go together"},
        {{"--no-dialog", "--rom"}, "Unknown option: --rom"},
        {{"--\x1b]0;title\x07\x1b[2J"}, "Unknown option: --\\x1B]0;title\\x07\\x1B[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run_program(c.args, box.out_path(), "", box.folder(), box.environment()), 2);
        EXPECT_EQ(box.out(), c.line + "\n");
    }

    // A --rom path is shown with its control bytes escaped wherever the
    // ROM messages name it.
    const std::string rom = box.dir.file("\x1b]0;title\x07gulpo.zip");
    EXPECT_EQ(box.run({"--rom", rom}), 2);
    const std::string out = box.out();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
    std::string shown = rom;
    shown.replace(shown.find('\x1b'), 1, "\\x1B");
    shown.replace(shown.find('\x07'), 1, "\\x07");
    EXPECT_NE(out.find(shown), std::string::npos) << out;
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

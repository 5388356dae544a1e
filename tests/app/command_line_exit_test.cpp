// Runs the built program: a bad command line ends it with code 2 and, once
// --report has been read, leaves the log in the report file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

extern char** environ;

namespace vorblix {
namespace {

// Runs the program with args, standard output into out_path; the exit code,
// or -1 when it did not exit normally.
int run_program(const std::vector<std::string>& args, const std::string& out_path) {
    std::vector<char*> argv = {const_cast<char*>(VORBLIX_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VORBLIX_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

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

}  // namespace
}  // namespace vorblix

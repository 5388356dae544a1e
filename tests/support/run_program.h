#pragma once
// Runs the built vorblix program as a child process.
#include <string>
#include <vector>

namespace vorblix::test {

// Runs vorblix with args, standard output into out_path and standard error
// into err_path (when not empty), in the folder cwd (when not empty), with
// the test's environment changed by env ("NAME=value" sets or replaces a
// variable, a bare "NAME" removes it). The exit code, or -1 when it did not
// exit normally or was still running after run_limit_seconds (it is then
// killed). On POSIX, SIGPIPE starts at its default there, whatever the test
// run does with it.
inline constexpr int run_limit_seconds = 300;

int run_program(const std::vector<std::string>& args, const std::string& out_path,
                const std::string& err_path = "", const std::string& cwd = "",
                const std::vector<std::string>& env = {});

#ifndef _WIN32
// The same with standard output the write end of a pipe whose read end is
// closed before the program starts, as after "| head" has ended: every
// write there fails (or, with SIGPIPE at its default, ends the program).
int run_program_into_closed_pipe(const std::vector<std::string>& args, const std::string& err_path = "",
                                 const std::string& cwd = "", const std::vector<std::string>& env = {});
// run_program with another build of the program, at program (a test
// build of it with a seam set).
int run_program_build(const std::string& program, const std::vector<std::string>& args,
                      const std::string& out_path, const std::string& err_path = "", const std::string& cwd = "",
                      const std::vector<std::string>& env = {});
#endif

// The path of the built program.
const char* program_path();

// True when an executable of that name is on PATH.
bool program_on_path(const std::string& name);

// ImageMagick's own screenshot program (an "import" earlier on PATH may be
// something else).
inline constexpr const char* import_program = "/usr/bin/import";

}  // namespace vorblix::test

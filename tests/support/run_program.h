#pragma once
// Runs the built vorblix program as a child process.
#include <string>
#include <vector>

namespace vorblix::test {

// Runs vorblix with args, standard output into out_path and standard error
// into err_path (when not empty), in the folder cwd (when not empty). The
// exit code, or -1 when it did not exit normally.
int run_program(const std::vector<std::string>& args, const std::string& out_path,
                const std::string& err_path = "", const std::string& cwd = "");

// The path of the built program.
const char* program_path();

}  // namespace vorblix::test

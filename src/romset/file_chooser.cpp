// The modal "open file" chooser for the ROM zip. Windows has its common
// dialog; elsewhere an installed desktop chooser (zenity, else kdialog) runs
// as a child process, its arguments passed straight to it with no shell.
#include "romset/firstrun.h"

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>

#include "log/paths.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;
#endif

namespace vorblix::firstrun {
namespace {
const char* const chooser_title = "Choose the ROM zip (gulpo.zip)";
}

#ifdef _WIN32

// The common dialog's wide-character form: its path is turned into UTF-8
// like every path inside the program (the narrow form would give it in the
// legacy code page, losing letters outside it).
bool choose_rom_file(std::string& path) {
    wchar_t file[MAX_PATH] = L"";
    const std::wstring title = files::wide(chooser_title);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = L"ROM zip (*.zip)\0*.zip\0All files\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return false;
    path = files::narrow(file);
    return !path.empty();
}

bool file_chooser_found() { return true; }

#else

namespace {

// A chooser's output beyond this is not a path.
constexpr size_t max_output = 65536;

struct Chooser {
    const char* program;
    std::vector<std::string> arguments;
};

// The choosers in the order they are tried. "*" is the POSIX form of the
// "all files" pattern.
std::vector<Chooser> choosers() {
    const std::string title = chooser_title;
    return {
        {"zenity",
         {"--file-selection", "--title=" + title, "--file-filter=ROM zip (*.zip) | *.zip",
          "--file-filter=All files | *"}},
        {"kdialog", {"--title", title, "--getopenfilename", ".", "*.zip|ROM zip (*.zip)\n*|All files"}},
    };
}

bool is_regular_file(const std::string& path, bool executable) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return !executable || access(path.c_str(), X_OK) == 0;
}

// The full path of the program in a folder of PATH, or "". Empty entries
// (the current folder) are skipped so that no program is started from
// wherever the user happens to be.
std::string find_on_path(const char* program) {
    const char* env = std::getenv("PATH");
    const std::string folders = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            if (is_regular_file(candidate, true)) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Runs the program with the arguments, its standard output into output and
// its standard error to /dev/null. False when it could not be started;
// otherwise status is its wait status.
bool run_and_capture(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& output, int& status) {
    // Both ends close in the child; only the copy on its standard output stays.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return false;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (output.size() < max_output) output.append(chunk, static_cast<size_t>(got));
    }
    close(pipe_ends[0]);
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    return true;
}

}  // namespace

bool file_chooser_found() {
    for (const Chooser& chooser : choosers())
        if (!find_on_path(chooser.program).empty()) return true;
    return false;
}

bool choose_rom_file(std::string& path) {
    for (const Chooser& chooser : choosers()) {
        const std::string program = find_on_path(chooser.program);
        if (program.empty()) continue;
        std::string output;
        int status = 0;
        if (!run_and_capture(program, chooser.arguments, output, status)) continue;
        // The first chooser that ran decides: a cancel is not retried with another.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
        if (output.empty() || output.size() >= max_output || !is_regular_file(output, false)) return false;
        path = output;
        return true;
    }
    return false;
}

#endif

}  // namespace vorblix::firstrun

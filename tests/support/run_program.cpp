/*
 * Starts the built program as a child process for tests. Its standard output goes to a file, or on
 * POSIX to a pipe with no reader. The child gets an edited copy of the test's environment, an
 * optional working folder and a time limit, after which it is killed and -1 returned. On Windows a
 * quoted command line and a wide environment block go to CreateProcessW. Elsewhere posix_spawn
 * file actions do the redirection and a polling waitpid does the waiting. Each runner returns the
 * child's exit code, or -1 when the start fails or the time runs out.
 */
#include "support/run_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "log/paths.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;
#endif

namespace vorblix::test {

namespace {

// The part before the first '='; the whole entry when it has none.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the changes applied.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
#ifdef _WIN32
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated strings ended by an empty one.
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1)
        if (*e != L'=') entries.push_back(files::narrow(e));  // "=C:" entries are the shell's
    FreeEnvironmentStringsW(block);
#else
    for (char** e = environ; *e; ++e) entries.emplace_back(*e);
#endif
    // Each change first removes every entry of its name; one holding '=' (even NAME= with an empty
    // value) then adds itself, while a bare NAME only removes, so later changes override earlier
    // ones.
    for (const std::string& change : changes) {
        std::erase_if(entries, [&](const std::string& e) { return name_of(e) == name_of(change); });
        if (change.find('=') != std::string::npos) entries.push_back(change);
    }
    return entries;
}

}  // namespace

const char* program_path() { return VORBLIX_EXE; }

#ifdef _WIN32

// No PATH search on Windows: every name counts as absent.
bool program_on_path(const std::string&) { return false; }

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& arg) {
    // Arguments without space, tab or quote go unchanged; an empty one still gets quotes so that
    // it is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    // Backslashes are held until the next character: before a quote they are doubled and one more
    // escapes the quote, elsewhere they stay single; a\"b becomes "a\\\"b".
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE output_file(const std::string& path) {
    // Inheritable, so the child gets it through STARTF_USESTDHANDLES; CREATE_ALWAYS truncates an
    // old file.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(files::wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int run_program(const std::vector<std::string>& args, const std::string& out_path,
                const std::string& err_path, const std::string& cwd,
                const std::vector<std::string>& env) {
    std::wstring command = quoted(files::wide(VORBLIX_EXE));
    for (const std::string& arg : args) command += L" " + quoted(files::wide(arg));
    std::wstring block;
    // CREATE_UNICODE_ENVIRONMENT expects each entry NUL-terminated and one more NUL closing the
    // block.
    for (const std::string& entry : child_environment(env)) block += files::wide(entry) + L'\0';
    block += L'\0';
    const HANDLE out = output_file(out_path);
    // Without err_path the child shares the test's own standard error.
    const HANDLE err = err_path.empty() ? INVALID_HANDLE_VALUE : output_file(err_path);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Standard input is NUL, so a read sees end of file instead of waiting.
    const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err != INVALID_HANDLE_VALUE ? err : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const std::wstring folder = files::wide(cwd);
    // A lambda so that the retry makes the very same call; the command buffer is passed writable
    // because CreateProcessW may change it.
    const auto start = [&] {
        return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                              block.data(), cwd.empty() ? nullptr : folder.c_str(), &startup, &process);
    };
    bool started = start();
    if (!started) {
        // Seen once under Wine on a loaded machine: the start failed before
        // the program ran. Said, and tried once more, so that the test
        // judges the program and not the start.
        std::fprintf(stderr, "run_program: CreateProcessW failed (error %lu); trying again\n", GetLastError());
        Sleep(200);
        started = start();
    }
    // The child has its own inherited copies, so the parent closes these whether or not the start
    // worked.
    for (HANDLE h : {out, err, in})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!started) return -1;
    // Only the process handle is waited on; the thread handle is not needed.
    CloseHandle(process.hThread);
    // A program that hangs fails its test instead of stopping the whole run.
    DWORD code = 0;
    // After TerminateProcess the second wait lets the process end before its handle is closed.
    if (WaitForSingleObject(process.hProcess, run_limit_seconds * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        return -1;
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

#else

bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH, /usr/bin and /bin are searched.
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // at <= size lets the part after the last ':' be tried; empty parts are skipped, so "/a::/b"
    // tries /a and then /b.
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        // Found means executable by this process.
        if (end > at && ::access((dirs.substr(at, end - at) + "/" + name).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

namespace {

// Starts the program with args, its standard output as out_action sets it
// up, and waits for it as run_program does. SIGPIPE and SIGXFSZ start at
// their defaults, as a shell starts the program, even when this test run
// ignores them (a FileSizeLimit does).
int spawn_and_wait(const char* program, const std::vector<std::string>& args,
                   const std::function<void(posix_spawn_file_actions_t&)>& out_action,
                   const std::string& err_path, const std::string& cwd, const std::vector<std::string>& env) {
    // entries must outlive posix_spawn, since envp points into their buffers.
    std::vector<std::string> entries = child_environment(env);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // argv[0] is the program path itself.
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    out_action(actions);
    // Opened as fd 2 in the child, truncating an old file; without err_path the child keeps the
    // test's standard error.
    if (!err_path.empty())
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so the opens above resolve relative paths against the
    // test's folder, not cwd.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return -1;
    // A program that hangs (waiting on a pipe, a dialog) fails its test
    // instead of stopping the whole test run.
    int status = 0;
    // waitpid has no timeout, so the child is polled every 5 ms with WNOHANG.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run_limit_seconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // A negative result is a waitpid failure; zero means the child still runs.
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            // Killed and then reaped, so no zombie is left.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal, such as SIGPIPE, counts as -1, like a failed start.
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int run_program_build(const std::string& program, const std::vector<std::string>& args,
                      const std::string& out_path, const std::string& err_path, const std::string& cwd,
                      const std::vector<std::string>& env) {
    const auto to_file = [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    return spawn_and_wait(program.c_str(), args, to_file, err_path, cwd, env);
}

int run_program(const std::vector<std::string>& args, const std::string& out_path,
                const std::string& err_path, const std::string& cwd,
                const std::vector<std::string>& env) {
    return run_program_build(VORBLIX_EXE, args, out_path, err_path, cwd, env);
}

int run_program_into_closed_pipe(const std::vector<std::string>& args, const std::string& err_path,
                                 const std::string& cwd, const std::vector<std::string>& env) {
    int ends[2];
    // O_CLOEXEC keeps both ends out of the child; the copy that dup2 makes as fd 1 does not carry
    // the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    ::close(ends[0]);  // no reader, before the program starts
    const auto to_pipe = [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    };
    // The child's writes to standard output then fail with EPIPE or raise SIGPIPE, which starts at
    // its default.
    const int code = spawn_and_wait(VORBLIX_EXE, args, to_pipe, err_path, cwd, env);
    ::close(ends[1]);
    return code;
}

#endif

}  // namespace vorblix::test

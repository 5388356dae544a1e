#pragma once
// Code run as another user in a child process (POSIX only). Tests that use
// it run as root, which may take any uid; none of them needs to exist.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vorblix::test {

// Runs what in a child process of the user uid (0: root, as the test runs)
// under the umask mask; its result, with what it put into error.
inline bool as_user(uid_t uid, const std::function<bool(std::string&)>& what, std::string& error,
                    mode_t mask = 022) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::umask(mask);
        std::string text;
        const bool ok = ::setgid(uid) == 0 && ::setuid(uid) == 0 && what(text);
        const bool told = ::write(ends[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(ok && told ? 0 : 1);
    }
    ::close(ends[1]);
    error.clear();
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) error.append(buffer, size_t(n));
    ::close(ends[0]);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vorblix::test

// Runs a step of a test with the rights of an ordinary user, so that file
// permissions hold as they do for one even when the tests run as root.
#pragma once
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {

// The exit code fn gives in a child process without root's rights;
// plain_user_unavailable when the rights could not be dropped, -1 when the
// child died.
constexpr int plain_user_unavailable = 100;

inline int as_plain_user(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        constexpr uid_t nobody = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(plain_user_unavailable);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace fwtest

// A file layer for kill tests: the process that installs it dies with
// SIGKILL as soon as its n-th write is done, so a test that forks a writer
// can stop it after each write in turn; and the fork that runs a step so.
#pragma once
#include "platform/sys/file_io.h"

#include <csignal>
#include <cstddef>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {

class kill_after_writes : public plat::file_ops_forward {
public:
    explicit kill_after_writes(int n) : file_ops_forward(plat::posix_file_ops()), left_(n) {}
    long write(int fh, const void* b, size_t size) override {
        long put = next_.write(fh, b, size);
        if (--left_ == 0) std::raise(SIGKILL);
        return put;
    }

private:
    int left_;
};

// Runs step in a child process that dies after its n-th write: -1 when it
// was killed, else the code step returned (its n-th write never came).
inline int run_killed_after_writes(int n, const std::function<int()>& step) {
    pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        kill_after_writes killer(n);
        plat::scoped_file_layer layer(killer);
        _exit(step());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs step killed after its first write, then after its second, and so on,
// until it runs to its end; after_kill(n) looks at what the kill after the
// n-th write left (and puts back what the next run starts from). The number
// of kills, or -1 when the step that ran to its end did not return 0.
inline int kill_after_each_write(const std::function<int()>& step, const std::function<void(int)>& after_kill) {
    for (int n = 1;; ++n) {
        const int rc = run_killed_after_writes(n, step);
        if (rc >= 0) return rc == 0 ? n - 1 : -1;
        after_kill(n);
    }
}

} // namespace fwtest

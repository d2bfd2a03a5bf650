/*
 * Starts programs with posix_spawn and waits for them by process id. A program that has ended
 * keeps its process entry until waitpid collects it, so start_program needs a later wait_program,
 * while start_program_detached leaves that wait to a thread of its own.
 */
#include "platform/sys/process.h"

#include "platform/sys/library.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat {
namespace {

// An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137, as shells report it.
int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

long start_program(std::string_view program, const std::vector<std::string>& args) {
    if (program.empty()) return -1;
    std::string path = to_slashes(program);
    bool search = path.find('/') == std::string::npos;
    if (search) {
        std::string beside = resolve_path(own_folder() + path);
        struct stat st;
        // A folder can pass the X_OK test too, hence the check for a regular file. Without a
        // match, posix_spawnp searches PATH.
        if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(beside.c_str(), X_OK) == 0)
            path = beside, search = false;
    } else {
        path = resolve_path(path);
    }

    std::vector<std::string> argv_text;
    argv_text.emplace_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, which must not grow from here on, or they would dangle.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = search ? ::posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                    : ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    return rc == 0 ? static_cast<long>(pid) : -1;
}

int wait_program(long pid, int timeout_ms) {
    if (pid <= 0) return -1;
    int status = 0;
    if (timeout_ms < 0) {
        pid_t r;
        do r = ::waitpid(static_cast<pid_t>(pid), &status, 0);
        while (r < 0 && errno == EINTR);
        return r == pid ? exit_status(status) : -1;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == pid) return exit_status(status);
        if (r < 0 && errno != EINTR) return -1;
        // -2 means still running at the time-out, -1 that the wait failed. The status is asked for
        // before the clock, so a time-out of 0 still checks once.
        if (std::chrono::steady_clock::now() >= until) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

long start_program_detached(std::string_view program, const std::vector<std::string>& args) {
    long pid = start_program(program, args);
    // The thread collects the status, so the caller must not wait for this id as well.
    if (pid > 0) std::thread([pid] { wait_program(pid, -1); }).detach();
    return pid;
}

long current_process_id() {
    return static_cast<long>(::getpid());
}

long open_in_editor(std::string_view path) {
    // The whole value is taken as one program name, with no splitting into arguments; unset or
    // empty falls back to xdg-open.
    const char* editor = std::getenv("FENWOLD_EDITOR");
    std::string program = editor && *editor ? editor : "xdg-open";
    return start_program_detached(program, {to_slashes(path)});
}

void on_fork_child(void (*renew)()) { pthread_atfork(nullptr, nullptr, renew); }

} // namespace plat

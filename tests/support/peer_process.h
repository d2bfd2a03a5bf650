// A second process for tests of what passes between processes: started with
// an argument vector, writing its lines to a log file of the test's, waited
// for when the test ends.
#pragma once
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fwtest {

// Waits until the condition holds, running the user interface meanwhile
// when the test has one, so posted messages reach its windows.
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        if (plat::ui_available())
            plat::testing::pump(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The lines a process writes to a log file, read as they come.
class log_lines {
  public:
    explicit log_lines(std::string path) : path_(std::move(path)) {}

    std::vector<std::string> lines() const {
        std::string text;
        plat::read_file(path_, text);
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The first line that starts with `prefix`, once there; empty when it
    // does not come in time.
    std::string wait_line(const std::string& prefix, int timeout_ms = 10000) const {
        std::string found;
        wait_until(
            [&] {
                for (auto& l : lines())
                    if (l.rfind(prefix, 0) == 0) return found = l, true;
                return false;
            },
            timeout_ms);
        return found;
    }
    // How many lines start with `prefix`.
    int count(const std::string& prefix) const {
        int n = 0;
        for (auto& l : lines())
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

  private:
    std::string path_;
};

class peer_process : public log_lines {
  public:
    // `program` with `args`; its log (the variable `log_variable` names it
    // for the process) is `log`.
    peer_process(const std::string& program, const std::vector<std::string>& args,
                 const std::string& log, const char* log_variable = "FENWOLD_PEER_LOG")
        : log_lines(log) {
        setenv(log_variable, log.c_str(), 1);
        pid_ = plat::start_program(program, args);
    }
    ~peer_process() {
        if (pid_ > 0 && status_ == running) plat::wait_program(pid_, 10000);
    }
    peer_process(const peer_process&) = delete;
    peer_process& operator=(const peer_process&) = delete;

    bool started() const { return pid_ > 0; }
    long pid() const { return pid_; }

    // The exit status, -2 when it still runs after the time.
    int wait_exit(int timeout_ms = 10000) {
        int status = -2;
        wait_until([&] { return (status = plat::wait_program(pid_, 0)) != -2; }, timeout_ms);
        if (status != -2) status_ = status;
        return status;
    }

  private:
    static constexpr int running = -1000;
    long pid_ = -1;
    int status_ = running;
};

} // namespace fwtest

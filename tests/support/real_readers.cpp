#include "tests/support/real_readers.h"

#include "tests/support/cgm_check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fwtest {
namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// A reader that has used no processor time for this long, on an idle
// machine, has hung; one still running after the second time has too.
constexpr auto stall_limit = 120s;
constexpr auto run_limit = 600s;

// How much longer work takes now than on an idle machine: the load average
// over the processors, at least 1.
double load_factor() {
    double load = 0;
    const long cpus = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    if (::getloadavg(&load, 1) != 1) return 1;
    return std::max(1.0, load / double(cpus));
}

// The processor time, in clock ticks, the processes of a group have used,
// with what their ended children used.
long long group_ticks(pid_t group) {
    long long ticks = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        // After the name: state, parent, group, then eight fields before
        // the four times.
        std::istringstream fields(stat.substr(name_end + 2));
        std::string skip;
        long long group_of = 0, times[4] = {};
        fields >> skip >> skip >> group_of;
        for (int i = 0; i < 8; ++i) fields >> skip;
        for (long long& t : times) fields >> t;
        if (fields && group_of == group) ticks += times[0] + times[1] + times[2] + times[3];
    }
    ::closedir(proc);
    return ticks;
}

enum class outcome { ended, hung, not_started };

// Runs the program in a process group of its own until it ends or hangs
// (see the header); its exit status in *status.
outcome run_once(const std::string& program, const std::vector<std::string>& args, int* status) {
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0) return outcome::not_started;

    const auto start = steady::now();
    auto last_progress = start;
    long long ticks = -1;
    double factor = load_factor();
    for (int round = 0;; ++round) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid) return outcome::ended;
        if (r < 0 && errno != EINTR) {
            *status = -1; // not ours to wait for: a failure
            return outcome::ended;
        }
        std::this_thread::sleep_for(100ms);
        if (round % 20 != 0) continue;
        const auto now = steady::now();
        if (const long long t = group_ticks(pid); t != ticks) ticks = t, last_progress = now;
        factor = std::max(factor, load_factor());
        if (now - last_progress > stall_limit * factor || now - start > run_limit * factor) break;
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
    return outcome::hung;
}

// One run: true when the program ended with status 0.
bool ran(const std::string& program, const std::vector<std::string>& args) {
    int status = 0;
    switch (run_once(program, args, &status)) {
    case outcome::not_started:
        ADD_FAILURE() << program << " could not be started";
        return false;
    case outcome::hung:
        std::fprintf(stderr, "%s hung and was ended\n", program.c_str());
        return false;
    case outcome::ended:
        break;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::fprintf(stderr, "%s ended with status %d\n", program.c_str(), status);
    return false;
}

// An attempt, and a second one when the first fails: a reader may fail
// for its own reasons on a busy machine (a slow start, a lock it left).
bool with_second_try(const std::function<bool(int attempt)>& attempt) {
    if (attempt(0)) return true;
    std::fprintf(stderr, "a real reader failed; trying once more\n");
    return attempt(1);
}

// Whether the metafile handed to a reader is sound; its faults fail the
// test, and no second try is made for them: a reader may take a faulty file
// without a word.
bool sound_metafile(const std::string& file) {
    if (std::filesystem::path(file).extension() != ".cgm") return true;
    const std::string faults = cgm_file_faults(file);
    EXPECT_EQ(faults, "") << file;
    return faults.empty();
}

} // namespace

bool run_program(const std::string& program, const std::vector<std::string>& args) {
    return with_second_try([&](int) { return ran(program, args); });
}

bool office_convert(const std::string& soffice, const std::string& file, const std::string& format,
                    const std::filesystem::path& out_dir, const std::filesystem::path& profile) {
    const bool sound = sound_metafile(file);
    const std::filesystem::path converted =
        out_dir / (std::filesystem::path(file).stem().string() + "." + format);
    auto attempt = [&](int n) {
        std::filesystem::remove(converted);
        const std::filesystem::path own = n == 0 ? profile : std::filesystem::path(profile.string() + "-again");
        return ran(soffice, {"--headless", "--norestore", "-env:UserInstallation=file://" + own.string(),
                             "--convert-to", format, "--outdir", out_dir.string(), file}) &&
               std::filesystem::exists(converted);
    };
    return sound ? with_second_try(attempt) : attempt(0);
}

bool scribus_to_pdf(const std::string& scribus, const std::string& file, const std::string& pdf,
                    const std::filesystem::path& work_dir) {
    const bool sound = sound_metafile(file);
    const std::filesystem::path script = work_dir / "place_metafile.py";
    std::ofstream(script) << "import os, scribus\n"
                             "scribus.newDocument((297, 210), (0, 0, 0, 0), scribus.PORTRAIT, 1,\n"
                             "                    scribus.UNIT_MILLIMETERS, scribus.PAGE_1, 0, 1)\n"
                             "scribus.placeVectorFile(" << std::quoted(file) << ", 0, 0)\n"
                             "pdf = scribus.PDFfile()\n"
                             "pdf.file = " << std::quoted(pdf) << "\n"
                             "pdf.save()\n"
                             "os._exit(0)\n";
    auto attempt = [&](int) {
        std::filesystem::remove(pdf);
        return ran(scribus, {"-g", "-ns", "-py", script.string()}) && std::filesystem::exists(pdf);
    };
    return sound ? with_second_try(attempt) : attempt(0);
}

} // namespace fwtest

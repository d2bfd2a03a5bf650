// `./run` as a newcomer starts it: from another folder, with a relative
// work-area folder and a relative FENWOLD_HOME, and without a display. The
// script runs from a copy of the repository's top (the script, the built
// host, a small sample), so it never sets up nor writes into the clone.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What a run of the script left: how it ended, and all it printed.
struct run_outcome {
    bool ended = false; // by itself, rather than stopped by the test
    int status = -1;    // its exit status when it exited
    std::string output;
};

class RunScript : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(repo / "build" / "host");
        fs::copy_file(FENWOLD_RUN_SCRIPT, repo / "run");
        fs::create_directories(repo / "host");
        fs::copy_file(fs::path(FENWOLD_RUN_SCRIPT).parent_path() / "host" / "fenwold_home.sh",
                      repo / "host" / "fenwold_home.sh");
        fs::create_symlink(FENWOLD_HOST_PROGRAM, repo / "build" / "host" / "fenwold-host");
        fs::create_directories(repo / "examples" / "workarea");
        fwtest::write_bytes((repo / "examples" / "workarea" / "README.md").string(), "the sample");
        fs::create_directories(start);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }

    // `repo/run args` started in `start` with the variables given (and
    // nothing else of this process's environment but PATH). It runs until it
    // ends, or, when `until` is given, until it prints that; then it is
    // stopped, with all it started.
    run_outcome run(const std::vector<std::string>& args, std::vector<std::string> env,
                    const std::string& until = "") {
        const std::string log = dir.file("run.log");
        std::vector<std::string> argv_text{"bash", script};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        env.push_back("PATH=" + stubs + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        env.push_back("HOME=" + dir.file("user"));
        env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        std::vector<char*> argv, envp;
        for (std::string& a : argv_text) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::chdir(from.c_str()) != 0) ::_exit(127);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execve("/bin/bash", argv.data(), envp.data());
            ::_exit(127);
        }
        run_outcome out;
        if (pid < 0) return out;
        ::setpgid(pid, pid);
        int status = 0;
        // Waits for the end, or for the line; a last bound keeps a hung run
        // from holding the suite.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                out.ended = true;
                break;
            }
            out.output = fwtest::read_bytes(log);
            if ((!until.empty() && out.output.find(until) != std::string::npos) ||
                std::chrono::steady_clock::now() > bound) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        out.output = fwtest::read_bytes(log);
        if (out.ended && WIFEXITED(status)) out.status = WEXITSTATUS(status);
        return out;
    }

    fwtest::scratch_dir dir;
    const fs::path repo = dir.path() / "repo";
    const fs::path start = dir.path() / "start";
    const fs::path runtime = dir.path() / "runtime";
    // The script as it is started, the folder it is started in, and a
    // folder of commands searched before the machine's ("" or ending in ':').
    std::string script = "../repo/run";
    fs::path from = start;
    std::string stubs;
};

// A caller's shell that would steer cd: CDPATH exported holding "." (with
// which cd prints the folder it found), or a function named cd exported
// that prints; the script started by a relative path that CDPATH would
// find. Neither takes part in the repository's path.
const std::vector<std::string> steering_shells[] = {
    {"CDPATH=.:/"},
    {"CDPATH=."},
    {"BASH_FUNC_cd%%=() { echo steered; builtin cd \"$@\"; }"},
    {"BASH_FUNC_pwd%%=() { echo /nowhere; }", "CDPATH=."},
};

constexpr const char* dialog_open = "The import dialog is open without a display";

// A relative folder is the one beside where the script was started, and a
// missing one is named as given.
TEST_F(RunScript, TakesAFolderFromWhereItWasStarted) {
    fs::create_directories(start / "mywa");
    const run_outcome opened = run({"mywa"}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=home"}, dialog_open);
    EXPECT_FALSE(opened.ended) << opened.output;
    EXPECT_NE(opened.output.find(dialog_open), std::string::npos) << opened.output;
    EXPECT_TRUE(fs::is_directory(start / "home")) << "the settings root is made where the script was started";
    EXPECT_FALSE(fs::exists(repo / "home"));

    const run_outcome missing = run({"elsewhere"}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=home"});
    EXPECT_TRUE(missing.ended);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("the work-area folder elsewhere does not exist"), std::string::npos)
        << missing.output;
}

// Without a folder the sample's copy is made in a relative FENWOLD_HOME
// taken from where the script was started, never in the repository.
TEST_F(RunScript, MakesTheSamplesCopyInARelativeHomeFromWhereItWasStarted) {
    const run_outcome opened = run({}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=home"}, dialog_open);
    EXPECT_FALSE(opened.ended) << opened.output;
    const fs::path copy = start / "home" / "workarea";
    EXPECT_NE(opened.output.find("Made your copy of the sample work area: " + copy.string()), std::string::npos)
        << opened.output;
    EXPECT_EQ(fwtest::read_bytes((copy / "README.md").string()), "the sample");
    EXPECT_FALSE(fs::exists(repo / "home"));
}

// With no display to draw on, the host says what to set and ends with 1,
// the toolkit never ending it; nothing is made, the sample's copy neither.
TEST_F(RunScript, WithoutADisplaySaysWhatToSetAndMakesNothing) {
    const std::string no_socket = "DISPLAY=:32767"; // no X display answers there
    const std::vector<std::vector<std::string>> cases = {
        {no_socket, "FENWOLD_HOME=home"},
        {"FENWOLD_HOME=home"},
        {"QT_QPA_PLATFORM=no-such-platform", "FENWOLD_HOME=home"},
        {"QT_QPA_PLATFORM=xcb", no_socket, "FENWOLD_HOME=home"},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env.front());
        const run_outcome out = run({}, env);
        EXPECT_TRUE(out.ended);
        EXPECT_EQ(out.status, 1) << out.output;
        EXPECT_NE(out.output.find("fenwold-host: no display"), std::string::npos) << out.output;
        EXPECT_NE(out.output.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << out.output;
        EXPECT_FALSE(fs::exists(start / "home")) << "made before the display was found missing";
    }
}

// Started as "repo/run" from the folder above the repository, with a
// caller's shell that would steer cd: the sample's copy is made in the
// relative FENWOLD_HOME below that folder, and the dialog opens.
TEST_F(RunScript, CallersShellDoesNotSteerIt) {
    script = "repo/run";
    from = dir.path();
    for (const std::vector<std::string>& shell : steering_shells) {
        SCOPED_TRACE(shell.front());
        std::vector<std::string> env = shell;
        env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=home"});
        const run_outcome opened = run({}, env, dialog_open);
        EXPECT_FALSE(opened.ended) << opened.output;
        EXPECT_EQ(opened.output.find("steered"), std::string::npos) << opened.output;
        EXPECT_TRUE(fs::is_directory(dir.path() / "home" / "workarea")) << opened.output;
        EXPECT_FALSE(fs::exists(repo / "home"));
    }
}

// Every file and folder below a folder, as paths relative to it.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A Fenwold home inside the repository (the repository itself, its sample,
// a folder of it not made yet, written absolute or relative, or through a
// link from outside) is refused by ./run and ./setup alike, in the same
// words, before anything is made: the repository holds what it held.
TEST_F(RunScript, BothScriptsRefuseAHomeInsideTheRepository) {
    fs::copy_file(FENWOLD_SETUP_SCRIPT, repo / "setup");
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"dpkg-query", "cmake", "apt-get", "sudo"}) {
        fwtest::write_bytes((bin / tool).string(), "#!/bin/sh\necho ran " + std::string(tool) + "\n");
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    stubs = bin.string() + ":";
    fs::create_directory_symlink(repo / "examples", start / "inside");
    const std::vector<std::string> before = listing(repo);
    const std::string homes[] = {repo.string(), "../repo", (repo / "examples").string(),
                                 "../repo/examples", "../repo/new", (repo / ".").string(),
                                 "inside", "inside/workarea"};
    for (const char* name : {"run", "setup"}) {
        for (const std::string& home : homes) {
            SCOPED_TRACE(std::string(name) + " with FENWOLD_HOME=" + home);
            script = "../repo/" + std::string(name);
            const run_outcome out = run({}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=" + home});
            EXPECT_TRUE(out.ended) << out.output;
            EXPECT_EQ(out.status, 1) << out.output;
            EXPECT_NE(out.output.find("lies inside the repository " + fs::canonical(repo).string()),
                      std::string::npos)
                << out.output;
            EXPECT_EQ(out.output.find("ran "), std::string::npos) << "set up before refusing";
            EXPECT_EQ(out.output.find(dialog_open), std::string::npos) << out.output;
            EXPECT_EQ(listing(repo), before);
        }
    }
}

// A home whose path holds a line break is refused with the reason, before
// anything is made, by both scripts.
TEST_F(RunScript, RefusesAHomeWithALineBreak) {
    fs::copy_file(FENWOLD_SETUP_SCRIPT, repo / "setup");
    for (const char* name : {"run", "setup"}) {
        for (const std::string& home : {std::string("two\nlines"), dir.file("end\n"), std::string("cr\r")}) {
            SCOPED_TRACE(name);
            script = "../repo/" + std::string(name);
            const run_outcome out = run({}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=" + home});
            EXPECT_TRUE(out.ended);
            EXPECT_EQ(out.status, 1) << out.output;
            EXPECT_NE(out.output.find("holds a line break"), std::string::npos) << out.output;
            EXPECT_TRUE(fs::is_empty(start)) << "something was made where it was started";
            EXPECT_FALSE(fs::exists(dir.path() / "end"));
        }
    }
}

// A home that cannot be made is told with the system's reason by ./setup,
// at once, as ./run tells it, not after the build.
TEST_F(RunScript, SetupSaysWhyAHomeCannotBeMade) {
    fs::copy_file(FENWOLD_SETUP_SCRIPT, repo / "setup");
    const std::string file = dir.file("a-file");
    fwtest::write_bytes(file, "not a folder");
    script = "../repo/setup";
    const run_outcome out = run({}, {"LC_ALL=C", "FENWOLD_HOME=" + file + "/home"});
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.status, 1) << out.output;
    EXPECT_NE(out.output.find("The Fenwold home folder " + file + "/home cannot be made: Not a directory."),
              std::string::npos)
        << out.output;
    EXPECT_FALSE(fs::exists(repo / "build" / "CMakeCache.txt")) << "nothing was built";
}

// Started through a link to it from another folder (a command of the
// user's own), ./run finds the repository the link points into.
TEST_F(RunScript, RunsThroughALinkToIt) {
    const fs::path bin = dir.path() / "userbin";
    fs::create_directories(bin);
    fs::create_symlink(repo / "run", bin / "fenwold-run");
    script = (bin / "fenwold-run").string();
    const run_outcome opened = run({}, {"QT_QPA_PLATFORM=offscreen", "FENWOLD_HOME=home"}, dialog_open);
    EXPECT_FALSE(opened.ended) << opened.output;
    EXPECT_NE(opened.output.find(dialog_open), std::string::npos) << opened.output;
    EXPECT_EQ(fwtest::read_bytes((start / "home" / "workarea" / "README.md").string()), "the sample");
}

// `./setup` with a relative FENWOLD_HOME seeds the settings root below the
// folder it was started in, as ./run takes it, whatever the caller's shell
// says of cd. The package manager, the build and the seeding program are
// stand-ins that report where they ran and what they were given.
TEST_F(RunScript, SetupTakesARelativeHomeFromWhereItWasStarted) {
    fs::copy_file(FENWOLD_SETUP_SCRIPT, repo / "setup");
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const std::string report = dir.file("seeded.txt");
    auto stand_in = [](const fs::path& path, const std::string& body) {
        fwtest::write_bytes(path.string(), "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    };
    stand_in(bin / "dpkg-query", "printf 'install ok installed'\n");
    stand_in(bin / "cmake", "exit 0\n");
    stand_in(repo / "build" / "host" / "fenwold-seed",
             "printf '%s\\n%s\\n' \"$FENWOLD_HOME\" \"$PWD\" >> '" + report + "'\n");
    stubs = bin.string() + ":";
    script = "repo/setup";
    from = dir.path();
    std::vector<std::vector<std::string>> shells = {{}};
    shells.insert(shells.end(), std::begin(steering_shells), std::end(steering_shells));
    for (const std::vector<std::string>& shell : shells) {
        SCOPED_TRACE(shell.empty() ? "a clean environment" : shell.front());
        fs::remove(report);
        std::vector<std::string> env = shell;
        env.push_back("FENWOLD_HOME=relseed");
        const run_outcome out = run({}, env);
        EXPECT_TRUE(out.ended);
        EXPECT_EQ(out.status, 0) << out.output;
        EXPECT_EQ(out.output.find("steered"), std::string::npos) << out.output;
        EXPECT_EQ(fwtest::read_bytes(report), (dir.path() / "relseed").string() + "\n" + repo.string() + "\n")
            << out.output;
    }
}

} // namespace

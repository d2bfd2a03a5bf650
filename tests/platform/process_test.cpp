/*
 * Starts real programs and checks that arguments arrive unchanged, that exit codes, timeouts and
 * signals come back as distinct numbers, and that the editor is taken from an environment
 * variable. A generated script writes its arguments to a file beside itself, which the tests then
 * read.
 */
#include "platform/sys/process.h"
#include "tests/support/scratch.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A program that writes each of its arguments on a line of its own.
std::string make_echo_script(const fwtest::scratch_dir& dir) {
    std::string script = dir.file("echo args.sh");
    fwtest::write_bytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// Looks up to 500 times, 10 ms apart, so it gives up after about five seconds.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

TEST(Process, ArgumentsReachTheProgramWithoutAShell) {
    fwtest::scratch_dir dir;
    std::string script = make_echo_script(dir);
    long pid = plat::start_program(script, {"a b", "$HOME", "x;rm -rf y", "'q'"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(plat::wait_program(pid, -1), 0);
    EXPECT_EQ(fwtest::read_bytes(script + ".out"), "a b\n$HOME\nx;rm -rf y\n'q'\n");
}

TEST(Process, ExitStatusTimeoutAndMissingPrograms) {
    long pid = plat::start_program("sh", {"-c", "exit 3"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(plat::wait_program(pid, -1), 3);

    pid = plat::start_program("sleep", {"5"});
    ASSERT_GT(pid, 0);
    // After 20 ms the program still runs, which gives -2; the same pid can be waited for again.
    EXPECT_EQ(plat::wait_program(pid, 20), -2);
    plat::start_program("sh", {"-c", "kill " + std::to_string(pid)});
    // kill sends SIGTERM, number 15, by default, so the status is 143.
    EXPECT_EQ(plat::wait_program(pid, -1), 128 + 15);

    EXPECT_EQ(plat::start_program("no-such-program-anywhere", {}), -1);
}

TEST(Process, EditorGetsTheWholePathAsOneArgument) {
    fwtest::scratch_dir dir;
    std::string script = make_echo_script(dir);
    setenv("FENWOLD_EDITOR", script.c_str(), 1);
    std::string log = dir.file(std::string(150, 'l') + " with blanks.log");
    EXPECT_GT(plat::open_in_editor(log), 0);
    unsetenv("FENWOLD_EDITOR");
    ASSERT_TRUE(wait_for_file(script + ".out"));
    // The shell creates the output file before the loop writes to it, so its existence does not
    // yet mean that the text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fwtest::read_bytes(script + ".out"), log + "\n");
}

} // namespace

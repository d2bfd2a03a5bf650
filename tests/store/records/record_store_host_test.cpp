// The record store in a host program: it runs only inside the caller's own
// calls (no thread of its own, no change left open after a call outside a
// batch), so a plug-in holding it unloads at any moment, a program ends
// with files open without a fault and with its output flushed, and a fork
// never waits for a call under way: its child opens files of its own, may
// close the handles it inherited, and is refused any other call on them.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace r3test;

namespace {

// The change count where these files keep it: the first entry's reserved
// bytes, the tag "r3c" then the count.
int32_t count_in(const std::string& p) {
    const std::string bytes = fwtest::read_bytes(p);
    return bytes.compare(256 + 24, 3, "r3c") == 0 ? le32(bytes, 256 + 28) : 0;
}

// Whether a file whose path holds name is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

size_t threads_running() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Waits for the child and says how it ended.
std::string ending_of(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return "not waited for";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(WEXITSTATUS(status));
}

class RecordStoreHost : public store_test {};

// Each write, delete and compaction outside a batch opens its change and
// ends it before it returns: the count is even after every call, and no
// thread is left to end anything later.
TEST_F(RecordStoreHost, EveryCallOutsideABatchEndsItsChangeOnTheCallersThread) {
    const size_t threads = threads_running();
    const std::string p = path();
    r3_handle h = create(p, 16);
    const struct {
        const char* what;
        std::function<int()> call;
    } calls[] = {
        {"a write", [&] { return write_rec(h, 90, 1, 0, "h", "first"); }},
        {"a second write", [&] { return write_rec(h, 90, 2, 0, "h", "second"); }},
        {"a write that moves a record", [&] { return write_rec(h, 90, 1, 0, "h", "first again"); }},
        {"a delete", [&] { return R3DELETE(h, 90, 2, 0); }},
        {"a compaction", [&] { return R3COMPACT(&h, 4); }},
    };
    int32_t before = count_in(p);
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.call(), 0);
        const int32_t after = count_in(p);
        EXPECT_EQ(after % 2, 0) << "no change is left open";
        EXPECT_NE(after, before) << "the change was counted";
        before = after;
    }
    EXPECT_EQ(threads_running(), threads) << "the store started no thread";
    EXPECT_EQ(read_rec(h, 90, 1, 0).data, "first again");
}

// Within a batch one change stays open from call to call; the writer still
// ends it once it has run its span, even when the calls never stop, and
// the batch's end (or a close) ends the one still open. Batches nest.
TEST_F(RecordStoreHost, ABatchKeepsItsChangeOpenAcrossCallsAndEndsIt) {
    const std::string p = path();
    r3_handle h = create(p, 16);
    ASSERT_EQ(r3_batch_begin(h), 0);
    ASSERT_EQ(write_rec(h, 90, 1, 0, "h", "one"), 0);
    const int32_t open = count_in(p);
    EXPECT_EQ(open % 2, 1) << "the change stays open for the next call";
    {
        r3_batch inner(h);
        ASSERT_EQ(write_rec(h, 90, 2, 0, "h", "two"), 0);
    }
    EXPECT_EQ(count_in(p) % 2, 1) << "an inner batch's end leaves the outer one's change open";
    // Rewriting one record without a pause: the change ends by itself and
    // another opens above it.
    int32_t now = open;
    for (int round = 0; now == open; ++round) {
        ASSERT_EQ(write_rec(h, 90, 3, 0, "h", content(90, 3, 0, 100, round)), 0);
        now = count_in(p);
    }
    EXPECT_GT(now, open);
    ASSERT_EQ(r3_batch_end(h), 0);
    EXPECT_EQ(count_in(p) % 2, 0) << "the batch's end ends its change";
    EXPECT_EQ(r3_batch_end(h), 0) << "an end with no batch held does nothing";

    ASSERT_EQ(r3_batch_begin(h), 0);
    ASSERT_EQ(write_rec(h, 90, 4, 0, "h", "four"), 0);
    EXPECT_EQ(count_in(p) % 2, 1);
    ASSERT_EQ(R3CLOSE(&h), 0);
    EXPECT_EQ(count_in(p) % 2, 0) << "a close ends the change of a batch still held";

    EXPECT_EQ(r3_batch_begin(h), R3_ERR_HANDLE);
    err_clear();
    ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0);
    {
        r3_batch reading(h);
        EXPECT_EQ(R3LIST(h, nullptr), 4);
    }
    EXPECT_EQ(read_rec(h, 90, 4, 0).data, "four");
}

// A program that ends (exit, not a kill) with files open for writing, one
// of them inside a batch: it ends with status 0, its buffered output
// arrives, and every record it wrote reads back.
TEST_F(RecordStoreHost, AProgramThatEndsWithFilesOpenForWritingEndsCleanly) {
    const std::string plain = path("plain.dat"), batched = path("batched.dat");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);  // held until the program ends
        r3_handle a = 0, b = 0;
        if (R3CREATE(plain.c_str(), &a, "WELLFILE", 16, nullptr) != 0) _exit(1);
        if (R3CREATE(batched.c_str(), &b, "WELLFILE", 16, nullptr) != 0) _exit(1);
        r3_batch_begin(b);
        for (int key = 1; key <= 20; ++key) {
            if (write_rec(a, 90, key, 0, "h", content(90, key, 0, 300)) != 0) _exit(2);
            if (write_rec(b, 90, key, 0, "h", content(90, key, 1, 300)) != 0) _exit(2);
        }
        std::printf("written");
        std::exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[64];
    for (long n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(out[0]);
    EXPECT_EQ(ending_of(child), "status 0");
    EXPECT_EQ(said, "written") << "the program's buffered output was flushed";
    for (const auto& [p, version] : {std::pair{plain, 0}, std::pair{batched, 1}}) {
        SCOPED_TRACE(p);
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0);
        for (int key = 1; key <= 20; ++key) EXPECT_EQ(read_rec(h, 90, key, 0).data, content(90, key, version, 300));
        R3CLOSE(&h);
    }
}

// Children forked while other threads open and close files, for writing
// and for reading, and read through a handle kept open: each child opens
// and writes a file of its own, is refused a read through the kept handle
// it inherited and closes it, and none waits on a lock another thread held
// as it forked (a child that still runs after 20 s is ended by its alarm,
// and told as such). 300 children in the plain build, 60 under the
// sanitizers, whose forks are slow.
TEST_F(RecordStoreHost, ChildrenForkedWhileOtherThreadsOpenCloseAndReadOpenTheirOwnFiles) {
    const std::string shared = path("shared.dat");
    r3_handle h = create(shared, 16);
    ASSERT_EQ(write_rec(h, 90, 1, 0, "h", "shared"), 0);
    R3CLOSE(&h);
    r3_handle kept = 0;
    ASSERT_EQ(R3OPEN(shared.c_str(), &kept, R3_MODE_READ), 0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) {
            r3_handle w = 0;
            if (R3OPEN(shared.c_str(), &w, R3_MODE_READWRITE) == 0) {
                write_rec(w, 90, 1, 0, "h", "shared");
                R3CLOSE(&w);
            }
            r3_handle r = 0;
            if (R3OPEN(shared.c_str(), &r, R3_MODE_READ) == 0) R3CLOSE(&r);
            err_clear();
        }
    });
    std::thread reading([&] {
        while (!stop) read_rec(kept, 90, 1, 0);
    });
    std::vector<std::string> endings;
    const int children = sanitized_build() ? 60 : 300;
    for (int n = 0; n < children; ++n) {
        const std::string own = path("child" + std::to_string(n % 4) + ".dat");
        const pid_t child = fork();
        if (child == 0) {
            alarm(20);
            r3_handle c = 0;
            if (R3CREATE(own.c_str(), &c, "WELLFILE", 16, nullptr) != 0) _exit(1);
            if (write_rec(c, 90, 1, 0, "h", "own") != 0) _exit(2);
            if (R3CLOSE(&c) != 0) _exit(3);
            if (read_rec(kept, 90, 1, 0).rc != R3_ERR_HANDLE) _exit(5);
            _exit(R3CLOSE(&kept) == 0 ? 0 : 4);
        }
        const std::string ending = ending_of(child);
        if (ending != "status 0") endings.push_back(std::to_string(n) + ": " + ending);
    }
    stop = true;
    busy.join();
    reading.join();
    R3CLOSE(&kept);
    EXPECT_TRUE(endings.empty()) << endings.front();
}

// How many of this process's handles are open on the file at p.
int handles_on(const std::string& p) {
    const std::filesystem::path file = std::filesystem::canonical(p);
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        n += std::filesystem::read_symlink(e.path(), error) == file;
    }
    return n;
}

// A fork waits for no call under way: while one thread's open for writing
// waits for the writer another open holds, the main thread forks. The
// child writes through the writer handle it inherited (refused), closes it,
// and makes a file of its own; only once the child has ended is the writer
// closed, and the waiting open then takes the file. A fork that waited for
// the open would let it give up first.
TEST_F(RecordStoreHost, AForkWaitsForNoCallUnderWayAndItsChildMayOnlyCloseWhatItInherited) {
    // The message file names what failed in words.
    fwtest::temp_settings_root root;
    err_init(nullptr, 0, "Record store", "fenwold");
    const std::string shared = path("shared.dat"), own = path("child.dat");
    r3_handle holder = create(shared, 16);
    ASSERT_EQ(write_rec(holder, 90, 1, 0, "h", "parent"), 0);
    const int before = handles_on(shared);
    int waited = -1;
    std::thread waiting([&] {
        r3_handle second = 0;
        waited = R3OPEN(shared.c_str(), &second, R3_MODE_READWRITE);
        if (waited == 0) R3CLOSE(&second);
    });
    // The waiting open has the file open: it waits inside the store.
    while (handles_on(shared) == before) std::this_thread::yield();
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        if (write_rec(holder, 90, 2, 0, "h", "child") != R3_ERR_HANDLE ||
            reported_text().find(r3_inherited_text) == std::string::npos)
            _exit(1);
        if (R3CLOSE(&holder) != 0) _exit(2);
        r3_handle c = 0;
        if (R3CREATE(own.c_str(), &c, "WELLFILE", 16, nullptr) != 0 || write_rec(c, 90, 1, 0, "h", "own") != 0 ||
            R3CLOSE(&c) != 0)
            _exit(3);
        _exit(0);
    }
    EXPECT_EQ(ending_of(child), "status 0");
    EXPECT_EQ(R3CLOSE(&holder), 0) << "the child's close left the parent's handle as it was";
    waiting.join();
    EXPECT_EQ(waited, 0) << reported_text();
    r3_handle r = 0;
    ASSERT_EQ(R3OPEN(shared.c_str(), &r, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(r, 90, 1, 0).data, "parent");
    EXPECT_EQ(read_rec(r, 90, 2, 0).rc, R3_ERR_NO_RECORD);
    R3CLOSE(&r);
    ASSERT_EQ(R3OPEN(own.c_str(), &r, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(r, 90, 1, 0).data, "own");
    R3CLOSE(&r);
    err_clear();
    err_free();
}

// A child whose parent's other threads were reporting errors as it forked
// (so one of them may have held the error module's lock at that moment)
// is refused a read through a handle it inherited, told why, and ends:
// each child writes a byte to a pipe once its refused call returned, and
// one that has not after 30 s (a hang, nothing slower) is killed and
// counted. Not under the sanitizers: their allocator's lock, which the
// reporting threads take all the time, is not taken anew in a child.
TEST_F(RecordStoreHost, AChildForkedWhileOtherThreadsReportErrorsIsRefusedWithoutWaiting) {
    if (sanitized_build()) GTEST_SKIP() << "the sanitizers' allocator is not safe across a fork beside it";
    fwtest::temp_settings_root root;
    // Long texts, so that copying the settings, which each report does,
    // holds the lock for most of the report.
    const std::string caption(1 << 20, 'c'), app(1 << 20, 'a');
    err_init(nullptr, 0, caption.c_str(), app.c_str());
    const std::string shared = path("shared.dat");
    r3_handle kept = create(shared, 16);
    ASSERT_EQ(write_rec(kept, 90, 1, 0, "h", "parent"), 0);
    std::atomic<bool> stop{false};
    auto report = [&] {
        while (!stop) err_set("REPORTER", R3_ERR_HANDLE, "a", "b");
        err_clear();
    };
    std::thread first(report), second(report);
    std::string hung;
    for (int n = 0; n < 200 && hung.empty(); ++n) {
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(done[0]);
            const bool refused = read_rec(kept, 90, 1, 0).rc == R3_ERR_HANDLE &&
                                 reported_text().find(r3_inherited_text) != std::string::npos;
            const char byte = refused ? 'r' : 'x';
            _exit(write(done[1], &byte, 1) == 1 && R3CLOSE(&kept) == 0 && refused ? 0 : 1);
        }
        close(done[1]);
        pollfd ready{done[0], POLLIN, 0};
        if (poll(&ready, 1, 30000) != 1) {
            kill(child, SIGKILL);
            hung = "child " + std::to_string(n) + " made no report";
        }
        const std::string ending = ending_of(child);
        if (hung.empty() && ending != "status 0") hung = "child " + std::to_string(n) + ": " + ending;
        close(done[0]);
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(R3CLOSE(&kept), 0);
    EXPECT_TRUE(hung.empty()) << hung;
    err_free();
}

// Loads the test plug-in, lets it write a file of 40 records at p and
// unloads it at once; then checks that nothing of it is mapped or running
// and that a fork calls nothing of it. 0, or which step failed.
int load_write_unload(const std::string& p, int batched, size_t threads) {
    void* plugin = dlopen(FENWOLD_STORE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) return 1;
    auto write = reinterpret_cast<int (*)(const char*, int, int)>(dlsym(plugin, "store_plugin_write"));
    if (!write || write(p.c_str(), 40, batched) != 0) return 2;
    if (dlclose(plugin) != 0) return 3;
    if (mapped(std::filesystem::path(FENWOLD_STORE_PLUGIN).filename().string())) return 4;
    if (threads_running() != threads) return 5;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    return ending_of(child) == "status 0" ? 0 : 6;
}

// A host loads a plug-in holding a store of its own, lets it write, and
// unloads it at once: after its last write, and after a batch, again and
// again. Nothing of the plug-in runs afterwards (no thread, no handler at
// the next fork), it is no longer mapped, and every record it wrote reads
// back. The host is a process of its own, which ends without the leak
// check: each load leaves behind what the static set-up of the plug-in's
// other layers (errors, windows, message boxes) allocates.
TEST_F(RecordStoreHost, APlugInUnloadedRightAfterItsLastWriteLeavesNothingRunning) {
    const pid_t host = fork();
    if (host == 0) {
        const size_t threads = threads_running();
        for (int round = 0; round < 10; ++round)
            for (int batched : {0, 1})
                if (int step = load_write_unload(path("plugin" + std::to_string(round * 2 + batched)), batched, threads))
                    _exit(10 * (round * 2 + batched) + step);
        _exit(0);
    }
    ASSERT_EQ(ending_of(host), "status 0") << "10 x file + step: 1 load, 2 write, 3 unload, 4 still mapped, "
                                              "5 a thread left, 6 a fork";
    for (int n = 0; n < 20; ++n) {
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path("plugin" + std::to_string(n)).c_str(), &h, R3_MODE_READ), 0) << n;
        EXPECT_EQ(R3LIST(h, nullptr), 40);
        EXPECT_EQ(read_rec(h, 90, 40, 0).data, "record 40" + std::string(200, 'x'));
        R3CLOSE(&h);
    }
}

} // namespace

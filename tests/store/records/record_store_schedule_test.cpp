// Readers against a writer's acknowledged history while the writer is
// killed, stopped, ends inside a batch, compacts, forks, has its file
// replaced under it, and while another program replaces the file by a
// rename, at random moments, under every mix of lock answers. Readers and
// the writer open the file by a path relative to their working folder and
// then move between it and a folder that holds another well of that name. Writers and readers are processes of their own; what they share
// lives in memory mapped before they fork:
// - for each key the last version a writer began to write and the last one
//   its write returned for (the acknowledged history);
// - when the current writer started, and when the last one went.
// A read that began after version a of its key was acknowledged, and ended
// before version b was begun, must give a whole record of a version from a
// to b: a lower one is stale, anything else wrong. A read that fails is a
// fault where nothing excuses the wait: a writer has been writing for 4 s,
// or the last writer went over a second ago and its locks are kept (its odd
// count is a killed writer's within 0.3 s). At the end every reader, kept
// open or fresh, reads every key's last version.
//
// A child the writer forks beside its writes either closes the writer
// handle it inherited, which must succeed, or writes through it, which must
// be refused. A writer whose file another program replaced by a rename
// (between its batches) must fail its next write, and its close where it
// had written since it opened; it then opens the file anew.
//
// The suite runs a short schedule; the long one is run by hand:
//   fenwold_tests_store --gtest_also_run_disabled_tests --gtest_filter='RecordStoreSchedule.DISABLED_*'
#include "store/records/record_store.h"

#include "platform/sys/file_lock.h"
#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Where the store marks a file it is about to replace; a store without it
// leaves its readers to find the rename by themselves.
int r3_mark_replaced(int fh, const char* path, int replaced) __attribute__((weak));

using namespace r3test;

namespace {

constexpr int kind = 91;
constexpr int keys = 8;
constexpr int kept_readers = 2, fresh_readers = 1;
constexpr int readers_count = kept_readers + fresh_readers;
constexpr int64_t second_ns = 1000000000;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int size_of(int key, int version) { return 40 + (key * 977 + version * 7919) % 3000; }

struct reader_tally {
    std::atomic<int64_t> reads{0}, wrong{0}, stale{0}, failed{0}, faults{0}, last_wrong{0};
    std::atomic<int64_t> longest_gap_ns{0}; // the longest time between two good reads
    std::atomic<int> final_bad{0}, final_done{0};
};

struct shared_state {
    std::atomic<int> begun[keys + 1], acked[keys + 1];
    std::atomic<int64_t> writer_since{0}, writer_gone{0}, writes_failed{0};
    std::atomic<bool> writer_locks_kept{true};
    std::atomic<bool> exit_in_batch{false}, compact{false}, stop_readers{false}, final_check{false};
    std::atomic<bool> fork_asked{false}, replace_asked{false}, writer_paused{false}, replaced{false};
    // Children whose call on an inherited handle did what it must not (or
    // hung), and writes and closes a writer whose file was replaced under it
    // saw succeed.
    std::atomic<int64_t> forks{0}, fork_faults{0}, replaced_unnoticed{0};
    reader_tally tally[readers_count];
};

// A record names its key and version, and its data is the version's own.
bool write_version(r3_handle h, shared_state& s, int key) {
    const int version = s.begun[key].load() + 1;
    s.begun[key].store(version);
    std::string head;
    put_le32(head, 0, key);
    put_le32(head, 4, version);
    if (write_rec(h, kind, key, 0, head, content(kind, key, 0, size_of(key, version), version)) == 0) {
        s.acked[key].store(version);
        return true;
    }
    ++s.writes_failed;
    err_clear();
    return false;
}

int version_read(const record& r, int key) {
    if (r.rc != 0 || r.header.size() != 8 || le32(r.header, 0) != key) return -1;
    const int version = le32(r.header, 4);
    return r.data == content(kind, key, 0, size_of(key, version), version) ? version : -1;
}

struct lock_mix {
    const char* name;
    plat::fs_refusals writer, readers;
};
constexpr plat::fs_refusals kept{}, refused{.record_locks = true}, pretended{.pretended_locks = true};
const lock_mix mixes[] = {
    {"locks kept", kept, kept},
    {"locks refused", refused, refused},
    {"the writer's refused", refused, kept},
    {"the readers' refused", kept, refused},
    {"locks pretended", pretended, pretended},
    {"the writer's pretended", pretended, kept},
};

// The folders the well lies in and the one that holds another well of its
// name (decoy_version of each key), which a handle must never read.
struct folders {
    std::string well, decoy;
};
constexpr const char* well_name = "well.wel";
constexpr int decoy_version = 100000;

// Opens the well by its name from its own folder, then works in the decoy's.
void open_relative(const folders& at, r3_handle& h, int mode) {
    if (chdir(at.well.c_str()) != 0) _exit(7);
    while (R3OPEN(well_name, &h, mode) != 0) {
        err_clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (chdir(at.decoy.c_str()) != 0) _exit(7);
}

// A child forked beside the writer's calls: it closes the writer handle it
// inherited, or writes through it, which must be refused.
[[noreturn]] void run_forked_child(r3_handle w, bool close_it) {
    alarm(10);
    if (close_it) _exit(R3CLOSE(&w) == 0 ? 0 : 3);
    _exit(write_rec(w, kind, 1, 0, "child", "child") == R3_ERR_HANDLE ? 0 : 2);
}

// Forks a child from a thread of the writer while its main thread goes on
// writing, and tells how the child ended.
std::thread fork_beside(r3_handle w, shared_state& s, unsigned seed, bool close_it) {
    return std::thread([w, &s, seed, close_it] {
        std::this_thread::sleep_for(std::chrono::microseconds(seed % 2000));
        const pid_t child = fork();
        if (child == 0) run_forked_child(w, close_it);
        int status = 0;
        ++s.forks;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++s.fork_faults;
    });
}

// The writer: writes keys in turn, half the time in batches, compacts, ends
// inside a batch, forks, and waits between batches for its file to be
// replaced, when told, until killed.
[[noreturn]] void run_writer(const folders& at, const plat::fs_refusals& locks, shared_state& s, unsigned seed) {
    plat::set_fs_refusals(locks);
    alarm(120);
    r3_handle w = 0;
    open_relative(at, w, R3_MODE_READWRITE);
    s.writer_since.store(now_ns());
    std::mt19937 rng(seed);
    std::thread forking;
    bool wrote = false; // a write acknowledged since the writer opened the file
    for (int n = 0;; ++n) {
        if (forking.joinable()) forking.join();
        if (s.fork_asked.exchange(false)) forking = fork_beside(w, s, static_cast<unsigned>(rng()), s.forks % 2 == 0);
        if (s.replace_asked.exchange(false)) {
            s.writer_paused.store(true);
            while (!s.replaced.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Neither is acknowledged: what it writes is in no file under the
            // path. A writer that has written nothing since it opened (one
            // just started) loses nothing, and its close may succeed.
            if (write_rec(w, kind, 1, 0, "lost", "lost") == 0) ++s.replaced_unnoticed;
            // A child still to be forked beside this handle is given it open:
            // forked after the close, it would be handed no handle at all.
            if (forking.joinable()) forking.join();
            if (R3CLOSE(&w) == 0 && wrote) ++s.replaced_unnoticed;
            wrote = false;
            err_clear();
            w = 0;
            open_relative(at, w, R3_MODE_READWRITE);
        }
        const bool batch = (n / 20) % 2 == 1;
        if (batch) r3_batch_begin(w);
        for (int i = 0; i < 20; ++i) {
            wrote = write_version(w, s, 1 + static_cast<int>(rng() % keys)) || wrote;
            if (batch && s.exit_in_batch.exchange(false)) {
                if (forking.joinable()) forking.join();
                std::exit(0); // the change stays open
            }
        }
        if (batch) r3_batch_end(w);
        if (s.compact.exchange(false) && R3COMPACT(&w, static_cast<int>(rng() % 4)) != 0) err_clear();
    }
}

// A reader: kept open from start to end, or opened anew for each round.
[[noreturn]] void run_reader(const folders& at, const plat::fs_refusals& locks, shared_state& s, int number,
                             bool keep) {
    plat::set_fs_refusals(locks);
    alarm(300);
    reader_tally& t = s.tally[number];
    r3_handle h = 0;
    int64_t last_good = now_ns();
    auto one_read = [&](int key) {
        const int64_t began = now_ns();
        const int a = s.acked[key].load();
        const record r = read_rec(h, kind, key, 0);
        const int b = s.begun[key].load();
        ++t.reads;
        if (r.rc != 0) {
            ++t.failed;
            err_clear();
            const int64_t since = s.writer_since.load(), gone = s.writer_gone.load();
            const bool writing_long = since != 0 && began - since > 4 * second_ns;
            const bool killed_long = since == 0 && gone != 0 && began - gone > second_ns && s.writer_locks_kept.load();
            if (writing_long || killed_long) ++t.faults;
            return false;
        }
        const int v = version_read(r, key);
        if (v < 0 || v > b) {
            ++t.wrong;
            t.last_wrong.store(key * 100000 + v);
        } else if (v < a) {
            ++t.stale;
        }
        const int64_t now = now_ns();
        if (now - last_good > t.longest_gap_ns.load()) t.longest_gap_ns.store(now - last_good);
        last_good = now;
        return true;
    };
    // Opened by the name from the well's folder; the reads then run from
    // either folder.
    std::mt19937 rng(static_cast<unsigned>(number));
    auto open_it = [&] {
        if (chdir(at.well.c_str()) != 0) _exit(7);
        while (R3OPEN(well_name, &h, R3_MODE_READ) != 0) {
            err_clear();
            if (s.stop_readers.load()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    if (keep && !open_it()) _exit(1);
    while (!s.stop_readers.load()) {
        if (!keep && !open_it()) break;
        if (chdir(rng() % 2 ? at.decoy.c_str() : at.well.c_str()) != 0) _exit(7);
        for (int key = 1; key <= keys; ++key) one_read(key);
        if (!keep) R3CLOSE(&h);
    }
    while (!s.final_check.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!keep && !open_it()) _exit(1);
    for (int key = 1; key <= keys; ++key) {
        // The last version acknowledged, or one whose write was cut off or
        // failed after it.
        const int v = version_read(read_rec(h, kind, key, 0), key);
        if (v < s.acked[key].load() || v > s.begun[key].load()) ++t.final_bad;
    }
    t.final_done.store(1);
    _exit(0);
}

// Another program replaces the file, as a conversion does where no writer
// holds it (holding the writer mark), or as a program that keeps no locks
// saves or restores one under a writer: it writes the next version of
// every key into a copy and renames the copy over the file, marking the
// file replaced first where the store can.
void replace_file(const std::string& path, shared_state& s, bool under_writer = false) {
    const std::string copy = path + ".copy";
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!under_writer) {
        ASSERT_EQ(plat::try_lock(fd, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_taken);
    }
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(copy.c_str(), &h, R3_MODE_READWRITE), 0);
    std::vector<int> versions(keys + 1);
    for (int key = 1; key <= keys; ++key) {
        versions[key] = s.begun[key].load() + 1;
        s.begun[key].store(versions[key]);
        std::string head;
        put_le32(head, 0, key);
        put_le32(head, 4, versions[key]);
        ASSERT_EQ(write_rec(h, kind, key, 0, head, content(kind, key, 0, size_of(key, versions[key]), versions[key])), 0);
    }
    R3CLOSE(&h);
    if (r3_mark_replaced) {
        EXPECT_EQ(r3_mark_replaced(fd, path.c_str(), 1), 0);
    }
    ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
    for (int key = 1; key <= keys; ++key) s.acked[key].store(versions[key]);
    ::close(fd);
}

struct schedule_counts {
    int kills = 0, stops = 0, long_stops = 0, exits = 0, compactions = 0, replacements = 0, forks = 0,
        replaced_under_writer = 0;
};

// Makes the well's folder and the decoy's beside it.
folders make_folders(const fwtest::scratch_dir& dir) {
    const folders at{dir.file("well"), dir.file("decoy")};
    std::filesystem::create_directories(at.well);
    std::filesystem::create_directories(at.decoy);
    r3_handle h = 0;
    EXPECT_EQ(R3CREATE((at.decoy + "/" + well_name).c_str(), &h, "WELLFILE", keys + 8, nullptr), 0);
    for (int key = 1; key <= keys; ++key) {
        std::string head;
        put_le32(head, 0, key);
        put_le32(head, 4, decoy_version);
        EXPECT_EQ(write_rec(h, kind, key, 0, head, content(kind, key, 0, size_of(key, decoy_version), decoy_version)), 0);
    }
    R3CLOSE(&h);
    return at;
}

// One lock mix for `seconds`: the events at random moments.
void run_mix(const lock_mix& mix, double seconds, unsigned seed) {
    SCOPED_TRACE(mix.name);
    fwtest::scratch_dir dir;
    const folders at = make_folders(dir);
    const std::string path = at.well + "/" + well_name;
    auto* s = new (mmap(nullptr, sizeof(shared_state), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
        shared_state;
    {
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(path.c_str(), &h, "WELLFILE", keys + 8, nullptr), 0);
        for (int key = 1; key <= keys; ++key) write_version(h, *s, key);
        R3CLOSE(&h);
    }
    // Where the writer's locks keep others out and the readers' can see them,
    // a killed writer's count is told as such within 0.3 s.
    s->writer_locks_kept.store(!mix.writer.record_locks && !mix.writer.pretended_locks && !mix.readers.record_locks);
    std::fflush(nullptr);
    std::mt19937 rng(seed);
    auto spawn_writer = [&] {
        const unsigned writer_seed = static_cast<unsigned>(rng());
        const pid_t pid = fork();
        if (pid == 0) run_writer(at, mix.writer, *s, writer_seed);
        return pid;
    };
    pid_t writer = spawn_writer();
    std::vector<pid_t> readers;
    for (int r = 0; r < readers_count; ++r) {
        const pid_t pid = fork();
        if (pid == 0) run_reader(at, mix.readers, *s, r, r < kept_readers);
        readers.push_back(pid);
    }
    auto writer_went = [&] {
        s->writer_since.store(0);
        s->writer_gone.store(now_ns());
        // What was asked of it is not the next writer's to take.
        s->replace_asked.store(false);
        s->writer_paused.store(false);
        s->replaced.store(false);
        writer = 0;
    };
    auto end_writer = [&] {
        if (writer == 0) return;
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        writer_went();
    };
    schedule_counts done;
    const int64_t until = now_ns() + static_cast<int64_t>(seconds * second_ns);
    while (now_ns() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
        int status = 0;
        if (writer != 0 && waitpid(writer, &status, WNOHANG) == writer) writer_went();
        if (writer == 0) {
            // Now and then no writer comes back for a while, so that readers
            // must tell a killed writer's count by themselves.
            if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000 + rng() % 500));
            if (rng() % 4 == 0) {
                replace_file(path, *s);
                ++done.replacements;
            }
            writer = spawn_writer();
            continue;
        }
        switch (rng() % 8) {
        case 0: end_writer(); ++done.kills; break;
        case 1:
        case 2: {
            const bool long_stop = rng() % 6 == 0;
            kill(writer, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::microseconds(long_stop ? 350000 + rng() % 250000 : rng() % 20000));
            kill(writer, SIGCONT);
            ++(long_stop ? done.long_stops : done.stops);
            break;
        }
        case 3: s->exit_in_batch.store(true); ++done.exits; break;
        case 4: s->compact.store(true); ++done.compactions; break;
        case 5:
        case 7: s->fork_asked.store(true); ++done.forks; break;
        case 6: {
            // Between two of the writer's batches, while it waits.
            s->replace_asked.store(true);
            while (!s->writer_paused.load() && waitpid(writer, &status, WNOHANG) != writer)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (!s->writer_paused.exchange(false)) {
                s->replace_asked.store(false);
                writer_went();
                break;
            }
            replace_file(path, *s, true);
            s->replaced.store(true);
            ++done.replaced_under_writer;
            break;
        }
        default: break;
        }
    }
    // The end: the last writer goes, the next open for writing settles what
    // it left, and every reader reads every key's last version.
    end_writer();
    s->stop_readers.store(true);
    {
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0);
        R3CLOSE(&h);
    }
    s->final_check.store(true);
    for (pid_t pid : readers) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader ended with " << status;
    }
    int64_t reads = 0, wrong = 0, stale = 0, failed = 0, faults = 0, gap = 0;
    for (int r = 0; r < readers_count; ++r) {
        const reader_tally& t = s->tally[r];
        reads += t.reads;
        wrong += t.wrong;
        stale += t.stale;
        failed += t.failed;
        faults += t.faults;
        gap = std::max<int64_t>(gap, t.longest_gap_ns);
        EXPECT_EQ(t.final_done.load(), 1) << "reader " << r;
        EXPECT_EQ(t.final_bad.load(), 0) << "reader " << r << (r < kept_readers ? " (kept open)" : " (fresh)")
                                         << " reads the last versions at the end";
    }
    const std::string summary = std::string(mix.name) + ": " + std::to_string(reads) + " reads, " +
                                std::to_string(wrong) + " wrong, " + std::to_string(stale) + " stale, " +
                                std::to_string(failed) + " failed (" + std::to_string(faults) +
                                " unexcused), longest gap " + std::to_string(gap / 1000000) + " ms; " +
                                std::to_string(s->writes_failed.load()) + " writes failed; " +
                                std::to_string(done.kills) + " kills, " + std::to_string(done.stops) + "+" +
                                std::to_string(done.long_stops) + " stops, " + std::to_string(done.exits) +
                                " exits asked, " + std::to_string(done.compactions) + " compactions asked, " +
                                std::to_string(done.replacements) + " replacements, " +
                                std::to_string(done.replaced_under_writer) + " under the writer; " +
                                std::to_string(s->forks.load()) + " children forked beside the writer, " +
                                std::to_string(s->fork_faults.load()) + " did what they must not; " +
                                std::to_string(s->replaced_unnoticed.load()) +
                                " writes and closes of a replaced file succeeded";
    std::printf("%s\n", summary.c_str());
    ::testing::Test::RecordProperty(mix.name, summary);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(s->fork_faults.load(), 0);
    EXPECT_EQ(s->replaced_unnoticed.load(), 0);
    s->~shared_state();
    munmap(s, sizeof(shared_state));
}

} // namespace

// Every mix for a second and a half in the plain build; a sample of them
// (every other one) under the sanitizers.
TEST(RecordStoreSchedule, ReadersFollowTheAcknowledgedHistoryThroughKillsStopsExitsCompactionsAndRenames) {
    unsigned seed = 20261217;
    for (size_t m = 0; m < std::size(mixes); ++m) {
        if (sanitized_build() && m % 2 == 1) continue;
        run_mix(mixes[m], 1.5, seed + static_cast<unsigned>(m));
    }
}

// A minute for each mix, run by hand (see the top of the file).
TEST(RecordStoreSchedule, DISABLED_AMinuteEachMix) {
    for (size_t m = 0; m < std::size(mixes); ++m) run_mix(mixes[m], 60, 7 + static_cast<unsigned>(m));
}

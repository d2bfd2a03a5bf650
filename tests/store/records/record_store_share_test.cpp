// Readers while another program writes: a child process replaces records
// of changing sizes (reusing the space of the ones it replaced, and
// compacting now and then; half the time in batches) while this one reads them in short sessions and
// through a handle it keeps open. Every record read is one the writer
// wrote whole and none is older than the last round the writer finished
// before the read began, whatever each side's lock calls answer (kept,
// refused, or granted without keeping anything out, as two machines see
// each other on a network mount without a lock manager); a read that fails
// says so, and hardly any do; the handle kept open ends up reading the last
// versions.
#include "store/records/record_store.h"

#include "platform/sys/file_lock.h"
#include "tests/store/records/record_store_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <csignal>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace r3test;

namespace {

constexpr int kind = 90;
constexpr int keys = 6;
constexpr int rounds = 1500;

// Sizes change from version to version, so replacements fit the space of
// earlier ones sometimes and sometimes not.
int size_of(int key, int version) { return 40 + (key * 977 + version * 7919) % 3000; }

uint32_t sum(const std::string& s) {
    uint32_t x = 2166136261u;
    for (unsigned char c : s) x = (x ^ c) * 16777619u;
    return x;
}

// A record names its key and version and carries its data's length and
// sum, so a torn or misplaced one shows.
void write_version(r3_handle h, int key, int version) {
    const std::string data = content(kind, key, 0, size_of(key, version), version);
    std::string head;
    put_le32(head, 0, key);
    put_le32(head, 4, version);
    put_le32(head, 8, static_cast<int32_t>(data.size()));
    put_le32(head, 12, static_cast<int32_t>(sum(data)));
    if (write_rec(h, kind, key, 0, head, data) != 0) _exit(2);
}

// The version a whole record holds, or -1 when it is not whole.
int version_read(const record& r, int key) {
    if (r.header.size() != 16 || le32(r.header, 0) != key) return -1;
    const int version = le32(r.header, 4);
    if (static_cast<size_t>(le32(r.header, 8)) != r.data.size() ||
        static_cast<uint32_t>(le32(r.header, 12)) != sum(r.data) ||
        r.data != content(kind, key, 0, size_of(key, version), version))
        return -1;
    return version;
}

// The last round the writer finished, shared with the readers.
struct progress {
    std::atomic<int> done{0};
};

// The store's messages in a settings root of the test's own, so that a
// read told the file is being written says so in its text (told_busy):
// without them a report gives its code alone.
class store_messages {
public:
    store_messages() { err_init(nullptr, 0, "Record store", "fenwold"); }
    ~store_messages() { err_free(); }
    store_messages(const store_messages&) = delete;
    store_messages& operator=(const store_messages&) = delete;

private:
    fwtest::temp_settings_root root_;
};

// Whether the report heading the stack names the file as being written:
// a reader that waited out its time, which a busy machine may make it do.
bool told_busy() {
    return err_depth() > 0 && err_entry_at(0)->message &&
           std::string(err_entry_at(0)->message).find(r3_busy_text) != std::string::npos;
}

struct tally {
    std::atomic<int> reads{0}, failed{0}, faulty{0}, torn{0}, stale{0}, good_while_written{0};
    // done_before: the last round finished as the read began. A read that
    // fails for any reason but a wait that ran out is faulty; whole reads
    // that began before the last round are counted for the floor.
    void take(const record& r, int key, int done_before) {
        ++reads;
        if (r.rc != 0) {
            ++failed;
            if (!told_busy()) ++faulty;
        } else if (const int version = version_read(r, key); version < 0) {
            ++torn;
        } else if (version < done_before) {
            ++stale;
        } else if (done_before < rounds) {
            ++good_while_written;
        }
    }
};

// What the writer's and the readers' lock calls answer.
struct lock_setup {
    const char* name;
    plat::fs_refusals writer, readers;
};

void PrintTo(const lock_setup& setup, std::ostream* out) { *out << setup.name; }

// The well the writers rewrite: version 0 of every key.
void make_well(const std::string& path) {
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &h, "WELLFILE", 16, nullptr), 0);
    for (int key = 1; key <= keys; ++key) write_version(h, key, 0);
    R3CLOSE(&h);
}

// The writer, in a child of its own: rounds of every key's next version
// (rounds 1-50 of every hundred in batches of ten rounds), a compaction
// every compact_every rounds, up to round last or until stop is set.
[[noreturn]] void write_rounds(const std::string& path, const plat::fs_refusals& refusals, progress* shared,
                               int compact_every, int last, const std::atomic<bool>* stop) {
    plat::set_fs_refusals(refusals);
    r3_handle w = 0;
    if (R3OPEN(path.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
    for (int round = 1; round <= last && !(stop && stop->load()); ++round) {
        if (round % 100 < 50 && round % 10 == 1) r3_batch_begin(w);
        for (int key = 1; key <= keys; ++key) write_version(w, key, round);
        if (round % compact_every == 0 && R3COMPACT(&w, 0) != 0) _exit(3);
        shared->done.store(round);
        if (round % 10 == 0) r3_batch_end(w);
    }
    _exit(R3CLOSE(&w) == 0 ? 0 : 4);
}

// Readers while the writer writes: short sessions, and a handle kept open,
// each reading until told to stop and at least one round.
class readers {
public:
    readers(const std::string& path, r3_handle kept, const progress* shared) {
        sessions_thread_ = std::thread([this, path, shared] {
            while (reading_ || (sessions.reads == 0 && !out_of_time())) {
                r3_handle r = 0;
                if (R3OPEN(path.c_str(), &r, R3_MODE_READ) != 0) {
                    ++sessions.failed;
                    if (!told_busy()) ++sessions.faulty;
                    err_clear();
                    continue;
                }
                for (int key = 1; key <= keys; ++key) {
                    const int done = shared->done.load();
                    sessions.take(read_rec(r, kind, key, 0), key, done);
                }
                R3CLOSE(&r);
                err_clear();
            }
        });
        kept_thread_ = std::thread([this, kept, shared] {
            while (reading_ || (held.reads == 0 && !out_of_time()))
                for (int key = 1; key <= keys; ++key) {
                    const int done = shared->done.load();
                    held.take(read_rec(kept, kind, key, 0), key, done);
                    err_clear();
                }
        });
    }
    ~readers() { stop(); }
    void stop() {
        reading_ = false;
        if (sessions_thread_.joinable()) sessions_thread_.join();
        if (kept_thread_.joinable()) kept_thread_.join();
    }
    tally sessions, held;

private:
    // A reader that never reads fails the test rather than hangs it.
    bool out_of_time() const { return std::chrono::steady_clock::now() >= started_ + std::chrono::minutes(1); }
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<bool> reading_{true};
    std::thread sessions_thread_, kept_thread_;
};

class RecordStoreSharing : public ::testing::TestWithParam<lock_setup> {
protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        plat::set_fs_refusals({});
        err_clear();
    }
    store_messages messages;
    fwtest::scratch_dir dir;
};

TEST_P(RecordStoreSharing, ReadersNeverSeeHalfAWriteNorAnOldOne) {
    const std::string path = dir.file("well.wel");
    auto* shared = static_cast<progress*>(
        mmap(nullptr, sizeof(progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    new (shared) progress;
    make_well(path);

    r3_handle kept = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &kept, R3_MODE_READ), 0);
    const pid_t writer = fork();
    if (writer == 0) write_rounds(path, GetParam().writer, shared, 250, rounds, nullptr);
    plat::set_fs_refusals(GetParam().readers);

    readers reading(path, kept, shared);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
    reading.stop();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer: " << status;
    err_clear();

    for (const tally* t : {&reading.sessions, &reading.held}) {
        EXPECT_GT(t->reads.load(), 0);
        // The floor: readers are not starved beside the writer. A wait that
        // ran out on a busy machine is excused, but not more of them than
        // whole reads while the writer wrote (each such wait costs 3 s, in
        // which a reader given its turns reads hundreds of records).
        EXPECT_GT(t->good_while_written.load(), t->failed.load())
            << "whole reads while the writer wrote, against " << t->failed.load() << " failed of " << t->reads.load();
        EXPECT_EQ(t->torn.load(), 0) << "of " << t->reads.load() << " reads";
        EXPECT_EQ(t->stale.load(), 0) << "of " << t->reads.load() << " reads";
        EXPECT_EQ(t->faulty.load(), 0) << "of " << t->failed.load() << " failed reads";
    }
    for (int key = 1; key <= keys; ++key)
        EXPECT_EQ(version_read(read_rec(kept, kind, key, 0), key), rounds) << "the kept handle sees the last version";
    R3CLOSE(&kept);
    munmap(shared, sizeof(progress));
}

// Where the wells these tests make keep their change count: the first
// index entry's reserved bytes.
constexpr int64_t first_count_at = 256 + 24;

// A file replaced by a compaction after a reader opened it but before the
// reader read its change count: the reader finds the count already raised,
// so the count alone never tells it the file went. Its next read must still
// find the new file under the path.
struct replaced_before_the_count : plat::file_ops_forward {
    std::string path, next;
    bool armed = true;
    replaced_before_the_count() : file_ops_forward(plat::posix_file_ops()) {}
    long read_at(int fh, void* buffer, size_t size, int64_t offset) override {
        if (armed && offset == first_count_at && size == 8) {
            armed = false;
            // What a compaction does: the copy takes the name, then the
            // old file's count moves on.
            const int old_file = next_.open(path.c_str(), plat::f_readwrite);
            EXPECT_EQ(next_.rename(next.c_str(), path.c_str()), 0);
            std::string count(8, '\0');
            EXPECT_EQ(next_.read_at(old_file, count.data(), 8, offset), 8);
            const int32_t was = count.compare(0, 3, "r3c") == 0 ? le32(count, 4) : 0;
            count.replace(0, 4, std::string("r3c\0", 4));
            put_le32(count, 4, was + 4);
            EXPECT_EQ(next_.write_at(old_file, count.data(), 8, offset), 8);
            next_.close(old_file);
        }
        return file_ops::read_at(fh, buffer, size, offset);
    }
};

TEST(RecordStoreReplaced, AReaderWhoseFileWasReplacedBeforeItsFirstTurnReadsTheNewOne) {
    fwtest::scratch_dir dir;
    replaced_before_the_count layer;
    layer.path = dir.file("well.wel");
    layer.next = dir.file("next.wel");
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(layer.path.c_str(), &h, "WELLFILE", 16, nullptr), 0);
    write_version(h, 1, 1);
    R3CLOSE(&h);
    std::filesystem::copy_file(layer.path, layer.next);
    ASSERT_EQ(R3OPEN(layer.next.c_str(), &h, R3_MODE_READWRITE), 0);
    write_version(h, 1, 2);
    R3CLOSE(&h);

    r3_handle reader = 0;
    {
        plat::scoped_file_layer swap(layer);
        ASSERT_EQ(R3OPEN(layer.path.c_str(), &reader, R3_MODE_READ), 0);
    }
    EXPECT_FALSE(layer.armed);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 2);
    R3CLOSE(&reader);
    err_clear();
}

// A compaction's move to the new file reaches every reader of the old one,
// even while a reader of the old file holds its turn as the compaction
// ends: nothing writes the old file any more, so nothing waits for it.
TEST(RecordStoreReplaced, AReaderInItsTurnAsACompactionEndsDoesNotKeepOthersOnTheOldFile) {
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel");
    r3_handle w = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &w, "WELLFILE", 16, nullptr), 0);
    write_version(w, 1, 1);
    r3_handle reader = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &reader, R3_MODE_READ), 0);
    write_version(w, 1, 2);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 2);

    const int turn = plat::file_layer().open(path.c_str(), plat::f_read);
    ASSERT_EQ(plat::try_lock(turn, plat::lock_kind::shared, plat::lock_part::reader_mark), plat::lock_taken);
    EXPECT_EQ(R3COMPACT(&w, 0), 0);
    plat::unlock(turn, plat::lock_part::reader_mark);
    plat::file_layer().close(turn);

    write_version(w, 1, 3);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 3);
    R3CLOSE(&reader);
    R3CLOSE(&w);
    err_clear();
}

// A file another program replaced by a rename without marking it is found
// by a reader kept open, whose reads then go through still moments of the
// old file (its count moved since the reader read the index): its reads
// give the old record or the new one, and the new one from the moment the
// reader looked at its path, which it does within a second.
TEST(RecordStoreReplaced, AReaderFindsAFileReplacedWithoutAMarkAndNeverGoesBack) {
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel"), next = dir.file("next.wel");
    r3_handle w = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &w, "WELLFILE", 16, nullptr), 0);
    write_version(w, 1, 1);
    write_version(w, 2, 1);
    r3_handle reader = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &reader, R3_MODE_READ), 0);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 1);
    write_version(w, 2, 2);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 1);

    std::filesystem::copy_file(path, next);
    r3_handle other = 0;
    ASSERT_EQ(R3OPEN(next.c_str(), &other, R3_MODE_READWRITE), 0);
    write_version(other, 1, 3);
    R3CLOSE(&other);
    std::filesystem::rename(next, path);

    // Fails rather than hangs: a reader that never looks reads version 1
    // for good.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int version = 1;
    while (version == 1 && std::chrono::steady_clock::now() < give_up) {
        version = version_read(read_rec(reader, kind, 1, 0), 1);
        if (version == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(version, 3);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 3);
    R3CLOSE(&reader);
    R3CLOSE(&w);
    err_clear();
}

constexpr plat::fs_refusals locks_kept{}, locks_refused{.record_locks = true},
    locks_pretended{.pretended_locks = true};

// A well of 20,000 records beside a writer that never stops (one batch
// after another, rewriting fifty of them): whatever either side's lock
// calls answer, every open for reading and every read gets its turn, and
// reads only whole records, none older than the last version written
// before the read began. Where locks are kept the writer lets a reader in
// its turn go first; elsewhere a reader copies the index within the
// stillness the writer keeps for that now and then, and reads a record
// within one still moment. A machine too busy to give a reader its turn
// within its wait makes it say the file is being written: it asks again,
// and fails the test where it was told so three times in a row (9 s with
// no turn) or failed for another reason.
TEST(RecordStoreTurns, ReadersOfALargeIndexGetTheirTurnBesideAWriterThatNeverStops) {
    store_messages messages;
    constexpr int records = 20000;
    constexpr int rewritten = 50;
    const struct {
        const char* what;
        plat::fs_refusals writer, readers;
    } setups[] = {
        {"locks kept", locks_kept, locks_kept},
        {"locks refused", locks_refused, locks_refused},
        {"the writer's refused", locks_refused, locks_kept},
        {"the readers' refused", locks_kept, locks_refused},
        {"locks pretended", locks_pretended, locks_pretended},
        {"the writer's pretended", locks_pretended, locks_kept},
        {"the readers' pretended", locks_kept, locks_pretended},
    };
    fwtest::scratch_dir dir;
    const std::string path = dir.file("large.wel");
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &h, "WELLFILE", records + 16, nullptr), 0);
    {
        r3_batch batch(h);
        for (int key = 1; key <= records; ++key) write_version(h, key, 0);
    }
    R3CLOSE(&h);
    // The last version of each rewritten key the writer finished.
    auto* done = static_cast<std::atomic<int>*>(mmap(nullptr, sizeof(std::atomic<int>) * (rewritten + 1),
                                                     PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.what);
        for (int key = 0; key <= rewritten; ++key) new (&done[key]) std::atomic<int>(0);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            alarm(300);
            plat::set_fs_refusals(setup.writer);
            r3_handle w = 0;
            if (R3OPEN(path.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
            r3_batch_begin(w);
            for (int round = 0;; ++round) {
                const int key = 1 + round % rewritten, version = 1 + round / rewritten;
                write_version(w, key, version);
                done[key].store(version);
                if (round == 100 && write(started[1], "w", 1) != 1) _exit(3);
                if (round % 500 == 499) {
                    r3_batch_end(w);
                    r3_batch_begin(w);
                }
            }
        }
        // A writer that ends before it says so fails the read rather than
        // leaving it waiting.
        close(started[1]);
        char c = 0;
        ASSERT_EQ(read(started[0], &c, 1), 1);
        plat::set_fs_refusals(setup.readers);
        std::vector<std::string> refused;
        int reads = 0, torn = 0, stale = 0, asked_again = 0;
        // Runs step until it gets its turn: true, or false with what it was
        // told where it failed otherwise or was told busy three times running.
        constexpr int asks_most = 3;
        auto in_turn = [&](const std::string& what, const std::function<int()>& step, int wanted = 0) {
            for (int asked = 1;; ++asked) {
                const int rc = step();
                if (rc == wanted) return true;
                const bool busy = told_busy();
                const std::string said = err_depth() > 0 && err_entry_at(0)->message ? err_entry_at(0)->message : "";
                err_clear();
                if (!busy || asked >= asks_most) {
                    refused.push_back(what + ": " + std::to_string(rc) + " " + said);
                    return false;
                }
                ++asked_again;
            }
        };
        for (int open = 0; open < 10; ++open) {
            r3_handle reader = 0;
            if (!in_turn("open " + std::to_string(open), [&] { return R3OPEN(path.c_str(), &reader, R3_MODE_READ); }))
                continue;
            // A key the file never held is told as none, even as the count moves.
            in_turn("read of a key never held", [&] { return read_rec(reader, kind, records + 1, 0).rc; },
                    R3_ERR_NO_RECORD);
            err_clear();
            for (int key : {25, 26, 25, 51, records}) {
                const int before = key <= rewritten ? done[key].load() : 0;
                record r;
                if (!in_turn("read of " + std::to_string(key), [&] { return (r = read_rec(reader, kind, key, 0)).rc; }))
                    continue;
                ++reads;
                if (const int version = version_read(r, key); version < 0) ++torn;
                else if (version < before) ++stale;
            }
            R3CLOSE(&reader);
        }
        ::testing::Test::RecordProperty(std::string(setup.what) + ": asked again", asked_again);
        plat::set_fs_refusals({});
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        close(started[0]);
        EXPECT_TRUE(refused.empty()) << refused.size() << " refused, first " << refused.front();
        EXPECT_EQ(torn, 0) << "of " << reads << " reads";
        EXPECT_EQ(stale, 0) << "of " << reads << " reads";
        // The killed writer's odd count is made even before the next setup.
        ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0);
        R3CLOSE(&h);
    }
    munmap(done, sizeof(std::atomic<int>) * (rewritten + 1));
}

// A writer whose locks do not reach its readers (refused, or granted
// without keeping anything out) writes, compacts now and then and is
// stopped at random moments, for a moment or for longer than readers wait
// before they take an odd count for a killed writer's; readers whose own
// locks are kept read in short sessions and through a handle kept open.
// Every read is whole and none older than the last round the writer
// finished before it began. seconds: how long each lock setup runs.
void readers_beside_a_stopped_compacting_writer(double seconds) {
    store_messages messages;
    constexpr int compact_every = 20;
    const lock_setup setups[] = {
        {"the writer's refused", locks_refused, locks_kept},
        {"the writer's pretended", locks_pretended, locks_kept},
    };
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel");
    auto* shared = static_cast<progress*>(
        mmap(nullptr, sizeof(progress) + sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    auto* stop = new (shared + 1) std::atomic<bool>(false);
    for (const lock_setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        new (shared) progress;
        stop->store(false);
        make_well(path);
        r3_handle kept = 0;
        ASSERT_EQ(R3OPEN(path.c_str(), &kept, R3_MODE_READ), 0);
        const pid_t writer = fork();
        if (writer == 0) write_rounds(path, setup.writer, shared, compact_every, INT32_MAX, stop);
        plat::set_fs_refusals(setup.readers);
        readers reading(path, kept, shared);
        // Stops now and then: most for up to 20 ms, one in eight for 0.35
        // to 0.6 s, longer than readers wait before they take an odd count
        // for a killed writer's. The writer runs little between stops, and
        // less on a busy machine: the stops go on past the time given until
        // it has compacted and written after that (a minute at most, which
        // the check of its rounds below then fails).
        std::mt19937 rng(12345);
        const auto began = std::chrono::steady_clock::now();
        const auto until = began + std::chrono::duration<double>(seconds);
        const auto most = began + std::chrono::minutes(1);
        const auto compacted_and_wrote_on = [&] { return shared->done.load() > compact_every; };
        int stops = 0;
        while (std::chrono::steady_clock::now() < until ||
               (!compacted_and_wrote_on() && std::chrono::steady_clock::now() < most)) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
            kill(writer, SIGSTOP);
            ++stops;
            const auto held_for = rng() % 8 == 0 ? 350000 + rng() % 250000 : rng() % 20000;
            std::this_thread::sleep_for(std::chrono::microseconds(held_for));
            kill(writer, SIGCONT);
        }
        stop->store(true);
        int status = 0;
        EXPECT_EQ(waitpid(writer, &status, 0), writer);
        reading.stop();
        plat::set_fs_refusals({});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer: " << status;
        err_clear();
        EXPECT_GT(shared->done.load(), compact_every) << "the writer compacted and wrote on";
        ::testing::Test::RecordProperty(std::string(setup.name) + ": rounds, stops, reads, torn, stale",
                                        std::to_string(shared->done.load()) + ", " + std::to_string(stops) + ", " +
                                            std::to_string(reading.sessions.reads + reading.held.reads) + ", " +
                                            std::to_string(reading.sessions.torn + reading.held.torn) + ", " +
                                            std::to_string(reading.sessions.stale + reading.held.stale));
        for (const tally* t : {&reading.sessions, &reading.held}) {
            SCOPED_TRACE(t == &reading.held ? "the handle kept open" : "short sessions");
            EXPECT_GT(t->reads.load(), 0);
            EXPECT_EQ(t->torn.load(), 0) << "of " << t->reads.load() << " reads, " << stops << " stops";
            EXPECT_EQ(t->stale.load(), 0) << "of " << t->reads.load() << " reads, " << stops << " stops";
        }
        for (int key = 1; key <= keys; ++key)
            EXPECT_EQ(version_read(read_rec(kept, kind, key, 0), key), shared->done.load()) << "the kept handle sees the last version";
        R3CLOSE(&kept);
        err_clear();
    }
    munmap(shared, sizeof(progress) + sizeof(std::atomic<bool>));
}

TEST(RecordStoreStops, ReadersBesideACompactingWriterStoppedAtRandomReadNoHalfWriteNorAnOldOne) {
    readers_beside_a_stopped_compacting_writer(2);
}

// The same for ten seconds a setup, run by hand:
//   fenwold_tests_store --gtest_also_run_disabled_tests --gtest_filter='RecordStoreStops.DISABLED_*'
TEST(RecordStoreStops, DISABLED_TenSecondsASetup) { readers_beside_a_stopped_compacting_writer(10); }

// Stops the writer once, right after it wrote its first odd count: it says
// so through one pipe and goes on when told through another.
struct stops_after_an_odd_count : plat::file_ops_forward {
    int said = -1, heard = -1;
    bool armed = false;
    stops_after_an_odd_count() : file_ops_forward(plat::posix_file_ops()) {}
    long write_at(int fh, const void* buffer, size_t size, int64_t offset) override {
        const long put = file_ops::write_at(fh, buffer, size, offset);
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        if (armed && offset == first_count_at && size == 8 && (bytes[4] & 1) != 0) {
            armed = false;
            char c = 's';
            if (::write(said, &c, 1) != 1 || ::read(heard, &c, 1) != 1) _exit(5);
        }
        return put;
    }
};

// A writer stopped right after its count went odd, long enough for a
// reader whose locks do not reach it to take the count for a killed
// writer's and read the index as the file stands, ends that change once it
// goes on: a write into the space it freed since comes under a count the
// reader has not read the file as of. Here key 2 goes to where key 1 was,
// in one batch.
TEST(RecordStoreStops, AWriterStoppedAsItsCountWentOddEndsThatChangeWhenItGoesOn) {
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel");
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &h, "WELLFILE", 16, nullptr), 0);
    write_version(h, 1, 1);
    write_version(h, 2, 1);
    R3CLOSE(&h);
    ASSERT_LE(size_of(2, 2), size_of(1, 1)) << "key 2's next version fits the space key 1 leaves";
    r3_handle kept = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &kept, R3_MODE_READ), 0);
    int to_parent[2], to_child[2];
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_child), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        alarm(120);
        plat::set_fs_refusals(locks_refused);
        stops_after_an_odd_count layer;
        layer.said = to_parent[1];
        layer.heard = to_child[0];
        plat::scoped_file_layer swap(layer);
        r3_handle w = 0;
        if (R3OPEN(path.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
        r3_batch_begin(w);
        layer.armed = true;
        write_version(w, 1, 2);
        write_version(w, 2, 2);
        char c = 'w';
        if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) _exit(6);
        r3_batch_end(w);
        _exit(R3CLOSE(&w) == 0 ? 0 : 4);
    }
    // The parent keeps no write end of the writer's pipe: a writer that
    // ends early is read as an end, and the test fails rather than waits.
    close(to_parent[1]);
    char c = 0;
    // Stopped with its count odd: the reader waits it out, takes it for a
    // killed writer's and reads as the file stands.
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    EXPECT_EQ(version_read(read_rec(kept, kind, 1, 0), 1), 1);
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    // Both written, the batch still open.
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    EXPECT_EQ(version_read(read_rec(kept, kind, 1, 0), 1), 2);
    EXPECT_EQ(version_read(read_rec(kept, kind, 2, 0), 2), 2);
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer: " << status;
    EXPECT_EQ(version_read(read_rec(kept, kind, 1, 0), 1), 2);
    R3CLOSE(&kept);
    for (int fd : {to_parent[0], to_child[0], to_child[1]}) close(fd);
    err_clear();
}

// A record read as deleted (R3READ of type 1) beside a writer that deletes
// records and writes others into their space: whole and the key's own, or
// none, never another key's nor torn. The writer runs a fixed number of
// rounds; the reader reads until it ends. The floor: more whole reads than
// reads that failed, and once the writer is done the kept reader reads
// what a fresh open reads.
TEST(RecordStoreDeleted, AReadOfADeletedRecordBesideAWriterIsWholeOrNone) {
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel");
    make_well(path);
    r3_handle reader = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &reader, R3_MODE_READ), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        alarm(120);
        r3_handle w = 0;
        if (R3OPEN(path.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
        for (int round = 1; round <= 400; ++round) {
            if (round % 2 == 0) r3_batch_begin(w);
            for (int key = 1; key <= keys; ++key) {
                if (R3DELETE(w, kind, key, 0) != 0) _exit(2);
                write_version(w, key + 100, round); // into the space just deleted, where it fits
                write_version(w, key, round);
            }
            for (int key = 101; key <= 100 + keys; ++key)
                if (R3DELETE(w, kind, key, 0) != 0) _exit(3);
            if (round % 2 == 0) r3_batch_end(w);
        }
        _exit(R3CLOSE(&w) == 0 ? 0 : 4);
    }
    constexpr int read_keys[] = {1, 2, 3, 101, 102, 103};
    int reads = 0, whole = 0, wrong = 0, failed = 0, status = 0;
    while (waitpid(writer, &status, WNOHANG) == 0) {
        for (int key : read_keys) {
            const record r = read_rec(reader, r3_type_deleted, key, 0);
            ++reads;
            if (r.rc == 0 && version_read(r, key) < 0) ++wrong;
            else if (r.rc == 0) ++whole;
            else if (r.rc != R3_ERR_NO_RECORD) ++failed;
            err_clear();
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer: " << status;
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads, " << whole << " whole";
    EXPECT_GT(whole, failed) << "of " << reads << " reads";
    r3_handle fresh = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &fresh, R3_MODE_READ), 0);
    for (int key : read_keys) {
        const record kept = read_rec(reader, r3_type_deleted, key, 0), reference = read_rec(fresh, r3_type_deleted, key, 0);
        EXPECT_EQ(kept.rc, reference.rc) << "key " << key;
        EXPECT_EQ(version_read(kept, key), version_read(reference, key)) << "key " << key;
    }
    R3CLOSE(&fresh);
    ::testing::Test::RecordProperty("reads, whole", std::to_string(reads) + ", " + std::to_string(whole));
    R3CLOSE(&reader);
}

// A reader whose read a change crossed waits for the change to end, and
// says the file is being written once it waited 3 s for a change that a
// live writer keeps open (a batch it holds between calls); once the change
// ends, the same handle reads the record the change wrote.
TEST(RecordStoreWaits, AReaderWaitsOutAnOpenChangeThenSaysTheFileIsBeingWritten) {
    store_messages messages;
    fwtest::scratch_dir dir;
    const std::string path = dir.file("well.wel");
    make_well(path);
    r3_handle reader = 0, w = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &reader, R3_MODE_READ), 0);
    ASSERT_EQ(R3OPEN(path.c_str(), &w, R3_MODE_READWRITE), 0);
    ASSERT_EQ(r3_batch_begin(w), 0);
    write_version(w, 1, 1); // the change stays open: no call ends it
    const record during = read_rec(reader, kind, 1, 0);
    EXPECT_NE(during.rc, 0) << "read version " << version_read(during, 1) << " within an open change";
    EXPECT_TRUE(told_busy()) << reported_text();
    err_clear();
    ASSERT_EQ(r3_batch_end(w), 0);
    EXPECT_EQ(version_read(read_rec(reader, kind, 1, 0), 1), 1);
    R3CLOSE(&w);
    R3CLOSE(&reader);
    err_clear();
}

INSTANTIATE_TEST_SUITE_P(, RecordStoreSharing,
                         ::testing::Values(lock_setup{"WithLocks", locks_kept, locks_kept},
                                           lock_setup{"WithoutLocks", locks_refused, locks_refused},
                                           lock_setup{"WriterRefusedReadersGranted", locks_refused, locks_kept},
                                           lock_setup{"ReadersRefusedWriterGranted", locks_kept, locks_refused},
                                           lock_setup{"LocksThatKeepNothingOut", locks_pretended, locks_pretended}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

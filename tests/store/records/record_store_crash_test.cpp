// A writer killed at random points: a child process runs a stream of
// writes, rewrites, deletes and the compactions they cause, reporting each
// finished operation through a pipe, and is killed with SIGKILL after a
// random delay. The file must then open, every record it had finished must
// read back exactly, and no index entry may point at anything but a whole
// record. The one operation in flight may have happened or not, but every
// record reads back whole, its old version or its new one.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"
#include "tests/support/kill_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace r3test;

namespace {

constexpr int kind = 90;
constexpr int keys = 40;

struct op {
    int key;
    bool erase;
    bool compact;  // compaction of the whole file, no key
    int size;      // data bytes of a write
};

// The operation stream is a pure function of its number, so the parent
// knows what the child was doing when it died.
op op_at(int i) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    op o;
    o.key = 1 + static_cast<int>(h % keys);
    o.erase = (h >> 8) % 6 == 0;
    o.compact = (h >> 4) % 40 == 0;
    o.size = (h >> 12) % 3 == 0 ? 1000 + static_cast<int>((h >> 16) % 3000) : 10 + static_cast<int>((h >> 16) % 200);
    return o;
}

// A record names its key, its version and its length, and carries a sum
// of its data, so a misplaced, stale or torn record shows.
uint32_t sum(const std::string& s) {
    uint32_t x = 2166136261u;
    for (unsigned char c : s) x = (x ^ c) * 16777619u;
    return x;
}

std::string header_of(int key, int version, const std::string& data) {
    std::string h;
    put_le32(h, 0, key);
    put_le32(h, 4, version);
    put_le32(h, 8, static_cast<int32_t>(data.size()));
    put_le32(h, 12, static_cast<int32_t>(sum(data)));
    return h;
}

std::string data_of(int version) { return content(kind, op_at(version).key, 0, op_at(version).size, version); }

int apply(r3_handle h, int i) {
    op o = op_at(i);
    if (o.compact) return R3COMPACT(&h, 0);
    if (o.erase) {
        int rc = R3DELETE(h, kind, o.key, 0);
        return rc == R3_ERR_NO_RECORD ? 0 : rc;
    }
    std::string data = data_of(i);
    return write_rec(h, kind, o.key, 0, header_of(o.key, i, data), data);
}

[[noreturn]] void child(const std::string& path, int first, int report) {
    r3_handle h = 0;
    if (R3OPEN(path.c_str(), &h, R3_MODE_READWRITE) != 0) _exit(2);
    for (int i = first;; ++i) {
        if (apply(h, i) != 0) _exit(3);
        if (write(report, &i, sizeof i) != sizeof i) _exit(4);
    }
}

// The version a whole record holds, or -1 when it is not whole.
int version_of(const record& r, int key) {
    if (r.rc != 0 || r.header.size() != 16) return -1;
    int version = le32(r.header, 4);
    if (le32(r.header, 0) != key || version < 0 || le32(r.header, 8) != static_cast<int>(r.data.size()) ||
        static_cast<uint32_t>(le32(r.header, 12)) != sum(r.data) || r.data != data_of(version))
        return -1;
    return version;
}

class RecordStoreCrash : public store_test {};

TEST_F(RecordStoreCrash, KilledWriterLeavesEveryFinishedRecordIntact) {
    const std::string p = path();
    r3_handle h = create(p, 16);
    R3CLOSE(&h);

    std::map<int, int> model;  // key -> version of its record; absent when none
    std::mt19937 rng(20240611);
    int next = 0, rounds = 0, compactions_cut = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    // About two and a half seconds of kills, at least ten whatever the machine's speed.
    while ((std::chrono::steady_clock::now() < deadline || rounds < 10) && rounds < 150) {
        ++rounds;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            child(p, next, fds[1]);
        }
        close(fds[1]);
        // The kill falls at a random point after the writer got going, so a
        // slow start (a sanitizer build, a busy machine) still tests writes.
        int done = next - 1, i = 0;
        if (read(fds[0], &i, sizeof i) == sizeof i) done = i;
        usleep(std::uniform_int_distribution<int>(0, 4000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);
        while (read(fds[0], &i, sizeof i) == sizeof i) done = i;
        close(fds[0]);
        for (int j = next; j <= done; ++j) {
            op o = op_at(j);
            if (o.compact) continue;
            if (o.erase) model.erase(o.key);
            else model[o.key] = j;
        }
        // A compaction cut short leaves its copy beside the file, never in its place.
        compactions_cut += work_files(dir.path()) > 0;
        const int flight = done + 1;
        const op f = op_at(flight);

        // Everything finished is there, and nothing else is but whole records.
        err_clear();
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0) << "round " << rounds << ", err " << err_code();
        for (int key = 1; key <= keys; ++key) {
            auto entries = find(h, kind, key, 0);
            auto known = model.find(key);
            int old_version = known == model.end() ? -1 : known->second;
            if (key != f.key || f.compact) {
                ASSERT_EQ(entries.size(), known == model.end() ? 0u : 1u) << "key " << key << " round " << rounds;
                if (known != model.end()) {
                    ASSERT_EQ(version_of(read_rec(h, kind, key, 0), key), old_version) << "key " << key;
                }
                continue;
            }
            // The key in flight: its old record or its new one, once, even
            // when a move was cut between publishing and retiring.
            for (const auto& e : entries) {
                ASSERT_NE(e.type, r3_type_deleted);
            }
            ASSERT_LE(entries.size(), 1u) << "key " << key << " held twice in round " << rounds;
            record r = read_rec(h, kind, key, 0);
            int v = entries.empty() ? -1 : version_of(r, key);
            ASSERT_TRUE(entries.empty() || v >= 0) << "key " << key << " torn in round " << rounds;
            if (entries.empty()) ASSERT_TRUE(old_version == -1 || f.erase) << "key " << key << " lost";
            else ASSERT_TRUE(v == old_version || (!f.erase && v == flight)) << "key " << key << " holds " << v;
        }
        R3CLOSE(&h);

        // Finish the operation in flight, so the model knows the file again.
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
        ASSERT_EQ(apply(h, flight), 0);
        if (work_files(dir.path()) > 0) {
            ASSERT_EQ(R3COMPACT(&h, 0), 0);
            EXPECT_EQ(work_files(dir.path()), 0u) << "what a killed compaction left goes as the next one starts";
        }
        if (!f.compact) {
            ASSERT_EQ(R3FIND(h, kind, f.key, 0, nullptr), f.erase ? 0 : 1) << "copies of the key retired";
        }
        R3CLOSE(&h);
        if (f.erase && !f.compact) model.erase(f.key);
        if (!f.erase && !f.compact) model[f.key] = flight;
        next = flight + 1;
    }
    RecordProperty("rounds", rounds);
    RecordProperty("operations", next);
    RecordProperty("compactions_cut", compactions_cut);
}

} // namespace

namespace {

// Live entries of a type and key in the index on disk, read byte by byte.
int live_on_disk(const std::string& path, int type, int key) {
    const std::string f = fwtest::read_bytes(path);
    int count = le32(f, 28), live = 0;
    for (int i = 0; i < count; ++i)
        live += le32(f, 256 + 32 * i) == type && le32(f, 256 + 32 * i + 4) == key;
    return live;
}

TEST_F(RecordStoreCrash, ReplacementKilledAfterEachWriteLeavesOneWholeCopy) {
    // A replacement that goes to the end of the file, and one that takes
    // the space of a deleted record.
    struct { const char* what; int size; } cases[] = {{"to the end", 3000}, {"into deleted space", 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path(std::string("kill ") + c.what + ".dat");
        r3_handle h = create(p, 16);
        for (int key = 1; key <= 8; ++key) {
            std::string data = content(kind, key, 0, 100, 1);
            ASSERT_EQ(write_rec(h, kind, key, 0, header_of(key, 1, data), data), 0);
        }
        ASSERT_EQ(R3DELETE(h, kind, 8, 0), 0);
        R3CLOSE(&h);
        const std::string fresh = content(kind, 4, 0, c.size, 2);
        bool seen_twice = false;
        const std::string before = fwtest::read_bytes(p);
        // A reader kept open across each kill: it reads the key too, old or
        // new, once the killed writer's count has stood still.
        r3_handle kept = 0;
        ASSERT_EQ(R3OPEN(p.c_str(), &kept, R3_MODE_READ), 0);
        auto replace = [&] {
            r3_handle w = 0;
            if (R3OPEN(p.c_str(), &w, R3_MODE_READWRITE) != 0) return 2;
            return write_rec(w, kind, 4, 0, header_of(4, 2, fresh), fresh) == 0 ? 0 : 3;
        };
        const int kills = fwtest::kill_after_each_write(replace, [&](int n) {
            seen_twice |= live_on_disk(p, kind, 4) == 2;
            {
                record r = read_rec(kept, kind, 4, 0);
                ASSERT_EQ(r.rc, 0) << "the reader kept open, after write " << n;
                ASSERT_TRUE(r.data == fresh || r.data == content(kind, 4, 0, 100, 1)) << "after write " << n;
                R3CLOSE(&kept);
            }
            // Read-only first: the older copy is hidden without a write.
            for (int mode : {R3_MODE_READ, R3_MODE_READWRITE, R3_MODE_READ}) {
                err_clear();
                ASSERT_EQ(R3OPEN(p.c_str(), &h, mode), 0) << "after write " << n;
                ASSERT_EQ(R3FIND(h, kind, 4, 0, nullptr), 1) << "after write " << n << ", mode " << mode;
                record r = read_rec(h, kind, 4, 0);
                ASSERT_EQ(r.rc, 0);
                ASSERT_TRUE(r.data == fresh || r.data == content(kind, 4, 0, 100, 1)) << "after write " << n;
                for (int key : {1, 2, 3, 5, 6, 7}) {
                    ASSERT_EQ(read_rec(h, kind, key, 0).data, content(kind, key, 0, 100, 1)) << "key " << key;
                }
                R3CLOSE(&h);
            }
            EXPECT_EQ(live_on_disk(p, kind, 4), 1) << "a writable open retires the older copy on disk";
            // Start again from the file as it was, so the next kill falls one write later.
            fwtest::write_bytes(p, before);
            ASSERT_EQ(R3OPEN(p.c_str(), &kept, R3_MODE_READ), 0);
        });
        R3CLOSE(&kept);
        EXPECT_GE(kills, 4);
        EXPECT_TRUE(seen_twice) << "no kill fell between publishing and retiring";
    }
}

// A create over a record file killed after each of its writes leaves a
// file that opens for reading and for writing, and takes records.
TEST_F(RecordStoreCrash, CreateOverAFileKilledAfterEachWriteLeavesAFileThatOpens) {
    const std::string p = path("remade.dat");
    r3_handle h = create(p, 64);
    for (int key = 1; key <= 30; ++key) ASSERT_EQ(write_rec(h, kind, key, 0, "h", content(kind, key, 0, 500)), 0);
    R3CLOSE(&h);
    const std::string before = fwtest::read_bytes(p);
    auto remake = [&] {
        r3_handle c = 0;
        return R3CREATE(p.c_str(), &c, "WELLFILE", 2000, nullptr) == 0 ? 0 : 2;
    };
    const int kills = fwtest::kill_after_each_write(remake, [&](int n) {
        for (int mode : {R3_MODE_READ, R3_MODE_READWRITE}) {
            err_clear();
            ASSERT_EQ(R3OPEN(p.c_str(), &h, mode), 0) << "after write " << n << ", mode " << mode;
            if (mode == R3_MODE_READWRITE) {
                EXPECT_EQ(write_rec(h, kind, 99, 0, "h", "after"), 0);
            }
            R3CLOSE(&h);
        }
        fwtest::write_bytes(p, before);
    });
    EXPECT_GE(kills, 3);
}

} // namespace

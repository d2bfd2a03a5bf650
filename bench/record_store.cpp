// The record store against SQLite, on the same work in one run: write
// 100,000 records of 100 to 4,000 bytes, read them all back by random key,
// list by wildcard, delete half, compact. SQLite gets a table keyed by
// (kind, key, subkey) with a blob, each step in one transaction, its default
// settings otherwise. Prints each figure and our time as a ratio of
// SQLite's (below 1: we are faster). On a shared machine one round can
// mislead: with several rounds every figure is the median of the rounds.
//
// What sharing a file with readers costs is in these lines: the writes and
// the deletes run in one batch each (as SQLite's in one transaction), whose
// change ends about every 4 ms of writing (a write of the count as it opens
// and as it ends, a look for readers waiting, and a pause of 0.1 ms after
// it, and now and then a longer stillness for readers to copy the index:
// at most a thirty-third of the time), and a read through an open for
// reading reads the count after the record. A line below the table times
// the same writes outside a batch, each its own change, as a program that
// holds no batch writes (record_store_plain_beside.sh times those writes
// beside another build's store in one run). The figures below it time an open for writing and its
// close, and a compaction, of a small file in an empty folder and in one of
// 50,000 other files (opens look at no other file; a compaction looks
// through the folder for killed ones' work files only when it changed, and
// makes its own by its exact name), and how long one batch's changes stay
// open as a reader watching the count sees them; the last line what five
// readers of a 20,000-record well cost a writer, and a stopped one.
//
//   bench_record_store [folder] [rounds] [beside]   (default: the system's temporary folder, 1 round;
//   beside: only the last line, rounds times)
#include "store/base/errors.h"
#include "platform/sys/file_lock.h"
#include "store/records/record_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int records = 100000;
constexpr int kinds = 10;
constexpr int header_bytes = 32;  // each record: a 32-byte header part, the rest data

struct rec {
    int kind, key, subkey, size;
};

std::vector<rec> make_records() {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> size(100, 4000);
    std::vector<rec> out;
    for (int i = 0; i < records; ++i) out.push_back({5500 + i % kinds, 1 + i / kinds, 0, size(rng)});
    std::shuffle(out.begin(), out.end(), rng);  // written in no particular key order
    return out;
}

std::vector<unsigned char> make_payload() {
    std::vector<unsigned char> p(4000);
    std::mt19937 rng(99);
    for (auto& b : p) b = static_cast<unsigned char>(rng());
    return p;
}

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s (error %d)\n", what, err_code());
        std::exit(1);
    }
}

void sql(sqlite3* db, const char* statement) {
    char* message = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", statement, message);
        std::exit(1);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* statement) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

void bind_key(sqlite3_stmt* s, const rec& r) {
    sqlite3_bind_int(s, 1, r.kind);
    sqlite3_bind_int(s, 2, r.key);
    sqlite3_bind_int(s, 3, r.subkey);
}

void run_done(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite step failed\n");
        std::exit(1);
    }
    sqlite3_reset(s);
}

uint64_t touch(const unsigned char* p, int n) {
    uint64_t sum = 0;
    for (int i = 0; i < n; i += 64) sum += p[i];
    return sum;
}

struct figures {
    double write, read, list, erase, compact;
    double read_shared = 0;  // read all by random key through an open for reading
    double write_plain = 0;  // write all outside a batch, each write its own change (index made for all)
    uint64_t checksum = 0;
    size_t listed = 0;
    std::uintmax_t size_before = 0, size_after = 0;
};

// ---- the record store -------------------------------------------------------

figures ours(const std::string& path, const std::vector<rec>& recs, const std::vector<rec>& order,
             const std::vector<unsigned char>& payload, int entries) {
    figures f{};
    std::filesystem::remove(path);
    f.write = seconds([&] {
        r3_handle h = 0;
        check(R3CREATE(path.c_str(), &h, "WELLFILE", entries, nullptr) == 0, "create");
        // As SQLite's line runs in one transaction, one batch.
        r3_batch batch(h);
        for (const rec& r : recs)
            check(R3WRITE(h, r.kind, r.key, r.subkey, payload.data(), header_bytes, payload.data() + header_bytes,
                          r.size - header_bytes) == 0,
                  "write");
        check(R3CLOSE(&h) == 0, "close");
    });
    // The same writes outside a batch, as a program that holds none writes:
    // each ends its own change before it returns.
    if (entries == records) {
        const std::string plain = path + ".plain";
        std::filesystem::remove(plain);
        f.write_plain = seconds([&] {
            r3_handle h = 0;
            check(R3CREATE(plain.c_str(), &h, "WELLFILE", entries, nullptr) == 0, "create");
            for (const rec& r : recs)
                check(R3WRITE(h, r.kind, r.key, r.subkey, payload.data(), header_bytes, payload.data() + header_bytes,
                              r.size - header_bytes) == 0,
                      "write");
            check(R3CLOSE(&h) == 0, "close");
        });
        std::filesystem::remove(plain);
    }
    auto read_all = [&](r3_handle h, uint64_t& checksum) {
        for (const rec& r : order) {
            unsigned char *head = nullptr, *data = nullptr;
            int hl = 0, dl = 0;
            check(R3READ(h, r.kind, r.key, r.subkey, &head, &hl, &data, &dl) == 0, "read");
            checksum += touch(head, hl) + touch(data, dl);
            std::free(head);
            std::free(data);
        }
    };
    r3_handle h = 0;
    check(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE) == 0, "open");
    f.read = seconds([&] { read_all(h, f.checksum); });
    // A reader beside the writer, as the display keeps one.
    r3_handle reader = 0;
    check(R3OPEN(path.c_str(), &reader, R3_MODE_READ) == 0, "open for reading");
    uint64_t shared_checksum = 0;
    f.read_shared = seconds([&] { read_all(reader, shared_checksum); });
    check(shared_checksum == f.checksum && R3CLOSE(&reader) == 0, "reading beside the writer");
    f.list = seconds([&] {
        for (int round = 0; round < 10; ++round)
            for (int k = 0; k < kinds; ++k) {
                r3_index_entry* list = nullptr;
                f.listed += R3FIND(h, 5500 + k, -1, -1, &list);
                std::free(list);
            }
    });
    f.erase = seconds([&] {
        r3_batch batch(h);
        for (int i = 0; i < records; i += 2) check(R3DELETE(h, order[i].kind, order[i].key, order[i].subkey) == 0, "delete");
    });
    f.size_before = std::filesystem::file_size(path);
    f.compact = seconds([&] { check(R3COMPACT(&h, 0) == 0, "compact"); });
    f.size_after = std::filesystem::file_size(path);
    R3CLOSE(&h);
    return f;
}

// ---- SQLite -------------------------------------------------------------------

figures theirs(const std::string& path, const std::vector<rec>& recs, const std::vector<rec>& order,
               const std::vector<unsigned char>& payload) {
    figures f{};
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    f.write = seconds([&] {
        check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
        sql(db, "CREATE TABLE rec(kind INTEGER, key INTEGER, subkey INTEGER, data BLOB, PRIMARY KEY(kind, key, subkey))");
        sql(db, "BEGIN");
        sqlite3_stmt* s = prepare(db, "INSERT OR REPLACE INTO rec VALUES(?, ?, ?, ?)");
        for (const rec& r : recs) {
            bind_key(s, r);
            sqlite3_bind_blob(s, 4, payload.data(), r.size, SQLITE_STATIC);
            run_done(s);
        }
        sqlite3_finalize(s);
        sql(db, "COMMIT");
        sqlite3_close(db);
    });
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    f.read = f.read_shared = seconds([&] {
        sql(db, "BEGIN");
        sqlite3_stmt* s = prepare(db, "SELECT data FROM rec WHERE kind = ? AND key = ? AND subkey = ?");
        for (const rec& r : order) {
            bind_key(s, r);
            check(sqlite3_step(s) == SQLITE_ROW, "sqlite read");
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
            int n = sqlite3_column_bytes(s, 0);
            f.checksum += touch(p, header_bytes) + touch(p + header_bytes, n - header_bytes);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sql(db, "COMMIT");
    });
    f.list = seconds([&] {
        sql(db, "BEGIN");
        sqlite3_stmt* s = prepare(db, "SELECT kind, key, subkey, length(data) FROM rec WHERE kind = ? ORDER BY key, subkey");
        for (int round = 0; round < 10; ++round)
            for (int k = 0; k < kinds; ++k) {
                sqlite3_bind_int(s, 1, 5500 + k);
                while (sqlite3_step(s) == SQLITE_ROW) {
                    f.listed += sqlite3_column_int(s, 3) > 0;
                }
                sqlite3_reset(s);
            }
        sqlite3_finalize(s);
        sql(db, "COMMIT");
    });
    f.erase = seconds([&] {
        sql(db, "BEGIN");
        sqlite3_stmt* s = prepare(db, "DELETE FROM rec WHERE kind = ? AND key = ? AND subkey = ?");
        for (int i = 0; i < records; i += 2) {
            bind_key(s, order[i]);
            run_done(s);
        }
        sqlite3_finalize(s);
        sql(db, "COMMIT");
    });
    f.size_before = std::filesystem::file_size(path);
    f.compact = seconds([&] { sql(db, "VACUUM"); });
    f.size_after = std::filesystem::file_size(path);
    sqlite3_close(db);
    return f;
}

// One round: both record store runs and the SQLite run, in that order.
struct round_figures {
    figures grown, sized, lite;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Our time, SQLite's and the ratio, each the median over the rounds (the
// ratio taken within each round, so both sides of it saw the same load).
void line(const char* what, const std::vector<round_figures>& rounds, double figures::*field,
          bool grown = false) {
    std::vector<double> us, them, ratio;
    for (const round_figures& r : rounds) {
        us.push_back((grown ? r.grown : r.sized).*field);
        them.push_back(r.lite.*field);
        ratio.push_back(us.back() / them.back());
    }
    std::printf("%-44s %10.3f s %10.3f s %8.2f\n", what, median(us), median(them), median(ratio));
}

// Seconds for an open for writing and a close of a small record file, 1,000
// times, and for 100 compactions of it (ten records), with `others` other
// files in its folder.
std::pair<double, double> opens_for_writing(const std::filesystem::path& folder, int others) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < others; ++i) std::fclose(std::fopen((folder / ("other" + std::to_string(i))).c_str(), "w"));
    const std::string path = (folder / "well.r3").string();
    r3_handle h = 0;
    check(R3CREATE(path.c_str(), &h, "WELLFILE", 16, nullptr) == 0, "create");
    for (int key = 1; key <= 10; ++key) check(R3WRITE(h, 90, key, 0, nullptr, 0, "record", 6) == 0, "write");
    check(R3CLOSE(&h) == 0, "close");
    const double opens = seconds([&] {
        for (int i = 0; i < 1000; ++i) check(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE) == 0 && R3CLOSE(&h) == 0, "open");
    });
    check(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE) == 0, "open");
    const double compactions = seconds([&] {
        for (int i = 0; i < 100; ++i) check(R3COMPACT(&h, 0) == 0, "compact");
    });
    check(R3CLOSE(&h) == 0, "close");
    std::filesystem::remove_all(folder);
    return {opens, compactions};
}

// How long the changes of one batch of writes stay open, and how long the
// file stays still between them, as a reader looking at the change count
// (in the first entry of a file this store made) all the while sees them.
void batch_changes(const std::filesystem::path& folder, const std::vector<rec>& recs,
                   const std::vector<unsigned char>& payload) {
    const std::string path = (folder / "bench_record_store_batch.r3").string();
    r3_handle h = 0;
    check(R3CREATE(path.c_str(), &h, "WELLFILE", records, nullptr) == 0, "create");
    std::atomic<bool> writing{true};
    std::vector<double> open, still;
    std::thread watcher([&] {
        const int fh = ::open(path.c_str(), O_RDONLY);
        unsigned char raw[8];
        bool was_odd = false;
        auto since = std::chrono::steady_clock::now();
        while (writing) {
            if (::pread(fh, raw, sizeof raw, 256 + 24) != static_cast<ssize_t>(sizeof raw)) break;
            const bool odd = (raw[4] & 1) != 0;
            if (odd == was_odd) continue;
            const auto now = std::chrono::steady_clock::now();
            (was_odd ? open : still).push_back(std::chrono::duration<double, std::milli>(now - since).count());
            since = now;
            was_odd = odd;
        }
        ::close(fh);
    });
    {
        r3_batch batch(h);
        for (size_t i = 0; i < recs.size() / 2; ++i) {
            const rec& r = recs[i];
            check(R3WRITE(h, r.kind, r.key, r.subkey, payload.data(), header_bytes, payload.data() + header_bytes,
                          r.size - header_bytes) == 0,
                  "write");
        }
    }
    writing = false;
    watcher.join();
    check(R3CLOSE(&h) == 0, "close");
    std::filesystem::remove(path);
    auto at = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    std::printf("changes of one batch of %zu writes (%zu seen): open %.2f / %.2f / %.2f / %.2f ms "
                "(min / median / p95 / max), still between them %.3f / %.3f / %.3f ms (min / median / max)\n",
                recs.size() / 2, open.size(), at(open, 0), at(open, 0.5), at(open, 0.95), at(open, 1), at(still, 0),
                at(still, 0.5), at(still, 1));
}

// A writer beside readers of a well of 20,000 records, each side a process
// of its own as programs are: the writes one rewrite of a random record per
// call (its own change) for `span` seconds, alone and beside five readers
// that read random records through handles kept open; then a save of 20
// such writes while one reader, stopped, holds its turn.
void writer_beside_readers(const std::filesystem::path& folder, double span) {
    constexpr int well = 20000;
    constexpr int reader_count = 5;
    const std::string path = (folder / "bench_record_store_well.r3").string();
    const std::vector<unsigned char> payload = make_payload();
    auto write_one = [&](r3_handle h, int key) {
        check(R3WRITE(h, 90, key, 0, payload.data(), header_bytes, payload.data() + header_bytes, 200) == 0, "write");
    };
    r3_handle h = 0;
    check(R3CREATE(path.c_str(), &h, "WELLFILE", well + 16, nullptr) == 0, "create");
    {
        r3_batch batch(h);
        for (int key = 1; key <= well; ++key) write_one(h, key);
    }
    auto writes_for = [&](double s) {
        std::mt19937 rng(5);
        long n = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
        while (std::chrono::steady_clock::now() < until) {
            write_one(h, 1 + static_cast<int>(rng() % well));
            ++n;
        }
        return n;
    };
    const long alone = writes_for(span);
    auto* reads = static_cast<std::atomic<long>*>(
        mmap(nullptr, sizeof(std::atomic<long>) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (&reads[0]) std::atomic<long>(0);
    new (&reads[1]) std::atomic<long>(0);  // 1: the readers stop
    std::vector<pid_t> readers;
    for (int r = 0; r < reader_count; ++r) {
        const pid_t pid = fork();
        if (pid == 0) {
            r3_handle rh = 0;
            if (R3OPEN(path.c_str(), &rh, R3_MODE_READ) != 0) _exit(1);
            std::mt19937 rng(100 + r);
            while (reads[1].load() == 0) {
                unsigned char* data = nullptr;
                int length = 0;
                if (R3READ(rh, 90, 1 + static_cast<int>(rng() % well), 0, nullptr, nullptr, &data, &length) == 0)
                    ++reads[0];
                else
                    err_clear();
                std::free(data);
            }
            _exit(0);
        }
        readers.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reads[0].store(0);
    const long beside = writes_for(span);
    const long read = reads[0].load();
    reads[1].store(1);
    for (pid_t pid : readers) waitpid(pid, nullptr, 0);
    munmap(reads, sizeof(std::atomic<long>) * 2);
    // A reader stopped in its turn: it holds the readers' mark.
    const int stopped = ::open(path.c_str(), O_RDONLY);
    check(plat::try_lock(stopped, plat::lock_kind::shared, plat::lock_part::reader_mark) == plat::lock_taken,
          "a stopped reader's turn");
    const double save = seconds([&] {
        for (int key = 1; key <= 20; ++key) write_one(h, key);
    });
    ::close(stopped);
    check(R3CLOSE(&h) == 0, "close");
    std::filesystem::remove(path);
    std::printf("a writer of a %d-record well for %.0f s: %ld writes alone, %ld beside %d readers (%.0f%%), "
                "who read %ld; a save of 20 writes beside a stopped reader %.0f ms\n",
                well, span, alone, beside, reader_count, 100.0 * static_cast<double>(beside) / static_cast<double>(alone),
                read, save * 1000);
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const int round_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    // "beside": the writer beside readers alone.
    if (argc > 3 && std::strcmp(argv[3], "beside") == 0) {
        for (int i = 0; i < round_count; ++i) writer_beside_readers(folder, 5);
        return 0;
    }
    const std::string r3 = (folder / "bench_record_store.r3").string();
    const std::string db = (folder / "bench_record_store.sqlite").string();
    const auto recs = make_records();
    auto order = recs;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const auto payload = make_payload();

    std::vector<round_figures> rounds;
    for (int i = 0; i < round_count; ++i) {
        round_figures r{ours(r3, recs, order, payload, 100), ours(r3, recs, order, payload, records),
                        theirs(db, recs, order, payload)};
        if (r.grown.checksum != r.lite.checksum || r.sized.checksum != r.lite.checksum ||
            r.grown.listed != r.lite.listed)
            std::fprintf(stderr, "warning: the two stores read back different bytes\n");
        rounds.push_back(r);
    }

    std::printf("%d records of 100..4000 bytes, SQLite %s, folder %s", records, sqlite3_libversion(),
                folder.string().c_str());
    if (round_count > 1) std::printf(", medians of %d rounds", round_count);
    std::printf("\n\n%-44s %12s %12s %8s\n", "", "record store", "SQLite", "ratio");
    line("write all (index grows from 100 entries)", rounds, &figures::write, true);
    line("write all (index made for 100,000 entries)", rounds, &figures::write);
    line("read all by random key", rounds, &figures::read);
    line("read all by random key, open for reading", rounds, &figures::read_shared);
    line("list by wildcard (10 x 10 kinds)", rounds, &figures::list);
    line("delete half", rounds, &figures::erase);
    line("compact", rounds, &figures::compact);
    {
        std::vector<double> plain;
        for (const round_figures& r : rounds) plain.push_back(r.sized.write_plain);
        const double t = median(plain);
        std::printf("%-44s %10.3f s %12s %8s   (%.0f writes a second)\n", "write all outside a batch (index made)", t, "", "",
                    records / t);
    }
    const round_figures& last = rounds.back();
    std::printf("\nfile sizes before and after compaction: record store %ju -> %ju, SQLite %ju -> %ju\n",
                last.sized.size_before, last.sized.size_after, last.lite.size_before, last.lite.size_after);
    const auto alone = opens_for_writing(folder / "bench_record_store_empty", 0);
    const auto beside = opens_for_writing(folder / "bench_record_store_full", 50000);
    std::printf("1,000 opens for writing and closes: %.3f s in an empty folder, %.3f s beside 50,000 files\n",
                alone.first, beside.first);
    std::printf("100 compactions of a file of ten records: %.3f s in an empty folder, %.3f s beside 50,000 files\n",
                alone.second, beside.second);
    batch_changes(folder, recs, payload);
    writer_beside_readers(folder, 5);
    std::filesystem::remove(r3);
    std::filesystem::remove(db);
    return 0;
}

// The record store under failing file calls: a failed step never publishes
// a record it did not finish, never loses the one it replaces, and a failed
// compaction leaves the file whole at its path.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace r3test;

namespace {

class RecordStoreFaults : public store_test {
protected:
    // A file of 16 entries holding keys 1..count of kind 90, small records.
    r3_handle filled(int count) {
        r3_handle h = create(path(), 16);
        for (int k = 1; k <= count; ++k) EXPECT_EQ(write_rec(h, 90, k, 0, "h", content(90, k, 0, 20)), 0);
        return h;
    }
    // Reopens the file and checks keys 1..count hold their small records.
    void expect_intact(int count, int changed_key = 0, const std::string& changed = "") {
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
        EXPECT_EQ(R3LIST(h, nullptr), count);
        for (int k = 1; k <= count; ++k)
            EXPECT_EQ(read_rec(h, 90, k, 0).data, k == changed_key ? changed : content(90, k, 0, 20)) << k;
        R3CLOSE(&h);
    }
    std::string last_trace() {
        const err_entry* e = err_entry_at(err_depth() - 1);
        return e && e->message ? e->message : "";
    }
    failing_ops ops;
};

TEST_F(RecordStoreFaults, FailedDataWriteKeepsTheOldRecord) {
    struct { const char* what; std::function<bool(size_t)> fail; } cases[] = {
        {"record bytes", [](size_t n) { return n > 32; }},
        {"index entry", [](size_t n) { return n == 32; }},
    };
    for (const auto& c : cases) {
        r3_handle h = filled(3);
        std::string before = fwtest::read_bytes(path());
        {
            plat::scoped_file_layer layer(ops);
            ops.fail_write = c.fail;
            // Grows key 2 (moves it), then adds key 4: both fail.
            EXPECT_EQ(write_rec(h, 90, 2, 0, "h", std::string(500, 'G')), ERR_WRITE) << c.what;
            EXPECT_EQ(write_rec(h, 90, 4, 0, "h", std::string(100, 'N')), ERR_WRITE) << c.what;
            ops.fail_write = nullptr;
        }
        EXPECT_EQ(read_rec(h, 90, 2, 0).data, content(90, 2, 0, 20)) << c.what;
        EXPECT_EQ(read_rec(h, 90, 4, 0).rc, R3_ERR_NO_RECORD) << c.what;
        const std::string after = fwtest::read_bytes(path());
        EXPECT_EQ(after.substr(0, 256), before.substr(0, 256)) << c.what;
        // All but the change count in the first entry's reserved bytes.
        EXPECT_EQ(after.substr(256, 28), before.substr(256, 28)) << c.what << ": no index entry changed";
        EXPECT_EQ(after.substr(288, 480), before.substr(288, 480)) << c.what << ": no index entry changed";
        R3CLOSE(&h);
        expect_intact(3);
        // The next write after the fault works and finds its space.
        ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
        EXPECT_EQ(write_rec(h, 90, 2, 0, "h", std::string(500, 'G')), 0);
        R3CLOSE(&h);
        expect_intact(3, 2, std::string(500, 'G'));
        std::filesystem::remove(path());
    }
}

TEST_F(RecordStoreFaults, StaleReportOnTheStackStopsNothing) {
    r3_handle h = filled(15);
    err_set("someone_else", ERR_SETTING, "left over", nullptr);
    EXPECT_EQ(write_rec(h, 90, 1, 0, "h", std::string(1000, 'M')), 0);   // moved
    EXPECT_EQ(write_rec(h, 90, 16, 0, "h", content(90, 16, 0, 20)), 0); // last free entry
    EXPECT_EQ(write_rec(h, 90, 17, 0, "h", content(90, 17, 0, 20)), 0); // compacts
    EXPECT_EQ(R3DELETE(h, 90, 3, 0), 0);
    EXPECT_EQ(err_code(), ERR_SETTING) << "someone else's report is left to its owner";
    R3CLOSE(&h);
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(h, 90, 1, 0).data, std::string(1000, 'M'));
    EXPECT_EQ(read_rec(h, 90, 17, 0).data, content(90, 17, 0, 20));
    EXPECT_EQ(read_rec(h, 90, 3, 0).rc, R3_ERR_NO_RECORD);
    EXPECT_EQ(R3LIST(h, nullptr), 16);
}

TEST_F(RecordStoreFaults, FailedCompactionLeavesTheFileWholeAndOpen) {
    struct { const char* what; int code; void (*arm)(failing_ops&); } cases[] = {
        {"rename", ERR_WRITE, [](failing_ops& o) { o.fail_rename = true; }},
        {"sync", ERR_WRITE, [](failing_ops& o) { o.fail_sync = true; }},
        {"copy", ERR_WRITE, [](failing_ops& o) { o.fail_write = [](size_t n) { return n > 256; }; }},
        {"create", ERR_CREATE,
         [](failing_ops& o) { o.fail_open = [](const char* p) { return std::strstr(p, ".r3t") != nullptr; }; }},
    };
    for (const auto& c : cases) {
        r3_handle h = filled(16);
        std::string before = fwtest::read_bytes(path());
        {
            failing_ops local;
            plat::scoped_file_layer layer(local);
            c.arm(local);
            EXPECT_EQ(write_rec(h, 90, 17, 0, "h", "x"), c.code) << c.what;
            EXPECT_EQ(err_code(), c.code) << c.what;
            EXPECT_EQ(last_trace(), "Error expanding index ") << c.what;
            EXPECT_EQ(R3COMPACT(&h, 16), c.code) << c.what;
        }
        EXPECT_EQ(without_count(fwtest::read_bytes(path())), without_count(before)) << c.what;
        EXPECT_EQ(work_files(dir.path()), 0u) << c.what;
        EXPECT_EQ(read_rec(h, 90, 5, 0).data, content(90, 5, 0, 20)) << c.what << ": still open";
        EXPECT_EQ(write_rec(h, 90, 17, 0, "h", content(90, 17, 0, 20)), 0) << c.what;
        R3CLOSE(&h);
        expect_intact(17);
        std::filesystem::remove(path());
    }
}

// A file layer whose reads, writes and copies move at most `piece` bytes a
// call, as the system's do when a signal comes; writes and copies to a
// compaction's work file take `room` bytes in all, then fail with ENOSPC.
struct short_ops : plat::file_ops_forward {
    short_ops() : file_ops_forward(plat::posix_file_ops()) {}
    size_t piece = 1000;
    int64_t room = -1;
    int work_fh = -1;
    int open(const char* p, int flags) override {
        const int fh = next_.open(p, flags);
        if (std::strstr(p, ".r3t")) work_fh = fh;
        return fh;
    }
    size_t allowed(int fh, size_t n) {
        n = std::min(n, piece);
        if (fh != work_fh || room < 0) return n;
        return std::min<size_t>(n, static_cast<size_t>(room));
    }
    long read_at(int fh, void* b, size_t n, int64_t at) override {
        return next_.read_at(fh, b, std::min(n, piece), at);
    }
    long write_at(int fh, const void* b, size_t n, int64_t at) override { return moved(fh, n, [&](size_t k) {
        return next_.write_at(fh, b, k, at);
    }); }
    long copy_at(int from, int64_t from_at, int to, int64_t to_at, size_t n) override {
        return moved(to, n, [&](size_t k) { return next_.copy_at(from, from_at, to, to_at, k); });
    }
    template <typename Move> long moved(int fh, size_t n, Move move) {
        const size_t k = allowed(fh, n);
        if (k == 0 && n > 0) {
            errno = ENOSPC;
            return -1;
        }
        const long done = move(k);
        if (done > 0 && fh == work_fh && room >= 0) room -= done;
        return done;
    }
};

// Reads, writes and a compaction's copies that the system cuts short go on
// to their end; a full disk is told as such (ENOSPC), the file left whole.
TEST_F(RecordStoreFaults, ShortReadsWritesAndCopiesGoOnAndAFullDiskIsToldAsSuch) {
    r3_handle h = create(path(), 16);
    for (int k = 1; k <= 100; ++k) ASSERT_EQ(write_rec(h, 90, k, 0, "h", content(90, k, 0, 3000)), 0);
    ASSERT_EQ(R3COMPACT(&h, 0), 0) << "the tails are known as zeros from here: a copy from file to file";
    {
        short_ops cut;
        plat::scoped_file_layer layer(cut);
        ASSERT_EQ(write_rec(h, 90, 101, 0, "h", content(90, 101, 0, 5000)), 0);
        ASSERT_EQ(R3COMPACT(&h, 0), 0);
        ASSERT_EQ(R3COMPACT(&h, 8), 0);
        for (int k = 1; k <= 101; ++k) ASSERT_EQ(read_rec(h, 90, k, 0).data, content(90, k, 0, k <= 100 ? 3000 : 5000));
    }
    const std::string before = fwtest::read_bytes(path());
    {
        short_ops full;
        full.room = 100000;
        plat::scoped_file_layer layer(full);
        EXPECT_EQ(R3COMPACT(&h, 0), ERR_WRITE);
        EXPECT_EQ(r3_fault_errno(), ENOSPC);
    }
    err_clear();
    EXPECT_EQ(without_count(fwtest::read_bytes(path())), without_count(before));
    EXPECT_EQ(work_files(dir.path()), 0u);
    for (int k = 1; k <= 101; ++k) ASSERT_EQ(read_rec(h, 90, k, 0).data, content(90, k, 0, k <= 100 ? 3000 : 5000));
    R3CLOSE(&h);
}

// The compacted copy stays open as the file once it has the file's name, so
// no other writer can come between the rename and this writer's next write,
// and no second open of the path is needed.
TEST_F(RecordStoreFaults, CompactedFileStaysOpenThroughTheCopysOwnHandle) {
    r3_handle h = filled(4);
    {
        plat::scoped_file_layer layer(ops);
        ops.fail_open = [&](const char* p) { return !std::strstr(p, ".r3t"); };
        EXPECT_EQ(R3COMPACT(&h, 4), 0);
        EXPECT_EQ(err_code(), 0);
    }
    ASSERT_EQ(h, 1);
    EXPECT_EQ(read_rec(h, 90, 3, 0).data, content(90, 3, 0, 20));
    EXPECT_EQ(write_rec(h, 90, 5, 0, "h", content(90, 5, 0, 20)), 0);
    EXPECT_EQ(r3_writer_busy(path().c_str()), 1) << "the copy's handle is the file's writer";
    R3CLOSE(&h);
    EXPECT_EQ(r3_writer_busy(path().c_str()), 0);
    expect_intact(5);
    EXPECT_EQ(r3test::le32(fwtest::read_bytes(path()), 28), 20);
}

TEST_F(RecordStoreFaults, FailedCreateLeavesNoFileAndNoSlot) {
    struct { const char* what; int code; std::function<bool(size_t)> fail_write; bool fail_open; } cases[] = {
        {"header write", ERR_WRITE, [](size_t) { return true; }, false},
        {"index write", ERR_WRITE, [](size_t n) { return n != 256; }, false},
        {"create", ERR_CREATE, nullptr, true},
    };
    for (const auto& c : cases) {
        r3_handle h = 3;
        {
            failing_ops local;
            plat::scoped_file_layer layer(local);
            local.fail_write = c.fail_write;
            local.fail_open = [&](const char*) { return c.fail_open; };
            EXPECT_EQ(R3CREATE(path().c_str(), &h, "WELLFILE", 100, nullptr), c.code) << c.what;
        }
        EXPECT_EQ(h, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path())) << c.what;
    }
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path().c_str(), &h, "WELLFILE", 100, nullptr), 0);
    EXPECT_EQ(h, 1);
}

TEST_F(RecordStoreFaults, FileCutShortUnderAnOpenHandleReadsAsAnError) {
    r3_handle h = filled(3);
    ASSERT_EQ(write_rec(h, 90, 9, 0, "h", std::string(5000, 'L')), 0);
    std::filesystem::resize_file(path(), 1000);
    EXPECT_EQ(read_rec(h, 90, 9, 0).rc, ERR_READ);
    int hl = 0;
    EXPECT_EQ(R3READ(h, 90, 9, 0, nullptr, &hl, nullptr, nullptr), ERR_READ);
    R3CLOSE(&h);
    EXPECT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), R3_ERR_DAMAGED) << "records beyond the end";
}

} // namespace

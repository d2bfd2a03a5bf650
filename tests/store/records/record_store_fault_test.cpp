// The record store under failing file calls: a failed step never publishes
// a record it did not finish, never loses the one it replaces, and a failed
// compaction leaves the file whole at its path.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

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

// One writer per record file, and keys held twice: an open for writing
// keeps a second one out for a while and then names the file as busy,
// opens for reading pass; a key held by two live entries is settled on
// disk only where a replacement was cut off, and only by a writer.
#include "store/records/record_store.h"

#include "platform/sys/file_lock.h"
#include "tests/store/records/record_store_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace r3test;

namespace {

class RecordStoreWriters : public ::testing::Test {
protected:
    // The message file names what failed in words.
    void SetUp() override {
        err_clear();
        err_init(nullptr, 0, "Record store", "fenwold");
    }
    void TearDown() override {
        err_clear();
        err_free();
    }
    std::string path(const char* name = "one.dat") const { return dir.file(name); }
    void make() {
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(path().c_str(), &h, "TEST", 16, nullptr), 0);
        ASSERT_EQ(write_rec(h, 90, 1, 0, "", "first"), 0);
        R3CLOSE(&h);
    }
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
};

TEST_F(RecordStoreWriters, ASecondWriterWaitsThenIsToldTheFileIsBusyWhileReadersPass) {
    make();
    r3_handle writer = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &writer, R3_MODE_READWRITE), 0);

    r3_handle reader = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &reader, R3_MODE_READ), 0) << "readers are not kept out";
    EXPECT_EQ(read_rec(reader, 90, 1, 0).data, "first");
    R3CLOSE(&reader);

    EXPECT_EQ(r3_writer_busy(path().c_str()), 1);
    r3_handle second = 0;
    EXPECT_EQ(R3OPEN(path().c_str(), &second, R3_MODE_READWRITE), ERR_OPEN);
    EXPECT_EQ(second, 0);
    ASSERT_GT(err_depth(), 0);
    EXPECT_STREQ(err_entry_at(0)->name, "OPEN_R3");
    ASSERT_NE(err_entry_at(0)->message, nullptr);
    EXPECT_NE(std::string(err_entry_at(0)->message).find(path() + " is already open for writing in this program"),
              std::string::npos)
        << err_entry_at(0)->message;
    EXPECT_EQ(r3_refused_as_held(), 1);
    err_clear();
    // The next open for writing that fails for another reason says that.
    r3_handle missing = 0;
    EXPECT_NE(R3OPEN(path("none.dat").c_str(), &missing, R3_MODE_READWRITE), 0);
    EXPECT_EQ(r3_refused_as_held(), 0);
    err_clear();

    // Held by another program, the file is named as that program's.
    const pid_t child = fork();
    if (child == 0) {
        R3CLOSE(&writer);  // this process's copy of it: the parent still holds the file
        r3_handle h = 0;
        _exit(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE) == ERR_OPEN &&
                      std::string(err_entry_at(0)->message).find(path() + r3_busy_text) != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A writer that asks while the first still writes gets the file once
    // the first has closed it. It asks once it has found the file held (the
    // second writer's mark refused); a machine so busy that this one
    // closes only after the second gave up lets it ask again.
    struct asking_layer : plat::file_ops_forward {
        asking_layer() : file_ops_forward(plat::posix_file_ops()) {}
        std::atomic<bool> asked{false};
        int open(const char* p, int flags) override {
            if ((flags & 0x3) == plat::f_readwrite) asked = true;
            return next_.open(p, flags);
        }
    } layer;
    plat::scoped_file_layer swap(layer);
    std::atomic<int> waited_rc{-1};
    std::atomic<bool> gave_up_first{false};
    r3_handle waited = 0;
    std::thread next([&] {
        int rc = R3OPEN(path().c_str(), &waited, R3_MODE_READWRITE);
        if (rc != 0 && r3_refused_as_held()) {
            gave_up_first = true;
            err_clear();
            rc = R3OPEN(path().c_str(), &waited, R3_MODE_READWRITE);
        }
        waited_rc = rc;
    });
    while (!layer.asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(write_rec(writer, 90, 2, 0, "", "by the first"), 0);
    R3CLOSE(&writer);
    next.join();
    ASSERT_EQ(waited_rc, 0) << (gave_up_first ? "asked twice" : "");
    EXPECT_EQ(read_rec(waited, 90, 2, 0).data, "by the first");
    R3CLOSE(&waited);
    EXPECT_EQ(r3_writer_busy(path().c_str()), 0);
}

TEST_F(RecordStoreWriters, WhereTheFileSystemKeepsNoLocksWritersGoOnAsBefore) {
    make();
    plat::scoped_fs_refusals no_locks({.record_locks = true});
    r3_handle a = 0, b = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &a, R3_MODE_READWRITE), 0);
    ASSERT_EQ(R3OPEN(path().c_str(), &b, R3_MODE_READWRITE), 0);
    EXPECT_EQ(err_code(), 0) << "said in the log, not on the caller's stack";
    R3CLOSE(&a);
    R3CLOSE(&b);
}

// A file of two live entries of key 90/1/0: "AAAA" at 768, "BBBB" at 896,
// either or both marked as being replaced.
std::string pair_file(bool first_marked, bool second_marked) {
    std::string f = raw_file(16, {{90, 1, 768, 128, 8, 0}, {90, 1, 896, 128, 8, 0}}, 1024);
    f.replace(768, 8, std::string("\0\0\0\0AAAA", 8));
    f.replace(896, 8, std::string("\0\0\0\0BBBB", 8));
    const std::string mark("r3old\0\0\0", 8);
    if (first_marked) f.replace(256 + 24, 8, mark);
    if (second_marked) f.replace(256 + 32 + 24, 8, mark);
    return f;
}

TEST_F(RecordStoreWriters, AKeyHeldTwiceIsSettledOnDiskOnlyByAWriterAndOnlyAfterACutOffReplacement) {
    struct {
        const char* what;
        bool first_marked, second_marked;
        const char* shown;  // what R3READ gives
        bool writer_settles;
    } cases[] = {
        {"damage: neither marked", false, false, "AAAA", false},
        {"damage: both marked", true, true, "AAAA", false},
        {"cut-off replacement: the older marked", true, false, "BBBB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = pair_file(c.first_marked, c.second_marked);
        fwtest::write_bytes(path(), before);

        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
        EXPECT_EQ(read_rec(h, 90, 1, 0).data, c.shown);
        EXPECT_EQ(R3LIST(h, nullptr), 1);
        R3CLOSE(&h);
        EXPECT_EQ(fwtest::read_bytes(path()), before) << "a read changes no byte";

        const int rc = R3OPEN(path().c_str(), &h, R3_MODE_READWRITE);
        if (!c.writer_settles) {
            EXPECT_EQ(rc, R3_ERR_DAMAGED);
            EXPECT_EQ(h, 0);
            ASSERT_NE(err_entry_at(0), nullptr);
            EXPECT_NE(std::string(err_entry_at(0)->message).find("type 90, key 1, subkey 0"), std::string::npos)
                << err_entry_at(0)->message;
            EXPECT_EQ(fwtest::read_bytes(path()), before) << "a writer does not guess";
            err_clear();
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(read_rec(h, 90, 1, 0).data, c.shown);
        R3CLOSE(&h);
        const std::string after = fwtest::read_bytes(path());
        EXPECT_EQ(le32(after, 256), r3_type_deleted) << "the older copy retired on disk";
        // The mark goes; the count stays in the entry where readers found
        // it (the first with room: the marked one had none), so the retired
        // entry takes bytes that give it none either.
        EXPECT_EQ(after.substr(256 + 24, 8), std::string("r3-\0\0\0\0\0", 8)) << "and its mark cleared";
        EXPECT_EQ(after.substr(256 + 32 + 24, 3), "r3c");
        EXPECT_EQ(le32(after, 256 + 32), 90);
    }
}

// Two files of one name stem (a well and a section), compacted at once by
// two programs again and again, each keep their own records, and a file
// named as compactions once named their copies is never touched.
TEST_F(RecordStoreWriters, CompactionsOfFilesOfOneStemKeepTheirOwnRecordsAndTouchNoOtherFile) {
    const std::vector<std::string> files = {dir.file("x.wel"), dir.file("x.wr3")};
    for (size_t i = 0; i < files.size(); ++i) {
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(files[i].c_str(), &h, "TEST", 16, nullptr), 0);
        for (int key = 1; key <= 20; ++key)
            ASSERT_EQ(write_rec(h, 90, key, 0, "", content(90, key, int(i), 300)), 0);
        R3CLOSE(&h);
    }
    const std::string bystander = dir.file("x.r3t");
    fwtest::write_bytes(bystander, "the user's own file");

    std::vector<pid_t> children;
    for (size_t i = 0; i < files.size(); ++i) {
        const pid_t child = fork();
        if (child == 0) {
            r3_handle h = 0;
            bool ok = R3OPEN(files[i].c_str(), &h, R3_MODE_READWRITE) == 0;
            for (int round = 0; ok && round < 150; ++round)
                ok = write_rec(h, 90, 1 + round % 20, 0, "", content(90, 1 + round % 20, int(i), 300)) == 0 &&
                     R3COMPACT(&h, 0) == 0;
            ok = ok && R3CLOSE(&h) == 0;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every compaction succeeded";
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(files[i].c_str(), &h, R3_MODE_READ), 0);
        EXPECT_EQ(R3LIST(h, nullptr), 20);
        for (int key = 1; key <= 20; ++key) EXPECT_EQ(read_rec(h, 90, key, 0).data, content(90, key, int(i), 300));
        R3CLOSE(&h);
    }
    EXPECT_EQ(fwtest::read_bytes(bystander), "the user's own file");
    size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names += e.is_regular_file();
    EXPECT_EQ(names, 3u) << "no work file left";
}

// A compaction killed mid-copy leaves its work file; the next compaction
// of the file removes it, and only it: not one a running compaction holds,
// nor a name that only looks like one. Opens leave the folder alone.
TEST_F(RecordStoreWriters, TheNextCompactionRemovesWhatKilledCompactionsLeft) {
    make();
    const std::string killed = path() + ".r3t-4194304-7";
    const std::string held = path() + ".r3t-4194304-8";
    const std::vector<std::string> others = {path() + ".r3t-notes", path() + ".r3t-1-2.bak", dir.file("one.r3t")};
    for (const std::string& f : others) fwtest::write_bytes(f, "keep");
    fwtest::write_bytes(killed, std::string(4096, 'x'));
    fwtest::write_bytes(held, "running");
    const int holder = plat::file_layer().open(held.c_str(), plat::f_readwrite);
    ASSERT_EQ(plat::try_lock(holder, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_taken);

    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    R3CLOSE(&h);
    EXPECT_TRUE(std::filesystem::exists(killed)) << "a reader changes nothing";
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    EXPECT_TRUE(std::filesystem::exists(killed)) << "an open for writing looks at no other file";
    ASSERT_EQ(R3COMPACT(&h, 0), 0);
    R3CLOSE(&h);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(held));
    for (const std::string& f : others) EXPECT_EQ(fwtest::read_bytes(f), "keep") << f;
    plat::file_layer().close(holder);

    // Where locks are refused nothing tells a killed compaction's work file
    // from one under way in another program: it stays.
    fwtest::write_bytes(killed, "killed where locks are refused");
    {
        plat::scoped_fs_refusals no_locks({.record_locks = true});
        ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
        ASSERT_EQ(R3COMPACT(&h, 0), 0);
        R3CLOSE(&h);
    }
    EXPECT_TRUE(std::filesystem::exists(killed));
    err_clear();
}

// A create of a file another open writes waits for that writer and never
// cuts the file while it is held; a create of a new file only refuses one
// that is there.
TEST_F(RecordStoreWriters, ACreateNeverCutsAFileBeingWritten) {
    make();
    r3_handle writer = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &writer, R3_MODE_READWRITE), 0);
    const std::string before = fwtest::read_bytes(path());

    r3_handle created = 0;
    EXPECT_EQ(R3CREATE(path().c_str(), &created, "TEST", 16, nullptr), ERR_OPEN);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(r3_refused_as_held(), 1);
    EXPECT_EQ(fwtest::read_bytes(path()), before) << "nothing cut while it was held";
    EXPECT_EQ(read_rec(writer, 90, 1, 0).data, "first");
    err_clear();

    int rc = -1;
    std::thread create([&] { rc = R3CREATE(path().c_str(), &created, "TEST", 16, nullptr); });
    EXPECT_EQ(write_rec(writer, 90, 2, 0, "", "still mine"), 0);
    R3CLOSE(&writer);
    create.join();
    ASSERT_EQ(rc, 0) << "once the writer is done the create goes on";
    EXPECT_EQ(R3LIST(created, nullptr), 0);
    R3CLOSE(&created);

    const std::string now = fwtest::read_bytes(path());
    EXPECT_EQ(r3_create_new(path().c_str(), &created, "TEST", 16, nullptr), ERR_CREATE);
    EXPECT_EQ(fwtest::read_bytes(path()), now);
    err_clear();
}

// A work-file name that a killed compaction left where no clean-up could
// take it (a file system without locks, a process id used again) is passed
// over: the compaction goes on under the next name.
TEST_F(RecordStoreWriters, ACompactionPassesOverAWorkFileNameThatIsTaken) {
    make();
    failing_ops layer;
    int taken = 0;
    layer.fail_open = [&](const char* name) {
        if (std::string(name).find(".r3t-") == std::string::npos || taken >= 2) return false;
        ++taken;
        errno = EEXIST;
        return true;
    };
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    {
        plat::scoped_file_layer swap(layer);
        EXPECT_EQ(R3COMPACT(&h, 0), 0);
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(read_rec(h, 90, 1, 0).data, "first");
    R3CLOSE(&h);
}

} // namespace

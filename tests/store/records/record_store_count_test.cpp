// Files as their creators wrote them: the store keeps its change count out
// of the header (in the reserved bytes of the first index entry that holds
// nothing else there), a creator's 216-byte description comes back as it
// was given whatever it holds, opens and reads change no byte, old files
// open at once whatever their bytes and whatever the file system keeps of
// locks, and a reader kept open across a create over its file never takes
// the new file for the one it read.
#include "store/records/record_store.h"

#include "platform/sys/file_lock.h"
#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace r3test;

namespace {

// Descriptions of every kind: none, text, bytes whose last four read as an
// odd or an even number or as the store's own tag, all ones, and random.
struct description_case {
    const char* what;
    std::string bytes; // empty: none given
};

std::vector<description_case> descriptions() {
    std::vector<description_case> out = {{"none", ""}};
    std::string text(216, ' ');
    text.replace(0, 20, "Well survey 2024-03.");
    text.replace(212, 4, "abcd");
    out.push_back({"text ending abcd", text});
    std::string odd(216, '\0');
    put_le32(odd, 212, 7);
    out.push_back({"an odd number at its end", odd});
    std::string even(216, 'q');
    put_le32(even, 212, 10);
    out.push_back({"an even number at its end", even});
    std::string tag(216, '\0');
    tag.replace(208, 8, std::string("r3c\0\x05\0\0\0", 8));
    out.push_back({"the store's tag at its end", tag});
    out.push_back({"all ones", std::string(216, '\xff')});
    out.push_back({"random bytes", content(1, 2, 3, 216)});
    return out;
}

std::string description_of(r3_handle h) {
    r3_header_block info{};
    EXPECT_EQ(R3INFO(h, &info), 0);
    return std::string(reinterpret_cast<const char*>(info.description), sizeof info.description);
}

// The count a file keeps where the store puts it in these files: the first
// entry's reserved bytes; 0 where they hold none.
int32_t count_in(const std::string& bytes) {
    return bytes.compare(256 + 24, 3, "r3c") == 0 ? le32(bytes, 256 + 28) : 0;
}

class RecordStoreCount : public store_test {};

// A create, writes that move records, deletes, a compaction and more
// writes, through the writer and in another process: the creator's bytes
// stay as given, on disk and through R3INFO, for writer and readers.
TEST_F(RecordStoreCount, TheCreatorsDescriptionComesBackAsGivenWhateverItHolds) {
    for (const auto& c : descriptions()) {
        SCOPED_TRACE(c.what);
        const std::string given = c.bytes.empty() ? std::string(216, '\0') : c.bytes;
        const std::string p = path();
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(p.c_str(), &h, "WELLFILE", 16, c.bytes.empty() ? nullptr : c.bytes.data()), 0);
        for (int round = 0; round < 4; ++round)
            for (int key = 1; key <= 12; ++key) ASSERT_EQ(write_rec(h, 90, key, 0, "h", content(90, key, round, 40 + 90 * round)), 0);
        for (int key = 1; key <= 12; key += 3) ASSERT_EQ(R3DELETE(h, 90, key, 0), 0);
        EXPECT_EQ(description_of(h), given);
        ASSERT_EQ(R3COMPACT(&h, 8), 0);
        EXPECT_EQ(description_of(h), given) << "after a compaction";
        R3CLOSE(&h);

        const pid_t child = fork();
        if (child == 0) {
            r3_handle w = 0;
            if (R3OPEN(p.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
            for (int key = 1; key <= 30; ++key)
                if (write_rec(w, 91, key, 0, "", content(91, key, 0, 100)) != 0) _exit(2);
            _exit(R3CLOSE(&w) == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const std::string f = fwtest::read_bytes(p);
        EXPECT_EQ(f.substr(40, 216), given) << "on disk";
        EXPECT_NE(count_in(f), 0) << "the count is kept, out of the header";
        EXPECT_EQ(count_in(f) % 2, 0);
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0);
        EXPECT_EQ(description_of(h), given) << "to a reader";
        EXPECT_EQ(R3LIST(h, nullptr), 8 + 30);
        R3CLOSE(&h);
        std::filesystem::remove(p);
    }
}

// Files made byte by byte the old way: whatever their description holds
// (odd numbers where the count once was included), and whatever the file
// system keeps of locks, they open at once for reading and for writing, and
// an open, a read, or an open for writing that writes nothing changes no
// byte of them.
TEST_F(RecordStoreCount, OldFilesOpenAtOnceAndOpensThatWriteNothingChangeNoByte) {
    const struct {
        const char* what;
        plat::fs_refusals locks;
    } file_systems[] = {
        {"locks kept", {}},
        {"locks refused", {.record_locks = true}},
        {"locks pretended", {.pretended_locks = true}},
    };
    for (const auto& fs : file_systems) {
        plat::scoped_fs_refusals locks(fs.locks);
        for (const auto& c : descriptions()) {
            SCOPED_TRACE(std::string(fs.what) + ", " + c.what);
            std::string old = raw_file(16, {{90, 1, 768, 128, 16, 0}, {90, 2, 896, 128, 16, 0}}, 1010);
            if (!c.bytes.empty()) old.replace(40, 216, c.bytes);
            put_le32(old, 768, 2);
            old.replace(772, 12, "hhfirst-data");
            put_le32(old, 896, 2);
            old.replace(900, 12, "hhsecond-dat");
            const std::string p = path();
            fwtest::write_bytes(p, old);

            r3_handle h = 0;
            ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0);
            EXPECT_EQ(read_rec(h, 90, 1, 0).data, "first-data");
            EXPECT_EQ(description_of(h), old.substr(40, 216));
            R3CLOSE(&h);
            ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
            EXPECT_EQ(read_rec(h, 90, 2, 0).data, "second-dat");
            R3CLOSE(&h);
            EXPECT_EQ(fwtest::read_bytes(p), old);

            // A file a writer of ours left: the same once its count is even.
            ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
            ASSERT_EQ(write_rec(h, 90, 3, 0, "", "third"), 0);
            R3CLOSE(&h);
            const std::string written = fwtest::read_bytes(p);
            EXPECT_EQ(written.substr(0, 256), old.substr(0, 256)) << "the header as it was";
            for (int mode : {R3_MODE_READ, R3_MODE_READWRITE}) {
                ASSERT_EQ(R3OPEN(p.c_str(), &h, mode), 0);
                EXPECT_EQ(read_rec(h, 90, 3, 0).data, "third");
                R3CLOSE(&h);
                EXPECT_EQ(fwtest::read_bytes(p), written) << "mode " << mode;
            }
            std::filesystem::remove(p);
        }
    }
}

// Reserved bytes another program put in the first entry are carried as
// they are; the count goes to the next entry with room for it.
TEST_F(RecordStoreCount, ReservedBytesOfAnotherProgramStayAndTheCountGoesToTheNextEntry) {
    std::string old = raw_file(16, {{90, 1, 768, 128, 10, 0}}, 800);
    old.replace(256 + 24, 8, "THEIRS!!");
    put_le32(old, 768, 2);
    fwtest::write_bytes(path(), old);
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    ASSERT_EQ(write_rec(h, 90, 1, 0, "hh", "moved"), 0);  // retires entry 0, which keeps its bytes
    ASSERT_EQ(write_rec(h, 90, 2, 0, "hh", "new"), 0);
    R3CLOSE(&h);
    const std::string f = fwtest::read_bytes(path());
    EXPECT_EQ(f.substr(256 + 24, 8), "THEIRS!!");
    EXPECT_EQ(f.substr(256 + 32 + 24, 3), "r3c") << "the second entry keeps the count";
    EXPECT_EQ(le32(f, 256 + 32 + 28) % 2, 0);

    r3_handle reader = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &reader, R3_MODE_READ), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list_all(reader).at(0).reserved), 8), "THEIRS!!");
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    ASSERT_EQ(write_rec(h, 90, 1, 0, "hh", "again"), 0);
    EXPECT_EQ(read_rec(reader, 90, 1, 0).data, "again") << "the reader follows the count where it is kept";
    R3CLOSE(&h);
    R3CLOSE(&reader);
}

// A reader kept open while another program creates the file anew and fills
// it: the count goes on from where the old file had it, so however many
// changes the new file sees, the reader reads the new file's records under
// their own keys, never the old index over the new records.
TEST_F(RecordStoreCount, AReaderKeptAcrossACreateOverItsFileReadsTheNewFile) {
    const std::string p = path();
    r3_handle h = create(p, 16);
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(write_rec(h, 90, 1, 0, "", "old one " + std::to_string(round)), 0);
        R3CLOSE(&h);
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
    }
    ASSERT_EQ(write_rec(h, 90, 2, 0, "", "old two"), 0);
    R3CLOSE(&h);
    const int32_t old_count = count_in(fwtest::read_bytes(p));
    r3_handle kept = 0;
    ASSERT_EQ(R3OPEN(p.c_str(), &kept, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(kept, 90, 1, 0).data, "old one 5");

    const pid_t child = fork();
    if (child == 0) {
        r3_handle w = 0;
        if (R3CREATE(p.c_str(), &w, "WELLFILE", 64, nullptr) != 0) _exit(1);
        // Key 2 first, where key 1 was; then change after change, each
        // ended by a close (and none filling the index, which a compaction
        // would grow into a file of its own), until the count is the one
        // the reader holds, should it ever come back to it.
        if (write_rec(w, 90, 2, 0, "", "new two") != 0) _exit(2);
        for (int round = 0; round < 40; ++round) {
            if (R3CLOSE(&w) != 0) _exit(3);
            if (count_in(fwtest::read_bytes(p)) == old_count) _exit(0);
            if (R3OPEN(p.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(3);
            if (write_rec(w, 91, round, 0, "", "filler") != 0) _exit(4);
        }
        _exit(R3CLOSE(&w) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_GT(count_in(fwtest::read_bytes(p)), old_count) << "the count went on";
    EXPECT_EQ(read_rec(kept, 90, 1, 0).rc, R3_ERR_NO_RECORD) << "key 1 is not in the new file";
    err_clear();
    EXPECT_EQ(read_rec(kept, 90, 2, 0).data, "new two");
    R3CLOSE(&kept);
}

// A writer killed inside a change leaves an odd count. Where locks say no
// writer holds the file, readers take it as the killed writer's after a
// short wait, a reader kept open from before as well as a fresh one; where
// locks are refused nothing says so, readers wait and say the file is
// being written until the next writer makes it even.
TEST_F(RecordStoreCount, AnOddCountAKilledWriterLeftIsSettled) {
    const struct {
        const char* what;
        plat::fs_refusals locks;
        bool readers_go_on;
    } cases[] = {
        {"locks kept", {}, true},
        {"locks pretended", {.pretended_locks = true}, true},
        {"locks refused", {.record_locks = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::scoped_fs_refusals locks(c.locks);
        const std::string p = path();
        r3_handle h = create(p, 16);
        ASSERT_EQ(write_rec(h, 90, 1, 0, "", "kept"), 0);
        R3CLOSE(&h);
        r3_handle kept = 0;
        ASSERT_EQ(R3OPEN(p.c_str(), &kept, R3_MODE_READ), 0);
        const pid_t child = fork();
        if (child == 0) {
            r3_handle w = 0;
            if (R3OPEN(p.c_str(), &w, R3_MODE_READWRITE) != 0) _exit(1);
            // A batch keeps the write's change open past the call, unless
            // the write took so long (a loaded machine) that the change ran
            // its span and ended with it: then the next write opens another.
            if (r3_batch_begin(w) != 0) _exit(2);
            for (int attempt = 0; attempt < 1000; ++attempt) {
                if (write_rec(w, 90, 2, 0, "", "cut") != 0) _exit(2);
                if (count_in(fwtest::read_bytes(p)) % 2 == 1) _exit(0); // killed as it were: no close, no clean-up
            }
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(count_in(fwtest::read_bytes(p)) % 2, 1) << "the change was left open";

        r3_handle reader = 0;
        const int rc = R3OPEN(p.c_str(), &reader, R3_MODE_READ);
        if (c.readers_go_on) {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(read_rec(reader, 90, 2, 0).data, "cut");
            R3CLOSE(&reader);
            EXPECT_EQ(read_rec(kept, 90, 2, 0).data, "cut") << "the reader kept open";
            EXPECT_EQ(read_rec(kept, 90, 1, 0).data, "kept") << "the reader kept open";
        } else {
            EXPECT_EQ(rc, ERR_READ) << "the file is being written, as far as anything tells";
            EXPECT_EQ(read_rec(kept, 90, 1, 0).rc, ERR_READ) << "the reader kept open";
            err_clear();
        }
        ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
        R3CLOSE(&h);
        EXPECT_EQ(count_in(fwtest::read_bytes(p)) % 2, 0) << "the next writer makes it even";
        ASSERT_EQ(R3OPEN(p.c_str(), &reader, R3_MODE_READ), 0);
        EXPECT_EQ(read_rec(reader, 90, 1, 0).data, "kept");
        R3CLOSE(&reader);
        EXPECT_EQ(read_rec(kept, 90, 2, 0).data, "cut") << "the reader kept open, once the count is even";
        R3CLOSE(&kept);
        std::filesystem::remove(p);
    }
}

// A reader stopped in its turn (another process holding the reader mark)
// keeps no write from succeeding.
TEST_F(RecordStoreCount, AStoppedReaderHoldsNoWriteOff) {
    const std::string p = path();
    r3_handle h = create(p, 16);
    ASSERT_EQ(write_rec(h, 90, 1, 0, "", "first"), 0);
    R3CLOSE(&h);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        const int fh = plat::file_layer().open(p.c_str(), plat::f_read);
        const bool held = plat::try_lock(fh, plat::lock_kind::shared, plat::lock_part::reader_mark) == plat::lock_taken;
        const char answer = held ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
    for (int key = 2; key <= 40; ++key) {
        ASSERT_EQ(write_rec(h, 90, key, 0, "", content(90, key, 0, 60)), 0) << key;
        if (key % 10 == 0) {
            R3CLOSE(&h);
            ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
        }
    }
    R3CLOSE(&h);
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(R3LIST(h, nullptr), 40);
}

} // namespace

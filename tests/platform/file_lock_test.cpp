// Locks and publishing renames on the file systems the machine lacks: the
// roads taken where hard links, renames that refuse to replace, record
// locks or locks through an open for reading are refused.
#include "platform/sys/file_lock.h"

#include "platform/sys/file_io.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

class FileLocks : public ::testing::Test {
protected:
    fwtest::scratch_dir dir;
};

TEST_F(FileLocks, APublishingRenameNeverReplacesAFileWhateverTheFileSystemRefuses) {
    struct {
        const char* what;
        plat::fs_refusals refused;
    } cases[] = {
        {"hard links allowed", {}},
        {"hard links refused", {.hard_links = true}},
        {"hard links and renames that refuse to replace refused", {.hard_links = true, .noreplace_renames = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::scoped_fs_refusals refuse(c.refused);
        const std::string from = dir.file("work"), to = dir.file("target");
        fwtest::write_bytes(from, "new");
        fwtest::write_bytes(to, "the user's");
        EXPECT_EQ(plat::rename_noreplace(from.c_str(), to.c_str()), 1);
        EXPECT_EQ(fwtest::read_bytes(to), "the user's");
        EXPECT_EQ(fwtest::read_bytes(from), "new") << "nothing changed";

        std::filesystem::remove(to);
        EXPECT_EQ(plat::rename_noreplace(from.c_str(), to.c_str()), 0);
        EXPECT_EQ(fwtest::read_bytes(to), "new");
        EXPECT_FALSE(std::filesystem::exists(from)) << "the work name is gone";
        std::filesystem::remove(to);
    }
}

TEST_F(FileLocks, LocksAFileSystemRefusesAreToldApartFromBusyOnes) {
    const std::string path = dir.file("locked");
    fwtest::write_bytes(path, "x");
    plat::file_ops& fs = plat::file_layer();
    const int a = fs.open(path.c_str(), plat::f_readwrite), b = fs.open(path.c_str(), plat::f_readwrite);
    const int reading = fs.open(path.c_str(), plat::f_read);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(reading, 0);

    // The two marks and the whole file: a mark leaves the other one free,
    // the whole file conflicts with either.
    EXPECT_EQ(plat::try_lock(a, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_taken);
    EXPECT_EQ(plat::try_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_busy);
    EXPECT_EQ(plat::try_lock(b, plat::lock_kind::exclusive, plat::lock_part::keeper_mark), plat::lock_taken);
    EXPECT_EQ(plat::try_lock(reading, plat::lock_kind::shared), plat::lock_busy);

    {
        plat::scoped_fs_refusals refuse({.record_locks = true, .locks_through_read = true});
        EXPECT_EQ(plat::try_lock(reading, plat::lock_kind::shared), plat::lock_refused);
        EXPECT_EQ(plat::try_lock_through_read(reading), plat::lock_refused);
    }
    EXPECT_EQ(plat::try_lock_through_read(reading), plat::lock_taken);

    // A test of a lock says what try_lock would answer, taking nothing.
    EXPECT_EQ(plat::test_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_busy);
    EXPECT_EQ(plat::test_lock(reading, plat::lock_kind::shared, plat::lock_part::reader_mark), plat::lock_taken);
    EXPECT_EQ(plat::test_lock(reading, plat::lock_kind::exclusive, plat::lock_part::reader_mark), plat::lock_taken)
        << "through an open for reading too";
    {
        // Locks that keep nothing out: every call granted, none found held.
        plat::scoped_fs_refusals pretend({.pretended_locks = true});
        EXPECT_EQ(plat::try_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_taken);
        EXPECT_EQ(plat::test_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_taken);
        EXPECT_EQ(plat::try_lock(-1, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_failed);
    }
    {
        plat::scoped_fs_refusals refuse({.record_locks = true});
        EXPECT_EQ(plat::test_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_refused);
    }
    EXPECT_EQ(plat::try_lock(b, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_busy)
        << "what was pretended took nothing";

    // A fault of the call is no refusal of the file system: a handle that
    // is not open, or one open for reading asked for an exclusive lock.
    EXPECT_EQ(plat::try_lock(-1, plat::lock_kind::exclusive, plat::lock_part::writer_mark), plat::lock_failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(plat::try_lock(reading, plat::lock_kind::exclusive, plat::lock_part::keeper_mark), plat::lock_failed);
    fs.close(a);
    fs.close(b);
    fs.close(reading);
}

} // namespace

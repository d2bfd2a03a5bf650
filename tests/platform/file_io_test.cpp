// Positional reads, writes and copies of the file layer: the host's own
// calls and the base forms a forwarding layer takes must move the same
// bytes, and a layer that overrides only read or write must see them.
#include "platform/sys/file_io.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FileIo : public ::testing::Test {
protected:
    std::string path() const { return dir.file("data.bin"); }
    fwtest::scratch_dir dir;
};

// Each pass rewrites the same ten bytes first, so both layers must end with identical files. The
// steps build on one another, so their order matters.
TEST_F(FileIo, PositionalTransfersMoveTheSameBytesThroughEveryLayer) {
    plat::file_ops_forward forwarding(plat::posix_file_ops());
    struct { const char* name; plat::file_ops& io; } layers[] = {
        {"host", plat::posix_file_ops()},
        {"forwarding", forwarding},
    };
    for (const auto& l : layers) {
        fwtest::write_bytes(path(), "0123456789");
        int fh = l.io.open(path().c_str(), plat::f_readwrite);
        ASSERT_GE(fh, 0) << l.name;
        EXPECT_EQ(l.io.write_at(fh, "ab", 2, 3), 2) << l.name;
        // Nothing writes bytes 10 and 11: the file grows from 10 to 13 bytes, leaving a gap before
        // the Z that the later reads and the second copy depend on.
        EXPECT_EQ(l.io.write_at(fh, "Z", 1, 12), 1) << l.name << ": past the end";
        char got[8] = {};
        EXPECT_EQ(l.io.read_at(fh, got, 4, 2), 4) << l.name;
        EXPECT_EQ(std::string(got, 4), "2ab5") << l.name;
        // Asking for 8 bytes at offset 9 of a 13-byte file leaves 13 - 9 = 4 to deliver; a short
        // count is not an error.
        EXPECT_EQ(l.io.read_at(fh, got, sizeof got, 9), 4) << l.name << ": short at the end";
        EXPECT_EQ(std::string(got, 4), std::string("9\0\0Z", 4)) << l.name << ": the gap reads as zeros";
        EXPECT_EQ(l.io.read_at(fh, got, sizeof got, 20), 0) << l.name << ": beyond the end";
        EXPECT_EQ(l.io.write_back(fh, 0, 13), 0) << l.name;

        int to = l.io.open(dir.file("copy.bin").c_str(), plat::f_readwrite | plat::f_create | plat::f_truncate);
        ASSERT_GE(to, 0) << l.name;
        EXPECT_EQ(l.io.copy_at(fh, 1, to, 2, 5), 5) << l.name;
        // Only source bytes 11 and 12 are left, a zero and the Z. They land at 7, right behind the
        // five bytes put at 2 to 6, so the copy ends up 9 bytes long.
        EXPECT_EQ(l.io.copy_at(fh, 11, to, 7, 8), 2) << l.name << ": short where the source ends";
        EXPECT_EQ(l.io.copy_at(fh, 20, to, 9, 8), 0) << l.name << ": beyond the source";
        EXPECT_EQ(l.io.close(to), 0) << l.name;
        // The literal is split because \012 would be read as one octal escape, and the length is
        // given because the string holds zero bytes.
        EXPECT_EQ(fwtest::read_bytes(dir.file("copy.bin")), std::string("\0\0" "12ab5" "\0Z", 9)) << l.name;

        EXPECT_EQ(l.io.close(fh), 0) << l.name;
        EXPECT_EQ(fwtest::read_bytes(path()), std::string("012ab56789\0\0Z", 13)) << l.name;
        EXPECT_EQ(l.io.read_at(fh, got, 1, 0), -1) << l.name << ": closed handle";
        EXPECT_EQ(l.io.write_at(fh, "x", 1, 0), -1) << l.name << ": closed handle";
    }
}

// Fails every write and hands out a fixed byte for every read.
class rigged_transfers : public plat::file_ops_forward {
public:
    rigged_transfers() : file_ops_forward(plat::posix_file_ops()) {}
    // Ignores the handle and fills all n bytes, so a '#' in a result must have come through this
    // override, since the file holds only digits.
    long read(int, void* b, size_t n) override {
        std::memset(b, '#', n);
        return static_cast<long>(n);
    }
    long write(int, const void*, size_t) override { return -1; }
};

TEST_F(FileIo, ALayerThatOverridesReadAndWriteSeesPositionalTransfers) {
    fwtest::write_bytes(path(), "0123456789");
    rigged_transfers rigged;
    int fh = rigged.open(path().c_str(), plat::f_readwrite);
    ASSERT_GE(fh, 0);
    // write_at is not overridden here, so -1 shows that the base form goes through write(). Handed
    // straight to the host it would return 2 and change the file.
    EXPECT_EQ(rigged.write_at(fh, "ab", 2, 3), -1);
    char got[3] = {};
    EXPECT_EQ(rigged.read_at(fh, got, sizeof got, 1), 3);
    EXPECT_EQ(std::string(got, 3), "###");
    EXPECT_EQ(rigged.copy_at(fh, 0, fh, 5, 3), -1) << "a copy is a read and a write";
    rigged.close(fh);
    EXPECT_EQ(fwtest::read_bytes(path()), "0123456789");
}

} // namespace

/*
 * Checks how numbers are laid out in files and buffers when byte swapping is on or off, and how
 * large transfers are cut up. Tests pick the swap state with byte_order_force, so it must be set
 * before any conversion whose bytes are checked. File tests open handles through
 * plat::file_layer(), which lets the last test put a recording layer in its place and see the size
 * of each request.
 */
#include "store/records/byte_order.h"

#include "platform/sys/file_io.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class ByteOrder : public ::testing::Test {
protected:
    // Detects again after each test, because a forced swap flag would otherwise carry over into
    // the next one.
    void TearDown() override { byte_order_detect(); }
    fwtest::scratch_dir dir;
};

// Counts the size of every read and write that reaches the file layer.
class recording_ops : public plat::file_ops_forward {
public:
    recording_ops() : file_ops_forward(plat::posix_file_ops()) {}
    long read(int fh, void* b, size_t n) override {
        // Noted before the call is forwarded, so this is the size asked for, not the size
        // transferred.
        pieces.push_back(n);
        return next_.read(fh, b, n);
    }
    long write(int fh, const void* b, size_t n) override {
        pieces.push_back(n);
        return next_.write(fh, b, n);
    }
    std::vector<size_t> pieces;
};

TEST_F(ByteOrder, LittleEndianHostNeedsNoSwap) { EXPECT_EQ(byte_order_detect(), 0); }

TEST_F(ByteOrder, IntOnDiskFollowsTheFlag) {
    // 258 is 0x0102, so its low byte 02 comes first unswapped and last swapped. The explicit
    // length 4 keeps the zero bytes, which would otherwise end the string early.
    struct { int swap; std::string bytes; } cases[] = {{0, std::string("\x02\x01\x00\x00", 4)},
                                                       {1, std::string("\x00\x00\x01\x02", 4)}};
    for (const auto& c : cases) {
        byte_order_force(c.swap);
        std::string path = dir.file("int.bin");
        int fh = plat::file_layer().open(path.c_str(), plat::f_write | plat::f_create | plat::f_truncate);
        int32_t value = 258;
        ASSERT_EQ(write_int(fh, &value), 0);
        plat::file_layer().close(fh);
        EXPECT_EQ(fwtest::read_bytes(path), c.bytes) << "swap " << c.swap;

        fh = plat::file_layer().open(path.c_str(), plat::f_read);
        int32_t back = 0;
        ASSERT_EQ(read_int(fh, &back), 0);
        EXPECT_EQ(back, 258) << "swap " << c.swap;
        plat::file_layer().close(fh);
    }
}

TEST_F(ByteOrder, EveryWidthRoundTripsThroughBuffersWithSwapForced) {
    byte_order_force(1);
    unsigned char buf[8];
    double d = -9999.25, d2 = 0;
    swap_copy_double(buf, &d);
    EXPECT_EQ(buf[7], 0x00);  // the little-endian last byte comes first reversed
    swap_from_double(buf, &d2);
    EXPECT_EQ(d2, d);
    uint16_t u = 0x1234;
    swap_inplace_ushort(&u);
    EXPECT_EQ(u, 0x3412);
    float f = 1.5f, f2 = 0;
    swap_copy_float(buf, &f);
    swap_from_float(buf, &f2);
    EXPECT_EQ(f2, 1.5f);
}

TEST_F(ByteOrder, ShortReadLeavesDestinationAlone) {
    std::string path = dir.file("short.bin");
    fwtest::write_bytes(path, std::string("\x01\x02\x03", 3));
    int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    int32_t value = 77;
    EXPECT_EQ(read_int(fh, &value), 1);
    // Three bytes cannot fill a four-byte int, and the old 77 must survive rather than be mixed
    // with them.
    EXPECT_EQ(value, 77);
    plat::file_layer().close(fh);
}

TEST_F(ByteOrder, BigTransfersGoInPiecesOf65534) {
    std::vector<char> data(200000, 'x');
    std::string path = dir.file("big.bin");
    recording_ops rec;
    {
        plat::scoped_file_layer use(rec);
        int fh = plat::file_layer().open(path.c_str(), plat::f_write | plat::f_create);
        EXPECT_EQ(bigwrite(fh, data.data(), 0), 0);
        EXPECT_TRUE(rec.pieces.empty());
        EXPECT_EQ(bigwrite(fh, data.data(), 200000), 200000);
        plat::file_layer().close(fh);
    }
    // Three full pieces make 196602 bytes, which leaves 3398 of the 200000.
    EXPECT_EQ(rec.pieces, (std::vector<size_t>{65534, 65534, 65534, 3398}));

    fwtest::write_bytes(path, std::string(100000, 'y'));
    rec.pieces.clear();
    plat::scoped_file_layer use(rec);
    int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    EXPECT_EQ(bigread(fh, data.data(), 200000), 100000);
    // The second request gets only the remaining 34466 bytes, and that short read ends the
    // transfer without a third request.
    EXPECT_EQ(rec.pieces, (std::vector<size_t>{65534, 65534}));
    plat::file_layer().close(fh);
}

} // namespace

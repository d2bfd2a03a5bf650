// Bitmap files: what we write, Qt's image reader reads; what ImageMagick
// writes (1, 4, 8 and 24 bits, a core header, pixels after a gap), we read;
// damaged files are refused without reading past the buffer.
#include "graphics/bitmap/bmp_files.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace t = plat::testing;

// Round trips and altered files are checked along one route. A pixel array becomes a platform
// bitmap, DIBitmap_write_bmp puts it into the test's scratch folder, and the file's bytes are read
// back, changed at fixed offsets and written again. DIBitmap_read_bmp then returns either a block
// that the test releases with std::free, or null with an error recorded. our_pixel turns such a
// block into colours, which are held against those that t::png_pixel finds in the same file. The
// error record outlasts a call, so it has to be cleared before a check can tie an error to one
// read.
uint32_t le32(const std::string& b, size_t at) {
    // The cast to uint8_t has to come first: where char is signed, a byte of 0x90 would otherwise
    // widen to 0xFFFFFF90 and fill the higher bytes with ones.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Overwrites four bytes in place, lowest first, so 1398 (0x576) becomes 76 05 00 00. The string
// must already reach to at + 3, because nothing is appended.
void set_le32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

class BmpFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        err_clear();
    }
    void TearDown() override { err_clear(); }
    // The pixel of our reading of a file, through a device bitmap.
    static plat::colorref our_pixel(const uint8_t* dib, int x, int y) {
        // A new bitmap and context are made for one pixel, which is affordable for the few hundred
        // pixels compared here. The block stays the caller's, so it can be asked again for the
        // next pixel.
        plat::hbitmap bitmap = dib_to_ddb(nullptr, dib);
        plat::hdc dc = plat::create_compatible_dc(nullptr);
        plat::select_object(dc, bitmap);
        plat::colorref c = plat::get_pixel(dc, x, y);
        // The context goes first, so that the bitmap is no longer selected into one when it is
        // deleted.
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
        return c;
    }
    // GoogleTest makes a new fixture object for each test, so file names can be reused between
    // tests without meeting.
    fwtest::scratch_dir dir_;
};

TEST_F(BmpFiles, WhatWeWriteIsAn8BitFileThatQtReads) {
    std::vector<plat::colorref> pixels(30 * 10, plat::rgb(255, 255, 255));
    // Row 2 counted from the top is red. Together with the blue last pixel it makes the picture
    // unsymmetrical, so flipped or mirrored rows show up.
    for (int x = 0; x < 30; ++x) pixels[size_t(2 * 30 + x)] = plat::rgb(200, 10, 20);
    pixels[size_t(9 * 30 + 29)] = plat::rgb(0, 0, 255);
    plat::hbitmap bitmap = plat::create_rgb_bitmap(30, 10, pixels.data());
    std::string path = dir_.file("written.bmp");
    ASSERT_EQ(DIBitmap_write_bmp(path.c_str(), bitmap), 0);
    plat::delete_object(bitmap);

    std::string bytes = fwtest::read_bytes(path);
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078. A
    // row of 30 one-byte pixels is padded to a multiple of four, 32, and ten rows make 320.
    ASSERT_EQ(bytes.size(), 1078u + 320u) << "rows of 32 bytes";
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(le32(bytes, 2), 1398u);
    // The pixels start right behind the palette. The field at 2 above holds the whole file's
    // length, 1078 + 320 = 1398.
    EXPECT_EQ(le32(bytes, 10), 1078u);
    EXPECT_EQ(le32(bytes, 14 + 20), 320u) << "image size is stride x height";
    // Offset 36 of the info header is the count of important colours, here the full palette.
    EXPECT_EQ(le32(bytes, 14 + 36), 256u);

    // Despite its name, png_pixel is given the bmp file itself. Had the rows been stored the wrong
    // way up, the red row would appear at 9 - 2 = 7 and this pixel would be white.
    EXPECT_EQ(t::png_pixel(path, 5, 2), plat::rgb(200, 10, 20)) << "Qt's reader";
    EXPECT_EQ(t::png_pixel(path, 29, 9), plat::rgb(0, 0, 255));
    EXPECT_EQ(t::png_pixel(path, 5, 5), plat::rgb(255, 255, 255));

    uint8_t* dib = DIBitmap_read_bmp(path.c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib_width(dib), 30);
    EXPECT_EQ(dib_height(dib), 10);
    EXPECT_EQ(our_pixel(dib, 5, 2), plat::rgb(200, 10, 20));
    std::free(dib);
}

TEST_F(BmpFiles, WritingWhereNoFileCanBeMadeIsReported) {
    plat::colorref white = plat::rgb(255, 255, 255);
    plat::hbitmap bitmap = plat::create_rgb_bitmap(1, 1, &white);
    // The parent folders do not exist in the scratch folder, so the file cannot be created. The
    // writer answers 1 instead of 0, and the bitmap is still the caller's to delete.
    EXPECT_EQ(DIBitmap_write_bmp(dir_.file("no/such/folder.bmp").c_str(), bitmap), 1);
    EXPECT_EQ(err_code(), ERR_CREATE);
    plat::delete_object(bitmap);
}

// ImageMagick's files of each kind, compared pixel by pixel with Qt's
// reading of the same file.
TEST_F(BmpFiles, FilesImageMagickWritesAreReadAsQtReadsThem) {
    // bits and header are what the reader should find in the file: a 40-byte info header, or the
    // 12-byte core header, which has narrower size fields and no compression field.
    struct row {
        const char* name;
        std::vector<std::string> args;
        int bits, header;
    } rows[] = {
        {"24.bmp", {"-size", "20x20", "gradient:red-blue", "-type", "TrueColor"}, 24, 40},
        {"8.bmp", {"-size", "20x20", "gradient:red-blue", "-colors", "60", "-type", "Palette"}, 8, 40},
        {"4.bmp", {"-size", "20x20", "gradient:red-blue", "-colors", "9", "-type", "Palette"}, 4, 40},
        {"1.bmp", {"-size", "20x20", "pattern:checkerboard", "-type", "Bilevel"}, 1, 40},
        {"core.bmp", {"-size", "20x20", "gradient:red-blue", "-type", "TrueColor"}, 24, 12},
    };
    for (const row& r : rows) {
        std::string path = dir_.file(r.name);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"-compress", "None"}); // run-length files are not read
        // ImageMagick takes the output as its last argument, and the prefix picks the header: BMP2
        // writes the 12-byte one, BMP3 the 40-byte one.
        args.push_back(std::string(r.header == 12 ? "BMP2:" : "BMP3:") + path);
        ASSERT_TRUE(fwtest::run_program(FENWOLD_IMAGEMAGICK, args))
            << r.name << ": ImageMagick (" FENWOLD_IMAGEMAGICK ") is a test dependency: ./setup --tests";
        uint8_t* dib = DIBitmap_read_bmp(path.c_str());
        // The error entry is looked at only when the record holds one, since a null result alone
        // does not prove that entry 0 exists.
        ASSERT_NE(dib, nullptr) << r.name << ": " << (err_depth() ? err_entry_at(0)->message : "");
        EXPECT_EQ(dib_header_size(dib), r.header) << r.name;
        EXPECT_EQ(dib_bit_count(dib), r.bits) << r.name;
        ASSERT_EQ(dib_width(dib), 20);
        ASSERT_EQ(dib_height(dib), 20);
        // One row and one column are enough to tell the usual mistakes apart. The gradient changes
        // from top to bottom, so column 3 shows a wrong row order or stride, while row 7 of the
        // checkerboard shows bits unpacked in the wrong order.
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(our_pixel(dib, i, 7), t::png_pixel(path, i, 7)) << r.name << " at " << i << ",7";
            ASSERT_EQ(our_pixel(dib, 3, i), t::png_pixel(path, 3, i)) << r.name << " at 3," << i;
        }
        std::free(dib);
    }
}

TEST_F(BmpFiles, PixelsAfterAGapAreFoundAtTheirOffset) {
    std::string path = dir_.file("gap.bmp");
    ASSERT_TRUE(fwtest::run_program(FENWOLD_IMAGEMAGICK, {"-size", "20x20", "gradient:red-blue", "-colors", "60",
                                                          "-type", "Palette", "-compress", "None", "BMP3:" + path}));
    std::string bytes = fwtest::read_bytes(path);
    // The old offset is needed twice, as the place of the insertion and as the base of the new
    // value, so it is read before the bytes move.
    uint32_t offset = le32(bytes, 10);
    // A reader that worked out the start of the pixels from the header and palette sizes would
    // take these 16 bytes for the first pixels and shift the whole picture.
    bytes.insert(offset, 16, '\x5A');
    set_le32(bytes, 10, offset + 16);
    // The size field is set after the insertion so that it counts the gap too.
    set_le32(bytes, 2, uint32_t(bytes.size()));
    fwtest::write_bytes(path, bytes);
    uint8_t* dib = DIBitmap_read_bmp(path.c_str());
    ASSERT_NE(dib, nullptr);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(our_pixel(dib, 3, y), t::png_pixel(path, 3, y)) << y;
    std::free(dib);
}

TEST_F(BmpFiles, DamagedFilesAreRefused) {
    std::vector<plat::colorref> pixels(16, plat::rgb(1, 2, 3));
    plat::hbitmap bitmap = plat::create_rgb_bitmap(4, 4, pixels.data());
    std::string good_path = dir_.file("good.bmp");
    ASSERT_EQ(DIBitmap_write_bmp(good_path.c_str(), bitmap), 0);
    plat::delete_object(bitmap);
    // The sound bytes are kept in memory because the loop below writes its damaged copies over the
    // same path. For 4 x 4 pixels they are 1078 + 4 * 4 = 1094 bytes.
    const std::string good = fwtest::read_bytes(good_path);
    // Offsets written as 14 + n are fields of the info header behind the 14-byte file header: 4
    // width, 8 height, 14 bit count, 16 compression, 32 colours used. The two cut headers also set
    // the size field to 0, so that they do not merely repeat the case of a size beyond the file.
    // 18 bytes end right after the header's own size, 30 right before the compression field.
    struct row {
        const char* what;
        std::function<void(std::string&)> damage;
    } rows[] = {
        {"not BM", [](std::string& b) { b[0] = 'X'; }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 5); }},
        {"size beyond the file", [](std::string& b) { set_le32(b, 2, 1u << 30); }},
        {"header size huge", [](std::string& b) { set_le32(b, 14, 1u << 30); }},
        {"more colours than bits", [](std::string& b) { set_le32(b, 14 + 32, 100000); }},
        {"bit count 7", [](std::string& b) { b[14 + 14] = 7; }},
        {"pixels past the end", [](std::string& b) { set_le32(b, 10, uint32_t(b.size())); }},
        {"width huge", [](std::string& b) { set_le32(b, 14 + 4, 1u << 30); }},
        {"compressed", [](std::string& b) { set_le32(b, 14 + 16, 1); }},
        {"only a header", [](std::string& b) { b.resize(10); }},
        {"core header cut", [](std::string& b) { b.resize(18), set_le32(b, 14, 12), set_le32(b, 2, 0); }},
        {"info header cut", [](std::string& b) { b.resize(30), set_le32(b, 2, 0); }},
        {"height the lowest int", [](std::string& b) { set_le32(b, 14 + 8, 0x80000000u); }},
        {"no rows", [](std::string& b) { set_le32(b, 14 + 8, 0); }},
    };
    for (const row& r : rows) {
        // Damage is done to a fresh copy, so no case inherits that of the one before.
        std::string bytes = good;
        r.damage(bytes);
        fwtest::write_bytes(good_path, bytes);
        // Without this the error left by the previous row would satisfy the check on err_code
        // below.
        err_clear();
        EXPECT_EQ(DIBitmap_read_bmp(good_path.c_str()), nullptr) << r.what;
        EXPECT_NE(err_code(), 0) << r.what;
    }
    err_clear();
    // A file that is not there is told apart from a damaged one by its code, ERR_OPEN.
    EXPECT_EQ(DIBitmap_read_bmp(dir_.file("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(err_code(), ERR_OPEN);
}

// A size field of 1 to 13 once made the room behind the file header wrap
// round, so the header check passed and the bit count was read past the
// end of the input.
TEST_F(BmpFiles, ASizeFieldBelowTheFileHeaderReadsNothingPastTheInput) {
    // Eighteen bytes: the mark BM, a size field of 4, a pixel offset of 62 at byte 10 and a header
    // size of 96 at byte 14. Only four bytes follow the file header, while the bit count of an
    // info header would stand at bytes 28 and 29.
    const uint8_t file[] = {0x42, 0x4d, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4a,
                            0x00, 0x3e, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00};
    std::vector<uint8_t> exact(file, file + sizeof file); // no slack behind it for the sanitizer
    EXPECT_EQ(dib_from_file_bytes(exact.data(), exact.size(), nullptr, "short.bmp"), nullptr);
    EXPECT_EQ(err_code(), ERR_CONTENT);
}

// Files other readers take: rows stored from the top (a negative height)
// and a size field smaller than the file. Each is read as Qt reads it.
TEST_F(BmpFiles, TopDownRowsAndASmallSizeFieldAreReadAsQtReadsThem) {
    std::vector<plat::colorref> pixels(6 * 5, plat::rgb(255, 255, 255));
    for (int x = 0; x < 6; ++x) pixels[size_t(x)] = plat::rgb(200, 10, 20); // the top row
    pixels[size_t(4 * 6 + 5)] = plat::rgb(0, 0, 255);                       // bottom right
    plat::hbitmap bitmap = plat::create_rgb_bitmap(6, 5, pixels.data());
    const std::string path = dir_.file("plain.bmp");
    ASSERT_EQ(DIBitmap_write_bmp(path.c_str(), bitmap), 0);
    plat::delete_object(bitmap);
    const std::string plain = fwtest::read_bytes(path);
    // Six one-byte pixels are padded to a row of 8 bytes.
    const size_t offset = le32(plain, 10), row = 8;

    std::string top_down = plain.substr(0, offset);
    // The plain file stores its bottom row first, so stored row 4 is the top of the picture.
    // Appending from 4 down to 0 puts the top row first, which the negative height then declares.
    for (int r = 4; r >= 0; --r) top_down += plain.substr(offset + row * size_t(r), row);
    // The conversion gives 0xFFFFFFFB, the 32-bit pattern that reads as -5 when taken as signed.
    set_le32(top_down, 14 + 8, uint32_t(-5));
    std::string small_size = plain;
    // The file is 1078 + 5 * 8 = 1118 bytes long, so 100 ends even before the pixels begin.
    set_le32(small_size, 2, 100);

    for (const auto& [name, bytes] : {std::pair{"top-down.bmp", top_down}, std::pair{"small-size.bmp", small_size}}) {
        const std::string file = dir_.file(name);
        fwtest::write_bytes(file, bytes);
        err_clear();
        uint8_t* dib = DIBitmap_read_bmp(file.c_str());
        ASSERT_NE(dib, nullptr) << name << ": " << (err_depth() ? err_entry_at(0)->message : "");
        // The height comes back as 5 for the file that stores -5 as well.
        EXPECT_EQ(dib_height(dib), 5) << name;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(our_pixel(dib, x, y), t::png_pixel(file, x, y)) << name << " at " << x << "," << y;
        // Known colours are checked besides the comparison with Qt, so agreement on a wrongly
        // turned picture would not pass.
        EXPECT_EQ(our_pixel(dib, 2, 0), plat::rgb(200, 10, 20)) << name;
        EXPECT_EQ(our_pixel(dib, 5, 4), plat::rgb(0, 0, 255)) << name;
        std::free(dib);
    }
}

TEST_F(BmpFiles, WhatIsNotReadIsNamed) {
    fwtest::temp_settings_root root; // its message file shows both texts of a report
    err_init(nullptr, 0, "Bitmaps", "fenwold");
    std::vector<plat::colorref> pixels(4, plat::rgb(1, 2, 3));
    plat::hbitmap bitmap = plat::create_rgb_bitmap(2, 2, pixels.data());
    const std::string path = dir_.file("named.bmp");
    ASSERT_EQ(DIBitmap_write_bmp(path.c_str(), bitmap), 0);
    plat::delete_object(bitmap);
    const std::string good = fwtest::read_bytes(path);
    // at is the field's offset in the file, width its size in bytes, and says a part of the
    // message that must name the field.
    struct row {
        size_t at;
        uint32_t value;
        int width;
        const char* says;
    } rows[] = {
        {14 + 14, 16, 2, "bit count"},
        {14 + 16, 1, 4, "compression"},
    };
    for (const row& r : rows) {
        std::string bytes = good;
        // The width matters: the bit count is a two-byte field at 28, and a four-byte write there
        // would run into the compression field at 30.
        for (int i = 0; i < r.width; ++i) bytes[r.at + size_t(i)] = char((r.value >> (8 * i)) & 0xFF);
        fwtest::write_bytes(path, bytes);
        err_clear();
        EXPECT_EQ(DIBitmap_read_bmp(path.c_str()), nullptr) << r.says;
        ASSERT_GT(err_depth(), 0);
        EXPECT_NE(std::string(err_entry_at(0)->message).find(r.says), std::string::npos)
            << err_entry_at(0)->message;
    }
}

TEST_F(BmpFiles, AFileIsFoundWhateverTheCaseOfItsName) {
    plat::colorref black = 0;
    plat::hbitmap bitmap = plat::create_rgb_bitmap(1, 1, &black);
    ASSERT_EQ(DIBitmap_write_bmp(dir_.file("PAT.BMP").c_str(), bitmap), 0);
    plat::delete_object(bitmap);
    // On a file system that tells capitals apart, this name does not exist as written, so the read
    // succeeds only if the reader looks for a name that differs in case.
    uint8_t* dib = DIBitmap_read_bmp(dir_.file("pat.bmp").c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib_width(dib), 1);
    std::free(dib);
}

TEST_F(BmpFiles, ABitmapIsCentredInItsRectangle) {
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    // Nothing paints the target first, so the white expected outside the square below is what a
    // new compatible bitmap holds here.
    plat::hbitmap target = plat::create_compatible_bitmap(dc, 40, 40);
    plat::select_object(dc, target);
    std::vector<plat::colorref> black(100, 0);
    plat::hbitmap small = plat::create_rgb_bitmap(10, 10, black.data());
    // A 10 x 10 bitmap in a 20 x 20 rectangle at the origin leaves (20 - 10) / 2 = 5 on each side.
    // It covers 5 to 14, so 4 and 15 are the nearest pixels left untouched.
    blt_centred(dc, small, 20, 20, 0, 0);
    EXPECT_EQ(plat::get_pixel(dc, 5, 5), 0u);
    EXPECT_EQ(plat::get_pixel(dc, 14, 14), 0u);
    EXPECT_EQ(plat::get_pixel(dc, 4, 4), plat::rgb(255, 255, 255));
    EXPECT_EQ(plat::get_pixel(dc, 15, 15), plat::rgb(255, 255, 255));
    plat::delete_dc(dc);
    plat::delete_object(target);
    plat::delete_object(small);
}

} // namespace

// pattern.fll and pattern.dat: byte layout, round trips, refusal of damaged
// files, the older layout's conversion, and saves that fail at any step
// without leaving anything half written.
#include "display/fills/pattern_files.h"

#include "graphics/bitmap/bmp_files.h"
#include "platform/sys/file_io.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/records/byte_order.h"
#include "tests/support/digest.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fwtest::read_bytes;
using fwtest::write_bytes;

// Colour b goes where (x + 2y) is a multiple of 3: x 0, 3, 6 in row 0, x 1, 4, 7 in row 1, x 2, 5
// in row 2. Neighbouring rows differ, so an image that comes back upside down or with its rows
// shifted does not compare equal.
plat::hbitmap checker(int w, int h, plat::colorref a, plat::colorref b) {
    std::vector<plat::colorref> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = (x + 2 * y) % 3 ? a : b;
    return plat::create_rgb_bitmap(w, h, px.data());
}

// The returned pattern carries the only handle to the new bitmap, so it has to end up in a set
// that is passed to fill_free. The file name is stored as given, capitals included.
fill_pattern bitmap_pattern(int32_t id, const char* name, const char* file, int w, int h,
                            plat::colorref a, plat::colorref b) {
    fill_pattern p;
    p.id = id;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.type = fill_bitmap;
    p.file_name = file;
    p.bitmap = checker(w, h, a, b);
    p.width = w, p.height = h;
    return p;
}

// Three patterns: two bitmaps of different sizes and a solid colour, listed
// in an order of their own.
fill_set* three_patterns() {
    // Record order is 7, 14, 3 and list order 14, 3, 7, so code that confuses the two fails the
    // comparison. The 5 pixel wide bitmap needs row padding, the 8 pixel one none, and the solid's
    // three colour parts differ so that a swap shows. The caller releases the set with fill_free.
    auto* set = new fill_set;
    set->patterns.push_back(bitmap_pattern(7, "Sand", "Sand.bmp", 8, 8, plat::rgb(250, 220, 90), plat::rgb(0, 0, 0)));
    fill_pattern solid;
    solid.id = 14;
    std::snprintf(solid.name, sizeof solid.name, "Coal seam");
    solid.type = fill_solid;
    solid.red = 10, solid.green = 20, solid.blue = 30;
    set->patterns.push_back(solid);
    set->patterns.push_back(bitmap_pattern(3, "Lime", "lime.bmp", 5, 3, plat::rgb(120, 200, 255), plat::rgb(0, 40, 100)));
    set->list_order = {14, 3, 7};
    return set;
}

// Builds the 64-bit mark from bytes 17 to 24, lowest byte first, by starting at byte 24 and
// shifting down to 17. The table must hold at least 25 bytes.
uint64_t mark_at(const std::string& table) {
    uint64_t m = 0;
    for (int i = 7; i >= 0; --i) m = (m << 8) | uint8_t(table[size_t(17 + i)]);
    return m;
}

// Clears a table's mark, as tables written before marks have it.
void unmark(const std::string& fll) {
    std::string b = read_bytes(fll);
    // The end bound is exclusive: bytes 17 to 24 are zeroed, and the record count at 13 and the
    // bytes from 25 on stay.
    std::fill(b.begin() + 17, b.begin() + 25, '\0');
    write_bytes(fll, b);
}

// Reads four bytes in the files' byte order, whatever the machine's own. Nothing checks the range,
// so a caller first makes sure that at + 4 lies within the string.
int32_t i32_at(const std::string& bytes, size_t at) {
    int32_t v;
    swap_from_int(bytes.data() + at, &v);
    return v;
}

// Compares colours, not raw indices: two bitmaps may number the same colours differently in their
// tables and still look alike. The ASSERTs leave only this helper, and the calling test runs on
// after a failure.
void expect_same_pixels(plat::hbitmap a, plat::hbitmap b) {
    std::vector<uint8_t> ra, rb;
    std::vector<plat::colorref> ta, tb;
    ASSERT_TRUE(plat::get_bitmap_indexed8(a, &ra, &ta));
    ASSERT_TRUE(plat::get_bitmap_indexed8(b, &rb, &tb));
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i)
        ASSERT_EQ(ta[ra[i]], tb[rb[i]]) << "pixel byte " << i;
}

// Patterns are matched by position, not by id, so a changed record order counts as a difference.
void expect_same_set(const fill_set& got, const fill_set& want) {
    // Has to stop here on a mismatch, because the loop below indexes both sets up to want's count.
    ASSERT_EQ(got.count(), want.count());
    EXPECT_EQ(got.list_order, want.list_order);
    for (int k = 0; k < want.count(); ++k) {
        const fill_pattern &g = got.patterns[size_t(k)], &w = want.patterns[size_t(k)];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(g.id, w.id);
        EXPECT_STREQ(g.name, w.name);
        // The type decides which fields mean anything, so a wrong type ends the comparison before
        // colours are read from a bitmap pattern or the reverse.
        ASSERT_EQ(g.type, w.type);
        if (w.type == fill_solid) {
            EXPECT_EQ(g.red, w.red);
            EXPECT_EQ(g.green, w.green);
            EXPECT_EQ(g.blue, w.blue);
        } else {
            EXPECT_EQ(g.file_name, w.file_name);
            EXPECT_EQ(g.width, w.width);
            EXPECT_EQ(g.height, w.height);
            expect_same_pixels(g.bitmap, w.bitmap);
        }
    }
}

// A sorted set makes the result independent of the order in which the folder is listed, so two
// snapshots can be compared directly.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Gives each test its own settings root, scratch folder, device context and set of three patterns.
// These members are built before SetUp runs and destroyed after TearDown.
class PatternFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Fill patterns", "fenwold");
        err_clear();
    }
    // The fixture's own set is released here, so a test must not free it. Sets that a test loads
    // or builds itself are its own to free.
    void TearDown() override {
        err_free();
        fill_free(set);
        plat::delete_dc(dc);
    }
    std::string fll() const { return dir.file("pattern.fll"); }
    std::string dat() const { return dir.file("pattern.dat"); }
    // Every message on the error stack.
    static std::string reason() {
        // Joins the whole stack because the text a test looks for may sit below a more general
        // message. Entries without a message are skipped, as a std::string cannot be made from
        // null.
        std::string all;
        for (int i = 0; i < err_depth(); ++i)
            if (const err_entry* e = err_entry_at(i); e->message) all += std::string(e->message) + "\n";
        return all;
    }

    fwtest::temp_settings_root root; // the message file gives the codes their texts
    fwtest::scratch_dir dir;
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    fill_set* set = three_patterns();
};

// The header takes 30 bytes: 13 of signature with its line end, 4 of count, 8 of mark and 5 zeros.
// Record k starts at 30 + 264k, so the three records end at 822 and the remainder up to 3486 is
// zero.
TEST_F(PatternFiles, ThreePatternsMakeA3486BytePatternFllWithRecordsAt264ByteStrides) {
    fill_write(fll().c_str(), set, nullptr);
    ASSERT_EQ(err_code(), 0);
    std::string bytes = read_bytes(fll());
    ASSERT_EQ(bytes.size(), 3486u);
    EXPECT_EQ(bytes.substr(0, 13), "PATTERN.FLL\r\n");
    EXPECT_EQ(i32_at(bytes, 13), 3);
    // The mark is the FNV-1a digest of the whole pattern.dat, which ties this table to exactly
    // those bitmap bytes.
    EXPECT_EQ(mark_at(bytes), fwtest::fnv1a(read_bytes(dat()))) << "the mark of the bitmaps it belongs to";
    EXPECT_EQ(bytes.substr(25, 5), std::string(5, '\0'));
    // Record 1 (the solid colour) field by field.
    const size_t r1 = 30 + 264;
    EXPECT_EQ(i32_at(bytes, r1 + 0), 14);
    // The list order is spread over the records, entry k in record k, whatever pattern that record
    // describes. Here the record of pattern 14 holds 3, the second entry of {14, 3, 7}.
    EXPECT_EQ(i32_at(bytes, r1 + 4), 3) << "list-order entry 1";
    EXPECT_STREQ(bytes.c_str() + r1 + 8, "Coal seam");
    EXPECT_EQ(i32_at(bytes, r1 + 34), 1);
    // Offset 38 serves both types: a solid keeps its three colour integers there, a bitmap pattern
    // its file name, as record 2 shows below.
    EXPECT_EQ(i32_at(bytes, r1 + 38), 10);
    EXPECT_EQ(i32_at(bytes, r1 + 42), 20);
    EXPECT_EQ(i32_at(bytes, r1 + 46), 30);
    EXPECT_STREQ(bytes.c_str() + 30 + 2 * 264 + 38, "lime.bmp");
    EXPECT_EQ(bytes.find_first_not_of('\0', 822), std::string::npos) << "the body beyond the records is zero";

    // pattern.dat: an 8-bit image per bitmap pattern, in record order.
    std::string images = read_bytes(dat());
    // Pixels start at 1078 = 14 (file header) + 40 (info header) + 256 * 4 (colour table). The 8x8
    // image adds 64 bytes, giving 1142. The 5x3 image pads each row from 5 to 8 bytes and adds 24,
    // giving 1102.
    const size_t first = 1078 + 8 * 8, second = 1078 + 8 * 3; // rows padded to 4 bytes
    ASSERT_EQ(images.size(), first + second);
    EXPECT_EQ(images.substr(0, 2), "BM");
    EXPECT_EQ(i32_at(images, 2), int32_t(first));
    EXPECT_EQ(i32_at(images, 10), 1078);
    EXPECT_EQ(i32_at(images, 14 + 4), 8);
    // The second image starts right where the first one's size field says it ends. The solid
    // pattern between them has no image, so a reader must pass over its record when it pairs
    // images with patterns.
    EXPECT_EQ(images.substr(first, 2), "BM");
    EXPECT_EQ(i32_at(images, first + 14 + 4), 5);

    fill_set* back = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(back, nullptr) << reason();
    expect_same_set(*back, *set);
    fill_free(back);
}

// With a null path the section name alone decides the folder, for saving and for loading.
TEST_F(PatternFiles, TheFolderComesFromUserPathOfTheNamedSection) {
    write_sys_ini_key("STRUCT", "USER_PATH", dir.path().c_str(), nullptr);
    fill_write(nullptr, set, "STRUCT");
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(fs::exists(fll()));
    fill_set* back = fill_init(dc, nullptr, "STRUCT");
    ASSERT_NE(back, nullptr) << reason();
    expect_same_set(*back, *set);
    fill_free(back);

    EXPECT_EQ(fill_init(dc, nullptr, "NO_SUCH_SECTION"), nullptr);
    EXPECT_EQ(err_code(), ERR_SETTING);
    // Here the setting exists but its folder does not, which has its own code. The errors are not
    // cleared after the check above, so err_code must answer for the later failure.
    write_sys_ini_key("STRUCT", "USER_PATH", dir.file("missing").c_str(), nullptr);
    EXPECT_EQ(fill_init(dc, nullptr, "STRUCT"), nullptr);
    EXPECT_EQ(err_code(), ERR_PATH);
}

TEST_F(PatternFiles, APathNamesTheTableAndItsBitmapFileBesideIt) {
    std::string mine = dir.file("mine.fll");
    fill_write(mine.c_str(), set, nullptr);
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(fs::exists(dir.file("mine.dat")));
    EXPECT_FALSE(fs::exists(dat()));
    fill_set* back = fill_init(dc, mine.c_str(), nullptr);
    ASSERT_NE(back, nullptr) << reason();
    fill_free(back);
    // A folder stands for pattern.fll in it.
    fill_write((dir.path().string() + "/").c_str(), set, nullptr);
    EXPECT_TRUE(fs::exists(fll()) && fs::exists(dat()));
}

// Damaged tables: each is refused with 1000516 and its reason, no set.
TEST_F(PatternFiles, DamagedTablesAreRefused) {
    fill_write(fll().c_str(), set, nullptr);
    ASSERT_EQ(err_code(), 0);
    const std::string good = read_bytes(fll());
    // Overwrites the record count at offset 13 of a good table and leaves the rest alone, so only
    // the count can be the cause of the refusal.
    auto with_count = [&](int32_t n) {
        std::string b = good;
        swap_copy_int(b.data() + 13, &n);
        return b;
    };
    // Record 0 starts at 30 and keeps its type at 34, so this changes byte 64 onwards. The record
    // is the Sand bitmap.
    auto with_type = [&](int32_t type) {
        std::string b = good;
        swap_copy_int(b.data() + 30 + 34, &type);
        return b;
    };
    auto with_name = [&](const char* name) {
        std::string b = good;
        // Zeroing the 144 bytes first removes the old name and leaves the new one terminated. A
        // name must therefore be shorter than 144.
        std::memset(b.data() + 30 + 38, 0, 144);
        std::memcpy(b.data() + 30 + 38, name, std::strlen(name));
        return b;
    };
    // Four records would end at 1086, well inside the 3486 bytes, yet a count of 4 is refused: the
    // body length has to match the count too. For the same reason the loss of one zero byte at the
    // very end is an error. A count of 0x7FFFFFFF times 264 does not fit in 32 bits and must not
    // wrap round to a small size.
    struct damaged {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"short header", good.substr(0, 29), "Error reading Header"},
        {"signature", "PATTERN.XYZ" + good.substr(11), "Wrong Signature"},
        {"zero count", with_count(0), "Zero patterns"},
        {"negative count", with_count(-1), "Error reading pattern definitions"},
        {"count beyond the file", with_count(4), "Error reading pattern definitions"},
        {"huge count", with_count(0x7FFFFFFF), "Error reading pattern definitions"},
        {"one body byte short", good.substr(0, good.size() - 1), "Error reading pattern definitions"},
        {"type 2", with_type(2), "Error in pattern type"},
        {"file name leaving the folder", with_name("../Sand.bmp"), "Error in pattern file name"},
        {"file name with a folder", with_name("sub\\Sand.bmp"), "Error in pattern file name"},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(fll(), c.bytes);
        // Without this a case could pass on the message left by the one before it. pattern.dat
        // stays good throughout, so the refusal is due to the table.
        err_clear();
        EXPECT_EQ(fill_init(dc, fll().c_str(), nullptr), nullptr);
        EXPECT_EQ(err_code(), ERR_CONTENT);
        EXPECT_NE(reason().find(c.why), std::string::npos) << reason();
    }
    // The older signature is read like the current one.
    write_bytes(fll(), "PATTERN.KVO" + good.substr(11));
    err_clear();
    // Eleven signature bytes were replaced by eleven others, so all later offsets hold and the
    // mark still matches pattern.dat.
    fill_set* back = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(back, nullptr) << reason();
    fill_free(back);
}

// Damaged bitmap images: refused from their headers, before anything of
// their declared size is allocated or read.
TEST_F(PatternFiles, DamagedBitmapImagesAreRefused) {
    fill_write(fll().c_str(), set, nullptr);
    ASSERT_EQ(err_code(), 0);
    const std::string good = read_bytes(dat());
    // Dropping the last five bytes changes the digest of pattern.dat, so the mark in the table no
    // longer matches.
    write_bytes(dat(), good.substr(0, good.size() - 5));
    EXPECT_EQ(fill_init(dc, fll().c_str(), nullptr), nullptr);
    EXPECT_NE(reason().find("do not belong to the pattern table"), std::string::npos)
        << "a marked table refuses bitmaps that are not its own: " << reason();
    // An unmarked table takes any bitmaps, so the image checks themselves show.
    unmark(fll());
    // Writes four bytes at a time. At 14 + 14 the bit count has only two, so the value 7 also puts
    // zeros in the lower half of the compression field that follows.
    auto with_u32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        swap_copy_ulong(b.data() + at, &v);
        return b;
    };
    std::string lower_tag = good;
    lower_tag[0] = 'b', lower_tag[1] = 'm';
    // Apart from the cut second image, the damage is in the first image. Size 20 covers the
    // 14-byte file header but not the info header. A width of 4000 would need 8 * 4000 = 32000
    // pixel bytes where the image holds 64. In the cut case the first image is intact, and the
    // load must still give no set.
    struct damaged {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"tag", "XM" + good.substr(2), "missing tag type"},
        {"cut in the first header", good.substr(0, 10), "Error reading bitmap file header."},
        {"size beyond the file", with_u32(2, 0x7FFFFFF0u), "read past end"},
        {"size below a header", with_u32(2, 20), "read past end"},
        {"second image cut", good.substr(0, good.size() - 5), "read past end"},
        {"width beyond the pixels", with_u32(14 + 4, 4000), "the pixels do not fit"},
        {"bit count", with_u32(14 + 14, 7), "unsupported bitmap"},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dat(), c.bytes);
        err_clear();
        EXPECT_EQ(fill_init(dc, fll().c_str(), nullptr), nullptr);
        // Any code but 0 will do here; the text in why tells the cases apart.
        EXPECT_NE(err_code(), 0);
        EXPECT_NE(reason().find(c.why), std::string::npos) << reason();
    }
    write_bytes(dat(), lower_tag);
    err_clear();
    fill_set* back = fill_init(dc, fll().c_str(), nullptr);
    EXPECT_NE(back, nullptr) << "the tag is compared regardless of case";
    fill_free(back);
}

// The older layout keeps each bitmap in a file of its own beside the table. Loading it writes
// pattern.dat and then takes the separate files away.
TEST_F(PatternFiles, TheOlderLayoutIsConvertedOnTheFirstLoad) {
    fill_write_bmp(fll().c_str(), set);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"pattern.fll", "sand.bmp", "lime.bmp"}))
        << "bitmap files are written in lower case";
    ASSERT_TRUE(fs::exists(dir.file("sand.bmp")));
    EXPECT_EQ(read_bytes(fll()).size(), 3486u);

    fill_set* first = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(first, nullptr) << reason();
    // The file names must come back as "Sand.bmp" although the file on disk is sand.bmp, so the
    // loader has to find it in lower case and keep the stored spelling.
    expect_same_set(*first, *set);
    fill_free(first);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"pattern.fll", "pattern.dat"}));

    // The separate bitmap files are gone by now, so these pixels can only come from pattern.dat.
    fill_set* second = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(second, nullptr) << reason();
    expect_same_set(*second, *set);
    fill_free(second);
}

TEST_F(PatternFiles, AnOlderPatternKvoIsConvertedToo) {
    fill_write_bmp(fll().c_str(), set);
    ASSERT_EQ(err_code(), 0);
    // With no pattern.fll in the folder, a load that asks for it has to fall back on pattern.kvo.
    // The converted pair is then written under the current names.
    fs::rename(fll(), dir.file("pattern.kvo"));
    fill_set* back = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(back, nullptr) << reason();
    expect_same_set(*back, *set);
    fill_free(back);
    EXPECT_TRUE(fs::exists(fll()) && fs::exists(dat()));
}

// A crafted older table whose bitmap name leads out of the folder is
// refused, and the file it names is neither read nor deleted.
TEST_F(PatternFiles, TheConversionNeverReachesOutsideThePatternFolder) {
    // The patterns sit one folder down, so that "../outside.bmp" still lies within the scratch
    // folder and goes away with it.
    fs::create_directories(dir.path() / "patterns");
    std::string folder = dir.file("patterns") + "/";
    fill_write_bmp((folder + "pattern.fll").c_str(), set);
    ASSERT_EQ(err_code(), 0);
    // A copy of a real bitmap: if the loader did follow the name it would find a readable image,
    // so the refusal can only be due to the name.
    fs::copy_file(folder + "sand.bmp", dir.file("outside.bmp"));
    std::string table = read_bytes(folder + "pattern.fll");
    std::memset(table.data() + 30 + 38, 0, 144);
    std::memcpy(table.data() + 30 + 38, "../outside.bmp", 14);
    write_bytes(folder + "pattern.fll", table);

    EXPECT_EQ(fill_init(dc, (folder + "pattern.fll").c_str(), nullptr), nullptr);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_TRUE(fs::exists(dir.file("outside.bmp")));
    EXPECT_TRUE(fs::exists(folder + "lime.bmp")) << "a failed conversion keeps the bitmap files";
    EXPECT_FALSE(fs::exists(folder + "pattern.dat"));

    // Saving checks names as well. Here the bad name comes from the caller's set and not from a
    // file, hence ERR_ARGUMENT and not ERR_CONTENT.
    fill_pattern& sand = set->patterns[0];
    sand.file_name = "../outside.bmp";
    err_clear();
    fill_write_bmp((folder + "pattern.fll").c_str(), set);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

// Fails the n-th operation of a kind that changes files.
class failing_layer : public plat::file_ops_forward {
  public:
    // Operations are numbered from 1. One that is not overridden below gets no number and cannot
    // be made to fail.
    explicit failing_layer(int fail_at) : file_ops_forward(plat::posix_file_ops()), fail_at_(fail_at) {}
    int open(const char* path, int flags) override {
        bool writing = flags & (plat::f_create | plat::f_write | plat::f_readwrite);
        // Only opens that can change a file are counted. A failed one returns before the real
        // open, so it creates nothing.
        if (writing && fails()) return -1;
        int fh = next_.open(path, flags);
        if (writing && fh >= 0) written_.insert(fh);
        return fh;
    }
    long write(int fh, const void* b, size_t n) override { return fails() ? -1 : next_.write(fh, b, n); }
    int sync(int fh) override { return fails() ? -1 : next_.sync(fh); }
    // The real close comes first, so a reported failure does not leak the handle. erase gives 1
    // only for a handle opened for writing, and && then keeps closes of files that were only read
    // out of the count.
    int close(int fh) override {
        int r = next_.close(fh);
        return written_.erase(fh) && fails() ? -1 : r;
    }
    int rename(const char* from, const char* to) override { return fails() ? -1 : next_.rename(from, to); }
    bool failed() const { return failed_; }

  private:
    // Fails exactly one operation, as the count equals fail_at_ once. Later ones work again, so
    // the code under test can clean up after the failure.
    bool fails() {
        if (++seen_ != fail_at_) return false;
        failed_ = true;
        return true;
    }
    int fail_at_, seen_ = 0;
    bool failed_ = false;
    std::set<int> written_;
};

TEST_F(PatternFiles, ASaveThatFailsAtAnyStepLeavesTheOldFilesWhole) {
    // The files a user has: a set of one solid colour and one bitmap.
    fill_set* old_set = new fill_set;
    old_set->patterns.push_back(bitmap_pattern(1, "Old", "old.bmp", 4, 4, plat::rgb(1, 2, 3), plat::rgb(200, 0, 0)));
    old_set->list_order = {1};
    fill_write(fll().c_str(), old_set, nullptr);
    fill_free(old_set);
    ASSERT_EQ(err_code(), 0);
    const std::string old_fll = read_bytes(fll()), old_dat = read_bytes(dat());
    const auto old_names = names_in(dir.path());

    int step = 1;
    // Each round fails the next operation. If a save makes n of them, rounds 1 to n fail and round
    // n + 1 goes through untouched, which ends the loop.
    for (;; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        failing_layer layer(step);
        err_clear();
        {
            // The layer is in place for the save only. The checks below must not go through it, or
            // they would use up its count.
            plat::scoped_file_layer use(layer);
            fill_write(fll().c_str(), set, nullptr);
        }
        if (!layer.failed()) break;
        EXPECT_NE(err_code(), 0) << "a failed save is reported";
        EXPECT_EQ(names_in(dir.path()), old_names) << "no new file is left behind";
        // This holds for a late failure too: if one file has already been replaced when a rename
        // fails, the save has to put the old one back before it returns.
        EXPECT_EQ(read_bytes(dat()), old_dat) << "both old files as they were";
        EXPECT_EQ(read_bytes(fll()), old_fll);
        fill_set* back = fill_init(dc, fll().c_str(), nullptr);
        ASSERT_NE(back, nullptr) << reason();
        EXPECT_EQ(back->count(), 1);
        fill_free(back);
    }
    // Leaving the loop at step 7 or later means that at least six operations were made to fail.
    EXPECT_GT(step, 6) << "every create, write, sync, close and rename was failed once";
    EXPECT_EQ(err_code(), 0);
    fill_set* back = fill_init(dc, fll().c_str(), nullptr);
    ASSERT_NE(back, nullptr) << reason();
    expect_same_set(*back, *set);
    fill_free(back);
}

TEST_F(PatternFiles, AFailedConversionKeepsTheOlderLayoutForTheNextLoad) {
    fill_write_bmp(fll().c_str(), set);
    ASSERT_EQ(err_code(), 0);
    const auto older = names_in(dir.path());
    for (int step = 1;; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        failing_layer layer(step);
        err_clear();
        fill_set* got;
        {
            plat::scoped_file_layer use(layer);
            // The load does the conversion and so writes files. If that writing fails the caller
            // gets no set, even though the older files were readable.
            got = fill_init(dc, fll().c_str(), nullptr);
        }
        if (!layer.failed()) {
            ASSERT_NE(got, nullptr) << reason();
            fill_free(got);
            break;
        }
        EXPECT_EQ(got, nullptr);
        if (fs::exists(dat())) {
            // Only the table's rename failed: the new bitmaps sit beside an
            // older table of the same records. Back to the older layout.
            fs::remove(dat());
            continue;
        }
        EXPECT_EQ(names_in(dir.path()), older) << "no half-written pattern.dat to read next time";
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"pattern.fll", "pattern.dat"}));
}

// Two sets whose every pattern is a bitmap, told apart by names and pixels.
fill_set* bitmap_set(const char* prefix, plat::colorref a, int size) {
    // Both sets use ids 1 to 3 and the same list order, so names, sizes and pixels tell them
    // apart. With size 8 the bitmaps are 8x8, 9x8 and 10x8, with size 6 they are 6x6, 7x6 and 8x6:
    // a table of one set beside the bitmaps of the other cannot compare equal.
    auto* set = new fill_set;
    for (int k = 0; k < 3; ++k) {
        std::string name = std::string(prefix) + std::to_string(k);
        set->patterns.push_back(
            bitmap_pattern(k + 1, name.c_str(), (name + ".bmp").c_str(), size + k, size, a, plat::rgb(k * 60, 0, 0)));
    }
    set->list_order = {1, 2, 3};
    return set;
}

// A save killed at any moment leaves a pair that loads as the old set or
// the new one, whole; the next save leaves nothing of the killed ones.
TEST_F(PatternFiles, AKilledSaveLeavesTheOldSetOrTheNewNeverAMix) {
    fill_set* sets[2] = {bitmap_set("A", plat::rgb(250, 0, 0), 8), bitmap_set("B", plat::rgb(0, 0, 250), 6)};
    fill_write(fll().c_str(), sets[0], nullptr);
    ASSERT_EQ(err_code(), 0);
    // The fixed seed repeats the same series of delays in each run, though where a kill lands
    // within a save still depends on scheduling.
    std::mt19937 rng(20261214);
    int rounds = 0;
    for (; rounds < 200; ++rounds) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            // The child saves without end and never returns into the test framework; only the kill
            // stops it. Adding rounds changes which set it begins with.
            for (int i = 0;; ++i) {
                fill_write(fll().c_str(), sets[(i + rounds) % 2], nullptr);
                // Tells the parent that one full save is done, so the delay is counted from a
                // point where the child is busy saving and not still starting up.
                if (i == 0) (void)!write(ready[1], "x", 1);
            }
        }
        // The parent has to drop its copy of the writing end. Otherwise the read below would wait
        // for ever if the child died before it wrote.
        close(ready[1]);
        char c;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes to the files while they are
        // loaded.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        err_clear();
        fill_set* back = fill_init(dc, fll().c_str(), nullptr);
        ASSERT_NE(back, nullptr) << "round " << rounds << ": " << reason();
        // The first pattern's name picks the set to expect, and the full comparison then shows
        // whether everything else belongs to that same set.
        const fill_set* want = back->patterns[0].name[0] == 'A' ? sets[0] : sets[1];
        expect_same_set(*back, *want);
        fill_free(back);
        // The comparison helper only records its failures, so the loop stops here and keeps the
        // files of the first bad round from being saved over.
        if (HasFailure()) break;
    }
    // Killed saves may have left files of their own from up to 200 rounds, and this one finished
    // save has to clear them all.
    fill_write(fll().c_str(), sets[0], nullptr);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"pattern.fll", "pattern.dat"})) << "no leftovers";
    fill_free(sets[0]);
    fill_free(sets[1]);
}

} // namespace

namespace {

// Files that only look like a save's leftovers are the user's: a save
// removes exactly the names saves make, and no look-alike.
TEST_F(PatternFiles, ASaveRemovesOnlyTheNamesSavesMake) {
    // Two forms count as a save's own: the table's or bitmap file's name followed by .saving-,
    // digits, a dash and digits; and one to eight lower-case hexadecimal digits followed by .~pt.
    const std::vector<std::string> ours = {"pattern.fll.saving-123-4", "pattern.dat.saving-1-0", "5f3a9c01.~pt", "a.~pt"};
    // Each name misses by one detail, such as a missing or third number, something before or after
    // the name, no digits at all, nine digits where eight is the limit, or capitals.
    const std::vector<std::string> look_alikes = {
        "pattern.fll.saving-notes",   "pattern.fll.saving-",     "pattern.fll.saving-12",
        "pattern.fll.saving-12-3.bak", "pattern.dat.saving--3",  "pattern.dat.saving-a-1",
        "xpattern.fll.saving-1-2",    "pattern.fll.saving-1-2-3", ".~pt",
        "notes.~pt",                  "123456789.~pt",           "ABCD.~pt",
    };
    for (const std::string& name : ours) fwtest::write_bytes(dir.file(name), "cut short");
    // Each file holds its own name, so the check after the save also notices one that was
    // overwritten or swapped with another.
    for (const std::string& name : look_alikes) fwtest::write_bytes(dir.file(name), "the user's " + name);
    fill_write(fll().c_str(), set, nullptr);
    ASSERT_EQ(err_code(), 0) << reason();
    for (const std::string& name : ours) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : look_alikes)
        EXPECT_EQ(fwtest::read_bytes(dir.file(name)), "the user's " + name) << name << " is the user's";
}

} // namespace

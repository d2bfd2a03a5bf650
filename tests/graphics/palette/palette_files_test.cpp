// Palette files and .btm files: what we write reads back the same, field by
// field at the offsets of the format; files that break a rule are refused
// whole; a .btm file is an ordinary bitmap file to other readers.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_files.h"
#include "platform/sys/file_io.h"
#include "tests/graphics/support/palette_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {
using ::testing::HasSubstr;

// Builds the value byte by byte, so the checks do not depend on the byte order of the machine. The
// cast to uint8_t matters where char is signed: a byte of 0xFF would otherwise widen to 0xFFFFFFFF
// and spoil the upper bytes.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// The inverse of le32. It overwrites four bytes in place, so the string must already reach at + 3.
void set_le32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A palette file of the given colours, in file order.
std::string palette_bytes(int32_t count, const std::string& description,
                          const std::vector<plat::colorref>& file_colours) {
    // The header is 168 bytes: the count at 0, the name in 4 .. 83, a mark at 84, and colours of 4
    // bytes each from 168. The zero fill ends any name shorter than 80 bytes; a name of 80 fills
    // the field and has no end. The count is written as given, so it can disagree with the colours
    // that follow.
    std::string b(168 + 4 * file_colours.size(), '\0');
    set_le32(b, 0, uint32_t(count));
    std::memcpy(&b[4], description.data(), std::min<size_t>(description.size(), 80));
    b[84] = 'Q';
    for (size_t k = 0; k < file_colours.size(); ++k) set_le32(b, 168 + 4 * k, file_colours[k]);
    return b;
}

// The tests write files into the user folder and load them into slots 0 and 1 by set_palette or
// get_palette, or write a slot out and look at the bytes. Slot 0 usually holds the original and
// slot 1 what was read back.
class PaletteFiles : public fwtest::PaletteFixture {
  protected:
    // Slot colour k is palette entry 16 + k; the entries below 16 are not part of a slot's 240
    // colours.
    plat::palette_entry slot_colour(int slot, int k) {
        plat::palette_entry e{};
        plat::get_palette_entries(palette_state().slots[slot].palette, 16 + k, 1, &e);
        return e;
    }
    std::string path(const std::string& name) const { return user_folder() + "/" + name; }
};

TEST_F(PaletteFiles, APaletteFileHoldsItsColoursLastFirst) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    // Three different channel values at a place off the middle, so a swap of channels or a wrong
    // order of colours would show.
    plat::palette_entry odd{12, 34, 56, 0};
    plat::set_palette_entries(palette_state().slots[0].palette, 16 + 5, 1, &odd);
    ASSERT_EQ(write_palette_file(0, user_folder().c_str(), 0, "odd", "An odd one",
                                 palette_state().slots[0].palette, 240, nullptr),
              1);
    // Writing also renames the slot: it now carries the file name and description just written,
    // not those of the red-blue palette it was loaded from.
    EXPECT_STREQ(get_palette_filename(0), "odd");
    EXPECT_STREQ(get_palette_name(0), "An odd one");

    const std::string b = fwtest::read_bytes(path("odd.npl"));
    // 168 bytes of header and 240 colours of 4 bytes, 1128 in all.
    ASSERT_EQ(b.size(), 168u + 960u);
    EXPECT_EQ(le32(b, 0), 240u);
    EXPECT_EQ(b.substr(4, 11), std::string("An odd one\0", 11));
    EXPECT_EQ(b.substr(84, 3), std::string("QX\0", 3));
    // Slot colour k is stored at file index 239 - k, so colour 5 is at index 234, byte 1104. Red
    // is the low byte, then green, then blue.
    EXPECT_EQ(le32(b, 168 + 4 * (239 - 5)), 12u + 34u * 256 + 56u * 65536) << "slot colour 5";
    EXPECT_EQ(le32(b, 168 + 4 * 239), 0x00FF0000u) << "slot colour 0 (blue) is the file's last";

    // Loaded into a second slot so that the original stays in slot 0 for the comparison.
    ASSERT_EQ(set_palette(window, "odd", nullptr, 1), 1);
    for (int k = 0; k < 240; ++k) {
        plat::palette_entry a = slot_colour(0, k), c = slot_colour(1, k);
        // The three channels are packed into one number so that one check covers them; the flags
        // byte is left out.
        ASSERT_EQ(a.red * 65536 + a.green * 256 + a.blue, c.red * 65536 + c.green * 256 + c.blue) << k;
    }
    int n = 0;
    // The reader turns the file order round again, so index 5 is slot colour 5. The array belongs
    // to the caller, who releases it with free.
    plat::palette_entry* colours = read_palette_colours(path("odd.npl").c_str(), &n);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(n, 240);
    EXPECT_EQ(colours[5].green, 34) << "palette order";
    std::free(colours);
}

TEST_F(PaletteFiles, AShortPaletteIsStretchedToTwoHundredFortyColours) {
    // The file's first colour, red 1, goes to the top of the slot and its last, red 3, to slot
    // colour 0. The three colours cover 237, 2 and 1 slot colours, not 80 each, so the checks
    // below pin down the exact places where one gives way to the next.
    fwtest::write_bytes(path("three.npl"),
                        palette_bytes(3, "Three", {plat::rgb(1, 0, 0), plat::rgb(2, 0, 0), plat::rgb(3, 0, 0)}));
    ASSERT_EQ(set_palette(window, "three", nullptr, 0), 1);
    // Palette entries 255 .. 19 are slot colours 239 .. 3.
    for (int k = 3; k < 240; ++k) ASSERT_EQ(slot_colour(0, k).red, 1) << k;
    EXPECT_EQ(slot_colour(0, 2).red, 2);
    EXPECT_EQ(slot_colour(0, 1).red, 2);
    EXPECT_EQ(slot_colour(0, 0).red, 3);
    plat::palette_entry fixed{};
    plat::get_palette_entries(palette_state().slots[0].palette, 13, 1, &fixed);
    EXPECT_EQ(fixed.blue, 255) << "fixed colour 13 is blue";
}

TEST_F(PaletteFiles, HeadersThatBreakARuleAreRefusedAndTheSlotKeepsItsPalette) {
    ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
    // The handle itself is kept, since a refused file must leave the same palette object in the
    // slot and not merely equal colours.
    plat::hpalette before = palette_state().slots[0].palette;
    std::vector<plat::colorref> c240(240, 0), c3(3, 0);
    // Each case breaks one rule. Counts run from 3 to 240, so 2 and 241 fail. A name must be
    // present, not all spaces, and end within its 80 bytes. The "cut" file stops at 600 bytes,
    // after 108 of the 240 colours it announces, and "tiny" is shorter than the 168-byte header.
    struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"two", palette_bytes(2, "Two", c3), "Invalid number of colours specified"},
        {"many", palette_bytes(241, "Many", std::vector<plat::colorref>(241, 0)), "Invalid number of colours specified"},
        {"blank", palette_bytes(3, "    ", c3), "Blank palette name found"},
        {"empty", palette_bytes(3, "", c3), "Improperly formatted palette name"},
        {"long", palette_bytes(3, std::string(80, 'x'), c3), "Improperly formatted palette name"},
        {"cut", palette_bytes(240, "Cut", c240).substr(0, 600), "Unable to read RGB values"},
        {"tiny", std::string(100, '\0'), "Unable to read from the palette file."},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that a message from the case before cannot satisfy the check.
        err_clear();
        fwtest::write_bytes(path(std::string(c.name) + ".npl"), c.bytes);
        int loaded = 0;
        // The slot's own palette and count are passed as the places to fill, so a load that stored
        // anything before it had checked the file would be caught below.
        EXPECT_EQ(get_palette(window, window, 0, nullptr, nullptr, user_folder().c_str(), 0, c.name,
                              &loaded, &palette_state().slots[0].palette,
                              &palette_state().slots[0].count, nullptr, nullptr, 1),
                  0)
            << c.name;
        // The depth is tested first, so a case that records no error fails as a text mismatch
        // instead of reading an entry that is not there.
        EXPECT_THAT(err_depth() ? std::string(err_entry_at(0)->message) : "", HasSubstr(c.message)) << c.name;
        EXPECT_EQ(palette_state().slots[0].palette, before) << c.name;
        EXPECT_STREQ(get_palette_filename(0), "grey");
    }
}

TEST_F(PaletteFiles, TheNewerExtensionIsReadFirst) {
    fwtest::write_bytes(path("both.pal"), palette_bytes(3, "Older", std::vector<plat::colorref>(3, 0)));
    fwtest::write_bytes(path("both.npl"), palette_bytes(3, "Newer", std::vector<plat::colorref>(3, 0)));
    ASSERT_EQ(set_palette(window, "both", nullptr, 0), 1);
    EXPECT_STREQ(get_palette_name(0), "Newer");
    // With the .npl file gone, the same name now finds the .pal file.
    std::remove(path("both.npl").c_str());
    ASSERT_EQ(set_palette(window, "both", nullptr, 0), 1);
    EXPECT_STREQ(get_palette_name(0), "Older");
}

// Goes through the name rules in turn: too long a file name, a long but allowed one, too long a
// description, and no file name at all. The errors are cleared after each refusal so that the next
// message checked is a new one.
TEST_F(PaletteFiles, WritingChecksNamesAndMakesNewNamesWhenNoneIsGiven) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    plat::hpalette pal = palette_state().slots[0].palette;
    EXPECT_EQ(write_palette_file(0, user_folder().c_str(), 0, std::string(252, 'n').c_str(), "Long",
                                 pal, 240, nullptr),
              0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid palette name detected."));
    err_clear();
    // Nine characters are stored without being cut to eight, both in the slot and on disk.
    ASSERT_EQ(write_palette_file(0, user_folder().c_str(), 0, "ninechars", "Nine", pal, 240, nullptr), 1);
    EXPECT_STREQ(get_palette_filename(0), "ninechars") << "kept whole";
    EXPECT_TRUE(std::filesystem::exists(path("ninechars.npl")));
    // A description of 80 characters leaves no room for the terminating zero in the 80-byte field,
    // so it is refused under the same message as a bad file name.
    EXPECT_EQ(write_palette_file(0, user_folder().c_str(), 0, "ok", std::string(80, 'd').c_str(), pal,
                                 240, nullptr),
              0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid palette name detected."));
    err_clear();

    // An empty file name asks the writer to make one. The slot is the only place to learn it from:
    // it has 1 to 8 characters and must not be the name the slot had before.
    ASSERT_EQ(write_palette_file(0, user_folder().c_str(), 0, "", "Brand new", pal, 240, nullptr), 1);
    const std::string made = get_palette_filename(0);
    EXPECT_GE(made.size(), 1u);
    EXPECT_LE(made.size(), 8u);
    EXPECT_TRUE(std::filesystem::exists(path(made + ".npl"))) << made;
    EXPECT_NE(made, "rb");
}

// The listing of the palette folder: whole file names, a folder spelt in
// another case, and a file that cannot be read left out of the list.
TEST_F(PaletteFiles, TheListingKeepsWholeNamesAndSkipsWhatItCannotRead) {
    fwtest::write_bytes(path("rainbow_wide.npl"),
                        palette_bytes(3, "Wide rainbow", std::vector<plat::colorref>(3, 0xFF)));
    // Too short to hold a header, as is the next one, whose extension is in capitals. Both must be
    // passed over without an error being recorded.
    fwtest::write_bytes(path("broken.npl"), "not a palette");
    fwtest::write_bytes(path("Zzz.PAL"), "neither");
    ASSERT_EQ(set_palette(window, "rainbow_wide", nullptr, 0), 1);
    EXPECT_STREQ(get_palette_name(0), "Wide rainbow");
    // The two arrays run in parallel: names[i] is the description shown to the user and files[i]
    // the file name without extension.
    char* names[max_listed_palettes] = {};
    char* files[max_listed_palettes] = {};
    int count = 0;
    // The same arrays and count are used for both spellings of the folder. A count of 4 on the
    // second pass shows that a fill starts the list afresh and does not add to it.
    for (const std::string& folder : {user_folder(), settings.root() + "USER"}) {
        err_clear();
        EXPECT_EQ(fill_palette_list(window, folder.c_str(), 0, 101, names, files, &count, 1, 0), 1)
            << folder << ": " << top_message();
        EXPECT_EQ(err_depth(), 0) << top_message();
        ASSERT_EQ(count, 4) << folder << ": grey, rainbow, rb and the wide one";
        // Found by description, so the test does not rely on the order of the list.
        int wide = -1;
        for (int i = 0; i < count; ++i)
            if (std::string(names[i]) == "Wide rainbow") wide = i;
        ASSERT_GE(wide, 0) << folder;
        EXPECT_STREQ(files[wide], "rainbow_wide") << folder;
        int loaded = 0;
        // Uses the same spelling of the folder as the listing did, so a listed name is shown to be
        // loadable from there too.
        EXPECT_EQ(get_palette(window, window, 0, nullptr, nullptr, folder.c_str(), 1, files[wide], &loaded,
                              slot_palette_address(1), slot_count_address(1), nullptr, nullptr, 1),
                  1)
            << "what is listed can be read: " << top_message();
    }
    // Releases the strings of the list; it runs once, after the last fill.
    free_palette_list(names, files, &count);
}

// Fails every write of the file layer.
class failing_writes : public plat::file_ops_forward {
  public:
    // Everything but write goes through to the real file layer, so files can still be opened,
    // closed and removed while the writes fail.
    failing_writes() : file_ops_forward(plat::posix_file_ops()) {}
    long write(int, const void*, size_t) override { return -1; }
};

TEST_F(PaletteFiles, AFailedWriteLeavesTheFileThatWasThere) {
    ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
    // Taken before the failing layer is in place, as the bytes that must survive.
    const std::string before = fwtest::read_bytes(path("rb.npl"));
    failing_writes layer;
    {
        // The layer is in force only within this block, so the checks after it use the ordinary
        // one.
        plat::scoped_file_layer scoped(layer);
        EXPECT_EQ(write_palette_file(0, user_folder().c_str(), 0, "rb", "Grey over red-blue",
                                     palette_state().slots[0].palette, 240, nullptr),
                  0);
    }
    EXPECT_EQ(fwtest::read_bytes(path("rb.npl")), before);
    // The writer works under a temporary name and must remove that file when a write fails.
    EXPECT_FALSE(std::filesystem::exists(path("rb.npl.new")));
}

TEST_F(PaletteFiles, BtmFileNames) {
    // The name starts after the last slash, backslash or underscore, so "dir/my_pal.btm" gives
    // "pal.btm". Something must stand before the extension: ".btm" and "dir/_.btm" give null, as
    // does another extension. Capitals in the extension are accepted and kept.
    struct {
        const char* path;
        const char* name;
    } cases[] = {{"C:\\p\\Rainbow.BTM", "Rainbow.BTM"}, {".btm", nullptr}, {"a.btm", "a.btm"},
                 {"dir/my_pal.btm", "pal.btm"},          {"x.bmp", nullptr}, {"dir/_.btm", nullptr}};
    for (const auto& c : cases) {
        const char* got = get_btm_fname(c.path);
        if (c.name)
            EXPECT_STREQ(got, c.name) << c.path;
        else
            EXPECT_EQ(got, nullptr) << c.path;
    }
}

// Adds a maker of test bitmaps. The tests save one with save_to_btm and read it back through
// new_combo_btm, which fills both a slot and a new bitmap.
class BtmFiles : public PaletteFiles {
  protected:
    // A bitmap of `w` x `h` with a diagonal ramp of slot colours, saved as a
    // .btm file of that name.
    COMBO_BITMAP* ramp(int w, int h) {
        // The caller owns the bitmap and must release it with destroy_combo_bitmap.
        COMBO_BITMAP* b = new_combo_bitmap(w, h);
        EXPECT_EQ(create_combo_bitmap(nullptr, b, 0, 0.0f, 1.0f, combo_dib), 1);
        std::vector<uint8_t> codes(size_t(w) * size_t(h));
        // The codes are packed w to a row without padding. The steps 7 and 3 differ, so swapped
        // rows and columns would show, and the remainder keeps each code within 0 .. 239.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) codes[size_t(r * w + c)] = uint8_t((r * 7 + c * 3) % 240);
        set_dib_data(b, 0, 0, w, h, codes.data());
        return b;
    }
};

TEST_F(BtmFiles, ASavedBitmapReadsBackTheSameAndOtherReadersSeeAnOrdinaryBitmap) {
    ASSERT_EQ(set_palette(window, "rainbow", nullptr, 0), 1);
    // The widths try the padding of rows to a multiple of 4 bytes: 30 is padded to 32, 4 needs
    // none, and 1 is padded to 4.
    for (auto [w, h] : {std::pair{30, 20}, std::pair{4, 13}, std::pair{1, 1}}) {
        COMBO_BITMAP* b = ramp(w, h);
        const std::string name = "r" + std::to_string(w) + "x" + std::to_string(h);
        ASSERT_EQ(save_to_btm(nullptr, name.c_str(), b, combo_dib), 1) << name;
        const std::string bytes = fwtest::read_bytes(path(name + ".btm"));
        const size_t row = size_t(dib_row_bytes(w));
        // The pixels start at 1078: a file header of 14 bytes, an info header of 40 and a table of
        // 256 colours of 4 bytes.
        ASSERT_EQ(bytes.size(), 1078 + row * size_t(h)) << name;
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le32(bytes, 2), bytes.size());
        EXPECT_EQ(le32(bytes, 10), 1078u);
        EXPECT_EQ(le32(bytes, 38), 2834u);
        EXPECT_EQ(le32(bytes, 46), 256u);

        // Qt's image reader sees the colour of slot colour (r*7 + c*3) at the
        // pixel (c, height-1-r): rows are stored bottom-up.
        const int r = 3 % h;
        plat::palette_entry e = slot_colour(0, r * 7 % 240);
        EXPECT_EQ(plat::testing::png_pixel(path(name + ".btm"), 0, h - 1 - r),
                  plat::rgb(e.red, e.green, e.blue)) << name;

        // Read into slot 1, so slot 0 keeps the colours the file was saved with.
        COMBO_BITMAP* back = new_combo_btm(window, name.c_str(), 1, 0.0f, 1.0f);
        ASSERT_NE(back, nullptr) << name << " " << top_message();
        ASSERT_EQ(back->width, w);
        ASSERT_EQ(back->height, h);
        // Compares whole stored rows, padding bytes included.
        EXPECT_EQ(std::memcmp(dib_pixels(back->DIB), dib_pixels(b->DIB), row * size_t(h)), 0) << name;
        EXPECT_STREQ(get_palette_name(1), (name + ".btm").c_str());
        // Every 17th colour, from 0 to 238, is a sample of the whole range.
        for (int k = 0; k < 240; k += 17) {
            plat::palette_entry a = slot_colour(0, k), c = slot_colour(1, k);
            EXPECT_EQ(plat::rgb(a.red, a.green, a.blue), plat::rgb(c.red, c.green, c.blue)) << k;
        }
        destroy_combo_bitmap(&back, combo_both);
        destroy_combo_bitmap(&b, combo_both);
    }
}

// A .btm file of a long name gives the slot its own colour table and the
// combo bitmap its pixels: palette and pixels come from the same file.
TEST_F(BtmFiles, ALongNamedBitmapBringsItsOwnPalette) {
    ASSERT_EQ(set_palette(window, "rainbow", nullptr, 0), 1);
    COMBO_BITMAP* b = ramp(8, 4);
    ASSERT_EQ(save_to_btm(nullptr, "seismic_wide", b, combo_dib), 1);
    EXPECT_TRUE(std::filesystem::exists(path("seismic_wide.btm")));
    // Slot 1 is given the grey ramp first, so the rainbow colours found there later can only have
    // come from the file.
    ASSERT_EQ(set_palette(window, "grey", nullptr, 1), 1);
    COMBO_BITMAP* back = new_combo_btm(window, "seismic_wide", 1, 0.0f, 1.0f);
    ASSERT_NE(back, nullptr) << top_message();
    EXPECT_STREQ(get_palette_filename(1), "seismic_wide");
    for (int k = 0; k < 240; k += 17) {
        plat::palette_entry a = slot_colour(0, k), c = slot_colour(1, k);
        EXPECT_EQ(plat::rgb(a.red, a.green, a.blue), plat::rgb(c.red, c.green, c.blue)) << k;
    }
    EXPECT_EQ(std::memcmp(dib_pixels(back->DIB), dib_pixels(b->DIB), size_t(dib_row_bytes(8)) * 4), 0);
    destroy_combo_bitmap(&back, combo_both);
    destroy_combo_bitmap(&b, combo_both);

    // The load of a missing file must give null even though the slot itself ends up with some
    // palette, and the message must name the file with its extension.
    err_clear();
    EXPECT_EQ(new_combo_btm(window, "no_such_bitmap", 1, 0.0f, 1.0f), nullptr)
        << "the slot fell back to another palette: there are no pixels to take";
    EXPECT_THAT(top_message(), HasSubstr("no_such_bitmap.btm"));
}

TEST_F(BtmFiles, HeaderRules) {
    ASSERT_EQ(set_palette(window, "rainbow", nullptr, 0), 1);
    COMBO_BITMAP* b = ramp(30, 20);
    ASSERT_EQ(save_to_btm(nullptr, "good", b, combo_dib), 1);
    destroy_combo_bitmap(&b, combo_both);
    const std::string good = fwtest::read_bytes(path("good.btm"));
    // Patches one 32-bit field in a copy of a good file, so the rest of each case stays valid and
    // only the patched field can cause the refusal.
    auto with = [&](size_t at, uint32_t v) {
        std::string s = good;
        set_le32(s, at, v);
        return s;
    };
    // The offsets are those of the bitmap format: 2 file size, 10 start of the pixels, 22 height,
    // 28 bits per pixel with the low half of the compression above it, 46 colours used. So
    // 0x00010004 sets 4 bits per pixel and compression 1. A file size that is off by a single byte
    // is already refused.
    struct {
        const char* name;
        std::string bytes;
        bool accepted;
        const char* message;
    } cases[] = {
        {"size1", with(2, uint32_t(good.size() + 1)), false, "Invalid bitmap file header detected."},
        {"sizetw", with(2, uint32_t(good.size() / 2)), false, "Invalid bitmap file header detected."},
        {"used0", with(46, 0), true, ""},
        {"used16", with(46, 16), false, "Invalid bitmap info header detected."},
        {"bits", with(28, 0x00010004), false, "Invalid bitmap info header detected."},
        {"offset", with(10, 54), false, "Invalid bitmap file header detected."},
        {"huge", with(22, 0x10000000), false, "Invalid bitmap info header detected."},
        {"short", good.substr(0, 40), false, "Unable to read from the bitmap file."},
    };
    for (const auto& c : cases) {
        err_clear();
        fwtest::write_bytes(path(std::string(c.name) + ".btm"), c.bytes);
        const int fh = plat::file_layer().open(path(std::string(c.name) + ".btm").c_str(), plat::f_read);
        btm_info_header info;
        // 0 stands for a refused header; any other value is the offset of the pixels.
        const uint32_t offset = read_btm_file_header(fh, &info);
        plat::file_layer().close(fh);
        EXPECT_EQ(offset != 0, c.accepted) << c.name;
        if (c.accepted) {
            // In an 8-bit bitmap 0 colours used means the full table, and the reader hands it back
            // as 256, so callers need not treat 0 themselves.
            EXPECT_EQ(info.colours_used, 256u) << c.name;
        } else {
            EXPECT_THAT(top_message(), HasSubstr(c.message)) << c.name;
        }
    }
    EXPECT_EQ(get_bmp_bit_count(path("good.btm").c_str()), 8);
    // Relies on the files the loop above has written. The negative results differ by cause: -3 for
    // a header that breaks a rule, -2 for a file that is not there, -1 for a null path.
    EXPECT_EQ(get_bmp_bit_count(path("size1.btm").c_str()), -3);
    EXPECT_EQ(get_bmp_bit_count(path("sizetw.btm").c_str()), -3) << "one size rule in both readers";
    EXPECT_EQ(get_bmp_bit_count(path("none.btm").c_str()), -2);
    EXPECT_EQ(get_bmp_bit_count(nullptr), -1);
}

} // namespace

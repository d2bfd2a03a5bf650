/*
 * Checks how curve type lists are written, read back and searched, using crvtype.prm files built
 * byte by byte in a scratch folder. Entries pass through put_curvelist to get their stored form, a
 * hand-made header with tag, marker and count goes in front, and get_curvelist loads the result
 * into the fixture's list. The tests compare bytes on the way out and fields on the way in, for
 * each file version and for damaged input. The last two tests work on lists in memory and need no
 * file. Error state outlives a single check, so it is cleared around each test and between the
 * damaged cases.
 */
#include "store/well/curve_types.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using fwtest::read_bytes;
using fwtest::scratch_dir;
using fwtest::write_bytes;

// The non-zero values are picked to differ from what the reader fills in when a file version lacks
// the field: attribute2 is 7 against 2, extra1 is 3 against 0 or 1, and floats[0] is 9.5 against
// 2.0. A test can so tell stored data from a default. Fields not set here stay zero, flags_a among
// them.
crvtype_entry kind(const char* name, int code, const char* mnemonic = "") {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.mnemonic, sizeof e.mnemonic, "%s", mnemonic);
    e.code = code;
    e.attribute1 = 0;
    e.attribute2 = 7;
    e.extra1 = 3;
    e.extra2 = 4;
    e.floats[0] = 9.5f;
    e.display_block1[0] = 42;
    std::snprintf(e.metric_units, sizeof e.metric_units, "API");
    e.metric_values[5] = 6.5;
    return e;
}

// Low byte first whatever the host's byte order, so le16(4) is 04 00.
std::string le16(int16_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
// The cast to unsigned before the shift keeps negative values well defined: le32(-1) gives four FF
// bytes, which the negative count case below relies on.
std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}

// Adds up to 57, which puts Ctrl-Z at offset 56 and the first tag character at offset 57.
constexpr size_t written_header = 54 + 2 + 1; // maker line, CR LF, Ctrl-Z; then the tag and NUL

// Each test gets a new fixture object, hence its own empty folder and empty list.
class CurveTypes : public ::testing::Test {
  protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        // Runs for tests that never read as well, so crvtype_list_free has to accept a list that
        // is still empty.
        crvtype_list_free(&list);
        err_clear();
    }

    // The stored entries of a list written in `version`.
    std::string stored(const std::vector<crvtype_entry>& entries, int version) {
        // A name other than crvtype.prm keeps this helper from touching the file that read()
        // opens.
        std::string path = dir.file("tmp.prm");
        EXPECT_EQ(
            put_curvelist(path.c_str(), entries.data(), static_cast<int>(entries.size()), version),
            1);
        std::string bytes = read_bytes(path);
        // The first NUL ends the header, because maker line and tag are plain text. The six bytes
        // after it are the two-byte marker and the four-byte count; what remains is the entries
        // alone, ready to go behind another header.
        return bytes.substr(bytes.find('\0') + 1 + 6);
    }
    void put_file(const std::string& bytes) { write_bytes(dir.file("crvtype.prm"), bytes); }
    // get_curvelist takes a folder, not a file, and the folder is passed with its closing slash.
    int read() { return get_curvelist((dir.path().string() + "/").c_str(), &list); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.count; ++i)
            out.push_back(list.entries[i].name);
        return out;
    }

    scratch_dir dir;
    crvtype_list list{};
};

// Pins the version 5 layout by offset, then reads the same file back. The offsets are part of the
// file format, so a change here means that existing files no longer load.
TEST_F(CurveTypes, WrittenEntriesHaveTheStoredLayout) {
    std::vector<crvtype_entry> entries = {kind("GAMMA RAY", 5501, "GR")};
    entries[0].flags_a = crv_a_primary | 0x8000; // bit 15 is not kept
    std::string path = dir.file("crvtype.prm");
    ASSERT_EQ(put_curvelist(path.c_str(), entries.data(), 1, 5), 1);
    std::string bytes = read_bytes(path);
    // 57 header bytes, 3 for "A3" and NUL, 6 for marker and count, and 441 for the one entry: 507
    // in all.
    ASSERT_EQ(bytes.size(), written_header + 3 + 6 + 441);
    EXPECT_EQ(bytes.substr(0, 11), "[DEF_CRV]\r\n");
    // The literal is split after \x1a because A and 3 are hex digits too and would otherwise be
    // taken into the escape. The same split appears wherever a tag starting with A or B follows
    // Ctrl-Z in a literal.
    EXPECT_EQ(bytes.substr(written_header - 1, 4), std::string("\x1a"
                                                               "A3") +
                                                       '\0');
    // Marker 4 announces a four-byte count, here 1.
    EXPECT_EQ(bytes.substr(written_header + 3, 6), le16(4) + le32(1));
    // Offsets from here on are relative to the start of the entry.
    std::string e = bytes.substr(written_header + 9);
    EXPECT_EQ(e.substr(0, 10), std::string("GAMMA RAY") + '\0');
    EXPECT_EQ(e.substr(40, 4), le32(crv_a_primary));
    EXPECT_EQ(e.substr(48, 4), le32(5501));
    EXPECT_EQ(e.substr(68, 4), std::string("API") + '\0');
    EXPECT_EQ(e.substr(196, 4), le32(42));
    EXPECT_EQ(e.substr(304, 3), std::string("GR") + '\0');
    // extra1 and extra2 follow attribute2 as four-byte values, so extra2 lies at 321 + 8 = 329.
    EXPECT_EQ(e.substr(321, 4), le32(7));
    EXPECT_EQ(e.substr(329, 4), le32(4));

    ASSERT_EQ(read(), 1);
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.entries[0].name, "GAMMA RAY");
    EXPECT_EQ(list.entries[0].flags_a, crv_a_primary);
    EXPECT_STREQ(list.entries[0].metric_units, "API");
    EXPECT_DOUBLE_EQ(list.entries[0].metric_values[5], 6.5);
    EXPECT_FLOAT_EQ(list.entries[0].floats[0], 9.5f);
    EXPECT_EQ(list.entries[0].extra2, 4);
}

// Reads the same three entries under each tag. The tag alone tells the reader how the entries are
// laid out, so it must agree with written_as; the expected fields show which values came from the
// file and which were filled in.
TEST_F(CurveTypes, EveryFileVersion) {
    std::vector<crvtype_entry> three = {kind("ONE", 5601, "O"), kind("TWO", 5602, "T"),
                                        kind("THREE", 5603, "H")};
    struct {
        const char* tag;
        int written_as; // the version whose entries the file holds
        size_t entries;
        int attribute2, extra1;
        float first_float;
    } cases[] = {
        {"", 1, 10, 2, 0, 2.0f},      // built-ins first, mnemonics made
        {"A", 2, 3, 2, 0, 9.5f},      // attributes not stored
        {"A1", 3, 3, 7, 1, 9.5f},     // extras not stored
        {"A2", 4, 7 + 3, 7, 3, 9.5f}, // five more stored first: they lie over built-ins
        {"A3", 5, 3, 7, 3, 9.5f},         {"B", 2, 3, 2, 0, 9.5f}, // any other text reads as "A"
        {"A2  \t", 4, 7 + 3, 7, 3, 9.5f}, // trailing white space does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tag '") + c.tag + "'");
        std::vector<crvtype_entry> entries = three;
        // In a version 4 file the first five entries disappear into the built-ins. Five fillers in
        // front make 8 stored entries, of which 3 are appended to the 7 built-ins, giving 10 with
        // THREE still last.
        if (c.written_as == 4) entries.insert(entries.begin(), 5, kind("FILLER", 5600));
        std::string raw = stored(entries, c.written_as);
        put_file("maker\r\n\x1a" + std::string(c.tag) + '\0' + le16(4) +
                 le32(static_cast<int32_t>(entries.size())) + raw);
        crvtype_list_free(&list);
        ASSERT_EQ(read(), 1);
        ASSERT_EQ(static_cast<size_t>(list.count), c.entries);
        // The last entry comes from the file in each case, while the first may be a built-in.
        const crvtype_entry& last = list.entries[list.count - 1];
        EXPECT_STREQ(last.name, "THREE");
        EXPECT_EQ(last.attribute2, c.attribute2);
        EXPECT_EQ(last.extra1, c.extra1);
        EXPECT_FLOAT_EQ(last.floats[0], c.first_float);
    }
}

// An empty tag marks version 1, whose list starts with seven built-ins. With no stored entry SONIC
// follows as the eighth; with three stored entries the list is 7 + 3 = 10 and SONIC is not added.
// A count of zero is therefore valid here, though the same count under "A3" is refused.
TEST_F(CurveTypes, OldestVersionAddsTheBuiltIns) {
    // The NUL is added as a separate character because a literal turned into a std::string stops
    // at its first NUL.
    put_file(std::string("maker\x1a") + '\0' + le16(4) + le32(0));
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"SYN. TRACES", "REFL. COEF.", "WAVELET", "SEISMIC TR.",
                                        "AC. IMP.", "PRE-STACK", "VORTANELS", "SONIC"}));
    const crvtype_entry& sonic = list.entries[7];
    EXPECT_EQ(sonic.code, 5500);
    EXPECT_EQ(sonic.flags_a, crv_a_primary);
    EXPECT_EQ(sonic.flags_b, 3);
    EXPECT_STREQ(sonic.metric_units, "usec/m");
    EXPECT_DOUBLE_EQ(sonic.english_values[4], 3.28084);
    EXPECT_EQ(list.entries[4].display_block1[0], 1); // AC. IMP.
    EXPECT_EQ(list.entries[3].display_block2[0], 0); // SEISMIC TR.
    EXPECT_STREQ(list.entries[0].mnemonic, "SYNTH");

    // Three equal names force the generated mnemonics apart. The first takes five letters, the
    // second six, and the third passes over the bare WAVELET and gets a letter appended.
    std::vector<crvtype_entry> waves = {kind("WAVELET", 5600), kind("WAVELET", 5601),
                                        kind("WAVELET", 5602)};
    put_file(std::string("maker\x1a") + '\0' + le16(4) + le32(3) + stored(waves, 1));
    crvtype_list_free(&list);
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(list.count, 10);
    EXPECT_STREQ(list.entries[7].mnemonic, "WAVEL");
    EXPECT_STREQ(list.entries[8].mnemonic, "WAVELE");
    EXPECT_STREQ(list.entries[9].mnemonic, "WAVELETA");
    // kind() leaves this slot at zero, so the 4 comes from the reader and not from the test data.
    EXPECT_EQ(list.entries[9].display_block1[3], 4);
}

// Seven stored entries give nine in the list: the first five supply data under the built-in names,
// PRE-STACK and VORTANELS stay as built in, and the remaining two are appended.
TEST_F(CurveTypes, VersionFourLaysItsFirstFiveOverTheBuiltIns) {
    std::vector<crvtype_entry> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(kind(("STORED" + std::to_string(i)).c_str(), 5600 + i));
    // This entry would be left out further down the list. Dropping it here would shift the ones
    // after it onto the wrong built-in names.
    seven[2].flags_a = crv_a_dropped; // the first five are never dropped
    put_file("maker\x1a"
             "A2" +
             std::string(1, '\0') + le16(4) + le32(7) + stored(seven, 4));
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"SYN. TRACES", "REFL. COEF.", "WAVELET",
                                                 "SEISMIC TR.", "AC. IMP.", "PRE-STACK",
                                                 "VORTANELS", "STORED5", "STORED6"}));
    EXPECT_EQ(list.entries[0].code, 5600); // the data are the file's
    EXPECT_EQ(list.entries[0].attribute1, 0);
    EXPECT_EQ(list.entries[1].attribute1, 2); // 0 becomes 2 for REFL. COEF. and AC. IMP.
    EXPECT_EQ(list.entries[4].attribute1, 2);
    EXPECT_EQ(list.entries[4].attribute2, 7);
    // Entry 5 lies beyond the five that are overlaid, so it keeps its built-in code instead of the
    // 5605 stored at that position.
    EXPECT_EQ(list.entries[5].code, 5035);
}

// Two separate rules remove an entry: GONE goes because of its flag, whatever other bits are set,
// while OLD has no flag and goes because of its code 5007.
TEST_F(CurveTypes, DroppedEntriesAndCountMarkers) {
    std::vector<crvtype_entry> entries = {kind("KEEP", 5601), kind("GONE", 5602), kind("OLD", 5007),
                                          kind("LAST", 5603)};
    entries[1].flags_a = crv_a_dropped | crv_a_primary;
    std::string raw = stored(entries, 5);
    const std::string head = "maker\x1a"
                             "A3" +
                             std::string(1, '\0');
    // The first le16 is the marker and the second the count itself, so the entries start two bytes
    // earlier than usual.
    put_file(head + le16(2) + le16(4) + raw); // marker 2: a two-byte count
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"KEEP", "LAST"}));
    crvtype_list_free(&list);
    put_file(head + le16(7) + le32(4) + raw); // any other marker: four bytes
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(list.count, 2);
}

// A refused file must give 0, the right error code and an empty list. Counts that don't fit the
// file and broken headers give ERR_OPEN, a list with nothing left in it gives ERR_MEMORY, and a
// file that stops inside the count gives ERR_READ.
TEST_F(CurveTypes, DamagedFilesAreRefusedWithoutACrash) {
    std::string raw = stored({kind("A", 5601), kind("B", 5602)}, 5);
    // Valid on its own, so each case that uses it fails only for the part that follows.
    const std::string head = "maker\x1a"
                             "A3" +
                             std::string(1, '\0');
    struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"count beyond the file", head + le16(4) + le32(3) + raw, ERR_OPEN},
        {"huge count", head + le16(4) + le32(0x7fffffff) + raw, ERR_OPEN},
        {"negative count", head + le16(4) + le32(-1) + raw, ERR_OPEN},
        {"header without NUL", std::string(600, 'h'), ERR_OPEN},
        {"header without Ctrl-Z", std::string("maker") + '\0' + le16(4) + le32(2) + raw, ERR_OPEN},
        {"version four with two entries",
         "maker\x1a"
         "A2" +
             std::string(1, '\0') + le16(4) + le32(2) + stored({kind("A", 1), kind("B", 2)}, 4),
         ERR_OPEN},
        {"no entry", head + le16(4) + le32(0), ERR_MEMORY},
        {"every entry dropped", head + le16(4) + le32(1) + stored({kind("OLD", 5007)}, 5),
         ERR_MEMORY},
        {"file ends in the count", head + le16(4) + "\x01", ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_file(c.bytes);
        // Must come before the read, so that the empty list checked below is the reader's result
        // for this case and no leftover.
        crvtype_list_free(&list);
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(err_code(), c.code);
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_EQ(list.count, 0);
        // Without this an error from one case could be mistaken for the result of the next.
        err_clear();
    }
}

// The scratch folder is still empty, so the first read finds no file.
TEST_F(CurveTypes, MissingFileAndOverlongFolder) {
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(err_code(), ERR_OPEN);
    EXPECT_STREQ(err_entry_at(0)->name, "get_curvelist");
    err_clear();
    // The folder has 252 characters, and crvtype.prm brings the path to 263. It has to fail like a
    // missing file does.
    std::string folder = "/" + std::string(250, 'f') + "/";
    EXPECT_EQ(get_curvelist(folder.c_str(), &list), 0);
    EXPECT_EQ(err_code(), ERR_OPEN);
}

// A file layer on which nothing can be opened for writing.
class read_only_files : public plat::file_ops_forward {
  public:
    read_only_files() : file_ops_forward(plat::posix_file_ops()) {}
    // The low two bits of flags hold the access mode. Anything but plain reading is counted and
    // answered with -1, as a failed open would be; reads go on to the real layer.
    int open(const char* path, int flags) override {
        if ((flags & 3) != plat::f_read) {
            ++refused;
            return -1;
        }
        return next_.open(path, flags);
    }
    int refused = 0;
};

// Builds a version 5 file whose maker line holds the word that triggers the upgrade, padded with
// blanks to maker_length. The count is fixed at 2, so raw must hold exactly two entries.
std::string geophysical_file(const std::string& raw, size_t maker_length) {
    std::string maker = "Geophysical maker line";
    maker.resize(maker_length, ' ');
    return maker +
           "\x1a"
           "A3" +
           std::string(1, '\0') + le16(4) + le32(2) + raw;
}

// Reading a file with the old maker line also rewrites it on disk. Only the header and the bytes
// behind the name's NUL may change, and the file keeps its length.
TEST_F(CurveTypes, MakerLineUpgradeRewritesTheHeaderAndNames) {
    std::vector<crvtype_entry> entries = {kind("GAMMA", 5601), kind("SP", 5602)};
    std::string raw = stored(entries, 5);
    // GAMMA ends with its NUL at offset 5, so offset 10 is inside the 40-byte name field but not
    // part of the name.
    raw[10] = 'x'; // garbage after the first name's NUL
    put_file(geophysical_file(raw, 60));
    ASSERT_EQ(read(), 1);
    std::string bytes = read_bytes(dir.file("crvtype.prm"));
    EXPECT_EQ(bytes.substr(0, 54), "[DEF_CRV]\r\nHolmvetric, a Division of Brenmoor         ");
    // The new line takes 54 of the 60 bytes and six blanks fill the rest, which leaves Ctrl-Z at
    // offset 60. The entries behind it need not move.
    EXPECT_EQ(bytes.substr(54, 10), std::string(6, ' ') +
                                        "\x1a"
                                        "A3" +
                                        '\0');
    // 60 maker bytes, 4 for Ctrl-Z, tag and NUL, and 6 for marker and count: the entries start at
    // 70.
    size_t first = 60 + 4 + 6;
    EXPECT_EQ(bytes.substr(first, 40), std::string("GAMMA") + std::string(35, '\0'));
    EXPECT_EQ(bytes.substr(first + 40), raw.substr(40));
    // The word is gone from the header: a second read changes nothing.
    crvtype_list_free(&list);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(read_bytes(dir.file("crvtype.prm")), bytes);
}

// Only 30 bytes stand before Ctrl-Z, too few for the 54-byte line. The list still loads, and the
// file stays as it was byte for byte.
TEST_F(CurveTypes, MakerLineUpgradeThatWouldMoveTheVersionIsSkipped) {
    std::string file = geophysical_file(stored({kind("GAMMA", 5601), kind("SP", 5602)}, 5), 30);
    put_file(file);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(read_bytes(dir.file("crvtype.prm")), file);
}

// A failed upgrade must not fail the read: the entries arrive even though the file can't be opened
// for writing.
TEST_F(CurveTypes, ReadOnlyFileIsReadAndLeftAlone) {
    std::string file = geophysical_file(stored({kind("GAMMA", 5601), kind("SP", 5602)}, 5), 60);
    put_file(file);
    read_only_files io;
    {
        plat::scoped_file_layer use(io);
        ASSERT_EQ(read(), 1);
    }
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(io.refused, 1); // only the upgrade asked to write
    EXPECT_EQ(read_bytes(dir.file("crvtype.prm")), file);
}

// Lookups by code, flags and name over one small list. The list structs borrow the vector's
// storage, so they are not passed to crvtype_list_free.
TEST_F(CurveTypes, Lookups) {
    std::vector<crvtype_entry> entries = {crvtype_sonic(), kind(" Gamma Ray ", 5501),
                                          kind("TIME", 5520)};
    entries[2].flags_a = crv_a_companion | crv_a_dropped; // bit 0 is not compared
    crvtype_list l{entries.data(), 3};
    struct {
        // Codes above 10000 and up to 20000 lose 10000, so 15500 gives 5500 and 20000 gives 10000.
        // 25500 gives the code of the companion entry, 5520; 30000 is returned unchanged and a
        // negative code gives 0.
        int code, base;
    } bases[] = {{15500, 5500}, {30000, 30000}, {25500, 5520}, {-5, 0},
                 {5501, 5501},  {20000, 10000}, {10001, 1}};
    for (const auto& b : bases)
        EXPECT_EQ(crvtype_base_code(&l, b.code), b.base) << b.code;
    // Same storage with a count of 2, which hides TIME. With no companion entry, 25500 has nothing
    // to map to.
    crvtype_list without{entries.data(), 2};
    EXPECT_EQ(crvtype_base_code(&without, 25500), 0);

    // The search goes by base code, so a derived code finds the entry it was derived from.
    EXPECT_EQ(find_curve_type(&l, 15500), &entries[0]);
    EXPECT_EQ(find_curve_type(&l, 25501), &entries[2]);
    EXPECT_EQ(find_curve_type(&l, 5999), nullptr);
    crvtype_list empty{};
    EXPECT_EQ(find_curve_type(&empty, 5500), nullptr);
    EXPECT_EQ(find_curve_type(nullptr, 5500), nullptr);

    EXPECT_EQ(find_curve_type_by_flags(crv_a_primary | crv_a_dropped, &l), 5500);
    EXPECT_EQ(find_curve_type_by_flags(1 << 5, &l), 0);
    // Flags must be equal apart from bit 0; sharing bits is not enough. A test for contained bits
    // would accept SONIC for 0, but the answer is the second entry, whose flags are 0.
    EXPECT_EQ(find_curve_type_by_flags(0, &l), 5501);

    // Case and outer white space are ignored on both sides, in the stored name and in the one
    // asked for. The whole name has to match, so GAMMA alone finds nothing.
    EXPECT_EQ(find_curve_type_by_name(&l, "gamma ray"), &entries[1]);
    EXPECT_EQ(find_curve_type_by_name(&l, "  SONIC\t"), &entries[0]);
    EXPECT_EQ(find_curve_type_by_name(&l, ""), nullptr);
    EXPECT_EQ(find_curve_type_by_name(&l, "GAMMA"), nullptr);
}

// Each round adds its result to the taken list, so the next call has to avoid it. GR itself, 26
// letters and 10 digits make 37 results, and from index 37 on the mnemonic is random.
TEST_F(CurveTypes, MnemonicsGrowThenCountThenGoRandom) {
    std::vector<crvtype_entry> taken;
    std::vector<std::string> made;
    for (int i = 0; i < 40; ++i) {
        crvtype_entry e = kind("GR", 5600 + i);
        make_crvtype_mnemonic(taken.data(), static_cast<int>(taken.size()), "GR", e.mnemonic);
        made.push_back(e.mnemonic);
        taken.push_back(e);
    }
    EXPECT_EQ(made[0], "GR");
    EXPECT_EQ(made[1], "GRA");
    EXPECT_EQ(made[2], "GRB");
    EXPECT_EQ(made[26], "GRZ");
    EXPECT_EQ(made[27], "GR0");
    EXPECT_EQ(made[36], "GR9");
    std::set<std::string> unique(made.begin(), made.end());
    EXPECT_EQ(unique.size(), made.size());
    // Random results can only be checked for their form: five characters, digits or capitals.
    for (int i = 37; i < 40; ++i) {
        EXPECT_EQ(made[i].size(), 5u);
        for (char c : made[i])
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) ||
                        std::isupper(static_cast<unsigned char>(c)));
    }

    // A long name starts with its first five characters, and a taken twelve-character mnemonic
    // doesn't collide with that.
    crvtype_entry twelve = kind("LONG", 1, "ABCDEFGHIJKL");
    char m[crvtype_mnemonic_size];
    make_crvtype_mnemonic(&twelve, 1, "ABCDEFGHIJKLMNOP", m);
    EXPECT_STREQ(m, "ABCDE");
    crvtype_entry more[] = {kind("A", 1, "ABCDE"), kind("B", 2, "ABCDEFGHIJKL")};
    std::vector<crvtype_entry> grow(more, more + 2);
    // Together with the two entries above, this takes each prefix from 5 to 12 characters, so
    // growing the prefix can't help.
    for (int n = 6; n <= 11; ++n)
        grow.push_back(kind("X", 3, std::string("ABCDEFGHIJKL").substr(0, n).c_str()));
    make_crvtype_mnemonic(grow.data(), static_cast<int>(grow.size()), "ABCDEFGHIJKLMNOP", m);
    EXPECT_STREQ(m, "ABCDEFGHIJKA"); // twelve characters: the last becomes 'A'
    // Blanks inside the name are kept and count towards the five characters.
    crvtype_entry blanks = kind("A", 1, "AB");
    make_crvtype_mnemonic(&blanks, 1, "AB  CD", m);
    EXPECT_STREQ(m, "AB  C");
}

} // namespace

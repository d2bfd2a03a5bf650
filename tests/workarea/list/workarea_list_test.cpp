/*
 * Checks the stored form of a work area's list file and the code that creates, decodes, parses and
 * upgrades it. Decoding tests work on byte strings alone, while the fixture tests put a list or
 * dictionaries on disk, open or create, and read the file back. An upgrade runs inside
 * wa_open_checked, which takes an open handle and returns the one to go on with. Item files are
 * replaced by fake_items, which must be registered with wa_set_items before the list is opened.
 * Failures show up as a wa_fault, an err_code or a recorded message box, depending on the layer.
 */
#include "workarea/list/workarea_list.h"

#include "platform/sys/file_io.h"
#include "tests/workarea/list/wa_fixture.h"
#include "workarea/list/wa_create.h"
#include "workarea/list/wa_upgrade.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;
using WorkAreaList = watest::work_area;

// Three of the four files are dictionaries; broken.ddx is passed over without an error. The
// expected order is alpha, wcdn_twp, xs_std, which follows the file names and not the titles,
// since "Cross sections" would come before "Western Canada DLS". The upper-case .DDX extension is
// found too and keeps its case in the entry.
TEST_F(WorkAreaList, CreatedListHasTheStoredLayout) {
    write_dict(dd_dir + "wcdn_twp.ddx", "Western Canada DLS", DD_WELL);
    write_dict(dd_dir + "xs_std.DDX", "Cross sections", DD_XSEC);
    write_dict(dd_dir + "alpha.ddx", "Alpha", DD_WELL);
    fwtest::write_bytes(dd_dir + "broken.ddx", "not a dictionary");
    create_work_area(wa_dir.c_str());
    ASSERT_EQ(err_code(), 0);

    const std::string bytes = list_file();
    namespace L = wa_list_layout;
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
    // so "A2" would become part of it. The text is 37 + 31 + 1 bytes, and the ten-character tag
    // brings it to 79.
    const std::string banner =
        "Holmvetrics, a Division of Brenmoor\r\n               WORK AREA LIST\r\n\x1a"
        "A2        ";
    ASSERT_EQ(banner.size(), 79u);
    EXPECT_EQ(bytes.substr(L::banner.offset, 79), banner);
    // The NUL after the 79 characters makes the header 80 bytes, and the count's width comes next.
    EXPECT_EQ(bytes[79], '\0');
    // The width is a 16-bit number giving the size of the count behind it: 4 here, so the count is
    // read as 32 bits.
    EXPECT_EQ(at16(bytes, L::count_width.offset), 4);
    EXPECT_EQ(at32(bytes, L::count.offset), 3);
    // Entries follow the count: a 16-bit length, then the text without NUL.
    std::string first = entry("DADINAME:", "Alpha", "WELL    ", "alpha.ddx");
    EXPECT_EQ(at16(bytes, L::first_entry), static_cast<int16_t>(first.size()));
    EXPECT_EQ(bytes.substr(L::first_entry + 2, first.size()), first);

    wa_list_image image = decode(bytes);
    ASSERT_EQ(image.entries.size(), 3u);
    EXPECT_EQ(image.entries[1],
              entry("DADINAME:", "Western Canada DLS", "WELL    ", "wcdn_twp.ddx"));
    EXPECT_EQ(image.entries[2], entry("DADINAME:", "Cross sections", "XSEC    ", "xs_std.DDX"));
}

// A .ddx file that is no dictionary counts as none at all. Creation must then fail with
// ERR_SETTING and leave the folder empty, so no half-made list or temporary file may remain.
TEST_F(WorkAreaList, CreationWithoutDictionariesLeavesNoList) {
    fwtest::write_bytes(dd_dir + "junk.ddx", "junk");
    create_work_area(wa_dir.c_str());
    EXPECT_EQ(err_code(), ERR_SETTING);
    EXPECT_FALSE(std::filesystem::exists(list_path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wa_dir), {}), 0);
}

// A usable dictionary is present, so creation would have something to write. The list already
// there must still come through byte for byte, and finding it is not an error.
TEST_F(WorkAreaList, CreationNeverOverwritesAList) {
    write_dict(dd_dir + "a.ddx", "A", DD_WELL);
    const std::string existing =
        list_bytes(wa_tag_current, {entry("WELLNAME:", "W1", "a", "w1.wr3")});
    put_list(existing);
    create_work_area(wa_dir.c_str());
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(list_file(), existing);
}

TEST(WorkAreaListDecode, DamagedListsAreNamed) {
    // A valid list with one entry, from which most of the damaged ones are cut. Its count width is
    // at byte 80, the count at 82 and the entry's length at 86.
    const std::string good = list_bytes(wa_tag_current, {entry("WELLNAME:", "W1", "t", "w1.wr3")});
    const size_t body = 80;
    // Each case breaks one thing and names the fault expected for it. Header and tag damage give
    // bad_header, an impossible width or count gives bad_size, and a bad entry gives bad_record.
    // For example, body + 3 keeps the width but only one byte of the four-byte count, and body + 6
    // followed by -5 is an entry with a negative length.
    struct {
        const char* what;
        std::string bytes;
        wa_fault fault;
    } cases[] = {
        {"88 bytes without NUL", std::string(100, 'x'), wa_fault::bad_header},
        {"no WORK AREA LIST",
         std::string("Some other file\x1a"
                     "A2        ",
                     26) +
             '\0' + good.substr(body),
         wa_fault::bad_header},
        {"no Ctrl-Z", std::string("WORK AREA LIST") + '\0' + good.substr(body),
         wa_fault::bad_header},
        {"unknown tag", list_bytes("B7        ", {}), wa_fault::bad_header},
        {"count width 3", good.substr(0, body) + le16(3) + good.substr(body + 2),
         wa_fault::bad_size},
        {"negative count", good.substr(0, body) + le16(4) + le32(-1), wa_fault::bad_size},
        {"count cut short", good.substr(0, body + 3), wa_fault::bad_size},
        {"length past the end", good.substr(0, good.size() - 1), wa_fault::bad_record},
        {"count beyond the entries",
         good.substr(0, body) + le16(4) + le32(2) + good.substr(body + 6), wa_fault::bad_record},
        {"negative length", good.substr(0, body + 6) + le16(-5) + "xxxxx", wa_fault::bad_record},
    };
    for (const auto& c : cases) {
        wa_list_image image;
        EXPECT_EQ(wa_decode_list(c.bytes, &image), c.fault) << c.what;
    }
    // Only as many entries as the count says are read, so bytes after the last one do no harm.
    wa_list_image image;
    EXPECT_EQ(wa_decode_list(good + "trailing bytes", &image), wa_fault::none);
    EXPECT_EQ(image.entries.size(), 1u);
}

// A list with a two-byte count must be written back with the same width. The image therefore
// carries count_width, and encoding follows it instead of always writing four bytes.
TEST(WorkAreaListDecode, CountWidthTwoReadsAndWritesSixteenBits) {
    const std::string bytes = list_bytes(wa_tag_current, {"[a]", "[b]"}, 2);
    wa_list_image image = decode(bytes);
    EXPECT_EQ(image.count_width, 2);
    ASSERT_EQ(image.entries.size(), 2u);
    std::string again;
    ASSERT_TRUE(wa_encode_list(image, &again));
    EXPECT_EQ(again, bytes);
}

// The parser goes by the place of a field, not by its label. The letter before the label is
// dropped, so MWELLNAME: gives WELLNAME:, and blanks around the name are trimmed.
TEST(WorkAreaEntries, ParseTakesFieldsByPosition) {
    wa_entry_head head;
    wa_parse_entry(entry("WELLNAME:", "  W 1  ", "wcdn_twp", "a.wr3", field('O', "KB:", "100")),
                   &head);
    EXPECT_STREQ(head.label, "WELLNAME:");
    EXPECT_STREQ(head.name, "W 1");
    EXPECT_STREQ(head.type, "wcdn_twp");
    EXPECT_STREQ(head.file, "a.wr3");

    // An entry labelled PLTMODEL: gives its label but an empty name, although m1 follows the
    // label.
    wa_parse_entry("[MPLTMODEL:m1" + del() + "MLOGFILE:x" + del() + "]", &head);
    EXPECT_STREQ(head.label, "PLTMODEL:");
    EXPECT_STREQ(head.name, "");

    // The texts end before the bracket, after it, after the code letter and inside the first
    // value. The same head is used throughout, so a.wr3 from the first call would show here if
    // parsing did not clear the file.
    for (std::string text :
         {std::string(), std::string("["), std::string("[M"), std::string("[MWELLNAME:x")}) {
        wa_parse_entry(text, &head); // cut texts stop where they end
        EXPECT_STREQ(head.file, "") << text;
    }
}

// Names are cut to 80 characters, types to 8 and files to 12. The field X76MR: has no value in the
// list and is left out of the entry instead of being written empty.
TEST(WorkAreaEntries, MakeCutsValuesAndLeavesOutUnknownCodes) {
    std::vector<dd_field> fields = {
        dd_text_field("WELLNAME:", "WELLNAME:", 40, 1), dd_text_field("C9M35:", "Wide:", 120, 2),
        dd_text_field("RM6K1:", "Tabbed:", 10, 3), dd_text_field("X76MR:", "Absent:", 10, 4)};
    // The mandatory flag chooses the letter before the label: M for this field, O for the others.
    fields[0].mandatory = 1;
    // The order lists field indices and ends at -1.
    int32_t order[] = {0, 1, 2, 3, -1};
    std::vector<ddinfo_entry> list = {attr("WELLNAME:", "W1"),
                                      attr("C9M35:", std::string(79, 'v').c_str()),
                                      attr("RM6K1:", "ab\tcd")};
    std::snprintf(list[1].value, sizeof list[1].value, "%s", std::string(79, 'v').c_str());
    const std::string long_name(100, 'n');
    // The last argument is the number of attributes in the list, three here, while the fields are
    // counted by the order array.
    wa_entry text = make_dd_wa(WA_WELL, long_name.c_str(), "wcdn_twp_long", "abcdefgh.wr3xx",
                               list.data(), fields.data(), order, 3);
    EXPECT_EQ(text,
              entry("WELLNAME:", std::string(80, 'n'), "wcdn_twp", "abcdefgh.wr3",
                    field('M', "WELLNAME:", "W1") + field('O', "Wide:", std::string(79, 'v')) +
                        field('O', "Tabbed:", "ab")));
    // A value ends at its first tab, so "ab\tcd" becomes "ab". The list is passed as writable
    // memory and is changed, which callers that use it afterwards must expect.
    EXPECT_STREQ(list[2].value, "ab") << "the value is cut in the caller's list";

    // These kinds have no dictionary, so the type passed in is ignored and a single blank is
    // stored. With a count of 0, the list, fields and order may all be null.
    for (int kind : {WA_LOGMODEL, WA_TRACEMODEL, WA_WAVELET, WA_LINE, WA_3D})
        EXPECT_NE(make_dd_wa(kind, "n", "ignored", "f", nullptr, nullptr, nullptr, 0)
                      .find("MTYPE: " + del()),
                  std::string::npos)
            << kind;
}

TEST(WorkAreaEntries, LineNamesAndFiles) {
    std::vector<wa_entry> entries = {entry("WELLNAME:", std::string(45, 'w'), "t", "w.wr3"),
                                     entry("XSECNAME:", "X1", "t", "x.xs")};
    // The 45-letter name comes back as its first 40 letters.
    EXPECT_EQ(wa_line_name(entries, 0, true), std::string(40, 'w'));
    EXPECT_EQ(wa_line_name(entries, 1, false), "X1");
    EXPECT_EQ(wa_line_filename(entries, 1, "/wa/"), "/wa/x.xs");
    // An index past the last entry gives an empty name, not an access out of bounds.
    EXPECT_EQ(wa_line_name(entries, 5, true), "");
}

// A FILENAME value holds twelve characters, however many bytes a letter
// outside ASCII takes: what an entry is made with is what its readers find.
TEST(WorkAreaEntries, FileNamesHoldTwelveCharacters) {
    // The limit counts characters, not bytes. The third name has 13 characters and loses its last,
    // keeping 12 that take 15 bytes; the fourth has exactly 12 in 20 bytes and stays whole.
    // Cutting at 12 bytes would lose the extension or split a letter.
    struct {
        const char* file;
        const char* kept;
    } cases[] = {
        {"abcdefgh.wr3xx", "abcdefgh.wr3"},
        {"\u00E6r\u00F8-1000.wr3", "\u00E6r\u00F8-1000.wr3"},
        {"\u00E6r\u00F8sk\u00F8bi.wr3x", "\u00E6r\u00F8sk\u00F8bi.wr3"},
        {"\u5927\u5E86\u6CB9\u75301000.wr3", "\u5927\u5E86\u6CB9\u75301000.wr3"},
        {"\xC6r\xF8-1000.wr3x", "\xC6r\xF8-1000.wr3"}, // not UTF-8: a byte a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The limit is checked in three places: making an entry, parsing one and building its
        // path. The last two get an entry holding the uncut name, so each reader has to cut for
        // itself.
        wa_entry text = make_dd_wa(WA_WELL, "W", "t", c.file, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(text, entry("WELLNAME:", "W", "t", c.kept));
        wa_entry_head head;
        wa_parse_entry(entry("WELLNAME:", "W", "t", c.file), &head);
        EXPECT_STREQ(head.file, c.kept);
        EXPECT_EQ(wa_line_filename({entry("WELLNAME:", "W", "t", c.file)}, 0, "/wa/"),
                  std::string("/wa/") + c.kept);
    }
}

// A name must stay a single component within its folder. Separators of both kinds, a drive colon,
// the empty name and the two dot names are refused, but dots inside a name such as a..b are fine.
TEST(WorkAreaEntries, SafeNames) {
    for (const char* good : {"w1.wr3", "dd12.ddx", "a..b"})
        EXPECT_TRUE(wa_safe_name(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "C:x"})
        EXPECT_FALSE(wa_safe_name(bad)) << bad;
}

// Older lists end fields with a comma, which values may contain as well. A comma is converted only
// where a new field or the closing bracket follows: the one before MTYPE: becomes DEL, while those
// in "Smith, Jones", "1,5" and "a, b, c" stay. The text is changed in place.
TEST(WorkAreaUpgrade, CommasThatEndFieldsBecomeDel) {
    std::string text = "[MWELLNAME:Smith, Jones,MTYPE:wcdn_twp,MFILENAME:a.wr3,]";
    wa_convert_commas(text);
    EXPECT_EQ(text, entry("WELLNAME:", "Smith, Jones", "wcdn_twp", "a.wr3"));
    std::string attrs = "[MWELLNAME:W,MTYPE:t,MFILENAME:f,OKB:1,5,OLoc:a, b, c,]";
    wa_convert_commas(attrs);
    EXPECT_EQ(attrs, entry("WELLNAME:", "W", "t", "f",
                           field('O', "KB:", "1,5") + field('O', "Loc:", "a, b, c")));
}

TEST_F(WorkAreaList, OldestListIsUpgradedOnceOnOpen) {
    put_list(list_bytes("", {"[MWELLNAME:W, 1,MTYPE:t,MFILENAME:w1.wr3,]",
                             "[MDADINAME:D,MTYPE:WELL    ,MFILENAME:d.ddx,]"}));
    int fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
    // The handle passed in is given up to the call; from here on only the returned one is used and
    // closed.
    fh = wa_open_checked(fh, wa_dir.c_str(), wa_mode_read);
    ASSERT_GE(fh, 0);
    int16_t width;
    int32_t count;
    // After an upgrade the returned handle stands at the count, so the count and then the entries
    // can be read without seeking.
    ASSERT_TRUE(wa_read_count(fh, &width, &count));
    EXPECT_EQ(count, 2);
    std::string text;
    ASSERT_EQ(_get_entry(fh, text), 0);
    EXPECT_EQ(text, entry("WELLNAME:", "W, 1", "t", "w1.wr3"));
    plat::file_layer().close(fh);

    // The file itself is read again, to show that the upgrade reached the disk and not just the
    // open handle. The temporary file must be gone by then.
    wa_list_image image = list_image();
    EXPECT_EQ(image.tag, wa_tag_current);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "watemp.zzz"));
    EXPECT_TRUE(boxes.empty());
}

// Well entries of an A1 list are made anew from the well files, while the dictionary entry is
// carried over unchanged. The generated identifier becomes the entry's name, and the old
// identifier OLDID moves into the well's name.
TEST_F(WorkAreaList, A1ListRebuildsWellEntriesFromTheirFiles) {
    fake_items items;
    wa_set_items(&items);
    write_dict(dd_dir + "wcdn_twp.ddx", "DLS", DD_WELL);
    auto& w = items.add(wa_dir + "w1.wr3", WA_WELL);
    std::snprintf(w.info.identifier, sizeof w.info.identifier, "OLDID");
    std::snprintf(w.info.dict_name, sizeof w.info.dict_name, "wcdn_twp");
    std::snprintf(w.info.name, sizeof w.info.name, "Well one");
    // This differs from the stored KB: attribute "0" on purpose. The rebuilt entry must show
    // 12.50, so the value comes from the well's info record.
    w.info.kb = 12.5f;
    w.db = {attr("WELLNAME:", "Well one"), attr("KB:", "0"), attr("KB_UNITS:", "F"),
            attr("LONGITUDE:", "0"), attr("LATITUDE:", "0")};
    w.has_db = true;
    w.dd = make_dict("stored", DD_WELL);
    w.has_dd = true;
    const std::string dict_entry = entry("DADINAME:", "DLS", "WELL    ", "wcdn_twp.ddx");
    put_list(
        list_bytes(wa_tag_a1, {entry("WELLNAME:", "OLDID", "wcdn_twp", "w1.wr3"), dict_entry}));

    int fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
    fh = wa_open_checked(fh, wa_dir.c_str(), wa_mode_read);
    ASSERT_GE(fh, 0);
    plat::file_layer().close(fh);

    wa_list_image image = list_image();
    EXPECT_EQ(image.tag, wa_tag_current);
    ASSERT_EQ(image.entries.size(), 2u);
    wa_entry_head head;
    wa_parse_entry(image.entries[0], &head);
    EXPECT_STREQ(head.name, "GEN-Well one");
    EXPECT_STREQ(w.info.identifier, "GEN-Well one");
    EXPECT_STREQ(w.info.name, "OLDID") << "the old identifier becomes the well name";
    EXPECT_NE(image.entries[0].find(field('O', "KB:", "12.50     ")), std::string::npos)
        << image.entries[0];
    EXPECT_EQ(image.entries[1], dict_entry);

    // The next opening finds the current version and writes nothing.
    const std::string before = list_file();
    // The count of writes to the well shows that a second opening does not change the item, which
    // comparing the list alone would miss.
    int writes = w.writes;
    fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
    fh = wa_open_checked(fh, wa_dir.c_str(), wa_mode_read);
    ASSERT_GE(fh, 0);
    plat::file_layer().close(fh);
    EXPECT_EQ(list_file(), before);
    EXPECT_EQ(w.writes, writes);
}

// The listed dictionary of the stored title has its further field in another
// place; the attribute follows its label. The oldest lists reach this step
// once their commas are converted, and their dictionary entries are found.
TEST_F(WorkAreaList, ASyncMovesAttributesToTheListedDictionary) {
    struct {
        const char* what;
        std::string list;
    } cases[] = {
        {"A list", list_bytes(wa_tag_a, {entry("WELLNAME:", "W1", "t", "w1.wr3"),
                                         entry("DADINAME:", "DLS", "WELL    ", "new.ddx")})},
        {"oldest list", list_bytes(wa_tag_oldest, {"[MWELLNAME:W1,MTYPE:t,MFILENAME:w1.wr3,]",
                                                   "[MDADINAME:DLS,MTYPE:WELL    ,MFILENAME:new.ddx,]"})},
    };
    // The listed dictionary has seven fields, with C9M35: in the last place; the well's stored one
    // has six, with C9M35: at index 5.
    write_dict(
        wa_dir + "new.ddx", "DLS", DD_WELL,
        {dd_text_field("ZZZZ1:", "Other:", 10, 6), dd_text_field("C9M35:", "Field:", 10, 7)});
    for (const auto& c : cases) {
        fake_items items;
        wa_set_items(&items);
        auto& w = items.add(wa_dir + "w1.wr3", WA_WELL);
        // The stored title has trailing blanks and must still match the listed title "DLS".
        w.dd = make_dict("DLS   ", DD_WELL, {dd_text_field("C9M35:", "Field:", 10, 6)});
        w.has_dd = true;
        w.db = {attr("WELLNAME:", "W1"), attr("KB:", "1"),       attr("KB_UNITS:", "F"),
                attr("LONGITUDE:", "2"), attr("LATITUDE:", "3"), attr("C9M35:", "north")};
        w.has_db = true;
        put_list(c.list);

        int fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
        fh = wa_open_checked(fh, wa_dir.c_str(), wa_mode_read);
        ASSERT_GE(fh, 0) << c.what;
        plat::file_layer().close(fh);
        EXPECT_EQ(list_image().tag, wa_tag_current) << c.what;
        // The attributes grow from six to seven. Index 5 belongs to Other:, which the well has no
        // value for, so its code stays empty, and "north" moves from 5 to 6.
        ASSERT_EQ(w.db.size(), 7u) << c.what;
        EXPECT_STREQ(w.db[0].value, "W1") << c.what;
        EXPECT_STREQ(w.db[5].code, "") << c.what;
        EXPECT_STREQ(w.db[6].code, "C9M35:") << c.what;
        EXPECT_STREQ(w.db[6].value, "north") << c.what;
        EXPECT_EQ(w.dd.header.field_count, 7) << c.what;
        // The fake items live for one pass only, so they must be unregistered before they go out
        // of scope.
        wa_set_items(nullptr);
    }
}

// The two dictionaries lie in different folders, olddd.ddx in the dictionary folder and xs.ddx in
// the work area, and both must be found. The entry of gone.wr3 has no item behind it; it stays in
// the list and raises neither an error nor a box.
TEST_F(WorkAreaList, AStepUpgradesDictionariesAndCrossSections) {
    fake_items items;
    wa_set_items(&items);
    write_dict(dd_dir + "olddd.ddx", "Old well", DD_WELL); // KB, latitude, longitude still text
    write_dict(wa_dir + "xs.ddx", "XS", DD_XSEC, {dd_text_field("Q1234:", "Line:", 8, 6)});
    auto& x = items.add(wa_dir + "x1.xsc", WA_XSEC);
    x.dd = make_dict("XS", DD_XSEC);
    x.has_dd = true;
    x.db = {attr("XSECNAME:", "X1"), attr("KB:", ""), attr("KB_UNITS:", ""), attr("LONGITUDE:", ""),
            attr("LATITUDE:", "")};
    x.has_db = true;
    put_list(list_bytes(wa_tag_a, {entry("DADINAME:", "Old well", "WELL    ", "olddd.ddx"),
                                   entry("XSECNAME:", "X1", "XS", "x1.xsc"),
                                   entry("DADINAME:", "XS", "XSEC    ", "xs.ddx"),
                                   entry("WELLNAME:", "gone", "t", "gone.wr3")}));
    int fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
    fh = wa_open_checked(fh, wa_dir.c_str(), wa_mode_read);
    ASSERT_GE(fh, 0);
    plat::file_layer().close(fh);
    EXPECT_EQ(list_image().tag, wa_tag_current);
    EXPECT_EQ(list_image().entries.size(), 4u);

    data_dict upgraded{};
    ASSERT_EQ(dd_read_dict((dd_dir + "olddd.ddx").c_str(), &upgraded), 0);
    // Field 1 was written as text and is now a real number in the dictionary file itself.
    EXPECT_EQ(upgraded.fields[1].kind, DD_REAL);
    dd_free(&upgraded);
    EXPECT_EQ(x.dd.header.field_count, 6)
        << "the listed dictionary of the same title took the stored one's place";
    // The listed dictionary has one field more than the stored one, so an attribute with an empty
    // code is added at index 5.
    ASSERT_EQ(x.db.size(), 6u);
    EXPECT_STREQ(x.db[0].value, "X1");
    EXPECT_STREQ(x.db[5].code, "");
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkAreaList, CorruptListIsReportedAndLeftAlone) {
    // The entry's text starts at byte 88, after the header, width, count and length. Cutting at 95
    // leaves seven bytes of it, so the header and count are still good and the record is what
    // fails.
    const std::string damaged =
        list_bytes(wa_tag_a1, {entry("WELLNAME:", "W", "t", "w.wr3")}).substr(0, 95);
    put_list(damaged);
    int fh = plat::file_layer().open(list_path().c_str(), plat::f_read);
    EXPECT_EQ(wa_open_checked(fh, wa_dir.c_str(), wa_mode_read), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Work area list corrupted: Bad record");
    EXPECT_EQ(boxes[0].caption, "Work Area Read");
    // The failure is reported by the box and the -1 alone; no error stays set for the caller.
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(list_file(), damaged);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "watemp.zzz"));
}

} // namespace

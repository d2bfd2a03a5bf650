// Cross-section files as the work-area list reads and writes them, through
// the built-in table: real files made by the tests.
#include "store/well/well_dd_records.h"
#include "store/xsection/xsec_file.h"
#include "tests/workarea/list/wa_fixture.h"
#include "workarea/list/wa_add.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;

// Works on real cross-section files through wa_items(), with no fake installed. Tests make a file
// with make_xsec, add it to the list or change its records, then look at the resulting entry text.
class XsecItems : public work_area {
  protected:
    void SetUp() override {
        work_area::SetUp();
        // The adding tests refer to this dictionary as "other", without folder or ending.
        write_dict(dd_dir + "other.ddx", "Other", DD_XSEC);
    }
    std::string path(const char* file) const { return wa_dir + file; }

    // A cross-section file holding the attributes and, when given, a
    // dictionary with one field beyond the standard five.
    void make_xsec(const char* file, const std::vector<ddinfo_entry>& db, bool with_dd) {
        xsec_info info{};
        std::snprintf(info.name, sizeof info.name, "%s", "Section");
        info.well_count = 1;
        r3_handle h = xsec_create(path(file).c_str(), &info);
        // A creation failure stops the helper here, before any record is written to a bad handle.
        ASSERT_GT(h, 0);
        ASSERT_EQ(err_code(), 0);
        // An empty vector writes no attribute record at all, which is the state the round-trip
        // test starts from.
        if (!db.empty()) xsec_put_db(h, db.data(), static_cast<int>(db.size()));
        if (with_dd) {
            // The field has the code C1: and the label Basin:. Attributes are stored under the
            // code, while the list entry shows the label, so the entry tests prove that the two
            // were joined.
            data_dict d = make_dict("Other", DD_XSEC, {dd_text_field("C1:", "Basin:", 10, 6)});
            DD_PUT_REC(h, REC_XSEC_DD, &d);
            dd_free(&d);
        }
        // The results of the put calls are not looked at, so the error stack is what reveals a
        // failed write.
        ASSERT_EQ(err_code(), 0);
        xsec_close(h);
    }
    std::vector<std::string> xsec_entries() {
        std::vector<std::string> out;
        for (const auto& e : list_image().entries)
            if (e.rfind("[MXSECNAME:", 0) == 0) out.push_back(e);
        return out;
    }
    // The codes follow the field order of make_dict, the five standard ones first, so C1: lands at
    // index 5.
    static std::vector<ddinfo_entry> attrs(const char* name, const char* basin) {
        return {attr("WELLNAME:", name), attr("KB:", "1.00"),      attr("KB_UNITS:", "M"),
                attr("LONGITUDE:", "3"), attr("LATITUDE:", "4"), attr("C1:", basin)};
    }
};

TEST_F(XsecItems, AttributesAndDictionaryRoundTripThroughTheFile) {
    make_xsec("x1.xs3", {}, false);
    wa_item_files& items = wa_items();
    int h = items.open(path("x1.xs3").c_str(), WA_XSEC, true);
    ASSERT_GE(h, 0);
    std::vector<ddinfo_entry> list;
    data_dict dict{};
    // A file without the records has none, and that is no fault.
    EXPECT_FALSE(items.get_db(h, WA_XSEC, &list));
    EXPECT_FALSE(items.get_dd(h, WA_XSEC, &dict));
    EXPECT_EQ(err_code(), 0);
    data_dict written = make_dict("Other", DD_XSEC, {dd_text_field("C1:", "Basin:", 10, 6)});
    EXPECT_TRUE(items.put_db(h, WA_XSEC, attrs("X1", "North")));
    EXPECT_TRUE(items.put_dd(h, WA_XSEC, written));
    // Closing before the next open means that the values read below come from the file and not
    // from the handle that wrote them.
    items.close(h, WA_XSEC);

    h = items.open(path("x1.xs3").c_str(), WA_XSEC, false);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(items.get_db(h, WA_XSEC, &list));
    ASSERT_TRUE(items.get_dd(h, WA_XSEC, &dict));
    items.close(h, WA_XSEC);
    // Five standard attributes plus C1: make six, and the dictionary has the same number of
    // fields.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_STREQ(list[5].code, "C1:");
    EXPECT_STREQ(list[5].value, "North");
    ASSERT_EQ(dict.header.field_count, 6);
    EXPECT_STREQ(dict.fields[5].label, "Basin:");
    EXPECT_STREQ(dict.header.title, "Other");
    // Both dictionaries belong to the test: one was filled by get_dd, the other built by
    // make_dict.
    dd_free(&dict);
    dd_free(&written);
}

TEST_F(XsecItems, OpeningRefusesWhatIsNotACrossSection) {
    fwtest::write_bytes(path("junk.xs3"), std::string(600, 'x'));
    EXPECT_LT(wa_items().open(path("junk.xs3").c_str(), WA_XSEC, false), 0);
    EXPECT_NE(err_code(), 0);
    // Clears the error of the junk file, so the check on the missing file below sees an error of
    // its own.
    err_clear();
    EXPECT_LT(wa_items().open(path("none.xs3").c_str(), WA_XSEC, false), 0);
    EXPECT_NE(err_code(), 0);
}

TEST_F(XsecItems, AddingTakesAttributesAndDictionaryFromTheFile) {
    make_xsec("x1.xs3", attrs("X1", "North"), true);
    // No attributes are passed in, so North can reach the entry from the file alone.
    add_wa_entry(WA_XSEC, "X1", "x1.xs3", "other", wa_dir.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(err_code(), 0);
    auto entries = xsec_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(field('O', "Basin:", "North")), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("MFILENAME:x1.xs3"), std::string::npos) << entries[0];
}

TEST_F(XsecItems, AddingAgainRebuildsTheEntryFromTheChangedFile) {
    make_xsec("x1.xs3", attrs("X1", "North"), true);
    add_wa_entry(WA_XSEC, "X1", "x1.xs3", "other", wa_dir.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(err_code(), 0);
    int h = wa_items().open(path("x1.xs3").c_str(), WA_XSEC, true);
    ASSERT_GE(h, 0);
    // Replaces the attributes only; the dictionary record that links C1: to Basin: stays as
    // make_xsec wrote it.
    ASSERT_TRUE(wa_items().put_db(h, WA_XSEC, attrs("X1", "South")));
    wa_items().close(h, WA_XSEC);

    add_wa_entry(WA_XSEC, "X1", "x1.xs3", "other", wa_dir.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(err_code(), 0);
    auto entries = xsec_entries();
    // The second add replaces the entry of the same file: there is still one, with South in it and
    // no trace of North.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(field('O', "Basin:", "South")), std::string::npos) << entries[0];
    EXPECT_EQ(entries[0].find("North"), std::string::npos) << entries[0];
}

} // namespace

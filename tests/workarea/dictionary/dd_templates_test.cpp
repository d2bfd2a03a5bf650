#include "workarea/dictionary/dd_templates.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "tests/support/plain_user.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fwtest::scratch_dir;

// A dictionary whose fields carry the given codes, with the two templates.
struct dict_fixture {
    data_dict d{};
    std::vector<ddinfo_entry> list;

    dict_fixture(std::initializer_list<std::pair<const char*, const char*>> attributes,
                 const char* file_t, const char* id_t, const char* title = "TEST") {
        d.header.kind = DD_WELL;
        d.header.field_count = static_cast<int>(attributes.size());
        std::snprintf(d.header.filename_template, dd_template_size, "%s", file_t);
        std::snprintf(d.header.wellid_template, dd_template_size, "%s", id_t);
        std::snprintf(d.header.title, dd_title_size, "%s", title);
        for (auto [code, value] : attributes) {
            ddinfo_entry e{};
            std::snprintf(e.code, sizeof e.code, "%s", code);
            std::snprintf(e.value, sizeof e.value, "%s", value);
            list.push_back(e);
        }
    }
    std::string filename(const std::string& folder) {
        char out[dd_filename_size];
        dd_gen_filename(&d, list.data(), static_cast<int>(list.size()), out, folder.c_str());
        return out;
    }
    std::string wellid() {
        char out[dd_wellid_size];
        dd_gen_wellid(&d, list.data(), static_cast<int>(list.size()), out);
        return out;
    }
};

class Templates : public ::testing::Test {
  protected:
    void SetUp() override {
        err_clear();
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
    }
    void touch(const std::string& name) { fwtest::write_bytes(dir.file(name), "x"); }
    std::string folder() const { return dir.path().string() + "/"; }

    scratch_dir dir;
    std::vector<plat::message_box_request> boxes;
    int answer = plat::id_ok;
};

TEST_F(Templates, FileNameIsNumberedPastTheGreatestMatch) {
    dict_fixture f({{"C9M35:", "Ab-1 "}}, "C9M35:_5_V_3_w_1_r_1_3_1", "");
    EXPECT_EQ(f.filename(folder()), "ab-1-000.wr3");
    touch("ab-1-00z.wr3");
    touch("ab-1-005.wr3");
    touch("ab-1-0100.wr3"); // one place too many: no match
    EXPECT_EQ(f.filename(folder()), "ab-1-010.wr3");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Templates, CounterMatchesIgnoreCaseAndCarryAcrossTheDot) {
    {
        dict_fixture f({{"C9M35:", "Ab-1"}}, "C9M35:_5_V_3_w_1_r_1_3_1", "");
        touch("AB-1-003.WR3");
        EXPECT_EQ(f.filename(folder()), "ab-1-004.wr3");
    }
    {
        dict_fixture f({{"NAME:", "abcdef"}}, "NAME:_6_V_4", "");
        touch("abcdef0z.zz");
        EXPECT_EQ(f.filename(folder()), "abcdef10.00");
    }
    {
        dict_fixture f({{"NAME:", "q"}}, "NAME:_1_V_2", "");
        touch("qzz.");
        EXPECT_EQ(f.filename(folder()), "q00."); // every place carried
    }
}

// Names take their first characters, not bytes: a letter outside ASCII
// stays a letter, in lower case; every other character is one '-', and so
// is each byte that is not part of valid UTF-8. Plain ASCII names come out
// as they always have.
TEST_F(Templates, NamesTakeCharacters) {
    const char* const well = "WELLNAME:_5_V_3_w_1_r_1_3_1";
    struct {
        const char* templ;
        const char* value;
        const char* name;
    } cases[] = {
        // ASCII, as before
        {well, "Ab-1 ", "ab-1-000.wr3"},
        {well, "TROLL A-12", "troll000.wr3"},
        {well, "x", "x----000.wr3"},
        {well, "", "-----000.wr3"},
        {well, " a.b/c", "-a-b-000.wr3"},
        {well, "W#7!\tz \t ", "w-7--000.wr3"},
        {well, "mIxEd_Case", "mixed000.wr3"},
        {"WELLNAME:_10", "Oseberg Sor", "oseberg-.so"},
        {"WELLNAME:_5L", "Gullfaks C", "aks-c."},
        {"WELLNAME:_5L", "ab ", "---ab."},
        // letters outside ASCII
        {well, "\u00C6r\u00F8-1", "\u00E6r\u00F8-1000.wr3"},
        {well, "\u041F\u0440\u0438\u043E\u0431\u0441\u043A\u0430\u044F 12",
         "\u043F\u0440\u0438\u043E\u0431000.wr3"},
        {well, "\u0394\u03AE\u03BB\u03BF\u03C2 A", "\u03B4\u03AE\u03BB\u03BF\u03C2000.wr3"},
        {well, "Kvit\u00D8ya", "kvit\u00F8000.wr3"}, // the fifth character is two bytes
        {well, "\u5927\u5E86\u6CB9\u7530 1", "\u5927\u5E86\u6CB9\u7530-000.wr3"},
        {well, "\U00010400b", "\U00010428b---000.wr3"}, // four bytes, with a lower case
        {"WELLNAME:_3L", "Troms\u00F8", "ms\u00F8."},
        {"WELLNAME:_10", "\u00C6r\u00F8sk\u00F8bing", "\u00E6r\u00F8sk\u00F8bi.ng"},
        // everything else outside ASCII is one '-' a character
        {well, "A\u00B0B\u20AC\u00A0C", "a-b--000.wr3"},     // degree, euro, no-break space
        {well, "\u2116\u0663\u0664x\u0301", "---x-000.wr3"}, // numero, Arabic digits, a mark
        // bytes that are not valid UTF-8: one '-' each, as before
        {well, "\xC6r\xF8-1", "-r--1000.wr3"}, // Windows-1252
        {well, "a\xC0\xAF-b", "a---b000.wr3"},     // an overlong '/'
        {well, "\xED\xA0\x80xy", "---xy000.wr3"}, // a surrogate
        {well, "ab\xE2\x82", "ab---000.wr3"},     // cut short: each byte counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.templ) + " " + c.value);
        dict_fixture f({{"WELLNAME:", c.value}}, c.templ, "");
        EXPECT_EQ(f.filename(folder()), c.name);
    }
}

// A name is taken in its composed form and its file name holds no capital:
// typed with combining marks it gives the file name of its composed form; a
// capital whose lower case is a letter and a mark (the dotted capital I)
// or that has no lower case of its own gives the plain small letter, one
// character for one.
TEST_F(Templates, NamesAreComposedAndLowered) {
    const char* const well = "WELLNAME:_5_V_3_w_1_r_1_3_1";
    struct {
        const char* value;
        const char* name;
    } cases[] = {
        {"\u0130zmir-2", "izmir000.wr3"},
        {"I\u0307zmir-2", "izmir000.wr3"},   // the same, decomposed
        {"D\u0130YARBAKIR", "diyar000.wr3"}, // the dotted capital inside a name
        {"\u0131\u011Fd\u0131r", "\u0131\u011Fd\u0131r000.wr3"}, // dotless small i stays
        {"M\u00FCnster", "m\u00FCnst000.wr3"},
        {"Mu\u0308nster", "m\u00FCnst000.wr3"}, // decomposed: five characters still
        {"\u00C5sgard", "\u00E5sgar000.wr3"},
        {"A\u030Asgard", "\u00E5sgar000.wr3"},
        {"\u212Bsgard", "\u00E5sgar000.wr3"}, // the angstrom sign is the letter
        {"Vie\u0323\u0302t 1", "vi\u1EC7t-000.wr3"}, // two marks on one letter
        {"\u1112\u1161\u11AB 7", "\uD55C-7--000.wr3"}, // Hangul letters joined
        {"\u2102ove", "cove-000.wr3"},                 // a capital without a small form
        {"x\u0301yz", "x-yz-000.wr3"},                 // a mark with no composed form
        {"\u01C5ab", "\u01C6ab--000.wr3"},              // a title-case letter
        {"Ab\xC6\u0308", "ab---000.wr3"},               // a stray byte, then a lone mark
        // letters that normalisation form C leaves apart from their marks:
        // one letter each, however typed
        {"\u0958-2", "\u0958-2--000.wr3"},                 // Devanagari qa
        {"\u0915\u093C-2", "\u0958-2--000.wr3"},           // the same, decomposed
        {"\uFB2Aalom", "\uFB2Aalom000.wr3"},                // Hebrew shin with shin dot
        {"\u05E9\u05C1alom", "\uFB2Aalom000.wr3"},         // the same, decomposed
        {"\uFB2C1", "\uFB2C1---000.wr3"},                   // with a dagesh as well
        {"\u05E9\u05C1\u05BC1", "\uFB2C1---000.wr3"},      // typed in another order
        {"\u09DC\u09BF", "\u09DC----000.wr3"},             // Bengali rra and a vowel sign
        {"\u09A1\u09BC\u09BF", "\u09DC----000.wr3"},       // the same, decomposed
        {"\u0958\u094D\u0937", "\u0958-\u0937--000.wr3"},  // a mark after it stays a '-'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        dict_fixture f({{"WELLNAME:", c.value}}, well, "");
        EXPECT_EQ(f.filename(folder()), c.name);
    }
    // One well, however typed: the counter goes on past its composed name.
    touch("izmir000.wr3");
    dict_fixture decomposed({{"WELLNAME:", "I\u0307zmir-2"}}, well, "");
    EXPECT_EQ(decomposed.filename(folder()), "izmir001.wr3");
    touch("\u0958-2--000.wr3"); // as an earlier build named the precomposed letter
    dict_fixture qa({{"WELLNAME:", "\u0915\u093C-2"}}, well, "");
    EXPECT_EQ(qa.filename(folder()), "\u0958-2--001.wr3");
    EXPECT_TRUE(boxes.empty());
}

// The joined text is cut at its limit between two characters, never inside
// one.
TEST_F(Templates, LimitCutKeepsWholeCharacters) {
    dict_fixture f({{"A:", ""}, {"B:", "\u5927"}}, "A:_1021_B:_1", ""); // three bytes at 1021
    EXPECT_EQ(f.filename(folder()), "--------." + std::string(1013, '-'));
}

// A folder holding names outside ASCII: the counter goes on past them, and
// a name that differs only in an ASCII letter's case still counts.
TEST_F(Templates, CounterGoesOnPastNamesOutsideAscii) {
    dict_fixture f({{"WELLNAME:", "\u00C6r\u00F8-1"}}, "WELLNAME:_5_V_3_w_1_r_1_3_1", "");
    touch("\u00E6r\u00F8-1000.wr3");
    touch("\u00E6r\u00F8-100z.WR3");
    touch("--r--005.wr3");            // the old name of the same well: another name
    touch("\u00E6r\u00F8-10000.wr3"); // one place too many
    EXPECT_EQ(f.filename(folder()), "\u00E6r\u00F8-1010.wr3");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Templates, DotIsPlacedAfterTheEighthCharacter) {
    struct {
        const char* value;
        const char* name;
    } cases[] = {{"abcdefgh", "abcdefgh."}, {"abcdefghijk", "abcdefgh.ijk"}, {"abc", "abc."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string templ = "NAME:_" + std::to_string(std::strlen(c.value));
        dict_fixture f({{"NAME:", c.value}}, templ.c_str(), "");
        EXPECT_EQ(f.filename(folder()), c.name);
    }
}

TEST_F(Templates, XPiecesInIdentifiersAndFileNames) {
    struct {
        const char* value;
        char id, file;
    } cases[] = {{"1", '1', '1'},  {"9", '9', '9'},  {"10", '0', '0'}, {"11", 'A', 'a'},
                 {"16", 'F', 'f'}, {"17", '*', '-'}, {"0", '*', '-'},  {"12 ", 'B', 'b'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        dict_fixture f({{"NUM:", c.value}}, "NUM:_1X", "NUM:_1x");
        EXPECT_EQ(f.wellid(), std::string(1, c.id));
        EXPECT_EQ(f.filename(folder()), std::string(1, c.file) + ".");
    }
}

TEST_F(Templates, PiecesByFlag) {
    struct {
        const char* templ;
        const char* value;
        const char* id;
        const char* file;
    } cases[] = {
        {"V:_3L", "ABCDE", "CDE", "cde."}, // last characters
        {"V:_5L", "AB", "AB", "---ab."},   // short value: whole / padded on the left
        {"V:_5", "A b", "A b", "a-b--."},  // first characters, padded on the right
        {"V:_12L", "ABCDEFGHIJKLMN", "ABCDEFGHIJKL", "abcdefgh.ijkl"}, // no flag after two digits
        {"V:_2_t_1_T_1_x_1", "AB", "ABtTx", "abggx."}, // literals and the type letter
        {"V:_2_V_2", "AB", "ABV", "ab00."},
        {"__V:__2___", "AB", "AB", "ab."}, // runs of '_' separate once
        {"MISSING:_3", "AB", "---", "---."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        dict_fixture f({{"V:", c.value}}, c.templ, c.templ);
        EXPECT_EQ(f.wellid(), c.id);
        EXPECT_EQ(f.filename(folder()), c.file);
    }
}

TEST_F(Templates, OnlyTheDictionarysFieldCountOfEntriesIsSearched) {
    dict_fixture f({{"A:", "one"}, {"B:", "two"}}, "B:_3", "B:_3");
    f.d.header.field_count = 1;
    EXPECT_EQ(f.wellid(), "---");
    f.d.header.field_count = 50; // more fields than the list holds
    EXPECT_EQ(f.wellid(), "two");
}

TEST_F(Templates, NorthSeaRuleAppliesToTheFirstPairOnly) {
    dict_fixture ns({{"Q:", "0012A"}, {"B:", "0034"}}, "", "Q:_5_B:_3",
                    "NORTH SEA (UK and NORWAY)");
    EXPECT_EQ(ns.wellid(), "12003");
    dict_fixture other({{"Q:", "0012A"}}, "", "Q:_5", "INTERNATIONAL WELLS");
    EXPECT_EQ(other.wellid(), "0012A");
}

TEST_F(Templates, IdentifierIsCutToTwentySevenCharacters) {
    dict_fixture f({{"V:", "abcdefghijklmnopqrstuvwxyz0123"}}, "", "V:_30");
    EXPECT_EQ(f.wellid(), "abcdefghijklmnopqrstuvwxyz0");
}

// An identifier's pieces take characters, and its 27 bytes end between two
// characters: letters outside ASCII are never cut in two.
TEST_F(Templates, IdentifiersTakeWholeCharacters) {
    struct {
        const char* templ;
        const char* value;
        const char* id;
    } cases[] = {
        {"V:_4", "\u00C6r\u00F8-1", "\u00C6r\u00F8-"},
        {"V:_3L", "Troms\u00F8", "ms\u00F8"},
        {"V:_2", "\u5927\u5E86\u6CB9", "\u5927\u5E86"},
        {"V:_30", "abcdefghijklmnopqrstuvwxy\u00F8\u00F8", "abcdefghijklmnopqrstuvwxy\u00F8"},
        {"V:_30", "abcdefghijklmnopqrstuvwxyz\u00F8", "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.templ) + " " + c.value);
        dict_fixture f({{"V:", c.value}}, "", c.templ);
        EXPECT_EQ(f.wellid(), c.id);
    }
}

TEST_F(Templates, EmptyTemplatesAreReported) {
    dict_fixture f({{"V:", "x"}}, "", "");
    EXPECT_EQ(f.filename(folder()), "");
    EXPECT_EQ(err_code(), dd_err_empty_template);
    EXPECT_STREQ(err_entry_at(0)->name, "dd_gen_filename");
    err_clear();
    EXPECT_EQ(f.wellid(), "");
    EXPECT_EQ(err_code(), dd_err_empty_template);
    EXPECT_STREQ(err_entry_at(0)->name, "dd_gen_wellid");
}

TEST_F(Templates, OverwriteIsAskedFirst) {
    dict_fixture f({{"V:", "wellname"}}, "V:_8_w_1_r_1_3_1", "");
    touch("wellname.wr3");
    answer = plat::id_cancel;
    EXPECT_EQ(f.filename(folder()), "");
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "File Overwrite");
    EXPECT_EQ(boxes[0].text, "Newly generated filename  wellname.wr3  will overwrite old file.");
    EXPECT_EQ(boxes[0].style, plat::mb_okcancel | plat::mb_taskmodal);
    answer = plat::id_ok;
    EXPECT_EQ(f.filename(folder()), "wellname.wr3");
}

TEST_F(Templates, ReadOnlyFileIsNotOverwritten) {
    namespace fs = std::filesystem;
    dict_fixture f({{"V:", "wellname"}}, "V:_8_w_1_r_1_3_1", "");
    touch("wellname.wr3");
    fs::permissions(dir.file("wellname.wr3"), fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // With an ordinary user's rights: root's ignore the file's permissions.
    const int rc = fwtest::as_plain_user([&] {
        if (f.filename(folder()) != "") return 1;
        if (boxes.size() != 1) return 2;
        if (boxes[0].text != "Newly generated filename  wellname.wr3  CANNOT overwrite old "
                             "file.\n\nNo Write Permission")
            return 3;
        return boxes[0].style == (plat::mb_ok | plat::mb_taskmodal) ? 0 : 4;
    });
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights";
    EXPECT_EQ(rc, 0) << "no name, and one box saying the old file cannot be overwritten";
}

} // namespace

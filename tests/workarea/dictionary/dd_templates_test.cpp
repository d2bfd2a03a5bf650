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

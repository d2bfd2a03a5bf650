/*
 * Checks the trimming, comparison and replacement of strings and the handling of paths, both by
 * return value and by what is left in the caller's buffer. The string tests need no setup and work
 * on local arrays. The path tests share a fixture that clears the error list and makes a Work
 * folder in a scratch directory, so that lookups in another letter case have a real target. Where
 * validation fails, the error code and the name of the reporting entry are checked as well.
 */
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/strings.h"
#include "tests/support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Strings, TrimmingForms) {
    char a[] = "  \tabc \n";
    EXPECT_STREQ(str_trim(a), "abc");
    char b[] = " \t abc  ";
    EXPECT_STREQ(str_trim_inplace(b), "abc");
    char c[] = " \t \n";
    EXPECT_STREQ(str_trim_inplace(c), "");
    char d[] = "  \tab c\t  ";
    str_trim_blanks(d);
    EXPECT_STREQ(d, "\tab c\t"); // only blanks go
}

TEST(Strings, CaseBlindTrimmedComparison) {
    EXPECT_EQ(str_cmp_trim_nocase(" abc", "ABC "), 0);
    EXPECT_LT(str_cmp_trim_nocase("abc", "abd"), 0);
    // A null on either side gives 1, so swapping the arguments does not turn the sign and the
    // result cannot be used to order nulls.
    EXPECT_EQ(str_cmp_trim_nocase(nullptr, "x"), 1);
    EXPECT_EQ(str_cmp_trim_nocase("x", nullptr), 1);
}

TEST(Strings, ReplaceAllWithinTheBufferLength) {
    struct { const char *text, *from, *to; int length; const char* expected; } cases[] = {
        {"C:\\a\\b", "\\", "/", 63, "C:/a/b"},
        {"aXbXc", "X", "YY", 63, "aYYbYYc"},
        {"aXbXc", "X", "YY", 4, "aYYb"},   // cut to the length
        {"abcabc", "abc", "", 63, ""},
        {"abc", "", "z", 63, "abc"},       // an empty pattern changes nothing
    };
    // The length counts characters without the terminator: with 4, the full result aYYbYYc is cut
    // to aYYb. The 63 of the other rows is one less than the 64-byte buffer for the same reason.
    for (const auto& c : cases) {
        char buffer[64] = {};
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        EXPECT_STREQ(str_replace_all(buffer, c.length, c.from, c.to), c.expected) << c.text;
    }
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        std::filesystem::create_directories(dir.path() / "Work");
    }
    void TearDown() override { err_clear(); }
    std::string root() const { return dir.path().string(); }
    fwtest::scratch_dir dir;
};

TEST_F(Paths, SlashesAddedAndStripped) {
    // The slash is appended in place, so the array needs room for it: 7 characters, the slash and
    // the terminator take 9 of the 16 bytes.
    char a[16] = "C:/data";
    EXPECT_EQ(path_add_slash(a), 1);
    EXPECT_STREQ(a, "C:/data/");
    char b[16] = "C:\\data\\";
    // The result tells whether a slash was added, not whether the text changed: it is 0 here
    // although both backslashes are turned.
    EXPECT_EQ(path_add_slash(b), 0);
    EXPECT_STREQ(b, "C:/data/");
    EXPECT_EQ(path_strip_slash(b), 1);
    EXPECT_STREQ(b, "C:/data");
    EXPECT_EQ(path_strip_slash(b), 0);
}

TEST_F(Paths, AccessIgnoresCaseSeparatorsAndTrailingSlashes) {
    fwtest::write_bytes(root() + "/Work/Well.r3", "x");
    struct { std::string path; int mode, expected; } cases[] = {
        {root() + "\\work\\WELL.R3", 0, 0},
        {root() + "/WORK/", 6, 0},
        {root() + "/work/missing.r3", 0, -1},
        {"C:", 0, 0},  // a bare drive has nothing to test here
        {"", 0, 0},    // the root folder
    };
    for (const auto& c : cases) EXPECT_EQ(path_access(c.path.c_str(), c.mode), c.expected) << c.path;
}

TEST_F(Paths, ValidatePathTrimsConvertsAndAddsTheSlash) {
    std::string given = "  " + root() + "\\WORK\\  ";
    char* result = nullptr;
    ASSERT_EQ(validate_path(&result, given.data()), 0);
    EXPECT_STREQ(result, (root() + "/WORK/").c_str());
    // Compared through c_str because the call shortens the text without the string knowing: four
    // blanks are gone, but size() still counts them.
    EXPECT_STREQ(given.c_str(), (root() + "/WORK/").c_str()); // caller's text edited in place
    // The result is a separate heap string that the caller owns, so each successful call needs its
    // own free.
    std::free(result);

    char drive[] = "C:";
    // A bare drive is accepted as it stands and gets no slash.
    ASSERT_EQ(validate_path(&result, drive), 0);
    EXPECT_STREQ(result, "C:");
    std::free(result);

    std::string missing = root() + "/nowhere";
    EXPECT_EQ(validate_path(&result, missing.data()), 1);
    EXPECT_EQ(err_code(), ERR_PATH);
    EXPECT_STREQ(err_entry_at(0)->name, "validate_path");

    EXPECT_EQ(validate_path(&result, nullptr), 1);
    // The list is not cleared between the two failures, so this also shows that the second report
    // takes over from ERR_PATH.
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

TEST_F(Paths, ValidatePath2CopiesIntoTheCallersBuffer) {
    std::string given = root() + "/Work";
    char buffer[1024];
    ASSERT_EQ(validate_path2(given.data(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, (root() + "/Work/").c_str());
    // Five bytes hold four characters and the terminator. A cut result still returns 0, so the
    // return value does not tell the caller that the path is incomplete.
    char small[5];
    ASSERT_EQ(validate_path2(given.data(), small, sizeof small), 0);
    EXPECT_EQ(std::string(small), (root() + "/Work/").substr(0, 4));
    std::string missing = root() + "/nowhere";
    EXPECT_EQ(validate_path2(missing.data(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(err_entry_at(0)->name, "validate_path2");
}

TEST_F(Paths, SplitAndNormalise) {
    struct { const char *path, *drive, *folder, *name, *ext; } cases[] = {
        {"C:\\wells\\A-1.wll", "C:", "/wells/", "A-1", ".wll"},
        {"/data/x.tar.gz", "", "/data/", "x.tar", ".gz"},
        {"name", "", "", "name", ""},
        {"dir.d/file", "", "dir.d/", "file", ""},
    };
    // Only the last dot of the name starts the extension, so x.tar.gz gives x.tar and .gz, while
    // the dot in dir.d belongs to the folder and leaves the extension empty.
    for (const auto& c : cases) {
        // The drive takes three bytes: letter, colon and terminator.
        char drive[3], folder[1024], name[256], ext[256];
        path_split(c.path, drive, folder, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char p[] = "C:\\Wells\\A-1.WLL";
    path_normalise(p);
    EXPECT_STREQ(p, "c:/wells/a-1.wll");
}

} // namespace

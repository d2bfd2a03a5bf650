// The parameter-record text codec: each record read from its text and
// written again, the defaults, and where a short text stops the reader.
#include "legacy/prm/prm_codec.h"

#include "store/base/errors.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A failed parse is reported with its text but doesn't end the helper, so the caller still gets
// the written text to compare.
std::string floats4(const char* text) {
    prm_floats4 r;
    EXPECT_EQ(prm_parse_floats4(text, &r), 0) << text;
    std::string out;
    prm_write_floats4(out, r);
    return out;
}
std::string colour(const char* text) {
    // The start value isn't black, so a reader that left the colour alone on an empty text would
    // show as 239,205,171 instead of 0,0,0.
    uint32_t c = 0xABCDEF;
    EXPECT_EQ(prm_parse_color(text, &c), 0) << text;
    std::string out;
    prm_write_color(out, c);
    return out;
}
std::string font(const char* text) {
    plat::logfont f;
    EXPECT_EQ(prm_parse_font(text, &f), 0) << text;
    std::string out;
    prm_write_font(out, f);
    return out;
}
std::string flag_colour(const char* text) {
    // None of the flags written in the table is -5, so a flag the reader failed to set can't pass
    // unnoticed.
    int flag = -5, value = 0;
    uint32_t c = 0;
    float number = 0;
    EXPECT_EQ(prm_parse_flag_color(text, &flag, &c, &value, &number), 0) << text;
    std::string out;
    prm_write_flag_color(out, flag, c, value, number);
    return out;
}
std::string font_int(const char* text) {
    plat::logfont f;
    int value = 0;
    EXPECT_EQ(prm_parse_font_int(text, &f, &value), 0) << text;
    std::string out;
    prm_write_font_int(out, f, value);
    return out;
}

// Each text goes through reader and writer in turn. The first two rows show that a closing comma
// is optional on reading but always written for floats; the font records end without one. Colour
// parts keep their low eight bits, so 256, 257 and -1 come back as 0, 1 and 255, and a flag of 7
// comes back as 1.
TEST(PrmCodec, RecordsReadAndWrittenAgain) {
    struct {
        std::string (*round)(const char*);
        const char* text;
        const char* written;
    } cases[] = {
        {floats4, "1.5,2.5,3.5,4.5", "1.50,2.50,3.50,4.50,"},
        {floats4, "1,2,3,4,", "1.00,2.00,3.00,4.00,"},
        {colour, "255,0,0", "255,0,0,"},
        {colour, "", "0,0,0,"},
        {colour, "256,257,-1", "0,1,255,"},
        {font, "-13,0,0,0,400,0,0,0,0,3,1,1,49,Courier New",
         "-13,0,0,0,400,0,0,0,0,3,1,1,49,Courier New"},
        {flag_colour, "7,10,20,30,5,0.25,", "1,10,20,30,5,0.25,"},
        {flag_colour, "0,0,0,0,0,0.1", "0,0,0,0,0,0.10,"},
        {font_int, "12,6,0,0,700,1,0,0,0,0,0,0,0,Arial,42",
         "12,6,0,0,700,1,0,0,0,0,0,0,0,Arial,42"},
    };
    for (auto& c : cases) {
        // The error state outlives a call, so it is emptied for each row; the check below then
        // proves that this row's success left no error behind.
        err_clear();
        EXPECT_EQ(c.round(c.text), c.written) << c.text;
        EXPECT_EQ(err_code(), 0) << c.text;
    }
}

// The second number of the text lands in f2 and the third in f1. The writer crosses them back, so
// a round trip can't show it and the fields are checked directly.
TEST(PrmCodec, TheMiddleFloatsCrossOverBothWays) {
    prm_floats4 r;
    ASSERT_EQ(prm_parse_floats4("1,2,3,4", &r), 0);
    EXPECT_EQ(r.f0, 1.0f);
    EXPECT_EQ(r.f2, 2.0f);
    EXPECT_EQ(r.f1, 3.0f);
    EXPECT_EQ(r.f3, 4.0f);
    uint32_t c = 0;
    ASSERT_EQ(prm_parse_color("255,0,0", &c), 0);
    // The first number of a colour text is the lowest byte.
    EXPECT_EQ(c, 255u);
}

TEST(PrmCodec, DefaultsAndTheirTexts) {
    plat::logfont f;
    prm_default_font(&f);
    std::string text;
    prm_write_font(text, f);
    EXPECT_EQ(text, "-13,0,0,0,400,0,0,0,0,3,1,1,49,Courier New");
    // These start away from the defaults, so the written text proves that each one was
    // overwritten.
    int flag = 0, value = 9;
    uint32_t c = 9;
    float number = 0;
    prm_default_flag_color(&flag, &c, &value, &number);
    text.clear();
    prm_write_flag_color(text, flag, c, value, number);
    EXPECT_EQ(text, "1,0,0,0,0,0.10,");
}

TEST(PrmCodec, AShortTextStopsAtTheFirstMissingFieldKeepingTheOnesRead) {
    plat::logfont f;
    // The defaults go in first, so a field the short text doesn't reach can be told from one it
    // sets.
    prm_default_font(&f);
    err_clear();
    EXPECT_EQ(prm_parse_font("20,1,2,3,700,1,1,1,0,4,2,2", &f), -1);
    EXPECT_EQ(err_code(), prm_parse_error);
    ASSERT_GT(err_depth(), 0);
    EXPECT_STREQ(err_entry_at(0)->name, "parse_token");
    EXPECT_EQ(f.height, 20);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.quality, 2) << "the twelfth field is set";
    EXPECT_EQ(f.pitch_and_family, 0x31) << "the thirteenth was missing";
    EXPECT_STREQ(f.face_name, "Courier New");
    err_clear();

    prm_floats4 r;
    // A marker for the missing fourth number: it must survive, while the third has already reached
    // f1.
    r.f3 = 9;
    EXPECT_EQ(prm_parse_floats4("1,2,3", &r), -1);
    EXPECT_EQ(r.f1, 3.0f);
    EXPECT_EQ(r.f3, 9.0f);
    err_clear();
}

// Fifty letters are more than the field holds; the measured length also shows that the cut name is
// still terminated.
TEST(PrmCodec, AFaceNameLongerThanTheFieldIsCut) {
    plat::logfont f;
    const std::string text = "1,0,0,0,400,0,0,0,0,0,0,0,0," + std::string(50, 'F');
    ASSERT_EQ(prm_parse_font(text.c_str(), &f), 0);
    EXPECT_EQ(std::strlen(f.face_name), size_t(prm_face_chars));
}

// Empty and null texts count as success here, unlike a colour text, where empty gives 0,0,0.
TEST(PrmCodec, AnEmptyTextLeavesTheValues) {
    plat::logfont f;
    f.height = 77;
    EXPECT_EQ(prm_parse_font("", &f), 0);
    EXPECT_EQ(f.height, 77);
    int flag = 3, value = 4;
    uint32_t c = 5;
    float number = 6;
    EXPECT_EQ(prm_parse_flag_color(nullptr, &flag, &c, &value, &number), 0);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(c, 5u);
}

} // namespace

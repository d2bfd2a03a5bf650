// Number syntax, converters and the dialog-field checks.
#include "platform/sys/profile.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "store/base/errors.h"
#include "store/dialogs/number_fields.h"
#include "tests/support/settings_root.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

// Follows typed numbers from the plain syntax checks through the converters to the checks on
// dialog fields. The syntax checks edit the text they are given, so the tests hand them writable
// buffers and look at the text afterwards as well. The converters add a range and report through
// the error list. For the fields, the fixture keeps one modeless dialog open, and its check method
// types a text, runs one field function and collects everything the user would notice into an
// outcome.
std::string checked_real(const char* text, int* ok) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    *ok = chkstr_real(buffer);
    return buffer;
}

TEST(NumberSyntax, RealNumbers) {
    // Unfinished input counts as valid: a lone sign, a lone point and "7e" all pass, so a 1 does
    // not promise a digit. An exponent may have two digits but not three, as "1e12" and "1e123"
    // show. Blanks are accepted only at the ends.
    struct {
        const char* text;
        int valid;
    } cases[] = {
        {"1.5e-3", 1}, {"  -2  ", 1}, {"+.5", 1},  {"-", 1},    {".", 1},     {"7e", 1},
        {"12", 1},     {"3 ", 1},     {"1e12", 1}, {"1..2", 0}, {"1e123", 0}, {"e5", 0},
        {"1 2", 0},    {"--1", 0},    {"", 0},     {"   ", 0},  {"1.2.3", 0}, {"1,5", 0},
        {"- 1", 0},    {"1e.5", 0},   {"abc", 0},
    };
    for (auto& c : cases) {
        int ok = -1;
        checked_real(c.text, &ok);
        EXPECT_EQ(ok, c.valid) << '"' << c.text << '"';
    }
    int ok = 0;
    EXPECT_EQ(checked_real("  -2  ", &ok), "-2") << "blanks are trimmed in place";
}

TEST(NumberSyntax, Integers) {
    // A leading plus is overwritten with a blank, so "+42" becomes " 42". This happens even when
    // the text is then rejected: "+-1" comes back as " -1". Blanks that were typed at the ends are
    // removed, as in " 17 ".
    struct {
        const char* text;
        int valid;
        const char* after;
    } cases[] = {
        {"+42", 1, " 42"}, {"-0", 1, "-0"}, {"-", 1, "-"},     {" 17 ", 1, "17"}, {"4 2", 0, "4 2"},
        {"- 4", 0, "- 4"}, {"4a", 0, "4a"}, {"1.0", 0, "1.0"}, {"", 0, ""},       {"+-1", 0, " -1"},
    };
    for (auto& c : cases) {
        // Each case needs its own copy, because the check writes into the text and the table holds
        // literals.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        EXPECT_EQ(chkstr_int(buffer), c.valid) << '"' << c.text << '"';
        EXPECT_STREQ(buffer, c.after) << '"' << c.text << '"';
    }
}

TEST(NumberConverters, ValuesRangesAndReports) {
    err_clear();
    char fifty[] = "50";
    EXPECT_EQ(str_to_int(fifty, 1, 10), 50) << "an out-of-range value is still returned";
    EXPECT_EQ(err_code(), ERR_OUT_OF_RANGE);
    EXPECT_STREQ(err_entry_at(0)->name, "str_to_int");

    char bad[] = "4a";
    // Bad syntax gives 0, which also lies inside 0..10, so only the error code tells it from a
    // typed zero. The list was not cleared after the range error, hence err_code() reflects the
    // later report.
    EXPECT_EQ(str_to_int(bad, 0, 10), 0);
    EXPECT_EQ(err_code(), ERR_NOT_INTEGER);

    char real[] = " 2.5 ";
    err_clear();
    EXPECT_DOUBLE_EQ(str_to_double(real, 0, 10), 2.5);
    EXPECT_EQ(err_code(), 0);
    char word[] = "x";
    EXPECT_EQ(str_to_float(word, 0, 1), 0.0f);
    EXPECT_EQ(err_code(), ERR_NOT_NUMBER);
    // The failure of str_to_float is recorded under the name str_to_double, so a search for the
    // source of a report must allow for that.
    EXPECT_STREQ(err_entry_at(0)->name, "str_to_double");

    char huge[] = "99999999999";
    err_clear();
    // The text is beyond 2147483647 and is held there first; the held value is then compared with
    // 0..100 and reported as out of range.
    EXPECT_EQ(str_to_int(huge, 0, 100), 2147483647) << "held to the range of an int";
    EXPECT_EQ(err_code(), ERR_OUT_OF_RANGE);
    err_clear();
}

TEST(NumberConverters, AntilogLeavesNullsAlone) {
    float values[] = {2.0f, null_sample, 0.0f};
    antilog_values(1, 3, values);
    EXPECT_EQ(values[0], 2.0f) << "a flag other than 0 does nothing";
    // The array is changed in place: 2 becomes 10 to the power 2, or 100, and 0 becomes 1. The
    // null sample is a marker and not a logarithm, so it must come through unchanged.
    antilog_values(0, 3, values);
    EXPECT_FLOAT_EQ(values[0], 100.0f);
    EXPECT_EQ(values[1], null_sample);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
}

// Field checks on a dialog with one edit, the warnings worded by a
// message file so that the label and the range can be seen in them.
constexpr int field = 100;
constexpr control_template field_controls[] = {ctl::edit(field, 6, 6, 80, 12),
                                               ctl::defpushbutton(idc_ok, "OK", 90, 5, 40, 14)};
constexpr dialog_template field_dialog{
    "FIELDS", "Fields", 0, 0, 140, 24, ds_modalframe | ws_caption | ws_visible, 8, field_controls};

// The dialog is created without a modal loop, so a test can call the field functions directly
// while it stays open.
class FieldChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        std::string messages = root_.message_file();
        // Each error code has its own section, named by its number. The format puts the label in
        // the first brackets and the range in the second, so a syntax error, which has no range,
        // reads "[Kelly bushing][]".
        for (int code : {ERR_FIELD_NOT_NUMBER, ERR_FIELD_NOT_INTEGER, ERR_FIELD_OUT_OF_RANGE}) {
            std::string section = std::to_string(code);
            write_profile_string(section.c_str(), "HELP", "0", messages.c_str());
            write_profile_string(section.c_str(), "COUNT", "1", messages.c_str());
            write_profile_string(section.c_str(), "STR_0", "[%s][%s]", messages.c_str());
        }
        err_init(nullptr, 0, "Fields", "fenwold");
        // Creating the dialog uses up a driver action, so an empty one is queued. The wait further
        // down makes sure it has run before the test body starts.
        t::on_next_dialog([](t::dialog_driver&) {});
        // The procedure handles nothing, so whatever changes in the field comes from the function
        // under test.
        dialog_ = create_dialog_indirect(
            nullptr, field_dialog, 0,
            [](hwnd, unsigned, uintptr_t, intptr_t) -> intptr_t { return 0; }, 0);
        ASSERT_NE(dialog_, 0u);
        t::run_until([] { return t::pending_dialog_actions() == 0; });
    }
    void TearDown() override {
        destroy_window(dialog_);
        err_clear();
    }
    struct outcome {
        int result;
        std::string field_text;
        int beeps;
        std::string warning;
        bool selected_and_focused;
    };
    // The reset comes first so that beeps and boxes belong to this run alone. The field text is
    // read after the run, since a successful check rewrites it.
    template <class F> outcome check(const char* typed, F run) {
        t::reset();
        set_dlg_item_text(dialog_, field, typed);
        int result = run();
        t::dialog_driver d(dialog_);
        std::string warning = t::boxes().empty() ? "" : t::boxes().back().text;
        // True only when the field has the focus and its whole text is selected. The last
        // condition keeps an empty field from counting, where an empty selection would equal the
        // empty text.
        bool caret =
            d.has_focus(field) && d.selected_text(field) == d.text(field) && !d.text(field).empty();
        return {result, dlg_item_text(dialog_, field), t::beeps(), warning, caret};
    }
    fwtest::temp_settings_root root_;
    hwnd dialog_ = 0;
};

TEST_F(FieldChecks, FloatFieldTable) {
    // Accepted values are rewritten with one decimal, so "12.345" shows as "12.3"; rejected text
    // stays as typed for the user to correct. " -0 " passes the lower limit because minus zero
    // equals zero, and it keeps its sign on display.
    struct {
        const char* typed;
        int result;
        const char* shown;
        const char* warning;
    } cases[] = {
        {"12.345", 1, "12.3", ""},
        {"0", 1, "0.0", ""},
        {"100", 1, "100.0", ""},
        {" -0 ", 1, "-0.0", ""},
        {"150", 0, "150", "[Kelly bushing][  0.0 to 100.0]"},
        {"-0.01", 0, "-0.01", "[Kelly bushing][  0.0 to 100.0]"},
        {"abc", 0, "abc", "[Kelly bushing][]"},
        {"", 0, "", "[Kelly bushing][]"},
    };
    for (auto& c : cases) {
        float value = -1;
        auto o = check(c.typed, [&] {
            return chkfield_float(dialog_, field, 0, 100, "Kelly bushing", &value);
        });
        EXPECT_EQ(o.result, c.result) << c.typed;
        EXPECT_EQ(o.field_text, c.shown) << c.typed;
        EXPECT_EQ(o.beeps, c.result ? 0 : 1) << c.typed;
        EXPECT_NE(o.warning.find(c.warning), std::string::npos) << c.typed << ": " << o.warning;
        // An empty field fails too but has nothing to select, so it is left out here.
        if (!c.result && *c.typed) {
            EXPECT_TRUE(o.selected_and_focused) << c.typed;
        }
    }
    float value = 0;
    check("12.345", [&] { return chkfield_float(dialog_, field, 0, 100, "x", &value); });
    EXPECT_FLOAT_EQ(value, 12.345f) << "the value keeps what the rewrite rounds";
}

TEST_F(FieldChecks, PrecisionFieldTable) {
    // The limits 0 and 1 are widened by one unit of the last decimal. With three decimals they
    // become -0.001 and 1.001, so "1.0005" passes and "1.002" fails. With 99 the text stays as
    // typed and the limits are those of three decimals. Both 100 and -1 fall back to one decimal,
    // which shows "0.25" as "0.2".
    struct {
        const char* typed;
        int decimals;
        int result;
        const char* shown;
        const char* warning;
    } cases[] = {
        {"1.0005", 3, 1, "1.000", ""},   {"1.002", 3, 0, "1.002", "[Scale][  -0.001 to 1.001]"},
        {"-0.0009", 3, 1, "-0.001", ""}, {"0.5", 0, 1, "0", ""},
        {"0.25", 99, 1, "0.25", ""},     {"2", 99, 0, "2", "[Scale][  -0.001 to 1.001]"},
        {"0.25", 100, 1, "0.2", ""},     {"0.25", -1, 1, "0.2", ""},
    };
    for (auto& c : cases) {
        float value = -1;
        auto o = check(c.typed, [&] {
            return chkfield_float_prec(dialog_, field, 0, 1, c.decimals, "Scale", &value);
        });
        EXPECT_EQ(o.result, c.result) << c.typed << " / " << c.decimals;
        EXPECT_EQ(o.field_text, c.shown) << c.typed << " / " << c.decimals;
        EXPECT_EQ(o.beeps, c.result ? 0 : 1) << c.typed;
        EXPECT_NE(o.warning.find(c.warning), std::string::npos) << c.typed << ": " << o.warning;
    }
}

TEST_F(FieldChecks, IntegerFieldTable) {
    // Success rewrites the field from the number, which drops the plus of "+42" and the sign of
    // "-0". The lower limit varies by row so that "7" can fail against 10 while the upper limit
    // stays 99.
    struct {
        const char* typed;
        int low;
        int result;
        const char* shown;
        const char* warning;
    } cases[] = {
        {"+42", 0, 1, "42", ""},
        {"-0", 0, 1, "0", ""},
        {"7", 10, 0, "7", "[Run][  10 to 99]"},
        {"4 2", 0, 0, "4 2", "[Run][]"},
        {"1.5", 0, 0, "1.5", "[Run][]"},
    };
    for (auto& c : cases) {
        int value = -1;
        auto o =
            check(c.typed, [&] { return chkfield_int(dialog_, field, c.low, 99, "Run", &value); });
        EXPECT_EQ(o.result, c.result) << c.typed;
        EXPECT_EQ(o.field_text, c.shown) << c.typed;
        EXPECT_EQ(o.beeps, c.result ? 0 : 1) << c.typed;
        EXPECT_NE(o.warning.find(c.warning), std::string::npos) << c.typed << ": " << o.warning;
    }
}

TEST_F(FieldChecks, WindowTextConverters) {
    set_dlg_item_text(dialog_, field, "123456");
    err_clear();
    // A size of 4 leaves room for three characters, so "123456" is read as 123, which lies within
    // 0..1000 and raises no error.
    EXPECT_EQ(wnd_get_int(get_dlg_item(dialog_, field), 4, 0, 1000), 123)
        << "read with at most max - 1 characters";
    EXPECT_EQ(err_code(), 0);
    // The larger size takes in the whole text. The value is returned although it lies far above
    // 10, and the error code alone marks it.
    EXPECT_FLOAT_EQ(wnd_get_float(get_dlg_item(dialog_, field), 260, 0, 10), 123456.0f);
    EXPECT_EQ(err_code(), ERR_OUT_OF_RANGE);
    err_clear();
}

} // namespace

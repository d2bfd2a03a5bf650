// The read-trace dialog's values: a good set read and trimmed, and each
// refused field named to the user, a range that runs backwards included.
#include "display/seismic/read_trace_fields.h"

#include "platform/sys/profile.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/dialogs/number_fields.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plat;
using namespace plat::ctl;
namespace t = plat::testing;

// The template holds just the controls the reader asks for by id. The radio button with ws_group
// starts the group that the second one belongs to.
constexpr control_template controls[] = {
    radiobutton(RT_IBM, "IBM", 6, 6, 60, 10, ws_group), radiobutton(13707, "IEEE", 70, 6, 60, 10),
    edit(RT_FIRST, 6, 20, 40, 12),   edit(RT_LAST, 50, 20, 40, 12),  edit(RT_SCALAR, 94, 20, 40, 12),
    edit(RT_START, 6, 36, 40, 12),   edit(RT_DATUM, 50, 36, 40, 12), edit(RT_TEXT1, 6, 52, 128, 12),
    edit(RT_TEXT2, 6, 68, 128, 12),
};
constexpr dialog_template read_trace{"READ_TRC_FIELDS", "Read Traces", 0, 0, 150, 90, ws_caption | ws_visible, 8,
                                     controls};

class ReadTraceFields : public ::testing::Test {
protected:
    void SetUp() override {
        t::start_ui();
        const std::string messages = root.message_file();
        // Each refusal code gets a section whose text is two bare placeholders. A box then shows
        // the raw arguments of the error, such as "[First trace][  1 to 7]", and the tests can
        // look for the field's name without depending on real wording.
        for (int code : {ERR_FIELD_NOT_NUMBER, ERR_FIELD_NOT_INTEGER, ERR_FIELD_OUT_OF_RANGE}) {
            const std::string section = std::to_string(code);
            write_profile_string(section.c_str(), "HELP", "0", messages.c_str());
            write_profile_string(section.c_str(), "COUNT", "1", messages.c_str());
            write_profile_string(section.c_str(), "STR_0", "[%s][%s]", messages.c_str());
        }
        err_init(nullptr, 0, "Read Trace", "fenwold");
        // The dialog procedure handles nothing, because the reader under test is called directly
        // and needs the controls and not the dialog's behaviour.
        dialog = create_dialog_indirect(
            nullptr, read_trace, 0, [](hwnd, unsigned, uintptr_t, intptr_t) -> intptr_t { return 0; }, 0);
        ASSERT_NE(dialog, 0u);
        t::reset();
    }
    void TearDown() override {
        destroy_window(dialog);
        err_clear();
    }
    void fill(const char* first, const char* last, const char* scalar, const char* start, const char* datum) {
        set_dlg_item_text(dialog, RT_FIRST, first);
        set_dlg_item_text(dialog, RT_LAST, last);
        set_dlg_item_text(dialog, RT_SCALAR, scalar);
        set_dlg_item_text(dialog, RT_START, start);
        set_dlg_item_text(dialog, RT_DATUM, datum);
    }
    // With no box shown this gives an empty text, since back() on an empty list is undefined.
    std::string last_box() const { return t::boxes().empty() ? "" : t::boxes().back().text; }

    fwtest::temp_settings_root root;
    hwnd dialog = 0;
};

TEST_F(ReadTraceFields, AGoodSetIsReadWithItsTextsTrimmed) {
    fill("2", "5", "1.5", "-100", "35");
    set_dlg_item_text(dialog, RT_TEXT1, "  Line 12 near  ");
    // Ninety characters go in, ten more than the record keeps.
    set_dlg_item_text(dialog, RT_TEXT2, std::string(90, 'x').c_str());
    check_dlg_button(dialog, RT_IBM, 1);
    read_trace_fields f;
    // The 7 is the number of traces in the file and so the upper bound for both trace fields. The
    // flag after it says whether the traces are in depth.
    ASSERT_EQ(get_read_trace_fields(dialog, 0, 7, true, &f), 0);
    EXPECT_EQ(f.sample_choice, 0);
    EXPECT_EQ(f.first, 2);
    EXPECT_EQ(f.last, 5);
    EXPECT_EQ(f.scalar, 1.5f);
    EXPECT_EQ(f.start, -100.0f);
    EXPECT_EQ(f.datum, 35.0f);
    EXPECT_STREQ(f.text1, "Line 12 near");
    EXPECT_EQ(std::string(f.text2), std::string(80, 'x')) << "at most 80 characters";
    // A good read also writes the number back to its field with two decimals, so the control's
    // text changes from "1.5".
    EXPECT_EQ(dlg_item_text(dialog, RT_SCALAR), "1.50");
    EXPECT_TRUE(t::boxes().empty());

    // With the IBM button off, a float file gives choice 1. Format 5 below gives -1 whatever the
    // buttons say.
    check_dlg_button(dialog, RT_IBM, 0);
    ASSERT_EQ(get_read_trace_fields(dialog, 2, 7, false, &f), 0);
    EXPECT_EQ(f.sample_choice, 1) << "little-endian float files offer the choice too";
    ASSERT_EQ(get_read_trace_fields(dialog, 5, 7, false, &f), 0);
    EXPECT_EQ(f.sample_choice, -1) << "only float files offer a choice";
}

TEST_F(ReadTraceFields, ARefusedFieldIsNamed) {
    // Each row spoils one field and keeps the others good, so the box can name just that one. The
    // lower bound of the last trace is the first trace entered: 5 and 2 give "5 to 7", while 1 and
    // 8 give "1 to 7". The label of the start field follows the depth flag.
    const struct {
        const char *first, *last, *scalar, *start, *datum;
        bool depth;
        const char* named;
    } cases[] = {
        {"x", "5", "1", "0", "0", false, "[First trace]"},
        {"0", "5", "1", "0", "0", false, "[First trace][  1 to 7]"},
        {"5", "2", "1", "0", "0", false, "[Last trace][  5 to 7]"},
        {"1", "8", "1", "0", "0", false, "[Last trace][  1 to 7]"},
        {"1", "2", "200", "0", "0", false, "[Amplitude scalar]"},
        {"1", "2", "0", "0", "0", true, "[Amplitude scalar]"},
        {"1", "2", "1", "?", "0", false, "[Start time]"},
        {"1", "2", "1", "2000000", "0", true, "[Start depth]"},
        {"1", "2", "1", "0", "abc", true, "[Datum elevation]"},
    };
    for (const auto& c : cases) {
        // The boxes of the row before are dropped, so the last box belongs to this row.
        t::reset();
        fill(c.first, c.last, c.scalar, c.start, c.datum);
        read_trace_fields f;
        EXPECT_EQ(get_read_trace_fields(dialog, 5, 7, c.depth, &f), -1) << c.named;
        EXPECT_NE(last_box().find(c.named), std::string::npos) << c.named << ": " << last_box();
    }
}

TEST_F(ReadTraceFields, AZeroScalarForTimeTracesAsksForAnother) {
    // For time traces a scalar of 0 gets a box with its own wording and caption, not the bracketed
    // form of a refused field. For depth traces the same 0 is refused as a field, as a row of the
    // test above shows.
    fill("1", "2", "0", "0", "0");
    read_trace_fields f;
    EXPECT_EQ(get_read_trace_fields(dialog, 5, 7, false, &f), -1);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Invalid amplitude scalar.  Please try again.");
    EXPECT_EQ(t::boxes()[0].caption, "Load SEGY");
}

} // namespace

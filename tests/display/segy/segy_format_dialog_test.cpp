// The sample type shown in the read-trace dialog's controls.
#include "display/segy/segy_samples.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;
using namespace plat::ctl;

// Each ws_group opens a new radio group, so 13706 and 13707 exclude each other independently of
// 13709 and 13710.
constexpr control_template controls[] = {
    ltext(13701, "", 6, 6, 140, 9),
    radiobutton(13706, "IBM", 6, 20, 60, 10, ws_group),
    radiobutton(13707, "IEEE", 70, 20, 60, 10),
    radiobutton(13709, "Time", 6, 34, 60, 10, ws_group),
    radiobutton(13710, "Depth", 70, 34, 60, 10),
};
constexpr dialog_template read_trace{"READ_TRC_TEST", "Read Traces", 0, 0, 160, 50, ws_caption | ws_visible, 8, controls};

// Returns 0 for every message, so it sets no control itself and the states checked below come from
// the test and show_segy_format.
intptr_t quiet_proc(hwnd, unsigned, uintptr_t, intptr_t) { return 0; }

TEST(SegyFormatDialog, ShowsTheTypeAndOffersIbmOrIeeeOnlyForBigEndianFloats) {
    plat::testing::start_ui();
    struct {
        int type;
        const char* label;
        bool choice;
        // Id of the radio button expected to be checked; 0 means that neither is tested, as for
        // type 8, whose two buttons must be disabled.
        int checked;
    } cases[] = {{0, "Workstation, 4-byte Float", true, 13706},
                 {1, "Workstation, 4-byte Float", true, 13707},
                 {2, "DOS, 4-byte Float", true, 13707},
                 {8, "DOS, 2-byte Int", false, 0}};
    for (const auto& c : cases) {
        // A new dialog for each case, so no check mark or disabled button carries over from the
        // previous type.
        hwnd d = create_dialog_indirect(nullptr, read_trace, 0, quiet_proc, 0);
        ASSERT_NE(d, 0u);
        // Depth is checked beforehand so that the last two expectations show show_segy_format
        // moving the choice to Time, for integers as well as floats.
        check_dlg_button(d, 13710, 1);
        show_segy_format(d, c.type);
        EXPECT_EQ(dlg_item_text(d, 13701), c.label) << c.type;
        EXPECT_EQ(is_window_enabled(get_dlg_item(d, 13706)), c.choice) << c.type;
        EXPECT_EQ(is_window_enabled(get_dlg_item(d, 13707)), c.choice) << c.type;
        if (c.checked) {
            EXPECT_EQ(is_dlg_button_checked(d, c.checked), 1u) << c.type;
        }
        EXPECT_EQ(is_dlg_button_checked(d, 13709), 1u) << c.type;
        EXPECT_EQ(is_dlg_button_checked(d, 13710), 0u) << c.type;
        destroy_window(d);
    }
}

} // namespace

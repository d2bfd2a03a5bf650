// The palette selection dialog run headless: the list mode (choosing a
// palette, the data range and Apply), the define mode with pointer drags,
// Copy, Flip and Interpolate, saving a new palette, the ways out, and the
// video reminder. Each dialog leaves a picture for a person to look at.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/palette/palette_dialog_state.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scroll_bar.h"
#include "resources/resources.h"
#include "tests/graphics/support/palette_fixture.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {
using ::testing::HasSubstr;
namespace t = plat::testing;

// Each test queues a handler with on_next_dialog and then calls set_palette, which opens the
// dialog and runs the handler before it returns. Checks inside the handler see the live dialog,
// and checks after the call see what outlived it. With a null bitmap set_palette only loads a
// palette; with the address of a bitmap it opens the selection dialog and returns 1 after OK and 2
// after Cancel or the close box.
class PaletteDialog : public fwtest::PaletteFixture {
  protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        fenwold_resources_install();
        bitmap.low = 0;
        bitmap.high = 1;
        notifications();
    }
    // Slot colour k is palette entry 16 + k, so 0 .. 239 covers entries 16 .. 255. It reads the
    // palette of slot 0 as it stands, so a handler sees edits while the dialog is still open.
    plat::colorref colour(int k) {
        plat::palette_entry e{};
        plat::get_palette_entries(palette_state().slots[0].palette, 16 + k, 1, &e);
        return plat::rgb(e.red, e.green, e.blue);
    }
    // The message is sent, not posted, so the dialog has handled it by the time this returns and
    // its state can be checked on the next line.
    static void press(plat::hwnd dialog, unsigned msg, int x, int y) {
        plat::send_message(dialog, msg, 0, plat::make_lparam(x, y));
    }
    // Drags a pointer (1 left, 0 right) from where it stands to the row y.
    static void drag(plat::hwnd dialog, int side, int y) {
        // The press must land on the pointer's stored position, because a press elsewhere in the
        // column only makes the pointer active and moves nothing. The x is the middle of that
        // pointer's own column, which is how the dialog tells left from right.
        palette_dialog_state& s = palette_dialog();
        const plat::rect& c = side == 1 ? s.left_column : s.right_column;
        const int x = (c.left + c.right) / 2;
        press(dialog, plat::wm_lbuttondown, x, side == 1 ? s.left_position : s.right_position);
        press(dialog, plat::wm_mousemove, x, y);
        press(dialog, plat::wm_lbuttonup, x, y);
    }
    static void drag_to_entry(plat::hwnd dialog, int side, int entry) {
        // entry_position turns a 0-based entry into a row of the bar as laid out now, so this
        // works only while the dialog is open.
        drag(dialog, side, entry_position(palette_dialog(), entry));
    }
    // A picture of the dialog with its colour bar, sample and pointers.
    static void picture(t::dialog_driver& d, const std::string& name) {
        // Invalidating the whole client area makes the saved picture show the bar and pointers as
        // they are after the last step.
        plat::invalidate_rect(d.handle(), nullptr, false);
        d.save_png(name);
    }
    // Carries the data range both ways: the dialog opens with its 0 and 1 in the low and high
    // fields, and an applied range is written back to it.
    COMBO_BITMAP bitmap;
};

// Follows the slot and the range separately: a choice in the list changes the slot at once, while
// a typed range waits for Apply.
TEST_F(PaletteDialog, ListModeChoosesAPaletteAndTheRange) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    notifications();
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_TRUE(d.checked(idc_pal_list_mode));
        EXPECT_FALSE(d.enabled(idc_pal_red_bar)) << "editing is off in the list mode";
        EXPECT_FALSE(d.enabled(idc_pal_apply));
        EXPECT_FALSE(d.enabled(idc_pal_save));
        ASSERT_EQ(d.count(ID_PALETTE_NAME), 3);
        EXPECT_EQ(d.item_text(ID_PALETTE_NAME, 0), "Grey ramp");
        EXPECT_EQ(d.selection(ID_PALETTE_NAME), 2) << "the slot's palette, red-blue";
        EXPECT_EQ(d.text(idc_pal_low), "0.00");
        EXPECT_EQ(d.text(idc_pal_high), "1.00");
        // The dialog opens on the last entry. Fields count from 1, so entry 239 shows as 240. Its
        // interval starts at the high value, 1.00, and has no upper end, so it takes all data
        // above the range.
        EXPECT_EQ(d.text(idc_pal_entry), "240");
        EXPECT_EQ(d.text(idc_pal_entry_low), "1.00");
        EXPECT_EQ(d.text(idc_pal_entry_high), "[INFINITY]");
        picture(d, "palette-dialog-list-rb");

        d.select(ID_PALETTE_NAME, 1);
        // The slot already holds the new palette here, before OK is clicked.
        EXPECT_STREQ(get_palette_filename(0), "rainbow");
        picture(d, "palette-dialog-list-rainbow");

        d.type(idc_pal_high, "0.5");
        // A typed value is judged when the focus leaves its field, so each type call is followed
        // by a focus call on the other field.
        d.focus(idc_pal_low);
        EXPECT_EQ(d.text(idc_pal_high), "0.5") << "accepted: below it the low is 0";
        // 7 is above the current high of 0.5, so the field goes back to the last accepted low.
        d.type(idc_pal_low, "7");
        d.focus(idc_pal_high);
        EXPECT_EQ(d.text(idc_pal_low), "0.00") << "a low above the high is refused";
        d.type(idc_pal_high, "1e8");
        d.focus(idc_pal_low);
        // Magnitudes from 1e7 up are shown with an exponent; ColourSteps checks both sides of that
        // limit.
        EXPECT_EQ(d.text(idc_pal_high), "1.00e+08");
        EXPECT_TRUE(d.enabled(idc_pal_apply));
        // Apply is enabled only while a range change is waiting, so it goes off again once the
        // range is taken.
        d.click(idc_pal_apply);
        EXPECT_FALSE(d.enabled(idc_pal_apply));
        d.click(plat::idc_ok);
    });
    EXPECT_EQ(set_palette(window, "rb", &bitmap, 0), 1);
    // An exact comparison is sound here, since 1e8 has an exact float value.
    EXPECT_EQ(bitmap.high, 1e8f);
    EXPECT_GE(notifications().second, 1) << "Apply told the application to rebuild";
    EXPECT_STREQ(get_palette_filename(0), "rainbow") << "OK keeps the chosen palette";
}

// One long session in which each step starts from the pointers and colours the step before left
// behind, so the order of the blocks matters. The palette is the grey ramp, where slot colour k is
// grey level k + 1; the expected numbers follow from that.
TEST_F(PaletteDialog, EditingWithPointersCopyFlipAndInterpolate) {
    ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
    t::on_next_dialog([&](t::dialog_driver& d) {
        plat::hwnd h = d.handle();
        d.click(idc_pal_define_mode);
        ASSERT_TRUE(d.checked(idc_pal_define_mode));
        EXPECT_TRUE(d.enabled(idc_pal_red_bar));
        // Copy needs two different entries, so it is off whenever the pointers meet, here and
        // again after the copy.
        EXPECT_FALSE(d.enabled(idc_pal_copy)) << "both pointers on the last colour";
        picture(d, "palette-dialog-define-before");

        // A reference to the live state, so every later read through s shows the effect of the
        // messages sent in between.
        palette_dialog_state& s = palette_dialog();
        // The left pointer to the top of the bar is the last entry; to the bottom, the first.
        drag(h, 1, s.bar.top - 20);
        // Rows outside the bar are clamped to its ends: 20 rows above the top gives entry 239, and
        // 20 rows below the bottom gives entry 0.
        EXPECT_EQ(s.left_entry, 239);
        EXPECT_EQ(d.text(idc_pal_entry), "240");
        drag(h, 1, s.bar.bottom + 20);
        EXPECT_EQ(s.left_entry, 0);
        EXPECT_EQ(d.text(idc_pal_entry), "1");
        EXPECT_EQ(d.text(idc_pal_entry_low), "[-INFINITY]");

        // A click far from a pointer only makes it active.
        const int before = s.right_entry;
        // The right pointer still stands on the last entry at the top of the bar, so the bottom
        // row is far from it. The press makes side 0 active but right_entry stays.
        press(h, plat::wm_lbuttondown, (s.right_column.left + s.right_column.right) / 2, s.bar.bottom);
        press(h, plat::wm_lbuttonup, (s.right_column.left + s.right_column.right) / 2, s.bar.bottom);
        EXPECT_EQ(s.active, 0);
        EXPECT_EQ(s.right_entry, before);

        // Copy: left at 10, right at 20 gives 10 .. 20 the colour of 10.
        drag_to_entry(h, 1, 10);
        drag_to_entry(h, 0, 20);
        ASSERT_EQ(s.left_entry, 10);
        ASSERT_EQ(s.right_entry, 20);
        EXPECT_TRUE(d.enabled(idc_pal_copy));
        // Read before the click, as the expected value for the whole range: grey level 11.
        const plat::colorref ten = colour(10);
        d.click(idc_pal_copy);
        for (int k = 10; k <= 20; ++k) EXPECT_EQ(colour(k), ten) << k;
        EXPECT_EQ(colour(21), plat::rgb(22, 22, 22)) << "grey ramp entry 21 untouched";
        // After a copy the left pointer joins the right one at 20 and becomes the active one,
        // which also turns Copy off.
        EXPECT_EQ(s.left_entry, 20);
        EXPECT_EQ(s.right_entry, 20);
        EXPECT_EQ(s.active, 1);
        EXPECT_FALSE(d.enabled(idc_pal_copy));
        EXPECT_TRUE(d.enabled(idc_pal_save)) << "modified";
        EXPECT_EQ(update_sample_palette(s), 1) << "the bar paints at once: " << top_message();

        // Flip 100 .. 110.
        drag_to_entry(h, 1, 100);
        drag_to_entry(h, 0, 110);
        // Both ends are read first because Flip overwrites them; on the ramp they are grey levels
        // 101 and 111.
        const plat::colorref hundred = colour(100), hundred_ten = colour(110);
        d.click(idc_pal_flip);
        EXPECT_EQ(colour(100), hundred_ten);
        EXPECT_EQ(colour(110), hundred);

        // Interpolate 200 .. 202 linearly after making its ends black and white.
        drag_to_entry(h, 1, 200);
        drag_to_entry(h, 0, 202);
        // Written straight into the palette at entries 216 .. 218, which are slot colours 200 ..
        // 202. Only red differs between the ends, 0 and 10, and the 9, 9, 9 in the middle must be
        // overwritten for the check to pass.
        plat::palette_entry ends[3] = {{0, 0, 0, 0}, {9, 9, 9, 0}, {10, 0, 0, 0}};
        plat::set_palette_entries(palette_state().slots[0].palette, 216, 3, ends);
        // Interpolate opens a dialog of its own inside the click, so its handler has to be queued
        // before the click.
        t::on_next_dialog([](t::dialog_driver& m) {
            EXPECT_TRUE(m.checked(201));
            m.click(plat::idc_ok);
        });
        d.click(idc_pal_interpolate);
        // Halfway from 0 to 10 is 5, the linear step. A logarithmic step would lie past the
        // middle, as 63 of 100 does in ColourSteps.
        EXPECT_EQ(colour(201), plat::rgb(5, 0, 0));
        picture(d, "palette-dialog-define-after");

        // Red one step right on entry 202 (current after the operation).
        EXPECT_EQ(s.current, 202);
        // The scroll message names its bar by the window handle in the last parameter, as a real
        // scroll bar does. One line to the right adds 1 to the red of the current entry, 10 to 11.
        plat::send_message(h, plat::wm_hscroll, plat::make_wparam(plat::sb_lineright, 0),
                           intptr_t(d.item(idc_pal_red_bar)));
        EXPECT_EQ(colour(202), plat::rgb(11, 0, 0));
        EXPECT_EQ(d.text(idc_pal_red), "11");
        d.click(plat::idc_cancel);
    });
    // The result 2 tells the caller that the dialog was cancelled. The edits had already reached
    // the slot's palette, so the colours below hold only if the palette was put back.
    EXPECT_EQ(set_palette(window, "grey", &bitmap, 0), 2);
    EXPECT_EQ(colour(10), plat::rgb(11, 11, 11)) << "the copied range is the grey ramp again";
    EXPECT_EQ(colour(15), plat::rgb(16, 16, 16)) << "Cancel reads the grey ramp back";
    EXPECT_GE(notifications().first, 1) << "the edits told the application";
}

TEST_F(PaletteDialog, SavingANewPaletteAddsItToTheList) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.click(idc_pal_define_mode);
        // A new name alone counts as a change, so Save comes on without any colour being edited.
        d.type(ID_PALETTE_NAME, "My colours");
        EXPECT_TRUE(d.enabled(idc_pal_save));
        // The question is asked inside the click on Save, so the answer must be waiting before it.
        t::answer_next_box(plat::id_yes); // "Create a new palette file?"
        d.click(idc_pal_save);
        EXPECT_EQ(d.count(ID_PALETTE_NAME), 4);
        EXPECT_FALSE(d.enabled(idc_pal_save));
        d.click(plat::idc_ok);
    });
    EXPECT_EQ(set_palette(window, "rb", &bitmap, 0), 1);
    ASSERT_FALSE(t::boxes().empty());
    EXPECT_EQ(t::boxes().back().text, "Create a new palette file?");
    EXPECT_STREQ(get_palette_name(0), "My colours");
    const std::string file = get_palette_filename(0);
    // The new palette gets a file name of its own, so saving under a new description does not
    // replace the red-blue file the slot was loaded from.
    EXPECT_NE(file, "rb");
    EXPECT_TRUE(std::filesystem::exists(user_folder() + "/" + file + ".npl"));
}

// Both changes are in force before the close: the list choice has switched the slot to the grey
// ramp and leaving the low field has judged -3. Closing must undo the two together and return 2,
// as Cancel does.
TEST_F(PaletteDialog, TheCloseBoxRestoresTheRangeAndPalette) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.select(ID_PALETTE_NAME, 0);
        d.type(idc_pal_low, "-3");
        d.focus(idc_pal_high);
        d.close();
    });
    EXPECT_EQ(set_palette(window, "rb", &bitmap, 0), 2);
    EXPECT_EQ(bitmap.low, 0);
    EXPECT_STREQ(get_palette_filename(0), "rb");
    EXPECT_GE(notifications().second, 1);
}

// The palette name field: 79 characters at most; typing marks the palette
// modified in either mode; in the define mode it is a name field whose
// list does not drop down.
TEST_F(PaletteDialog, TheNameFieldTakesSeventyNineCharactersAndDropsDownOnlyInListMode) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    t::on_next_dialog([&](t::dialog_driver& d) {
        // Asks the list to open, notes whether it did, and closes it again so that the next step
        // starts with a closed list.
        auto drop_down = [&] {
            plat::send_dlg_item_message(d.handle(), ID_PALETTE_NAME, plat::cb_showdropdown, 1, 0);
            const bool dropped = plat::send_dlg_item_message(d.handle(), ID_PALETTE_NAME,
                                                             plat::cb_getdroppedstate, 0, 0) != 0;
            plat::send_dlg_item_message(d.handle(), ID_PALETTE_NAME, plat::cb_showdropdown, 0, 0);
            return dropped;
        };
        EXPECT_TRUE(drop_down()) << "the list drops down in the list mode";
        d.type(ID_PALETTE_NAME, "Typed");
        EXPECT_TRUE(d.enabled(idc_pal_save)) << "typing in the list mode marks the palette modified";
        d.click(idc_pal_define_mode);
        EXPECT_FALSE(drop_down()) << "no list in the define mode";
        d.type(ID_PALETTE_NAME, std::string(100, 'n'));
        // 79 characters and a terminating zero fill the 80 bytes that a palette file keeps for the
        // name.
        EXPECT_EQ(d.text(ID_PALETTE_NAME), std::string(79, 'n'));
        d.click(plat::idc_cancel);
    });
    EXPECT_EQ(set_palette(window, "rb", &bitmap, 0), 2);
    EXPECT_STREQ(get_palette_name(0), "Red-blue");
}

TEST_F(PaletteDialog, ADisplayOfFewColoursShowsTheReminderAndRefusesEditing) {
    // Set first so that the result does not depend on a value another test left in the ini file.
    write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "YES", nullptr);
    plat::emulate_display(4, 16);
    // The reminder comes up during a plain load with no bitmap, so its handler must be queued
    // before the first set_palette.
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.text(301), "This program requires a minimum of 256 colours");
        EXPECT_EQ(d.text(303), "to 256 (or more) colours.");
        EXPECT_TRUE(d.checked(310));
        picture(d, "palette-video-reminder");
        // The box starts checked; clearing it and choosing OK is what stores NO in the ini file.
        d.click(310);
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    EXPECT_EQ(palette_display_ok(), 0);
    char value[8] = "";
    // The default is an empty string, so a missing key cannot pass for NO.
    read_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "", value, sizeof value);
    EXPECT_STREQ(value, "NO") << "unchecked: no reminder in later processes";

    t::on_next_dialog([](t::dialog_driver& d) {
        d.click(idc_pal_define_mode);
        // The click on the define mode is refused: a notice box appears and the dialog stays in
        // the list mode.
        EXPECT_TRUE(d.checked(idc_pal_list_mode));
        d.click(plat::idc_ok);
    });
    EXPECT_EQ(set_palette(window, "rb", &bitmap, 0), 1);
    ASSERT_FALSE(t::boxes().empty());
    EXPECT_EQ(t::boxes().back().caption, "NOTICE");
    EXPECT_THAT(t::boxes().back().text, HasSubstr("cannot view accurately"));
}

TEST_F(PaletteDialog, ADisplayOfJustEnoughColoursRemindsOncePerProcess) {
    write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "YES", nullptr);
    // 256 colours meet the minimum, so the text differs from the 16-colour case and
    // palette_display_ok gives 1, not 0.
    plat::emulate_display(8, 256);
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.text(301), "This program has access to barely enough colours");
        EXPECT_EQ(d.text(303), "to more than 256 colours.");
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    // No handler is queued for this second load, so another reminder would be recorded as an
    // unexpected dialog. The empty pending queue shows that the first one did appear.
    ASSERT_EQ(set_palette(window, "grey", nullptr, 1), 1);
    EXPECT_EQ(t::pending_dialog_actions(), 0u);
    EXPECT_TRUE(t::unexpected_dialogs().empty()) << "the reminder showed once";
    EXPECT_EQ(palette_display_ok(), 1);
}

TEST_F(PaletteDialog, TheBarIsNotPaintedWithoutADialog) {
    // A default state has no dialog behind it, and the call must refuse it with 0 and a message.
    palette_dialog_state none;
    EXPECT_EQ(update_sample_palette(none), 0);
    EXPECT_THAT(top_message(), HasSubstr("NULL parameter(s) passed to function."));
}

// The two step functions take their arguments in different orders: the linear one has the count
// first and the end colour last, the logarithmic one has the step first and the count last. Step i
// of 3 runs from 0 at the start colour to 2 at the end colour.
TEST_F(PaletteDialog, ColourSteps) {
    plat::palette_entry black{0, 0, 0, 0}, ten{10, 0, 0, 0}, hundred{100, 100, 100, 0}, out;
    const int linear[] = {0, 5, 10};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(linear_colour_step(3, &out, &black, i, &ten), 1);
        EXPECT_EQ(out.red, linear[i]);
    }
    // The middle step lands on 63, not 50: the logarithmic scale rises fast at first and still
    // ends exactly on the end colour.
    const int log_steps[] = {0, 63, 100};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(logarithmic_colour_step(i, &hundred, &black, &out, 3), 1);
        EXPECT_EQ(out.green, log_steps[i]) << i;
    }
    // Steps count from 0, so 3 is already past the end of a range of 3.
    EXPECT_EQ(linear_colour_step(3, &out, &black, 3, &ten), 0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid step number parameter detected."));
    char text[32];
    // The switch to an exponent goes by magnitude: -1e7 has one, 9999999 does not.
    for (auto [v, s] : {std::pair{5.0, "5.00"}, std::pair{-1e7, "-1.00e+07"}, std::pair{9999999.0, "9999999.00"}}) {
        format_data_value(v, text);
        EXPECT_STREQ(text, s);
    }
}

} // namespace

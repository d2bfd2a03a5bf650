// Colour editing in the define mode of the palette dialog: the two pointers
// beside the colour bar, the current entry with its sample, data values and
// red, green and blue, and the range operations Copy, Flip and Interpolate.
// Every change goes straight into the slot's palette; the application is
// told with MSG_PALETTE_UPDATED.
#include "graphics/bitmap/bmp_files.h"
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_output.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_dialog_state.h"
#include "graphics/palette/palette_state.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Records a new error under the routine's name. A caller that merely passes a failure on uses
// err_trace instead, so the first text stays the cause.
void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

void post_updated() {
    plat::post_message(palette_state().message_window, MSG_PALETTE_UPDATED, 0, 0);
}

// A null rectangle marks the whole dialog, and false asks for no erasing of the background.
// paint_palette_areas fills the pointer columns white itself for that reason.
void repaint(palette_dialog_state& s) {
    plat::invalidate_rect(s.dialog, nullptr, false);
}

// Shows one end of an entry's data range. A value at or beyond plus or minus FLT_MAX stands for an
// open end and is shown as a word, not as a 39-digit number.
void show_bound(plat::hwnd dialog, int id, float value) {
    // format_data_value is given no size, so this buffer must be long enough for whatever it
    // writes.
    char text[32];
    if (value <= -FLT_MAX)
        std::snprintf(text, sizeof text, "[-INFINITY]");
    else if (value >= FLT_MAX)
        std::snprintf(text, sizeof text, "[INFINITY]");
    else
        format_data_value(value, text);
    plat::set_dlg_item_text(dialog, id, text);
}

// The entry of the slot's colours, 0 .. n - 1.
bool read_entry(const palette_dialog_state& s, int entry, plat::palette_entry* e) {
    // Entries are counted from the first colour after the fixed ones, so entry 0 is palette index
    // fixed_colours. The result is true only if exactly one entry was read.
    return plat::get_palette_entries(slot_palette(s), fixed_colours + entry, 1, e) == 1;
}

} // namespace

// A request without a count gives 0. Callers then work with n - 1 = -1, which
// update_current_colour turns away as out of range.
int colour_count(const palette_dialog_state& s) {
    return s.request.count ? *s.request.count : 0;
}

plat::hpalette slot_palette(const palette_dialog_state& s) {
    return s.request.palette ? *s.request.palette : nullptr;
}

// Maps an entry to a row of the bar, with the highest entry at the top and entry 0 at the bottom.
// With 5 colours and a bar from 10 to 110, entry 4 is at 10, entry 1 at 10 + 3/4 * 100 = 85 and
// entry 0 at 110.
int entry_position(const palette_dialog_state& s, int entry) {
    const int n = colour_count(s);
    // With a single colour the division by n - 1 below would be a division by zero.
    if (n <= 1) return s.bar.top;
    return s.bar.top + int(double(n - 1 - entry) / (n - 1) * (s.bar.bottom - s.bar.top) + 0.5);
}

// The inverse of entry_position, rounded to the nearest entry. With 5 colours and a bar from 10 to
// 110, row 90 gives 4 - int(3.2 + 0.5) = 1, and row 98 gives 4 - int(3.52 + 0.5) = 0.
int position_entry(const palette_dialog_state& s, int y) {
    const int n = colour_count(s);
    // A row above or below the bar counts as its end, so dragging past an end selects the last
    // entry there.
    y = std::clamp(y, int(s.bar.top), int(s.bar.bottom));
    // A bar without height would make the division below divide by zero; the top entry is taken
    // instead.
    if (s.bar.bottom <= s.bar.top) return n - 1;
    return n - 1 - int(double(y - s.bar.top) / (s.bar.bottom - s.bar.top) * (n - 1) + 0.5);
}

// Draws the pointer as a triangle of seven horizontal lines around row y. In a column 12 wide the
// middle line runs from 0 to 12; the outermost lines run from 0 to 9 on the left side and from 3
// to 12 on the right, so both tips face inwards.
void draw_pointer(plat::hdc dc, const plat::rect& column, int y, int side, int active, int erase) {
    // Erasing takes precedence over the active state: white to erase, black for the active side,
    // light grey for the other.
    const plat::colorref colour = erase ? 0xFFFFFF : active == side ? 0x000000 : 0xC0C0C0;
    plat::hpen pen = plat::create_pen(plat::ps_solid, 0, colour);
    if (!pen) {
        fail("draw_pointer", "Unable to create pen.");
        return;
    }
    plat::hgdiobj old = plat::select_object(dc, pen);
    const int r = y, w = column.width();
    for (int d = -3; d <= 3; ++d) {
        const int inset = std::abs(d);
        const int x1 = side == 1 ? 0 : inset, x2 = side == 1 ? w - inset : w;
        plat::move_to(dc, column.left + x1, r + d, nullptr);
        plat::line_to(dc, column.left + x2, r + d);
    }
    // The pen must be out of the device context before it is deleted, because GDI does not delete
    // an object that is still selected.
    plat::select_object(dc, old);
    plat::delete_object(pen);
}

// Places one pointer, where side 1 is left and 0 is right. A y of -1 keeps the pointer's entry and
// derives the row from it; another y sets the row and derives the entry. It neither changes the
// current entry nor refreshes the edit buttons; callers do that.
int update_pointer_position(palette_dialog_state& s, int side, int y, int active) {
    static bool running = false;
    // A call made while another is still at work returns at once and leaves the state alone.
    if (running) return 1;
    static const char* const routine = "update_pointer_position";
    // References into the dialog state, so the assignments further down change the chosen side
    // directly.
    int& position = side == 1 ? s.left_position : s.right_position;
    int& entry = side == 1 ? s.left_entry : s.right_entry;
    int new_entry = entry;
    if (y == -1) {
        if (entry < 0) {
            fail(routine, "Invalid pointer position specified.");
            return 1;
        }
        y = entry_position(s, entry);
    } else {
        // The row is kept exactly as given, not snapped to the entry. A dragged pointer therefore
        // follows the mouse smoothly although several rows may stand for one entry.
        y = std::clamp(y, int(s.bar.top), int(s.bar.bottom));
        new_entry = position_entry(s, y);
    }
    // The active side is compared too, because a change of it alters the pointer's colour even
    // when the pointer stays where it is.
    if (y == position && active == s.active && new_entry == entry) return 1;
    running = true;
    // The columns are painted with the dialog: the new state shows at the
    // next paint of the column.
    position = y;
    entry = new_entry;
    s.active = active;
    // Just this side's column is marked for painting. When the active side changes, the other
    // pointer needs a call of its own to lose its black colour.
    plat::invalidate_rect(s.dialog, side == 1 ? &s.left_column : &s.right_column, false);
    running = false;
    return 1;
}

namespace {

// Moves a pointer and makes its entry the current one, so that the sample, the data values and the
// colour fields follow it.
int move_pointer(palette_dialog_state& s, int side, int y, int active) {
    const char* routine = side == 1 ? "update_left_pointer" : "update_right_pointer";
    if (!update_pointer_position(s, side, y, active)) {
        err_trace(routine, "update_pointer_position() call failed.");
        return 0;
    }
    const int entry = side == 1 ? s.left_entry : s.right_entry;
    if (entry != s.current) {
        s.current = entry;
        // The new entry is already in s.current, so -1 is passed to force the refresh without
        // taking a step.
        if (!update_current_colour(s, -1)) {
            err_trace(routine, "update_current_colour() call failed.");
            return 0;
        }
    }
    return 1;
}

} // namespace

int update_left_pointer(palette_dialog_state& s, int y, int active) {
    return move_pointer(s, 1, y, active);
}

int update_right_pointer(palette_dialog_state& s, int y, int active) {
    return move_pointer(s, 0, y, active);
}

// Selects the current entry and refreshes what is shown for it. Direction 0 goes one entry up, 1
// goes one down, and another value refreshes the entry as it is. If no entry is current (-1), the
// top entry n - 1 is taken whatever the direction.
int update_current_colour(palette_dialog_state& s, int direction) {
    static const char* const routine = "update_current_colour";
    const int n = colour_count(s);
    int entry = s.current;
    bool force = false;
    if (s.current == -1) {
        entry = n - 1;
    } else if (direction == 0) {
        entry = s.current + 1;
    } else if (direction == 1) {
        entry = s.current - 1;
    } else {
        force = true;
    }
    // Stepping past an end is not an error: it beeps, keeps the current entry and returns 1. With
    // 240 colours, going up from entry 239 gives 240 and ends here. A palette without colours ends
    // here as well.
    if (entry < 0 || entry > n - 1) {
        plat::message_beep(plat::mb_iconwarning);
        return 1;
    }
    if (entry == s.current && !force) return 1;
    s.current = entry;
    // The range runs from the entry to itself, which fills the whole sample with one colour.
    if (s.sample_dib) FillPaletteDIB(s.sample_dib, dib_width(s.sample_dib), slot_palette(s), entry, entry);
    char number[16];
    // Entries are counted from 0 inside but shown from 1.
    std::snprintf(number, sizeof number, "%d", entry + 1);
    plat::set_dlg_item_text(s.dialog, idc_pal_entry, number);
    // The data values the entry stands for, from a bitmap record of the
    // dialog's range.
    COMBO_BITMAP range;
    // There is no image behind the record, so DIB is pointed at this local byte to be non-null.
    // The record must not be kept beyond this call.
    uint8_t marker = 0;
    range.palette = s.request.slot;
    range.low = s.request.low ? *s.request.low : 0;
    range.high = s.request.high ? *s.request.high : 0;
    range.DIB = &marker;
    float lower, upper, middle;
    if (!get_data_sub_range(&range, entry, &lower, &upper, &middle)) {
        err_trace(routine, "get_data_sub_range() call failed.");
        return 0;
    }
    show_bound(s.dialog, idc_pal_entry_low, lower);
    show_bound(s.dialog, idc_pal_entry_high, upper);
    // No bar has moved here, so -1 has all three colour parts rewritten.
    if (!update_sample_colour(s, -1)) {
        err_trace(routine, "update_sample_colour() call failed.");
        return 0;
    }
    return 1;
}

// Reads the current colour back from the palette into s.colour and shows it, so the fields follow
// what the palette really holds. A moved_bar of -1 updates red, green and blue; a bar's id limits
// the update to that part.
int update_sample_colour(palette_dialog_state& s, int moved_bar) {
    static const char* const routine = "update_sample_colour";
    if (!read_entry(s, s.current, &s.colour)) {
        fail(routine, "Unable to get palette entry for current colour.");
        return 0;
    }
    const struct {
        int field, bar, value;
    } parts[] = {{idc_pal_red, idc_pal_red_bar, s.colour.red},
                 {idc_pal_green, idc_pal_green_bar, s.colour.green},
                 {idc_pal_blue, idc_pal_blue_bar, s.colour.blue}};
    // Writing the fields and bars can send notifications back to the dialog. While this flag is
    // set palette_rgb_scroll ignores them, so the display does not edit the palette it is showing.
    s.in_rgb = true;
    for (const auto& p : parts) {
        if (moved_bar >= 0 && moved_bar != p.bar) continue;
        char text[8];
        std::snprintf(text, sizeof text, "%d", p.value);
        plat::set_dlg_item_text(s.dialog, p.field, text);
        // The last argument asks the bar to redraw itself, which is wanted just in the define
        // mode.
        plat::send_dlg_item_message(s.dialog, p.bar, plat::sbm_setpos, uintptr_t(p.value),
                                    s.mode == 1);
    }
    s.in_rgb = false;
    plat::invalidate_rect(s.dialog, &s.sample, false);
    plat::invalidate_rect(s.dialog, &s.bar, false);
    return 1;
}

// Brings the display up to date after one colour part was changed in the palette: first the bar is
// painted at once, then the field and scroll bar of that part are set.
int update_current_RGB(palette_dialog_state& s, int moved_bar) {
    static const char* const routine = "update_current_RGB";
    if (!update_sample_palette(s)) {
        err_trace(routine, "update_sample_palette() call failed.");
        return 0;
    }
    if (!update_sample_colour(s, moved_bar)) {
        err_trace(routine, "update_sample_colour() call failed.");
        return 0;
    }
    return 1;
}

// Starts the dialog afresh on the slot's palette: the bar is refilled, the top entry becomes
// current and both pointers go to it with the left one active.
int new_palette(palette_dialog_state& s) {
    static const char* const routine = "new_palette";
    const int n = colour_count(s);
    if (s.bar_dib && FillPaletteDIB(s.bar_dib, dib_width(s.bar_dib), slot_palette(s), 0, n - 1) != 1) {
        err_trace(routine, "FillPaletteWindow() call failed.");
        return 0;
    }
    // With no current entry, the following call picks n - 1 itself.
    s.current = -1;
    if (!update_current_colour(s, -1)) {
        err_trace(routine, "update_current_colour() call failed.");
        return 0;
    }
    s.left_entry = s.right_entry = n - 1;
    // The value differs from the rows worked out below, so update_pointer_position does not take
    // the pointer for unmoved and skip the painting.
    s.left_position = s.right_position = -2; // drawn anew
    if (!update_pointer_position(s, 1, -1, 1)) {
        err_trace(routine, "update_pointer_position() initialization call failed for left pointer.");
        return 0;
    }
    if (!update_pointer_position(s, 0, -1, 1)) {
        err_trace(routine, "update_pointer_position() initialization call failed for right pointer.");
        return 0;
    }
    // Must come after both entries are set, since the buttons depend on whether they differ.
    update_edit_buttons(s);
    repaint(s);
    return 1;
}

// Copy, Flip and Interpolate need a range, so they are enabled only while the pointers stand on
// different entries in the define mode. Call this after changing either entry.
void update_edit_buttons(palette_dialog_state& s) {
    s.pointers_differ = s.left_entry != s.right_entry ? 1 : 0;
    const bool on = s.pointers_differ && s.mode == 1;
    for (int id : {idc_pal_flip, idc_pal_interpolate, idc_pal_copy})
        plat::enable_window(plat::get_dlg_item(s.dialog, id), on);
}

// Keeps the Save button in step with the flag. Nothing happens if the flag already has the value,
// so the button is touched only when the state turns.
void set_modified(plat::hwnd dialog, int* modified, int value) {
    if (!modified || *modified == value) return;
    *modified = value;
    plat::enable_window(plat::get_dlg_item(dialog, idc_pal_save), value != 0);
}

// The common end of the range operations: writes the new colours, closes the range at the right
// pointer and reports the change. first counts from 0 after the fixed colours.
int finish_palette_changes(palette_dialog_state& s, int first, int count,
                           const plat::palette_entry* entries) {
    static const char* const routine = "finish_palette_changes";
    if (plat::set_palette_entries(slot_palette(s), fixed_colours + first, count, entries) != count) {
        fail(routine, "Unable to set palette entry(s).");
        return 0;
    }
    // Set before the refresh, so the fields and the sample show the new colour of the entry where
    // both pointers will stand.
    s.current = s.right_entry;
    if (!update_sample_palette(s)) {
        err_trace(routine, "update_sample_palette() call failed.");
        return 0;
    }
    if (!update_current_colour(s, -1)) {
        err_trace(routine, "update_current_colour() call failed.");
        return 0;
    }
    // With pointers at 10 and 20, both end at the right one's entry. The range is then empty and
    // update_edit_buttons disables the operations until a new one is chosen.
    s.left_entry = s.right_entry;
    if (!update_pointer_position(s, 1, -1, 1)) {
        err_trace(routine, "update_pointer_position() call failed for left pointer.");
        return 0;
    }
    if (!update_pointer_position(s, 0, -1, 1)) {
        err_trace(routine, "update_pointer_position() call failed for right pointer.");
        return 0;
    }
    update_edit_buttons(s);
    set_modified(s.dialog, &s.modified, 1);
    post_updated();
    repaint(s);
    return 1;
}

namespace {

// Gives the range in ascending order, since either pointer may be the higher one. Left 200 and
// right 50 give a = 50 and b = 200.
bool range_of_pointers(palette_dialog_state& s, int* a, int* b, const char* routine) {
    const int n = colour_count(s);
    if (s.left_entry < 0 || s.left_entry >= n || s.right_entry < 0 || s.right_entry >= n) {
        fail(routine, "Invalid parameter(s).");
        return false;
    }
    *a = std::min(s.left_entry, s.right_entry);
    *b = std::max(s.left_entry, s.right_entry);
    return true;
}

// Reads the range with both ends included: 50 to 200 gives 151 colours, and e[0] is entry a. Fewer
// entries than asked for count as a failure.
bool read_range(palette_dialog_state& s, int a, int b, std::vector<plat::palette_entry>* e,
                const char* routine) {
    e->resize(size_t(b - a + 1));
    if (plat::get_palette_entries(slot_palette(s), fixed_colours + a, b - a + 1, e->data()) !=
        b - a + 1) {
        fail(routine, "Unable to get palette entries.");
        return false;
    }
    return true;
}

int finish(palette_dialog_state& s, int a, const std::vector<plat::palette_entry>& e,
           const char* routine) {
    if (!finish_palette_changes(s, a, int(e.size()), e.data())) {
        err_trace(routine, "finish_palette_changes() call failed.");
        return 0;
    }
    return 1;
}

} // namespace

// Gives the whole range the colour of the left pointer, whichever end it stands at. With left 200
// and right 50, entries 50 to 200 all take the colour of entry 200.
int do_copy(palette_dialog_state& s) {
    static const char* const routine = "do_copy";
    int a, b;
    if (!range_of_pointers(s, &a, &b, routine)) return 0;
    plat::palette_entry left;
    if (!read_entry(s, s.left_entry, &left)) {
        fail(routine, "Unable to get palette entry for left pointer colour.");
        return 0;
    }
    return finish(s, a, std::vector<plat::palette_entry>(size_t(b - a + 1), left), routine);
}

// Mirrors the range: entry a + i takes the colour of entry b - i, so the two end colours change
// places.
int do_flip(palette_dialog_state& s) {
    static const char* const routine = "do_flip";
    int a, b;
    std::vector<plat::palette_entry> e;
    if (!range_of_pointers(s, &a, &b, routine) || !read_range(s, a, b, &e, routine)) return 0;
    std::reverse(e.begin(), e.end());
    return finish(s, a, e, routine);
}

// Replaces the colours between the pointers by a blend of the two end colours, in the mode the
// user picks. The result is built apart and written in one go, so a failed step leaves the palette
// as it was.
int do_interpolation(palette_dialog_state& s) {
    static const char* const routine = "do_interpolation";
    int a, b;
    std::vector<plat::palette_entry> e;
    if (!range_of_pointers(s, &a, &b, routine) || !read_range(s, a, b, &e, routine)) return 0;
    int mode = 0;
    if (!get_interpolation_mode(s.dialog, &mode)) {
        err_trace(routine, "get_interpolation_mode() call failed.");
        return 0;
    }
    // The user cancelled: this counts as success, and the colours and pointers stay.
    if (mode == 0) return 1;
    const int m = b - a + 1;
    const plat::palette_entry first = e.front(), last = e.back();
    std::vector<plat::palette_entry> out(e.size());
    for (int i = 0; i < m; ++i) {
        // The linear blend is symmetrical, so it runs from a to b without regard to which pointer
        // is left.
        if (mode == 1) {
            if (!linear_colour_step(m, &out[size_t(i)], &first, i, &last)) {
                err_trace(routine, "linear_colour_step() call failed.");
                return 0;
            }
        } else if (mode == 2) {
            // Anchored at the left pointer: the blend leaves its colour first.
            const bool from_a = s.left_entry == a;
            // With the left pointer at b the steps are stored backwards. For five entries step 0
            // goes to index 4, the left pointer's own place, and step 4 to index 0.
            const size_t at = from_a ? size_t(i) : size_t(m - 1 - i);
            if (!logarithmic_colour_step(i, from_a ? &last : &first, from_a ? &first : &last,
                                         &out[at], m)) {
                err_trace(routine, from_a ? "logarithmic_colour_step() call failed during increment."
                                          : "logarithmic_colour_step() call failed during decrement.");
                return 0;
            }
        } else {
            fail(routine, "Unknown interpolation mode encountered.");
            return 0;
        }
    }
    return finish(s, a, out, routine);
}

// Blends evenly from first to last. Step 0 gives first and step steps - 1 gives last exactly; with
// 5 steps and red going from 0 to 200, step 1 gives 50.
int linear_colour_step(int steps, plat::palette_entry* out, const plat::palette_entry* first,
                       int step, const plat::palette_entry* last) {
    if (!out || !first || !last || step < 0 || step >= steps) {
        fail("linear_colour_step", "Invalid step number parameter detected.");
        return 0;
    }
    const double x = steps > 1 ? double(step) / (steps - 1) : 0.0;
    // x lies between 0 and 1, so the result stays between the two values and needs no clamping.
    // Adding 0.5 before the cut rounds to the nearest number.
    auto blend = [x](int p, int q) { return uint8_t(int(p + x * (q - p) + 0.5)); };
    *out = {blend(first->red, last->red), blend(first->green, last->green),
            blend(first->blue, last->blue), first->flags};
    return 1;
}

// Blends from one colour to another, fast at first and then ever more slowly. With 4 steps and red
// going from 0 to 200, step 1 gives log 2 / log 4 = 0.5 and so 100, where the linear blend gives
// 67. Note that the target comes before the start in the arguments.
int logarithmic_colour_step(int step, const plat::palette_entry* to,
                            const plat::palette_entry* from, plat::palette_entry* out, int steps) {
    if (!out || !to || !from || step < 0 || step >= steps) {
        fail("logarithmic_colour_step", "Invalid step number parameter detected.");
        return 0;
    }
    // A single step would divide by log 1 = 0, so it yields the starting colour.
    const double x = steps > 1 ? std::log(step + 1.0) / std::log(double(steps)) : 0.0;
    auto blend = [x](int f, int t) { return uint8_t(std::clamp(int(f + x * (t - f) + 0.5), 0, 255)); };
    *out = {blend(from->red, to->red), blend(from->green, to->green), blend(from->blue, to->blue),
            from->flags};
    return 1;
}

intptr_t InterpolationModeDlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // Holds the choice from one message to the next, so it must outlive the call. It is set back
    // to 1 each time the dialog opens.
    static int mode = 1;
    const int filtered = help_dlg_filter(dialog, msg, wparam, lparam, 6099,
                                         "seismic_help_color_interpolation.htm");
    // A result of 2 lets the message go on to the code below; another value is returned as the
    // answer.
    if (filtered != 2) return filtered;
    switch (msg) {
    case plat::wm_initdialog:
        // Button 201 is mode 1, the linear blend, and 202 is mode 2, the logarithmic one, as
        // do_interpolation reads them.
        plat::check_dlg_button(dialog, 201, 1);
        plat::check_dlg_button(dialog, 202, 0);
        mode = 1;
        return 1;
    case plat::wm_command:
        switch (plat::loword(wparam)) {
        case 201:
            if (mode != 1) {
                plat::check_dlg_button(dialog, 201, 1);
                plat::check_dlg_button(dialog, 202, 0);
                mode = 1;
            }
            return 1;
        case 202:
            if (mode != 2) {
                plat::check_dlg_button(dialog, 201, 0);
                plat::check_dlg_button(dialog, 202, 1);
                mode = 2;
            }
            return 1;
        case 203:
            help_show(dialog, nullptr, 1, 6099, "seismic_help_color_interpolation.htm");
            return 1;
        case plat::idc_ok:
            // The mode becomes the return value of the modal dialog, which get_interpolation_mode
            // hands on.
            plat::end_dialog(dialog, mode);
            return 1;
        case plat::idc_cancel:
            // Cancelling goes through the close message, so both ways of leaving end with 0 in one
            // place.
            plat::post_message(dialog, plat::wm_close, 0, 0);
            return 1;
        }
        return 0;
    case plat::wm_close:
        plat::end_dialog(dialog, 0);
        return 1;
    case plat::wm_destroy:
        if (err_code()) err_show_clear("InterpolationModeDlg", ERR_PASS, nullptr, nullptr);
        return 0;
    }
    return 0;
}

// Returns 1 both for a choice and for a cancel, which gives mode 0. Just a negative dialog result
// is a failure, and then *mode is not written.
int get_interpolation_mode(plat::hwnd owner, int* mode) {
    static const char* const routine = "get_interpolation_mode";
    const intptr_t end = plat::dialog_box_param(plat::window_instance(owner), "INTERPOLATION_MODE_DLG",
                                                owner, InterpolationModeDlg, 0);
    if (end < 0) {
        // If the dialog has already recorded an error, a trace is added to it; otherwise a new
        // error is set.
        if (err_code())
            err_trace(routine, "Error encountered in dialog box.");
        else
            fail(routine, "Error encountered in dialog box.");
        return 0;
    }
    *mode = int(end);
    return 1;
}

// Works the pointers with the mouse. A press in a column activates its pointer, a press close to
// the pointer also starts a drag, and the release ends it. Calls that arrive while one is being
// handled are dropped.
void palette_mouse(palette_dialog_state& s, unsigned msg, int x, int y) {
    if (s.mode != 1 || s.in_mouse) return;
    s.in_mouse = true;
    const plat::point p{x, y};
    if (msg == plat::wm_lbuttondown) {
        for (int side : {1, 0}) {
            const plat::rect& column = side == 1 ? s.left_column : s.right_column;
            if (!column.contains(p)) continue;
            // Taken before the pointer is touched, because the drag starts only if the press is
            // within 3 rows of it. With the pointer at 100, a press at 103 starts a drag, while
            // one at 104 just activates the pointer.
            const int own = side == 1 ? s.left_position : s.right_position;
            // The other pointer goes inactive; this one becomes active where it stands.
            update_pointer_position(s, 1 - side, -1, side);
            move_pointer(s, side, own, side);
            (side == 1 ? s.left_drag : s.right_drag) = std::abs(y - own) <= 3;
            update_edit_buttons(s);
        }
    } else if (msg == plat::wm_mousemove || msg == plat::wm_lbuttonup) {
        for (int side : {1, 0}) {
            bool& drag = side == 1 ? s.left_drag : s.right_drag;
            const plat::rect& column = side == 1 ? s.left_column : s.right_column;
            if (!drag) continue;
            // The drag ends but the pointer is still moved below, so it comes to rest at the row
            // of the release, even one outside the column.
            if (msg == plat::wm_lbuttonup) drag = false;
            // Leaving the column pauses the drag without ending it; the pointer follows again once
            // the mouse is back.
            if (msg == plat::wm_mousemove && !column.contains(p)) continue;
            move_pointer(s, side, y, side);
            update_edit_buttons(s);
        }
    }
    s.in_mouse = false;
}

// Handles the arrows beside the entry number: line up goes to the next higher entry, line down to
// the next lower one. Other scroll codes are ignored.
void palette_entry_scroll(palette_dialog_state& s, unsigned code) {
    if (code != plat::sb_lineup && code != plat::sb_linedown) return;
    if (!update_current_colour(s, code == plat::sb_lineup ? 0 : 1)) {
        err_trace("DefinePaletteDlg", "update_current_colour() call failed.");
        return;
    }
    // The active pointer follows the current entry.
    int& entry = s.active == 1 ? s.left_entry : s.right_entry;
    // The entry is set first and the row then derived from it through -1. At either end of the
    // palette s.current has not changed, so the pointer stays.
    entry = s.current;
    if (!update_pointer_position(s, s.active, -1, s.active))
        err_trace("DefinePaletteDlg", s.active == 1 ? "update_pointer_position() call failed for scrolled left column."
                                                   : "update_pointer_position() call failed for scrolled right column.");
    update_edit_buttons(s);
}

// Changes one part of the current colour from its scroll bar and writes the whole colour to the
// palette. It does nothing while the program itself is setting the fields or when no entry is
// current.
void palette_rgb_scroll(palette_dialog_state& s, int bar, unsigned code, int position) {
    if (s.in_rgb || s.current < 0) return;
    // A reference into s.colour, so changing it prepares the colour that is written below. A bar
    // that is neither red nor green is taken as blue.
    uint8_t& part = bar == idc_pal_red_bar ? s.colour.red : bar == idc_pal_green_bar ? s.colour.green : s.colour.blue;
    switch (code) {
    case plat::sb_lineleft:
    case plat::sb_lineright: {
        const bool left = code == plat::sb_lineleft;
        // At 0 or 255 a further step would wrap round in the byte, so it beeps and leaves the
        // palette alone.
        if ((left && part == 0) || (!left && part == 255)) {
            plat::message_beep(plat::mb_iconwarning);
            return;
        }
        part = uint8_t(part + (left ? -1 : 1));
        post_updated();
        break;
    }
    // While the thumb is dragged, the palette and the dialog change with it, but the application
    // is not told until sb_endscroll arrives.
    case plat::sb_thumbtrack:
        part = uint8_t(std::clamp(position, 0, 255));
        break;
    case plat::sb_endscroll:
        post_updated();
        break;
    default:
        return;
    }
    s.in_rgb = true;
    if (plat::set_palette_entries(slot_palette(s), fixed_colours + s.current, 1, &s.colour) != 1) {
        fail("DefinePaletteDlg", "Unable to set palette entry for current colour.");
    } else {
        // update_sample_colour sets and clears the flag itself during the refresh that follows.
        s.in_rgb = false;
        if (!update_current_RGB(s, bar))
            err_trace("DefinePaletteDlg", "update_current_RGB() call failed for horizontal scroll.");
        // Set even if the refresh failed, because the palette has already been changed by then.
        set_modified(s.dialog, &s.modified, 1);
    }
    s.in_rgb = false;
}

namespace {

// Paints a DIB of the dialog at the top left of its area with
// palette-relative colours, under the slot's palette.
void paint_dib(palette_dialog_state& s, plat::hdc dc, uint8_t* dib, const plat::rect& r) {
    if (!dib) return;
    // The palette must be selected and realized before the pixels are drawn, and the former one is
    // put back afterwards so that the device context is left as it was.
    plat::hpalette old = plat::select_palette(dc, slot_palette(s), false);
    plat::realize_palette(dc);
    const int h = dib_height(dib);
    HVXSetDIBitsToDevice(dc, r.left, r.top, dib_width(dib), h, 0, 0, 0, h, dib_pixels(dib), dib,
                         s.request.slot);
    plat::select_palette(dc, old, false);
}

} // namespace

// Paints the colour bar at once instead of waiting for the next paint message. The bar's DIB is
// not refilled: its colours are relative to the palette, so drawing it again shows the changed
// entries.
int update_sample_palette(palette_dialog_state& s) {
    static const char* const routine = "update_sample_palette";
    if (!s.dialog || !s.bar_dib || !valid_palette(s.request.slot)) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    plat::hdc dc = plat::get_dc(s.dialog);
    if (!dc) {
        fail(routine, "Unable to obtain device context.");
        return 0;
    }
    paint_dib(s, dc, s.bar_dib, s.bar);
    plat::release_dc(s.dialog, dc);
    return 1;
}

// Paints the bar, the sample and both pointer columns from the dialog state. The functions that
// move pointers store the rows and mark the columns; the drawing happens here.
void paint_palette_areas(palette_dialog_state& s, plat::hdc dc) {
    if (!dc || !valid_palette(s.request.slot)) return;
    paint_dib(s, dc, s.bar_dib, s.bar);
    paint_dib(s, dc, s.sample_dib, s.sample);
    for (int side : {1, 0}) {
        const plat::rect& column = side == 1 ? s.left_column : s.right_column;
        // Wipes the whole column first, which removes the pointer from its former row.
        plat::fill_rect(dc, &column, static_cast<plat::hbrush>(plat::get_stock_object(plat::white_brush)));
        const int position = side == 1 ? s.left_position : s.right_position;
        // A negative row means that the pointer has not been placed yet.
        if (position >= 0) draw_pointer(dc, column, position, side, s.active, 0);
    }
}

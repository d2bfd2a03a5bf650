// The palette selection dialog "SELMDPAL_DLG": the list mode chooses which
// palette file the slot shows and sets the bitmap's data range; the define
// mode edits the colours and saves them. The application learns of every
// change through MSG_PALETTE_UPDATED and MSG_PALETTE_RESCALE; the dialog
// never touches a bitmap. Also the video reminder "VIDEO_REMINDER_DLG".
#include "graphics/palette/palette_dialog.h"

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

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "store/base/strings.h"

namespace {

constexpr const char* routine = "DefinePaletteDlg";

// Puts a fault on the error stack. Callers here go on or return, and err_code() later tells them
// and the dialog procedure that something failed.
void fail(const char* name, const char* text) {
    err_set(name, ERR_SETTING, text, nullptr);
}

void enable(plat::hwnd dialog, int id, bool on) {
    plat::enable_window(plat::get_dlg_item(dialog, id), on);
}

// A control's rectangle in the dialog's coordinates.
bool item_rect(plat::hwnd dialog, int id, plat::rect* r) {
    plat::hwnd item = plat::get_dlg_item(dialog, id);
    if (!item || !plat::get_window_rect(item, r)) return false;
    // The window rectangle comes in screen coordinates, while painting and mouse messages use the
    // dialog's client area, so both corners are converted.
    plat::point a{r->left, r->top}, b{r->right, r->bottom};
    plat::screen_to_client(dialog, &a);
    plat::screen_to_client(dialog, &b);
    *r = {a.x, a.y, b.x, b.y};
    return true;
}

// Flag 1 marks a range change as pending and enables Apply; another flag posts a single rescale
// message if one is pending and clears the mark. Repeated edits thus lead to one message. A null
// pending pointer does nothing, and a zero dialog leaves the button alone.
void note_range_change(plat::hwnd message_window, plat::hwnd dialog, int* pending, int flag) {
    if (!pending) return;
    if (flag == 1) {
        if (!*pending) {
            *pending = 1;
            if (dialog) enable(dialog, idc_pal_apply, true);
        }
    } else if (*pending) {
        plat::post_message(message_window, MSG_PALETTE_RESCALE, 0, 0);
        if (dialog) enable(dialog, idc_pal_apply, false);
        *pending = 0;
    }
}

void enter_access_mode(palette_dialog_state& s) {
    plat::check_dlg_button(s.dialog, idc_pal_list_mode, 1);
    plat::check_dlg_button(s.dialog, idc_pal_define_mode, 0);
    // The editing controls go grey, but the sample (113) and Save (120) are not in the list: Save
    // follows the modified flag below, so edits carried over from the define mode can still be
    // saved.
    for (int id : {109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 121, 122, 123, 124})
        enable(s.dialog, id, false);
    enable(s.dialog, idc_pal_apply, s.apply_pending);
    enable(s.dialog, idc_pal_save, s.modified);
    s.mode = 0;
}

void enter_define_mode(palette_dialog_state& s) {
    plat::check_dlg_button(s.dialog, idc_pal_list_mode, 0);
    plat::check_dlg_button(s.dialog, idc_pal_define_mode, 1);
    // Flip, interpolate and copy (122 to 124) are not enabled by this list; update_edit_buttons()
    // runs last, after the mode has been set.
    for (int id : {109, 110, 111, 112, 114, 115, 116, 117, 118, 119}) enable(s.dialog, id, true);
    s.mode = 1;
    enable(s.dialog, idc_pal_apply, s.apply_pending);
    enable(s.dialog, idc_pal_save, s.modified);
    enable(s.dialog, idc_pal_unused, false);
    update_edit_buttons(s);
}

// A null name counts as not being one of these palettes, so a slot without a name goes to the
// ordinary reader.
bool is_btm_name(const char* name) {
    return name && get_btm_fname(name) != nullptr;
}

// Reads a palette of the folder into the slot, with this dialog's flags;
// file is the base name of its file.
int read_palette(palette_dialog_state& s, const char* file, bool btm, const char* failed) {
    palette_globals& g = palette_state();
    // Both readers are called through one pointer, so their signatures must stay identical.
    auto reader = btm ? get_btm_palette : get_palette;
    // The pending and modified flags are passed by address, so the reader works on the dialog's
    // own state and not on copies.
    if (!reader(g.message_window, g.owner_window, s.dialog, &s.bar, &s.sample, g.user_path,
                s.request.slot, file, &g.loaded, s.request.palette, s.request.count,
                &s.apply_pending, &s.modified, 1)) {
        err_trace(routine, "%s", failed);
        return 0;
    }
    return 1;
}

// Set while the code itself changes the combo box's text.
bool filling = false;

int fill_list(palette_dialog_state& s) {
    palette_globals& g = palette_state();
    // Changing the combo box from code can raise cbn_editchange. While this flag is set, command()
    // does not take that for typing and does not mark the palette as modified.
    filling = true;
    const int ok = fill_palette_list(s.dialog, g.user_path, s.request.slot, ID_PALETTE_NAME,
                                     s.names, s.file_names, &s.list_count, g.loaded,
                                     is_btm_name(g.slots[s.request.slot].name));
    filling = false;
    return ok;
}

} // namespace

// Works out under which name and file a palette is to be read or saved. It returns 0 just for a
// fault; a refusal or a blank name returns 1 with save_decision 0, so callers must test both. With
// from_list the name is the selected list entry and no questions are asked, otherwise it is the
// typed text and the user confirms.
int update_save_info(palette_dialog_state& s, int from_list) {
    plat::hwnd dialog = s.dialog;
    // Cleared first so that an early return leaves no name or decision from an earlier call.
    // file_buffer is not cleared, so it has a meaning only when save_decision is 1.
    s.name_buffer[0] = '\0';
    s.save_decision = 0;
    std::string name;
    if (from_list) {
        const intptr_t selected = plat::send_dlg_item_message(dialog, ID_PALETTE_NAME, plat::cb_getcursel, 0, 0);
        if (selected < 0) {
            fail("update_save_info", "Unable to detect the current selection.");
            return 0;
        }
        // The length is checked before the text is fetched because cb_getlbtext is given a buffer
        // but no size.
        if (plat::send_dlg_item_message(dialog, ID_PALETTE_NAME, plat::cb_getlbtextlen, uintptr_t(selected), 0) >= 80) {
            fail("update_save_info", "The palette name selected is too long.");
            return 0;
        }
        char text[palette_name_size] = "";
        if (plat::send_dlg_item_message(dialog, ID_PALETTE_NAME, plat::cb_getlbtext, uintptr_t(selected),
                                        reinterpret_cast<intptr_t>(text)) < 0) {
            fail("update_save_info", "Unable to obtain the selected palette name.");
            return 0;
        }
        name = text;
    } else {
        name = plat::dlg_item_text(dialog, ID_PALETTE_NAME).substr(0, 79);
    }
    // Noted before trimming, so that the message can tell an empty field from one holding only
    // spaces.
    const bool was_empty = name.empty();
    // Only trailing spaces are cut: "Fire  " becomes "Fire", and leading spaces stay. A field of
    // spaces alone yields npos and so an empty name.
    const size_t kept = name.find_last_not_of(' ');
    const std::string cut = kept == std::string::npos ? std::string() : name.substr(0, kept + 1);
    if (cut != name) plat::set_dlg_item_text(dialog, ID_PALETTE_NAME, cut.c_str());
    if (cut.empty()) {
        if (!from_list) {
            plat::message_beep(plat::mb_iconwarning);
            plat::message_box(dialog, was_empty ? "You must have a palette name." : "The palette name cannot be blank.",
                              "Notice", plat::mb_ok | plat::mb_iconwarning);
        }
        return 1;
    }
    std::snprintf(s.name_buffer, sizeof s.name_buffer, "%s", cut.c_str());
    for (int i = 0; i < s.list_count; ++i) {
        // names and file_names run in parallel, so the index of the matching name also gives its
        // file. The comparison ignores case, and the first match wins.
        if (str_cmp_trim_nocase(s.names[i], cut.c_str()) != 0) continue;
        std::snprintf(s.file_buffer, sizeof s.file_buffer, "%s", s.file_names[i]);
        s.save_decision = 1;
        // Choosing from the list only reads the file, so it needs no consent; a typed name that
        // matches would overwrite the file, and any answer but yes withdraws the decision.
        if (!from_list) {
            plat::message_beep(plat::mb_iconwarning);
            if (plat::message_box(dialog, "Overwrite the existing palette file?", "Notice",
                                  plat::mb_yesno | plat::mb_iconwarning) != plat::id_yes)
                s.save_decision = 0;
        }
        return 1;
    }
    // A list name without a match leaves save_decision at 0, which list_selection() reports as a
    // fault.
    if (from_list) return 1;
    s.save_decision = 1;
    plat::message_beep(plat::mb_iconwarning);
    // Yes goes on with an empty file name, no offers to rename the slot's current palette and
    // keeps its file name, and cancel drops the save.
    const int answer = plat::message_box(dialog, "Create a new palette file?", "Notice",
                                         plat::mb_yesnocancel | plat::mb_iconwarning);
    if (answer == plat::id_yes) {
        s.file_buffer[0] = '\0';
    } else if (answer == plat::id_no) {
        const char* current = palette_state().slots[s.request.slot].file_name;
        std::snprintf(s.file_buffer, sizeof s.file_buffer, "%s", current);
        char question[300];
        std::snprintf(question, sizeof question, "Rename the palette\n\"%s\"\nas\n\"%s\"?",
                      palette_state().slots[s.request.slot].name, cut.c_str());
        if (plat::message_box(dialog, question, "Notice", plat::mb_yesno | plat::mb_iconquestion) != plat::id_yes)
            s.save_decision = 0;
    } else {
        s.save_decision = 0;
    }
    return 1;
}

namespace {

// The save sequence of Save, OK and the list-mode radio button: 1 written,
// 0 not (the decision was no, or a fault on the stack).
int save_sequence(palette_dialog_state& s, const char* failed) {
    if (!update_save_info(s, 0)) {
        err_trace(routine, "%s", failed);
        return 0;
    }
    if (!s.save_decision) {
        // A refused save puts the user back in the name field to type another name.
        plat::set_focus(plat::get_dlg_item(s.dialog, ID_PALETTE_NAME));
        return 0;
    }
    palette_globals& g = palette_state();
    if (!write_palette_file(s.dialog, g.user_path, s.request.slot, s.file_buffer, s.name_buffer,
                            *s.request.palette, *s.request.count, &s.modified)) {
        err_trace(routine, "write_palette_file() call failed.");
        return 0;
    }
    // The save may have added or renamed a palette, so the list is built again; later name
    // matching depends on it.
    if (!fill_list(s)) {
        err_trace(routine, "fill_palette_list() call failed.");
        return 0;
    }
    return 1;
}

// Sets up the controls, the drawing areas and the first palette in stages. Each later stage runs
// only while err_code() is 0, so the first fault skips the rest and the result is false.
bool initialise(palette_dialog_state& s) {
    s.mode = 1; // entering the list mode needs to come from the define mode
    enter_access_mode(s);
    enable(s.dialog, idc_pal_apply, false);
    enable(s.dialog, idc_pal_save, false);
    plat::send_dlg_item_message(s.dialog, ID_PALETTE_NAME, plat::cb_limittext, palette_name_size - 1, 0);
    for (int id : {idc_pal_entry_low, idc_pal_entry_high})
        plat::send_dlg_item_message(s.dialog, id, plat::em_limittext, 13, 0);
    for (int id : {idc_pal_red, idc_pal_green, idc_pal_blue})
        plat::send_dlg_item_message(s.dialog, id, plat::em_limittext, 3, 0);
    if (!fill_list(s)) err_trace(routine, "fill_palette_list() call during initialization failed.");
    if (s.request.low && s.request.high) {
        char text[32];
        for (int id : {idc_pal_low, idc_pal_high})
            plat::send_dlg_item_message(s.dialog, id, plat::em_limittext, 13, 0);
        // The request's low and high pointers are optional; when either is null, the range fields
        // get no text here, and range_field() ignores them as well.
        format_data_value(*s.request.low, text);
        plat::set_dlg_item_text(s.dialog, idc_pal_low, text);
        format_data_value(*s.request.high, text);
        plat::set_dlg_item_text(s.dialog, idc_pal_high, text);
    }
    const int n = colour_count(s);
    plat::rect r;
    if (!err_code()) {
        if (!item_rect(s.dialog, idc_pal_bar, &r)) {
            fail(routine, "Unable to obtain palette window handle.");
        } else {
            // The area lies one pixel inside the control, with right and bottom inclusive. A
            // control from 10 to 110 gives 11 to 108, which is 98 pixels and matches the DIB width
            // of 100 - 2.
            s.bar = {r.left + 1, r.top + 1, r.right - 2, r.bottom - 2};
            if (CreateDIB(&s.bar_dib, r.width() - 2, r.height() - 2, n) != 1)
                err_trace(routine, "CreateDIB() call failed.");
        }
    }
    if (!err_code()) {
        if (!item_rect(s.dialog, idc_pal_sample, &r) || !plat::get_dlg_item(s.dialog, idc_pal_entry_scroll)) {
            fail(routine, "Unable to obtain current colour window handle(s).");
        } else {
            s.sample = {r.left + 1, r.top + 1, r.right - 2, r.bottom - 2};
            if (CreateDIB(&s.sample_dib, r.width() - 2, r.height() - 2, n) != 1)
                err_trace(routine, "CreateDIB() call failed for current colour window.");
        }
    }
    if (!err_code()) {
        // The pointer columns are measured before new_palette() runs, when the bar, the sample and
        // their DIBs are already in place.
        if (!item_rect(s.dialog, idc_pal_left_column, &s.left_column) ||
            !item_rect(s.dialog, idc_pal_right_column, &s.right_column))
            fail(routine, "Unable to obtain pointer column window handle(s).");
        else if (!new_palette(s))
            err_trace(routine, "new_palette() call during initialization failed.");
    }
    if (!err_code()) {
        for (int id : {idc_pal_red_bar, idc_pal_green_bar, idc_pal_blue_bar})
            if (!plat::get_dlg_item(s.dialog, id)) fail(routine, "Unable to obtain RGB scrollbar handle(s).");
        // The range is that of one colour byte, and it is set before the sample colour is first
        // updated.
        for (int id : {idc_pal_red_bar, idc_pal_green_bar, idc_pal_blue_bar})
            plat::send_dlg_item_message(s.dialog, id, plat::sbm_setrange, 0, 255);
        update_sample_colour(s, -1);
    }
    return err_code() == 0;
}

// A range field that lost the focus: the value is taken when it keeps the
// range ordered, else the field shows its old value again.
void range_field(palette_dialog_state& s, int id) {
    // in_range stops the function from entering itself: the focus change and the text updates
    // below can send further notifications to the dialog while a value is being checked.
    if (!s.initialised || s.in_range || !s.request.low || !s.request.high) return;
    s.in_range = true;
    float* field = id == idc_pal_high ? s.request.high : s.request.low;
    char text[32];
    // Thirteen characters is also the limit initialise() sets on these fields.
    std::string typed = plat::dlg_item_text(s.dialog, id).substr(0, 13);
    // A blank field is neither taken nor refilled; the focus returns to it, and the stored value
    // stays as it was.
    if (typed.find_first_not_of(' ') == std::string::npos) {
        plat::message_beep(plat::mb_iconwarning);
        plat::set_focus(plat::get_dlg_item(s.dialog, id));
        s.in_range = false;
        return;
    }
    double v = std::strtod(typed.c_str(), nullptr);
    // Large values are shown with three digits, so the number is read back from the formatted text
    // to keep field and value equal: 12345678 becomes "1.23e+07" and is stored as 12300000.
    if (std::fabs(v) > 9999999.0 || std::fabs(*field) > 9999999.0) {
        format_data_value(v, text);
        plat::set_dlg_item_text(s.dialog, id, text);
        v = std::strtod(text, nullptr);
    }
    // The order is strict: with a low value of 5, a high value of 5 is refused, so the range
    // cannot become empty.
    const bool ordered = id == idc_pal_high ? v > *s.request.low : v < *s.request.high;
    // A finite double such as 1e39 would not fit the float it is stored in, so the limit is tested
    // before the conversion.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX || !ordered) {
        plat::message_beep(plat::mb_iconwarning);
        format_data_value(*field, text);
        plat::set_dlg_item_text(s.dialog, id, text);
        s.in_range = false;
        return;
    }
    *field = float(v);
    if (s.current >= 0 && !update_current_colour(s, -1)) err_trace(routine, "update_current_colour() call failed.");
    // The new value is already in the caller's field, but the rescale message waits for Apply or
    // for the dialog's end.
    note_range_change(palette_state().message_window, s.dialog, &s.apply_pending, 1);
    s.in_range = false;
}

// Loads the palette picked in list mode. The name must still lead to a file in the list made by
// fill_list(), and the same name decides which reader is used.
void list_selection(palette_dialog_state& s) {
    if (!update_save_info(s, 1)) {
        err_trace(routine, "update_save_info() call failed for new palette.");
        return;
    }
    if (!s.save_decision || !s.file_buffer[0]) {
        fail(routine, "Matching filename disappeared.");
        return;
    }
    const bool btm = is_btm_name(s.name_buffer);
    if (!read_palette(s, s.file_buffer, btm,
                      btm ? "ID_PALETTE_NAME call to get_btm_palette() failed."
                          : "ID_PALETTE_NAME call to get_palette() failed."))
        return;
    if (!new_palette(s)) err_trace(routine, "new_palette() call failed.");
}

// Every way out through here drops the edits, so it is reported as
// cancelled; after a fault, as neither.
intptr_t end_value(palette_dialog_state&) {
    return err_code() ? 0 : plat::idc_cancel;
}

// Undoes the session: the data range goes back to its starting values and the slot's starting
// palette is read again before the dialog ends.
void close_dialog(palette_dialog_state& s) {
    // Taken before the restore below, so a fault while reading the old palette back does not alter
    // the result.
    const intptr_t end = end_value(s);
    if (s.request.low && s.request.high &&
        (*s.request.low != s.initial_low || *s.request.high != s.initial_high)) {
        *s.request.low = s.initial_low;
        *s.request.high = s.initial_high;
        // Apply may already have sent the edited range to the bitmap, so going back needs a
        // rescale of its own. Clearing the pending mark keeps destroy() from posting it a second
        // time.
        plat::post_message(palette_state().message_window, MSG_PALETTE_RESCALE, 0, 0);
        s.apply_pending = 0;
    }
    // Unsaved colour edits go: the palette the slot had at the start comes back.
    const palette_globals& g = palette_state();
    const bool btm = is_btm_name(g.start_name);
    if (g.start_file_name[0])
        read_palette(s, g.start_file_name, btm,
                     btm ? "WM_CLOSE call to get_btm_palette() failed."
                         : "WM_CLOSE call to get_palette() failed.");
    plat::end_dialog(s.dialog, end);
}

void command(palette_dialog_state& s, int id, unsigned code) {
    switch (id) {
    case ID_PALETTE_NAME:
        if (code == plat::cbn_selchange || code == plat::cbn_dblclk) {
            // Picking a name loads it at once in list mode. In define mode the box only supplies a
            // name, and a selection is ignored.
            if (s.mode == 0) list_selection(s);
        } else if (code == plat::cbn_dropdown && s.mode == 1) {
            // In the define mode the combo box is a name field: no list.
            plat::send_dlg_item_message(s.dialog, ID_PALETTE_NAME, plat::cb_showdropdown, 0, 0);
        } else if (code == plat::cbn_editchange && s.initialised && !filling) {
            // A typed name counts as an edit, so OK will then go through the save questions even
            // if no colour changed.
            set_modified(s.dialog, &s.modified, 1);
        }
        return;
    case idc_pal_high:
    case idc_pal_low:
        if (code == plat::en_killfocus) range_field(s, id);
        return;
    case idc_pal_list_mode:
        // The mode test lets only a real change through; a click on the button that is already
        // active does nothing.
        if (s.mode == 1 && plat::is_dlg_button_checked(s.dialog, id)) {
            // Unsaved edits are offered for saving first. If the user declines, the mode still
            // changes and the edits stay marked as modified; only a fault stops the switch.
            if (s.modified && !save_sequence(s, "update_save_info() call failed for \"Access Palette List\" radio button.") &&
                err_code())
                return;
            enter_access_mode(s);
        }
        return;
    case idc_pal_define_mode:
        if (s.mode == 0 && plat::is_dlg_button_checked(s.dialog, id)) {
            if (palette_display_ok() == 1) {
                enter_define_mode(s);
            } else {
                // The click has already moved the radio button, so both are set back to match the
                // mode, which stays 0.
                plat::check_dlg_button(s.dialog, idc_pal_list_mode, 1);
                plat::check_dlg_button(s.dialog, idc_pal_define_mode, 0);
                plat::message_beep(plat::mb_iconwarning);
                plat::message_box(0,
                                  "You are not permitted to modify palettes which you\ncannot view accurately.  "
                                  "Please upgrade your video\nsystem to 256 (or more) colours.",
                                  "NOTICE", plat::mb_ok | plat::mb_iconinformation);
            }
        }
        return;
    case idc_pal_save:
        save_sequence(s, "update_save_info() call failed for Save button.");
        return;
    case idc_pal_flip:
        if (!do_flip(s)) err_trace(routine, "do_flip() call failed.");
        return;
    case idc_pal_interpolate:
        if (!do_interpolation(s)) err_trace(routine, "do_interpolation() call failed.");
        return;
    case idc_pal_copy:
        if (!do_copy(s)) err_trace(routine, "do_copy() call failed.");
        return;
    case idc_pal_help:
        help_show(s.dialog, nullptr, 1, 121, "palette_selection.htm");
        return;
    case idc_pal_apply:
        note_range_change(palette_state().message_window, s.dialog, &s.apply_pending, 0);
        return;
    case plat::idc_ok:
        // Without edits there is nothing to save. A range change that was never applied is still
        // announced, because destroy() posts the pending rescale. After a fault in the save the
        // dialog is not ended here; the dialog procedure posts wm_close instead.
        if (!s.modified) {
            plat::end_dialog(s.dialog, plat::idc_ok);
        } else if (save_sequence(s, "update_save_info() call failed for OK button.")) {
            plat::end_dialog(s.dialog, plat::idc_ok);
        } else if (!err_code()) {
            // The user would not have the palette written: the dialog ends
            // as by its close box, the edits dropped.
            close_dialog(s);
        }
        return;
    case plat::idc_cancel:
        s.cancel_pressed = true;
        // Cancel takes the same way out as the close box, so the restore in close_dialog() is done
        // in one place.
        plat::post_message(s.dialog, plat::wm_close, 0, 0);
        return;
    }
}

// Runs on every way the dialog ends. It releases the DIBs and the lists and shows any fault still
// on the stack.
void destroy(palette_dialog_state& s) {
    if (s.bar_dib) DestroyDIB(&s.bar_dib);
    if (s.sample_dib) DestroyDIB(&s.sample_dib);
    if (err_code()) err_show_clear(routine, ERR_PASS, nullptr, nullptr);
    // Sends a range change that Apply has not sent yet, as after OK. The dialog is passed as 0 so
    // that no button is touched while the window is going away.
    note_range_change(palette_state().message_window, 0, &s.apply_pending, 0);
    free_palette_list(s.names, s.file_names, &s.list_count);
    // The request holds pointers into the caller's data, so they are dropped with the dialog.
    s.request = palette_dialog_request{};
}

} // namespace

palette_dialog_state& palette_dialog() {
    // One object serves every run of the dialog, so wm_initdialog has to reset it.
    static palette_dialog_state s;
    return s;
}

intptr_t DefinePaletteDlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    const int filtered = help_dlg_filter(dialog, msg, wparam, lparam, 121, "palette_selection.htm");
    // The help filter sees each message first; a result other than 2 is the final answer for that
    // message.
    if (filtered != 2) return filtered;
    palette_dialog_state& s = palette_dialog();
    switch (msg) {
    case plat::wm_initdialog: {
        // run_palette_dialog() has put the request into this same state object, so it is copied
        // out before the reset and put back after it.
        const palette_dialog_request request = s.request;
        s = palette_dialog_state{};
        s.dialog = dialog;
        s.request = request;
        if (request.low && request.high) {
            // Kept for close_dialog(), since range_field() writes straight into the caller's
            // values.
            s.initial_low = *request.low;
            s.initial_high = *request.high;
        }
        // When the setup fails, initialised stays false, so notifications that arrive before the
        // posted close change neither the range nor the modified flag.
        if (initialise(s))
            s.initialised = true;
        else
            plat::post_message(dialog, plat::wm_close, 0, 0);
        return 1;
    }
    case plat::wm_command:
        command(s, int(plat::loword(wparam)), plat::hiword(wparam));
        break;
    case plat::wm_vscroll:
        if (s.mode == 1 && plat::get_dlg_ctrl_id(plat::hwnd(lparam)) == idc_pal_entry_scroll)
            palette_entry_scroll(s, plat::loword(wparam));
        break;
    case plat::wm_hscroll:
        if (s.mode == 1)
            palette_rgb_scroll(s, plat::get_dlg_ctrl_id(plat::hwnd(lparam)), plat::loword(wparam),
                               int(int16_t(plat::hiword(wparam))));
        break;
    case plat::wm_lbuttondown:
    case plat::wm_mousemove:
    case plat::wm_lbuttonup:
        // The coordinates are signed 16-bit values: a pointer one pixel left of the dialog arrives
        // as 0xFFFF and has to become -1, not 65535.
        palette_mouse(s, msg, int(int16_t(plat::loword(uintptr_t(lparam)))),
                      int(int16_t(plat::hiword(uintptr_t(lparam)))));
        break;
    case plat::wm_paint: {
        plat::paint_struct ps;
        plat::hdc dc = plat::begin_paint(dialog, &ps);
        // Drawing stays between begin_paint and end_paint, which also mark the area as painted;
        // without them Windows would keep sending wm_paint.
        paint_palette_areas(s, dc);
        plat::end_paint(dialog, &ps);
        return 1;
    }
    case plat::wm_close:
        close_dialog(s);
        return 1;
    case plat::wm_destroy:
        destroy(s);
        return 0;
    default:
        return 0;
    }
    // A fault raised by any handler that leaves the switch by break closes the dialog. It stays on
    // the stack, so end_value() returns 0 and destroy() displays it.
    if (err_code() && msg != plat::wm_close) plat::post_message(dialog, plat::wm_close, 0, 0);
    return 1;
}

intptr_t run_palette_dialog(plat::hwnd owner, const palette_dialog_request& request) {
    // Must be stored before the dialog is created: the last argument below is 0, and wm_initdialog
    // takes the request from the shared state.
    palette_dialog().request = request;
    return plat::dialog_box_param(plat::window_instance(owner), "SELMDPAL_DLG", owner,
                                  DefinePaletteDlg, 0);
}

// The buffer must hold at least 32 characters. 1234.5 gives "1234.50", and the limit itself still
// gives "9999999.00"; the longest plain form, "-9999999.00", has 11 characters and fits the 13
// allowed in the range fields.
void format_data_value(double value, char* buffer) {
    if (value < -9999999.0 || value > 9999999.0)
        std::snprintf(buffer, 32, "%.2e", value);
    else
        std::snprintf(buffer, 32, "%.2f", value);
}

intptr_t video_reminder_dlg_proc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case plat::wm_initdialog: {
        // Undoes the packing in show_video_reminder(): the mode sits above bit 16 and the colour
        // count in the low 16 bits.
        const int mode = int(lparam >> 16), count = int(lparam & 0xFFFF);
        plat::message_beep(plat::mb_iconwarning);
        char line[100];
        if (mode == 0) {
            plat::set_dlg_item_text(dialog, 301, "This program has access to barely enough colours");
            plat::set_dlg_item_text(dialog, 302, "to run properly.  Please set your video display");
            std::snprintf(line, sizeof line, "to more than %i colours.", count);
            plat::set_dlg_item_text(dialog, 303, line);
        } else if (mode == 1) {
            std::snprintf(line, sizeof line, "This program requires a minimum of %i colours", count);
            plat::set_dlg_item_text(dialog, 301, line);
            plat::set_dlg_item_text(dialog, 302, "to run properly.  Please set your video display");
            plat::set_dlg_item_text(dialog, 303, "to 256 (or more) colours.");
        } else {
            plat::set_dlg_item_text(dialog, 301, "[Unknown Message]");
            plat::set_dlg_item_text(dialog, 302, "");
            plat::set_dlg_item_text(dialog, 303, "");
        }
        plat::set_dlg_item_text(dialog, 304, "");
        // The box starts checked, so a plain OK means that the reminder will come again.
        plat::check_dlg_button(dialog, idc_reminder_again, 1);
        return 1;
    }
    case plat::wm_command:
        if (plat::loword(wparam) == plat::idc_ok) {
            plat::end_dialog(dialog, plat::is_dlg_button_checked(dialog, idc_reminder_again) ? 1 : 0);
            return 1;
        }
        if (plat::loword(wparam) == plat::idc_cancel) {
            // Cancel and the close box both end with 0, whatever the check box says.
            plat::post_message(dialog, plat::wm_close, 0, 0);
            return 1;
        }
        return 0;
    case plat::wm_close:
        plat::end_dialog(dialog, 0);
        return 1;
    }
    return 0;
}

int show_video_reminder(plat::hwnd owner, int mode, int count) {
    if (!owner) return 0;
    // The count is masked so that it cannot spill into the mode: mode 1 with 20 colours gives
    // 65556, which is 0x10014. Counts above 65535 would lose their upper bits.
    const intptr_t packed = intptr_t(mode) << 16 | (count & 0xFFFF);
    const intptr_t end = plat::dialog_box_param(plat::window_instance(owner), "VIDEO_REMINDER_DLG",
                                                owner, video_reminder_dlg_proc, packed);
    // Any result other than 1, including a dialog that could not be opened, counts as no further
    // reminder.
    return end == 1 ? 1 : 0;
}

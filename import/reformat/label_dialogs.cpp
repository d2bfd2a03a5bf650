// The curve label dialogs: the two review dialogs that list the new curves
// four rows at a time, and the dialog that settles one clash between a new
// curve and a curve of the well.
#include "import/reformat/curve_labels.h"

#include "platform/ui/dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/base/strings.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace plat;

namespace {

// What tells the two review dialogs apart.
struct review_kind {
    // The controls of row r are source_first + r and label_first + r, so the ids of the rows must
    // run on without gaps. scroll and help are single controls, and help is passed as the help
    // topic as well.
    int source_first, label_first, scroll, help;
    const char* caption;    // of the duplicate-labels box
    const char* trace_name; // of a refused message hook
    // Lists the labels of the well on opening and settles clashes with them on OK.
    bool update;
};

constexpr review_kind new_well{NWL_SOURCE_FIRST, NWL_LABEL_FIRST, NWL_SCROLL, NWL_HELP,
                               "Create New Well", "New Well Curves()", false};
constexpr review_kind update_well{UWL_SOURCE_FIRST, UWL_LABEL_FIRST, UWL_SCROLL, UWL_HELP,
                                  "Update Existing Well", "Update Existing Curves()", true};

label_dialog_params* params_of(hwnd dialog) {
    return reinterpret_cast<label_dialog_params*>(get_window_data(dialog));
}

int32_t curve_count(const label_dialog_params& p) {
    return int32_t(p.set->incoming.size());
}

// Highest first row that still fills the dialog: with four rows, 10 curves give 6 and 3 curves
// give 0.
int32_t last_top(const label_dialog_params& p) {
    return std::max(curve_count(p) - LABEL_ROWS, 0);
}

// The row of a label edit, or -1.
int label_row(const review_kind& k, int id) {
    int r = id - k.label_first;
    return r >= 0 && r < LABEL_ROWS ? r : -1;
}

// Shows the curves from p.top on. Rows past the last curve are blanked and disabled, so that
// nothing can be typed where no curve stands behind the edit.
void fill_rows(hwnd dialog, const review_kind& k, const label_dialog_params& p) {
    for (int r = 0; r < LABEL_ROWS; ++r) {
        int32_t i = p.top + r;
        bool shown = i < curve_count(p);
        const new_curve_label* c = shown ? &p.set->incoming[size_t(i)] : nullptr;
        set_dlg_item_text(dialog, k.source_first + r, c ? c->source : "");
        set_dlg_item_text(dialog, k.label_first + r, c ? c->label : "");
        enable_window(get_dlg_item(dialog, k.label_first + r), shown);
    }
    set_scroll_pos(get_dlg_item(dialog, k.scroll), sb_ctl, p.top, true);
}

// Writes a label edit's text into the label of its row.
void save_row(hwnd dialog, const review_kind& k, label_dialog_params& p, int row) {
    int32_t i = p.top + row;
    // Until the rows have been filled the edits are blank, and saving them would wipe the labels.
    if (!p.shown || row < 0 || i >= curve_count(p)) return;
    std::string text = dlg_item_text(dialog, k.label_first + row);
    std::snprintf(p.set->incoming[size_t(i)].label, curve_label_size, "%.*s",
                  int(curve_label_limit), text.c_str());
}

// An edit's text must be saved before the view moves, since fill_rows rewrites every row from the
// set. When the clamped position is the present one, nothing is redrawn.
void scroll_to(hwnd dialog, const review_kind& k, label_dialog_params& p, int32_t top) {
    top = std::clamp(top, 0, last_top(p));
    if (top == p.top) return;
    p.top = top;
    fill_rows(dialog, k, p);
}

void focus_row(hwnd dialog, const review_kind& k, int row) {
    hwnd edit = get_dlg_item(dialog, k.label_first + row);
    set_focus(edit);
    send_message(edit, em_setsel, 0, -1);
}

// A key pressed in the dialog, as the message hook reports it.
void on_key(hwnd dialog, const review_kind& k, label_dialog_params& p, hwnd control,
            unsigned key) {
    int row = label_row(k, get_dlg_ctrl_id(control));
    if (row < 0) return;
    save_row(dialog, k, p, row);
    if (key == vk_up) {
        if (row > 0)
            focus_row(dialog, k, row - 1);
        else if (p.top > 0) {
            // On the top row the list moves instead of the focus, which stays on row 0 with the
            // previous curve now in it.
            scroll_to(dialog, k, p, p.top - 1);
            focus_row(dialog, k, 0);
        }
    } else if (key == vk_down) {
        // The second test keeps the focus off the disabled rows of a short list. With 6 curves,
        // Down on the last row moves top from 0 to 1 and then to 2, where last_top stops it.
        if (row < LABEL_ROWS - 1 && p.top + row + 1 < curve_count(p))
            focus_row(dialog, k, row + 1);
        else if (row == LABEL_ROWS - 1 && p.top < last_top(p)) {
            scroll_to(dialog, k, p, p.top + 1);
            focus_row(dialog, k, row);
        }
    }
}

void on_scroll(hwnd dialog, const review_kind& k, label_dialog_params& p, unsigned request,
               int position) {
    switch (request) {
    case sb_lineup:
        scroll_to(dialog, k, p, p.top - 1);
        break;
    case sb_linedown:
        scroll_to(dialog, k, p, p.top + 1);
        break;
    case sb_thumbposition:
    case sb_thumbtrack:
        scroll_to(dialog, k, p, position);
        break;
    default:
        break;
    }
}

bool same_label(const char* a, const char* b) {
    return str_cmp_trim_nocase(a, b) == 0;
}

// Asks about every new curve whose label is a label of the well, well curve
// by well curve, new curves in order. False when the user cancelled one of
// the questions; the set is then as before. A question may rename the new
// curve or leave it out, never another one.
bool settle_clashes(hwnd dialog, curve_label_set& set) {
    // A full copy, because answers change labels, import flags and the status of well curves, and
    // a cancel has to undo the earlier answers too.
    const curve_label_set before = set;
    new_label_index index(set.incoming);
    for (size_t a = 0; a < set.existing.size(); ++a)
        for (size_t j : index.holders(set.existing[a].label)) {
            // Curves left out, on entry or by an earlier answer, need no question.
            if (set.incoming[j].import != 1) continue;
            char asked[curve_label_size];
            // The dialog rewrites the label in place, so the old text is kept here for relabel,
            // which is given both.
            std::snprintf(asked, sizeof asked, "%s", set.incoming[j].label);
            duplicate_label_params d{&set, int32_t(a), int32_t(j)};
            if (modal_parm_dialog(DuplicateLabelDlgProc, IDD_DUPLICATE_LABEL, dialog,
                                  reinterpret_cast<intptr_t>(&d)) != idc_ok) {
                err_clear();
                set = before;
                return false;
            }
            // Keeps the index in step, so that later well curves are looked up against the label
            // just given.
            index.relabel(j, asked, set.incoming[j].label);
        }
    return true;
}

// The key hook is the process's only one: a dialog removes only the hook it
// installed itself.
bool install_hook(hwnd dialog, const review_kind& k, label_dialog_params& p) {
    p.hooked = msgfilter_hook_install(dialog) == 1;
    if (!p.hooked) err_show_clear(k.trace_name, ERR_INTERNAL, nullptr, nullptr);
    return p.hooked;
}

void remove_hook(label_dialog_params& p) {
    // Clearing the flag makes a further call do nothing: OK and Cancel remove the hook, and
    // wm_destroy comes here again afterwards.
    if (p.hooked) msgfilter_hook_remove();
    p.hooked = false;
}

void on_ok(hwnd dialog, const review_kind& k, label_dialog_params& p) {
    // The edit that has the focus may not have reported losing it yet, so all rows are saved
    // before the labels are compared.
    for (int r = 0; r < LABEL_ROWS; ++r)
        save_row(dialog, k, p, r);
    // The dialog stays open, its hook in place, until no repeat is found; only then are clashes
    // with the well asked about.
    if (const char* label = first_repeated_label(*p.set)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Please enter unique names for your curve labels.\n%s must be renamed!", label);
        message_box(dialog, text, k.caption, mb_ok | mb_iconinformation);
        return;
    }
    // remove_hook clears the flag, so it is remembered here to put the hook back only where there
    // was one. The hook was installed for this dialog and comes off before settle_clashes opens
    // another over it.
    const bool hooked = p.hooked;
    remove_hook(p);
    if (k.update && !settle_clashes(dialog, *p.set)) {
        fill_rows(dialog, k, p);
        if (hooked) install_hook(dialog, k, p);
        return;
    }
    end_dialog(dialog, idc_ok);
}

// True when it gave the first label the focus.
bool on_init(hwnd dialog, const review_kind& k, label_dialog_params& p) {
    p.top = 0;
    p.hooked = p.shown = false;
    for (int r = 0; r < LABEL_ROWS; ++r)
        send_dlg_item_message(dialog, k.label_first + r, em_limittext, curve_label_limit, 0);
    hwnd bar = get_dlg_item(dialog, k.scroll);
    // Scroll positions are top rows, so on_scroll hands them to scroll_to unchanged. When all
    // curves fit in the rows the bar is hidden.
    if (curve_count(p) <= LABEL_ROWS)
        show_window(bar, sw_hide);
    else
        set_scroll_range(bar, sb_ctl, 0, curve_count(p) - LABEL_ROWS, false);
    if (k.update)
        for (const existing_curve_label& e : p.set->existing)
            send_dlg_item_message(dialog, UWL_EXISTING_LIST, lb_addstring, 0,
                                  reinterpret_cast<intptr_t>(e.label));
    // Without the hook the rows are neither filled nor enabled. shown stays false, so OK saves
    // nothing from the blank edits and the labels reach the check for repeats as they came.
    if (!install_hook(dialog, k, p)) {
        for (int r = 0; r < LABEL_ROWS; ++r) // the rows stay empty
            enable_window(get_dlg_item(dialog, k.label_first + r), false);
        return false;
    }
    p.shown = true;
    fill_rows(dialog, k, p);
    focus_row(dialog, k, 0);
    return true;
}

intptr_t review_proc(const review_kind& k, hwnd dialog, unsigned msg, uintptr_t wparam,
                     intptr_t lparam) {
    if (msg == wm_initdialog) {
        set_window_data(dialog, lparam);
        // A 0 keeps the focus that on_init has set; a 1 lets the system place it.
        return on_init(dialog, k, *reinterpret_cast<label_dialog_params*>(lparam)) ? 0 : 1;
    }
    label_dialog_params* p = params_of(dialog);
    if (!p) return 0;
    switch (msg) {
    case HELP_KEY_MESSAGE:
        on_key(dialog, k, *p, hwnd(wparam), loword(uintptr_t(lparam)));
        return 1;
    case wm_vscroll:
        on_scroll(dialog, k, *p, loword(wparam), int(int16_t(hiword(wparam))));
        return 1;
    case wm_destroy:
        remove_hook(*p);
        return 0;
    case wm_command: {
        int id = int(loword(wparam));
        if (hiword(wparam) == en_killfocus && label_row(k, id) >= 0) {
            save_row(dialog, k, *p, label_row(k, id));
            return 1;
        }
        if (id == idc_ok) {
            on_ok(dialog, k, *p);
            return 1;
        }
        if (id == idc_cancel) {
            // Labels saved so far are not put back; the 0 result tells the caller of the cancel.
            remove_hook(*p);
            end_dialog(dialog, 0);
            return 1;
        }
        if (id == k.help) {
            help_show(dialog, nullptr, HELP_TOPIC, uintptr_t(k.help), nullptr);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- "Duplicate Curve Label" ----

duplicate_label_params* duplicate_of(hwnd dialog) {
    return reinterpret_cast<duplicate_label_params*>(get_window_data(dialog));
}

void init_duplicate(hwnd dialog, const duplicate_label_params& d) {
    const existing_curve_label& e = d.set->existing[size_t(d.existing)];
    const new_curve_label& c = d.set->incoming[size_t(d.incoming)];
    char text[96];
    std::snprintf(text, sizeof text, "Source Curve: %s", c.source);
    set_dlg_item_text(dialog, DUP_SOURCE, text);
    std::snprintf(text, sizeof text, "Overwrite : %s", e.label);
    set_dlg_item_text(dialog, DUP_OVERWRITE, text);
    // Proposes a number for the new label: the instance plus one, plus one for each other well
    // curve of the same type. Instance 0 with two others of its type gives 3.
    int b = e.instance + 1;
    for (const existing_curve_label& other : d.set->existing)
        if (&other != &e && other.type == e.type) ++b;
    numbered_label(text, e.label, b);
    send_dlg_item_message(dialog, DUP_NEW_LABEL, em_limittext, curve_label_limit, 0);
    set_dlg_item_text(dialog, DUP_NEW_LABEL, text);
    check_dlg_button(dialog, DUP_OVERWRITE, bst_checked);
    check_dlg_button(dialog, DUP_CREATE_NEW, bst_unchecked);
    check_dlg_button(dialog, DUP_DO_NOT_IMPORT, bst_unchecked);
    enable_window(get_dlg_item(dialog, DUP_NEW_LABEL), false);
}

// Marks the well curve with the index of the new curve that replaces it; the new curve itself is
// not changed. Well curves of the same instance whose type lies 10000 or 20000 higher are marked
// as companions: for type 5, those of type 10005 and 20005.
void overwrite(duplicate_label_params& d) {
    std::vector<existing_curve_label>& existing = d.set->existing;
    existing_curve_label& target = existing[size_t(d.existing)];
    target.status = d.incoming;
    for (existing_curve_label& e : existing)
        if (&e != &target && e.instance == target.instance &&
            (e.type == target.type + 10000 || e.type == target.type + 20000))
            e.status = LABEL_COMPANION;
}

// The label typed for a new curve; false (after a box) when it is taken.
bool take_new_label(hwnd dialog, duplicate_label_params& d) {
    std::string text = dlg_item_text(dialog, DUP_NEW_LABEL);
    // Cut first, so that the text compared is the text stored.
    text.resize(std::min(text.size(), curve_label_limit));
    const char* problem = nullptr;
    // The well curve that caused the question is among these, so typing its label again is refused
    // too.
    for (const existing_curve_label& e : d.set->existing)
        if (same_label(e.label, text.c_str()))
            problem = "Please enter a unique curve label.\nYour well currently has a curve with "
                      "this name.";
    // The curve's own entry is skipped, but new curves already left out still count. After a clash
    // with the well this loop does not start, so that message is the one shown.
    for (size_t j = 0; !problem && j < d.set->incoming.size(); ++j)
        if (int32_t(j) != d.incoming && same_label(d.set->incoming[j].label, text.c_str()))
            problem = "Please enter a unique curve label.\nYou are already importing a curve with "
                      "this name.";
    if (problem) {
        message_box(dialog, problem, "Duplicate Curve Label", mb_ok | mb_iconinformation);
        set_focus(get_dlg_item(dialog, DUP_NEW_LABEL));
        return false;
    }
    std::snprintf(d.set->incoming[size_t(d.incoming)].label, curve_label_size, "%s", text.c_str());
    return true;
}

void duplicate_help(hwnd dialog) {
    char folder[1024] = {}, path[1024] = {};
    read_sys_ini_key("GENERAL", "HELP_PATH", "", folder, sizeof folder);
    // With no usable folder the help file is named without one.
    if (validate_path2(folder, path, sizeof path) != 0) {
        err_clear();
        path[0] = '\0';
    }
    std::string file = std::string(path) + "reformat.hlp";
    html_help(dialog, file.c_str(), hh_help_context, DUP_HELP);
}

// Leaving a curve out only clears its import flag. Removing the entry would shift the positions
// that status and the label index refer to.
void duplicate_ok(hwnd dialog, duplicate_label_params& d) {
    if (is_dlg_button_checked(dialog, DUP_OVERWRITE) == bst_checked)
        overwrite(d);
    else if (is_dlg_button_checked(dialog, DUP_CREATE_NEW) == bst_checked) {
        if (!take_new_label(dialog, d)) return;
    } else if (is_dlg_button_checked(dialog, DUP_DO_NOT_IMPORT) == bst_checked)
        d.set->incoming[size_t(d.incoming)].import = 0;
    end_dialog(dialog, idc_ok);
}

} // namespace

intptr_t NewWellLabelsDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return review_proc(new_well, dialog, msg, wparam, lparam);
}

intptr_t UpdateWellLabelsDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return review_proc(update_well, dialog, msg, wparam, lparam);
}

intptr_t DuplicateLabelDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == wm_initdialog) {
        set_window_data(dialog, lparam);
        init_duplicate(dialog, *reinterpret_cast<duplicate_label_params*>(lparam));
        return 1;
    }
    duplicate_label_params* d = duplicate_of(dialog);
    // Button clicks only; notifications with another code, such as those of the label edit, are
    // left alone.
    if (!d || msg != wm_command || hiword(wparam) != bn_clicked) return 0;
    switch (int(loword(wparam))) {
    case DUP_OVERWRITE:
    case DUP_DO_NOT_IMPORT:
        enable_window(get_dlg_item(dialog, DUP_NEW_LABEL), false);
        return 1;
    case DUP_CREATE_NEW:
        enable_window(get_dlg_item(dialog, DUP_NEW_LABEL), true);
        return 1;
    case DUP_HELP:
        duplicate_help(dialog);
        return 1;
    case idc_ok:
        duplicate_ok(dialog, *d);
        return 1;
    case idc_cancel:
        end_dialog(dialog, idc_cancel);
        return 1;
    default:
        return 0;
    }
}

/*
 * Runs four small modal dialogs: confirming deletions one name at a time, choosing sort keys,
 * naming an item to be imported and confirming a well identifier. In each, wm_initdialog stores
 * the pointer it was given, or a heap record around it, as window data, and later messages fetch
 * it from there. Answers go back through the caller's own memory, which must outlive the dialog.
 * The sort dialog collects the user's choices in a working copy until OK; the others have no such
 * copy.
 */
#include "workarea/selector/wa_dialogs.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/strings.h"
#include "store/base/temp_names.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/list/wa_rebuild.h"
#include "workarea/selector/wa_selector.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace plat;

namespace {

template <typename T> T* data_of(hwnd dialog) {
    return reinterpret_cast<T*>(get_window_data(dialog));
}

std::string combo_text(hwnd dialog, int id, int index) {
    intptr_t n = send_dlg_item_message(dialog, id, cb_getlbtextlen, uintptr_t(index), 0);
    // A negative length is the list's error answer, as for index -1 when nothing is selected; it
    // gives an empty string.
    if (n < 0) return {};
    // One byte more than the length, because the list also writes a terminating zero; the resize
    // below drops it again.
    std::string text(size_t(n) + 1, '\0');
    send_dlg_item_message(dialog, id, cb_getlbtext, uintptr_t(index),
                          reinterpret_cast<intptr_t>(text.data()));
    text.resize(size_t(n));
    return text;
}

} // namespace

// ---- "File Deletion" ---------------------------------------------------------------------------

namespace {

// Lives on the stack of delete_question while the dialog runs. The names belong to the caller;
// those before index at have been answered.
struct delete_state {
    const char* kind = "";
    std::vector<std::optional<std::string>>* names = nullptr;
    size_t at = 0;
    hicon icon = nullptr;
};

void show_name(hwnd dialog, delete_state& d) {
    char text[512];
    std::snprintf(text, sizeof text, "Delete %s:  %s", d.kind, (*d.names)[d.at].value_or("").c_str());
    set_dlg_item_text(dialog, WA_DELETE_TEXT, text);
    // Yes to all needs at least two names left, the current one included: with three names it is
    // enabled at index 1 (3 - 1 = 2) and disabled at index 2.
    enable_window(get_dlg_item(dialog, WA_DELETE_YES_ALL), d.names->size() - d.at >= 2);
    set_focus(get_dlg_item(dialog, WA_DELETE_YES));
}

// Applies one button and moves on. Yes leaves the name in place, which marks it for deletion; No
// resets the current one. Cancel resets the current name and those after it, but names already
// answered Yes keep their mark. Yes to all ends the dialog with the rest still in place, so they
// go too.
void answer(hwnd dialog, delete_state& d, int id) {
    auto& names = *d.names;
    if (id == WA_DELETE_NO) names[d.at].reset();
    if (id == idc_cancel)
        for (size_t i = d.at; i < names.size(); ++i)
            names[i].reset();
    ++d.at;
    if (id == WA_DELETE_YES_ALL || id == idc_cancel || d.at >= names.size())
        end_dialog(dialog, idc_ok);
    else
        show_name(dialog, d);
}

} // namespace

intptr_t wa_delete_dlg(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog: {
        auto* d = reinterpret_cast<delete_state*>(lparam);
        set_window_data(dialog, lparam);
        d->icon = load_icon(window_instance(dialog), "WA_QUESTION_ICON");
        // With nothing to ask, the dialog ends before show_name, which would index the empty
        // vector.
        if (d->names->empty()) {
            end_dialog(dialog, idc_ok);
            return 1;
        }
        show_name(dialog, *d);
        return 0; // the focus is set
    }
    case wm_paint: {
        auto* d = data_of<delete_state>(dialog);
        paint_struct ps;
        begin_paint(dialog, &ps);
        if (d && d->icon) draw_icon(ps.dc, 10, 10, d->icon);
        end_paint(dialog, &ps);
        return 1;
    }
    case wm_command: {
        auto* d = data_of<delete_state>(dialog);
        unsigned id = loword(wparam);
        // Commands from other controls must not reach answer, which would take an unknown id for a
        // Yes and step to the next name.
        if (!d || (id != WA_DELETE_YES && id != WA_DELETE_YES_ALL && id != WA_DELETE_NO &&
                   id != unsigned(idc_cancel)))
            return 0;
        answer(dialog, *d, int(id));
        return 1;
    }
    case wm_destroy:
        if (auto* d = data_of<delete_state>(dialog)) {
            destroy_icon(d->icon);
            d->icon = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

int delete_question(hinstance, const char* kind_text, std::vector<std::optional<std::string>>* names) {
    delete_state d;
    d.kind = kind_text ? kind_text : "";
    d.names = names;
    // The call returns after the dialog has ended, so the pointer to the local state stays valid
    // throughout. Just -1, a dialog that could not be created, is an error; the user's answers are
    // read from names, not from the result.
    intptr_t r = modal_parm_dialog(wa_delete_dlg, "WA_DELETE_DLG", wa_owner_window(1, 0),
                                   reinterpret_cast<intptr_t>(&d));
    if (r == -1) {
        err_show_clear("delete_question", ERR_PASS, nullptr, nullptr);
        return -1;
    }
    return 1;
}

// ---- "Sort Order" ------------------------------------------------------------------------------

namespace {

struct sort_dialog {
    wa_sort_state* caller = nullptr;
    wa_sort_state work;
};

const char* type_label(int mode) {
    switch (mode) {
    case 1: case 16: case 1024: return "Well Type";
    case 2: return "Cross Section Type";
    case 4: return "Wavelet Type";
    case 8: return "Data Dictionary Type";
    case 255: return "Item Type";
    default: return nullptr;
    }
}

// Fills the controls from the caller's state, at the start and again on WA_SORT_RELOAD. The lists
// are emptied first so that a reload does not add the entries twice; edits in work that were not
// accepted are overwritten.
void load_sort(hwnd dialog, sort_dialog& s) {
    s.work = *s.caller;
    wa_sort_state& w = s.work;
    send_dlg_item_message(dialog, WA_SORT_TYPE, cb_resetcontent, 0, 0);
    int selected = 0;
    for (size_t i = 0; i < w.dicts.size(); ++i) {
        send_dlg_item_message(dialog, WA_SORT_TYPE, cb_addstring, 0,
                              reinterpret_cast<intptr_t>(w.dicts[i].name));
        if (std::strcmp(w.dicts[i].prefix, w.selected_type) == 0 && selected == 0) selected = int(i);
    }
    send_dlg_item_message(dialog, WA_SORT_TYPE, cb_setcursel, uintptr_t(selected), 0);
    for (int k = 0; k < wa_sort_max_keys; ++k) {
        int id = WA_SORT_KEY_FIRST + k;
        send_dlg_item_message(dialog, id, cb_resetcontent, 0, 0);
        send_dlg_item_message(dialog, id, cb_addstring, 0, reinterpret_cast<intptr_t>(wa_no_ordering));
        int pick = 0;
        for (size_t f = 0; f < w.fields.size(); ++f) {
            send_dlg_item_message(dialog, id, cb_addstring, 0,
                                  reinterpret_cast<intptr_t>(w.fields[f].c_str()));
            // Entry 0 of a key list is the no-ordering text, so field f sits at entry f + 1: a key
            // equal to fields[2] selects entry 3. The first match wins, and a key that matches no
            // field falls back to entry 0.
            if (pick == 0 && w.fields[f] == w.keys[k]) pick = int(f) + 1;
        }
        send_dlg_item_message(dialog, id, cb_setcursel, uintptr_t(pick), 0);
        // Each button is handled as a group of one, and id 0 clears it. The two ids of a key lie
        // ten apart, so a range from one to the other would also clear buttons of other keys.
        check_radio_button(dialog, WA_SORT_ASC_FIRST + k, WA_SORT_ASC_FIRST + k,
                           w.descending[k] ? 0 : WA_SORT_ASC_FIRST + k);
        check_radio_button(dialog, WA_SORT_DESC_FIRST + k, WA_SORT_DESC_FIRST + k,
                           w.descending[k] ? WA_SORT_DESC_FIRST + k : 0);
    }
    // Filling the controls is no change by the user; work may have copied a set flag from the
    // caller, and accept_sort would act on it.
    w.changed = false;
    if (const char* label = type_label(w.mode)) set_dlg_item_text(dialog, WA_SORT_TYPE_LABEL, label);
}

// Setting a combo box by message sends no cbn_selchange, so the working state has to be updated
// here along with the controls.
void clear_ordering(hwnd dialog, wa_sort_state& w) {
    for (int k = 0; k < wa_sort_max_keys; ++k) {
        send_dlg_item_message(dialog, WA_SORT_KEY_FIRST + k, cb_setcursel, 0, 0);
        check_dlg_button(dialog, WA_SORT_ASC_FIRST + k, bst_checked);
        check_dlg_button(dialog, WA_SORT_DESC_FIRST + k, bst_unchecked);
        std::snprintf(w.keys[k], sizeof w.keys[k], "%s", wa_no_ordering);
        w.positions[k] = -1;
        w.descending[k] = 0;
    }
    w.key_count = 0;
    w.changed = true;
}

// Turns the selections into key texts and field positions, one less than the list entry. The first
// list left on no ordering ends the sort order and the keys after it are dropped: selections 3, 0,
// 5 give positions[0] = 2 and key_count = 1, and the 5 is ignored.
void accept_sort(hwnd dialog, sort_dialog& s) {
    wa_sort_state& w = s.work;
    if (w.changed) {
        int used = wa_sort_max_keys;
        for (int k = 0; k < wa_sort_max_keys; ++k) {
            intptr_t sel = send_dlg_item_message(dialog, WA_SORT_KEY_FIRST + k, cb_getcursel, 0, 0);
            // A list without a selection keeps the key that work already has and does not end the
            // order.
            if (sel < 0) continue;
            if (sel == 0) {
                used = k;
                break;
            }
            w.positions[k] = int(sel) - 1;
            std::snprintf(w.keys[k], sizeof w.keys[k], "%s", w.fields[size_t(sel - 1)].c_str());
        }
        for (int k = used; k < wa_sort_max_keys; ++k) {
            std::snprintf(w.keys[k], sizeof w.keys[k], "%s", wa_no_ordering);
            w.positions[k] = -1;
        }
        w.key_count = used;
        *s.caller = w;
        s.caller->changed = true;
    }
    end_dialog(dialog, idc_ok);
}

intptr_t sort_command(hwnd dialog, sort_dialog& s, unsigned id, unsigned code) {
    wa_sort_state& w = s.work;
    if (id == WA_SORT_TYPE && code == cbn_selchange) {
        intptr_t sel = send_dlg_item_message(dialog, id, cb_getcursel, 0, 0);
        const char* prefix = sel >= 0 && size_t(sel) < w.dicts.size() ? w.dicts[size_t(sel)].prefix : "*";
        std::snprintf(w.selected_type, sizeof w.selected_type, "%s", prefix);
        w.changed = true;
        return 1;
    }
    if (id >= WA_SORT_KEY_FIRST && id < WA_SORT_KEY_FIRST + wa_sort_max_keys) {
        if (code != cbn_selchange) return 0;
        // Just the text is stored here; positions and key_count wait until accept_sort reads all
        // the lists together.
        int k = int(id) - WA_SORT_KEY_FIRST;
        intptr_t sel = send_dlg_item_message(dialog, id, cb_getcursel, 0, 0);
        std::string text = combo_text(dialog, int(id), int(sel));
        std::snprintf(w.keys[k], sizeof w.keys[k], "%s", text.c_str());
        w.changed = true;
        return 1;
    }
    if (id >= WA_SORT_ASC_FIRST && id < WA_SORT_ASC_FIRST + wa_sort_max_keys) {
        w.descending[id - WA_SORT_ASC_FIRST] = 0;
        w.changed = true;
        return 1;
    }
    if (id >= WA_SORT_DESC_FIRST && id < WA_SORT_DESC_FIRST + wa_sort_max_keys) {
        w.descending[id - WA_SORT_DESC_FIRST] = 1;
        w.changed = true;
        return 1;
    }
    switch (id) {
    case WA_SORT_CLEAR:
        clear_ordering(dialog, w);
        return 1;
    case WA_SORT_DEFAULT:
        // wa_sort_apply is handed the caller's state, not work, so a reload has to follow to bring
        // the result into work and the controls. Edits not yet accepted are lost by it.
        wa_sort_apply(s.caller);
        post_message(dialog, WA_SORT_RELOAD, 0, 0);
        return 1;
    case WA_SORT_OK:
    case idc_ok:
        accept_sort(dialog, s);
        return 1;
    case WA_SORT_CANCEL:
    case idc_cancel:
        end_dialog(dialog, idc_ok);
        return 1;
    case WA_SORT_HELP:
        help_show(dialog, nullptr, HELP_TOPIC, 14023, "sorting_wells_in_the_file_selector.htm");
        return 1;
    default:
        return 0;
    }
}

} // namespace

intptr_t wa_sort_dlg(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // The help filter sees each message first; a result below 2 is final and is returned as it is.
    int filtered = help_dlg_filter(dialog, msg, wparam, lparam, 2, "work_area_sortby_h.htm");
    if (filtered < 2) return filtered;
    switch (msg) {
    case wm_initdialog: {
        // Owned by the window: wm_destroy deletes it and zeroes the window data, so a later
        // message finds null instead of a freed record.
        auto* s = new sort_dialog;
        s->caller = reinterpret_cast<wa_sort_state*>(lparam);
        set_window_data(dialog, reinterpret_cast<intptr_t>(s));
        load_sort(dialog, *s);
        return 1;
    }
    case WA_SORT_RELOAD:
        if (auto* s = data_of<sort_dialog>(dialog)) load_sort(dialog, *s);
        return 1;
    case wm_command:
        if (auto* s = data_of<sort_dialog>(dialog)) return sort_command(dialog, *s, loword(wparam), hiword(wparam));
        return 0;
    case wm_destroy:
        delete data_of<sort_dialog>(dialog);
        set_window_data(dialog, 0);
        return 0;
    default:
        return 0;
    }
}

// ---- "Edit ..." name of an imported item ------------------------------------------------------

namespace {

const char* title_word(int kind) {
    return kind == 0 ? "Cross Section Name" : kind == 1 ? "Well ID" : "Data Dictionary Name";
}

// Position of the kind's entry with the name (or the file name), or -1.
int entry_position(const wa_name_request& r, const char* name, const char* file) {
    wa_entry_head head;
    int kind = r.kind == 0 || r.kind == 1 ? r.kind : WA_DICT;
    if (!wa_list_read(r.folder.c_str(), kind, name, file, &head)) return -1;
    return head.index;
}

// True when the name is accepted.
bool settle_name(hwnd, wa_name_request& r) {
    int n = entry_position(r, r.name, nullptr);
    int f = r.file[0] ? entry_position(r, nullptr, r.file) : -1;
    err_clear();
    if (n >= 0 && f >= 0 && n != f) n = f;
    if (r.kind != 0 && r.kind != 1) {
        auto new_file = [&] {
            char name[32] = "";
            // r.file changes only if a name could be made; on failure the old one stays and the
            // error is dropped.
            if (make_temp_name_ext("dd", name, r.folder.c_str(), ".ddx")) std::snprintf(r.file, sizeof r.file, "%s", name);
            err_clear();
        };
        // A dictionary whose name and file are both free needs no question. If just the name is
        // taken the user decides, and any answer but 1 refuses it.
        if (n < 0 && f < 0) return true;
        if (n >= 0 && f < 0) return err_ask_clear("Import", 3000056, " Data Dictionary", nullptr, 2) == 1;
        if (n >= 0 && f >= 0) {
            if (err_ask_clear("Import", 3000056, "Data Dictionary", nullptr, 2) != 1) return false;
            if (n != f) new_file();
            return true;
        }
        // Here the file is taken but the name is not: a new file name is made without asking, so
        // the existing entry keeps its file.
        new_file();
        return true;
    }
    // For wells and cross sections a name already in the list is accepted; what matters is a file
    // name in use. It is replaced by one generated from the dictionary and the field list, and the
    // user is told the new name.
    if (f < 0) return true;
    r.regenerated = 1;
    char out[dd_filename_size] = "";
    dd_gen_filename(r.dict, r.list, r.list_count, out, r.folder.c_str());
    if (!out[0]) {
        err_clear();
        return false;
    }
    std::snprintf(r.file, sizeof r.file, "%s", out);
    err_warn_clear("Import", 3000061, r.kind == 1 ? "Well" : "Cross Section", out);
    return true;
}

} // namespace

intptr_t wa_name_dlg(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog: {
        auto* r = reinterpret_cast<wa_name_request*>(lparam);
        set_window_data(dialog, lparam);
        char text[64];
        std::snprintf(text, sizeof text, "Edit %s", title_word(r->kind));
        set_window_text(dialog, text);
        std::snprintf(text, sizeof text, "%s:", title_word(r->kind));
        set_dlg_item_text(dialog, WA_NAME_LABEL, text);
        set_dlg_item_text(dialog, WA_NAME_EDIT, r->name);
        set_dlg_item_text(dialog, WA_NAME_DEFAULT, r->name);
        send_dlg_item_message(dialog, WA_NAME_EDIT, em_limittext, 27, 0);
        set_focus(get_dlg_item(dialog, WA_NAME_EDIT));
        return 0;
    }
    case wm_command: {
        auto* r = data_of<wa_name_request>(dialog);
        if (!r) return 0;
        switch (loword(wparam)) {
        case idc_ok:
            // The typed name goes into the request before settle_name judges it, since the lookups
            // there read r->name. A refused name stays in the request, so after Cancel it is
            // result that tells it was not accepted.
            get_dlg_item_text(dialog, WA_NAME_EDIT, r->name, sizeof r->name);
            str_trim_inplace(r->name);
            if (settle_name(dialog, *r)) {
                r->result = 1;
                end_dialog(dialog, idc_ok);
            }
            return 1;
        case idc_cancel:
            r->result = 0;
            end_dialog(dialog, idc_cancel);
            return 1;
        case WA_NAME_HELP:
            help_show(dialog, nullptr, HELP_TOPIC, WA_NAME_HELP, "ent_name_help.htm");
            return 1;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}

// ---- "Well ID" ----------------------------------------------------------------------------------

intptr_t chgwelid(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog: {
        set_window_data(dialog, lparam);
        char text[32];
        // At most 27 characters are taken, which with the terminating zero fill the 28 bytes of
        // the caller's buffer.
        std::snprintf(text, sizeof text, "%.27s", reinterpret_cast<const char*>(lparam));
        set_dlg_item_text(dialog, WELLID_DEFAULT, text);
        set_dlg_item_text(dialog, WELLID_EDIT, text);
        send_dlg_item_message(dialog, WELLID_EDIT, em_limittext, 27, 0);
        return 1;
    }
    case wm_command:
        switch (loword(wparam)) {
        case idc_ok: {
            char text[dd_wellid_size] = "";
            get_dlg_item_text(dialog, WELLID_EDIT, text, dd_wellid_size);
            if (!text[0]) {
                err_warn_clear("chgwelid", 3005143, "Well ID", nullptr);
                return 1;
            }
            // The caller's buffer is written here and nowhere earlier, so it holds the proposed
            // identifier until a new one has passed the check.
            std::snprintf(reinterpret_cast<char*>(get_window_data(dialog)), dd_wellid_size, "%s", text);
            end_dialog(dialog, 0);
            return 1;
        }
        case WELLID_HELP:
            help_show(dialog, nullptr, HELP_TOPIC, WELLID_HELP, "wellid_help.htm");
            return 1;
        case idc_cancel:
            return 1; // the identifier must be confirmed: no way out but OK
        default:
            return 0;
        }
    default:
        return 0;
    }
}


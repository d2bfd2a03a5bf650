// The selector's entry list: filling it from the work-area list, the chosen
// paths, and deleting the selected entries.
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "workarea/list/wa_delete.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_filter.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/selector/wa_selector_state.h"

#include <algorithm>

using namespace plat;

namespace {

// Fills the selector's list box from a folder's work-area list, turns the selected rows into file
// paths and deletes selected entries. _update_wasl_data loads, sorts and shows the entries in one
// pass, so that row n of the list box is s.entries[n]; the other methods rely on this when they
// use a row number as an index. wasl_selected_lines hides whether the mode uses the single or the
// multiple list. Deleting leaves s.entries untouched, so the caller has to reload afterwards.
constexpr const char* update_name = "_update_wasl_data()";

std::string entry_file(const wa_entry& e) {
    std::string v;
    wa_get_field(&v, e, "FILENAME");
    return std::string(wa_trim(v));
}

std::string list_text(hwnd dialog, int id, int line) {
    intptr_t n = send_dlg_item_message(dialog, id, lb_gettextlen, uintptr_t(line), 0);
    if (n < 0) return {};
    std::string text(size_t(n) + 1, '\0');
    send_dlg_item_message(dialog, id, lb_gettext, uintptr_t(line),
                          reinterpret_cast<intptr_t>(text.data()));
    text.resize(size_t(n));
    return text;
}

} // namespace

// Adds the rows in the order of the entries, already sorted by the caller. The list box must not
// sort them itself, or row numbers would no longer match the entries.
int build_wa_sel_list(hwnd dialog, int list_id, const std::vector<wa_entry>& entries) {
    for (const wa_entry& e : entries) {
        std::string value = wa_entry_first_value(e);
        send_dlg_item_message(dialog, list_id, lb_addstring, 0,
                              reinterpret_cast<intptr_t>(value.c_str()));
    }
    return 0;
}

// Returns 0 when the list was loaded, even if it is empty, 1 when the folder has no usable list,
// and -1 when the list box could not be filled. Callers treat only negative values as failure and
// look at has_list for the rest.
int _update_wasl_data(wasel_state& s) {
    s.entries.clear();
    s.sort.fields.clear();
    s.sort.dicts.clear();
    send_dlg_item_message(s.dialog, s.list_id, lb_resetcontent, 0, 0);
    wa_list_result result;
    int rc = get_work_area_list(s.folder.c_str(), s.mode, s.type_filter.c_str(), &result);
    if (err_code()) err_show_clear(update_name, ERR_PASS, nullptr, nullptr);
    if (rc != 0) {
        err_clear();
        s.has_list = false;
        enable_window(get_dlg_item(s.dialog, WASL_SORT), false);
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, "");
        return 1;
    }
    s.has_list = true;
    s.sort.mode = s.mode;
    s.sort.fields = result.fields;
    s.sort.dicts = result.dicts;
    // reload_sort asks for the folder's stored sort settings and is used up here. Otherwise the
    // settings in memory stay and are only mapped to the fields just loaded. When no list is found
    // the flag is not cleared, so the request still holds for the next load.
    if (s.reload_sort) {
        wa_sort_read(s.folder.c_str(), &s.sort);
        s.reload_sort = false;
    } else {
        wa_sort_map_keys(&s.sort);
    }
    s.entries = std::move(result.entries);
    // Sorting must come before the list box is filled, since the rows take their order from
    // s.entries.
    wa_sort_entries(s.sort, s.entries, result.views);
    if (build_wa_sel_list(s.dialog, s.list_id, s.entries) != 0) {
        err_trace(update_name, "%s", "ERROR: Returned from build_wa_sel_list().");
        return -1;
    }
    if (s.list_id == WASL_LIST_SINGLE)
        send_dlg_item_message(s.dialog, s.list_id, lb_setcursel, 0, 0);
    else
        send_dlg_item_message(s.dialog, s.list_id, lb_setsel, 1, 0);
    s.current_line = s.previous_line = 0;
    if (s.mode != WASEL_DICTS) enable_window(get_dlg_item(s.dialog, WASL_SORT), true);
    return 0;
}

std::vector<int> wasl_selected_lines(const wasel_state& s) {
    std::vector<int> lines;
    if (s.list_id == WASL_LIST_SINGLE) {
        intptr_t cur = send_dlg_item_message(s.dialog, s.list_id, lb_getcursel, 0, 0);
        if (cur >= 0) lines.push_back(int(cur));
        return lines;
    }
    intptr_t n = send_dlg_item_message(s.dialog, s.list_id, lb_getselcount, 0, 0);
    if (n <= 0) return lines;
    lines.resize(size_t(n));
    n = send_dlg_item_message(s.dialog, s.list_id, lb_getselitems, uintptr_t(n),
                              reinterpret_cast<intptr_t>(lines.data()));
    // Cuts the result to the number of rows really delivered; an error from the list, a negative
    // value, gives an empty selection.
    lines.resize(size_t(std::max<intptr_t>(n, 0)));
    return lines;
}

int get_file_selections(wasel_state& s) {
    s.names.clear();
    // In the modes with a chosen list the result is that list, whatever is selected among the
    // entries.
    if (s.mode == WASEL_WELLS_PICK || s.mode == WASEL_WELLS_MULTI) {
        s.names = s.chosen;
        s.count = int(s.names.size());
        return 0;
    }
    const std::string& folder = s.mode == WASEL_DICTS ? s.dd_folder : s.folder;
    std::vector<std::string> refused;
    for (int line : wasl_selected_lines(s)) {
        std::string file;
        if (s.has_list && line < int(s.entries.size()))
            file = entry_file(s.entries[size_t(line)]);
        else
            file = std::string(wa_trim(list_text(s.dialog, s.list_id, line)));
        // A name from the list never leads out of its folder.
        std::string path = wa_item_path(folder, file);
        // An entry that yields no path is collected and reported once after the loop, while the
        // others are still taken. If all are refused, names stays empty and take_choice keeps the
        // dialog open.
        if (path.empty())
            refused.push_back(file);
        else
            s.names.push_back(path);
    }
    s.count = int(s.names.size());
    if (!refused.empty()) {
        std::string text = "These entries name no file of the folder and are left out:";
        for (const std::string& r : refused)
            text += "\n" + r;
        message_box(s.dialog, text.c_str(), "Work Area Selector", mb_ok | mb_iconwarning);
    }
    return 0;
}

namespace {

// What deletion needs for one mode: the field that holds the entry's name, the wording for the
// question and the kind passed to wa_delete_entry. Modes without such a row in kind_of cannot
// delete.
struct delete_kind {
    const char* label;
    const char* text;
    int kind;
};

bool kind_of(int mode, delete_kind* k) {
    switch (mode) {
    case WASEL_WELLS: *k = {"WELLNAME", "well file", WA_WELL}; return true;
    case WASEL_XSECS: *k = {"XSECNAME", "cross section file", WA_XSEC}; return true;
    case WASEL_DICTS: *k = {"DADINAME", "data dictionary file", WA_DICT}; return true;
    default: return false;
    }
}

// Removes the cross section's model folder from the frame's folder list.
void drop_model_folder(const wasel_state& s, const std::string& file) {
    if (file.size() < 3) return;
    // The model folder has the file's name with its first two characters replaced by "dd", so
    // "ab12" gives "dd12". Names shorter than three characters would leave only the prefix and are
    // skipped.
    std::string model = "dd" + file.substr(2);
    intptr_t n = send_dlg_item_message(s.dialog, WASL_FOLDER_LIST, lb_getcount, 0, 0);
    for (intptr_t i = 0; i < n; ++i)
        if (wa_equal_nocase(list_text(s.dialog, WASL_FOLDER_LIST, int(i)), model)) {
            send_dlg_item_message(s.dialog, WASL_FOLDER_LIST, lb_deletestring, uintptr_t(i), 0);
            // Stops at the first match; after the deletion the later rows have moved up and the
            // count n no longer holds.
            return;
        }
}

} // namespace

// Returns the row to select after a reload, -1 when the list is now empty, or -2 when nothing was
// deleted, which includes a question not confirmed.
int wasl_delete_selected(wasel_state& s) {
    std::vector<int> lines = wasl_selected_lines(s);
    if (!s.has_list || lines.empty()) return -2;
    delete_kind k;
    if (!kind_of(s.mode, &k)) return -2;
    std::vector<std::optional<std::string>> names;
    for (int line : lines) {
        std::string v;
        if (line < int(s.entries.size())) wa_get_field(&v, s.entries[size_t(line)], k.label);
        names.emplace_back(std::string(wa_trim(v)));
    }
    if (delete_question(nullptr, k.text, &names) != 1) return -2;
    hcursor before = set_cursor(load_cursor(nullptr, idc_wait));
    // Counts down in a separate variable, because s.entries keeps its size and the row numbers in
    // lines stay valid through the whole loop.
    int remaining = int(s.entries.size());
    int result = -2;
    std::vector<std::string> failed;
    for (size_t i = 0; i < names.size(); ++i) {
        // The question receives the names by pointer; one that holds no value afterwards is passed
        // over.
        if (!names[i]) continue;
        int line = lines[i];
        if (line >= int(s.entries.size())) continue;
        std::string file = entry_file(s.entries[size_t(line)]);
        if (k.kind == WA_XSEC) {
            drop_model_folder(s, file);
            wa_delete_models(s.folder.c_str(), file.c_str());
        }
        int removed = wa_delete_entry(s.folder.c_str(), k.kind, names[i]->c_str(), file.c_str(),
                                      k.kind != WA_DICT);
        err_clear();
        // An entry that stays in the list is not counted as deleted.
        if (!removed) {
            failed.push_back(*names[i]);
            continue;
        }
        --remaining;
        result = line;
    }
    set_cursor(before);
    if (!failed.empty()) {
        std::string text = "Could not remove from the work area list:";
        for (const std::string& f : failed)
            text += "\n" + f;
        message_box(s.dialog, text.c_str(), "Work Area Selector", mb_ok | mb_iconwarning);
    }
    // result is the last deleted row in the old numbering and may lie past the new end. Of five
    // entries, deleting row 4 leaves four, so 4 becomes 3; deleting the only entry gives 0 - 1 =
    // -1.
    if (result >= remaining) result = remaining - 1;
    if (result < 0 && remaining > 0) return -2;
    return result;
}

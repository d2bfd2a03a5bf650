/*
 * Asks for the header values of a well or cross section on a form built from a data dictionary,
 * and decides which file name a saved item gets. fill_dd_fields prepares a fill_record, runs
 * FILL_DD_FIELDS over it and, unless cancelled, copies the values into the caller's data before it
 * generates the file name. FILL_BUILD builds the form once a dictionary is installed;
 * select_dictionary takes the old form down first. OK checks for missing fields, then checks the
 * values. Apart from the form, wa_name_file_taken yields the code that wa_save_as_decide acts on.
 */
#include "workarea/selector/wa_fill_fields.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/dialogs/number_fields.h"
#include "store/base/temp_names.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/list/wa_rebuild.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/list/workarea_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace plat;

namespace {

const char* const type_words[] = {"Cross Section", "Well"};

std::string trim(std::string_view s) {
    return std::string(wa_trim(s));
}

// Null gives null, which copy_dict relies on: a choice whose second text is null is a single
// value, not a range.
char* dup(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    auto* out = static_cast<char*>(std::malloc(n));
    if (out) std::memcpy(out, s, n);
    return out;
}

// A deep copy of a dictionary, choices and orders included.
data_dict copy_dict(const data_dict& from) {
    data_dict to{};
    to.header = from.header;
    int n = std::max(0, from.header.field_count);
    if (n > 0 && from.fields) {
        to.fields = static_cast<dd_field*>(std::calloc(size_t(n), sizeof(dd_field)));
        // This copies the source's choices pointers too, so each field below must get its own
        // array or null; otherwise two dictionaries would share the same memory.
        std::memcpy(to.fields, from.fields, size_t(n) * sizeof(dd_field));
        for (int i = 0; i < n; ++i) {
            dd_field& f = to.fields[i];
            if (f.kind != DD_TEXT || f.choice_count <= 0 || !from.fields[i].choices) {
                f.choices = nullptr;
                if (f.kind == DD_TEXT) f.choice_count = 0;
                continue;
            }
            f.choices = static_cast<dd_choice*>(std::calloc(size_t(f.choice_count), sizeof(dd_choice)));
            for (int c = 0; c < f.choice_count; ++c) {
                f.choices[c].first = dup(from.fields[i].choices[c].first);
                f.choices[c].second = dup(from.fields[i].choices[c].second);
            }
        }
    }
    int boxes = std::max(0, from.header.box_count);
    if (boxes > 0 && from.boxes) {
        to.boxes = static_cast<dd_index_entry*>(std::calloc(size_t(boxes), sizeof(dd_index_entry)));
        std::memcpy(to.boxes, from.boxes, size_t(boxes) * sizeof(dd_index_entry));
    } else {
        // Keeps the count in step with the null pointer left in boxes.
        to.header.box_count = 0;
    }
    if (n > 0 && from.display_next) {
        to.display_next = static_cast<int32_t*>(std::malloc(size_t(n) * sizeof(int32_t)));
        std::memcpy(to.display_next, from.display_next, size_t(n) * sizeof(int32_t));
    }
    if (from.position_order) {
        // The order ends at its first negative entry or after n entries, and the copy gets its own
        // -1 there: {2, 0, -1} with n = 3 gives k = 2 and room for three numbers.
        int k = 0;
        while (k < n && from.position_order[k] >= 0)
            ++k;
        to.position_order = static_cast<int32_t*>(std::malloc(size_t(k + 1) * sizeof(int32_t)));
        std::memcpy(to.position_order, from.position_order, size_t(k) * sizeof(int32_t));
        to.position_order[k] = -1;
    }
    return to;
}

// The fields in display order.
std::vector<int> display_order(const data_dict& d) {
    int n = d.header.field_count;
    std::vector<int> order;
    if (n <= 0) return order;
    if (d.display_next) {
        // seen stops a chain that runs back into itself; the index test stops one that leaves the
        // field range.
        std::vector<bool> seen(size_t(n), false);
        for (int i = dd_display_find_head(d.display_next, n); i >= 0 && i < n && !seen[size_t(i)];
             i = d.display_next[i]) {
            seen[size_t(i)] = true;
            order.push_back(i);
        }
    }
    // A chain that missed a field is thrown away whole, since that field would get no edit: with 5
    // fields, a chain 0, 2, 0 yields just two entries. The fields are then ordered by entry row
    // and column, and the stable sort keeps index order for equal places.
    if (int(order.size()) != n) {
        order.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const dd_field &x = d.fields[a], &y = d.fields[b];
            return x.entry_row != y.entry_row ? x.entry_row < y.entry_row : x.entry_column < y.entry_column;
        });
    }
    return order;
}

// Shared by fill_dd_fields, on whose stack it lives, and the dialog procedure. winfo, xinfo and
// list point to the caller's data, while dict is the record's own until it is handed over or freed
// at the end. edits and values are indexed by field, not by display order.
struct fill_record {
    int kind = 1;
    bool has_list = false;
    well_info* winfo = nullptr;
    xsec_info* xinfo = nullptr;
    data_dict dict{};
    std::vector<std::string> values;
    // True from the start, so a dialog that could not be shown counts as cancelled.
    bool cancelled = true;
    std::vector<ddinfo_entry>* list = nullptr;
    std::string name;
    std::string folder;
    std::string dict_name;
    // The dialog's own.
    hdc dc = nullptr;
    hfont font = nullptr, underlined = nullptr;
    hbrush brush = nullptr;
    hpen pen = nullptr;
    fill_geometry g;
    std::vector<hwnd> edits; // by field index
    std::vector<hwnd> buttons;
    // Kept over a change of dictionary.
    std::vector<std::string> kept_values;
    std::vector<std::string> kept_labels;
    bool keep = false;
};

fill_record* record_of(hwnd dialog) {
    return reinterpret_cast<fill_record*>(get_window_data(dialog));
}

// Formats in two steps: the pattern and the two numbers first make a printf format, which then
// formats v. The pattern "%%-%d.%df" with 10 and 2 gives "%-10.2f", so 12.5 becomes "12.50" padded
// to ten characters.
std::string format_number(const char* fmt_pattern, int a, int b, double v) {
    char fmt[32], out[128];
    std::snprintf(fmt, sizeof fmt, fmt_pattern, a, b);
    std::snprintf(out, sizeof out, fmt, v);
    return out;
}

// The positions are fixed: fields 0 to 4 are name, kb, units, latitude and longitude, the order in
// which standard_fields reads them back. A cross section gets just its name from here.
std::string info_value(const fill_record& r, int i, const dd_field& f) {
    if (r.kind != 1 || !r.winfo) return i == 0 ? r.name : std::string();
    const well_info& w = *r.winfo;
    switch (i) {
    case 0: return r.name;
    case 1: return trim(format_number("%%-%d.%df", f.width, f.decimals, double(w.kb)));
    case 2: return w.units ? "M" : "F";
    case 3: return trim(format_number("%%-%d.%df", f.width, f.decimals, double(w.latitude)));
    case 4: return trim(format_number("%%-%d.%df", f.width, f.decimals, double(w.longitude)));
    default: return {};
    }
}

// Picks the text an edit starts with. When values are kept over a change of dictionary, the first
// five fields are carried over by position and the others by equal label, ignoring case; an
// unmatched field starts empty. Otherwise field 0 gets the name, a flagged field of a well its
// info record value, and the rest the caller's list value with the same code.
std::string first_text(const fill_record& r, int i) {
    const dd_field& f = r.dict.fields[i];
    if (r.keep) {
        if (i < 5 && size_t(i) < r.kept_values.size()) return r.kept_values[size_t(i)];
        for (size_t k = 0; k < r.kept_labels.size(); ++k)
            if (k < r.kept_values.size() && wa_equal_nocase(trim(r.kept_labels[k]), trim(f.label)))
                return r.kept_values[k];
        return {};
    }
    if (i == 0) return r.name;
    if (f.info_flag && (r.kind == 1 || i == 0)) return info_value(r, i, f);
    if (r.has_list && r.list)
        for (const ddinfo_entry& e : *r.list)
            if (wa_equal_nocase(trim(e.code), trim(f.code))) return trim(e.value);
    return {};
}

void measure(fill_record& r, hwnd dialog) {
    // The fonts are made once and kept over rebuilds until wm_destroy deletes them.
    if (!r.font) {
        r.font = create_font(15, 6, 0, 0, fw_bold, 0, 0, 0, 0, 0, 0, 1, variable_pitch | 0x20, "Arial");
        r.underlined = create_font(15, 6, 0, 0, fw_bold, 0, 1, 0, 0, 0, 0, 1, variable_pitch | 0x20, "Arial");
    }
    hgdiobj old = select_object(r.dc, r.font);
    int32_t cx = 0, cy = 0;
    get_text_extent(r.dc, "Z", 1, &cx, &cy);
    select_object(r.dc, old);
    r.g.char_width = std::max(6, int(cx));
    (void)dialog;
}

void destroy_form(fill_record& r) {
    for (hwnd e : r.edits)
        if (e) destroy_window(e);
    for (hwnd b : r.buttons)
        destroy_window(b);
    // build_form calls this right after select_dictionary already has, so the vectors must be left
    // empty or the same windows would be destroyed twice.
    r.edits.clear();
    r.buttons.clear();
}

std::string edit_text(hwnd edit) {
    return edit ? window_text(edit) : std::string();
}

void build_form(hwnd dialog, fill_record& r) {
    measure(r, dialog);
    destroy_form(r);
    int n = r.dict.header.field_count;
    r.edits.assign(size_t(std::max(n, 0)), 0);
    r.values.assign(size_t(std::max(n, 0)), std::string());
    hinstance inst = window_instance(dialog);
    hwnd first = 0;
    // Created in display order, which the Tab key then follows, while the control id and the slot
    // in edits come from the field index.
    for (int i : display_order(r.dict)) {
        const dd_field& f = r.dict.fields[i];
        hwnd e = create_window("edit", "", ws_child | ws_visible | ws_border | ws_tabstop | es_autohscroll,
                               r.g.edit_x(f), r.g.edit_y(f), r.g.edit_width(f), r.g.line_height + 7,
                               dialog, FILL_EDIT_FIRST + i, inst, 0);
        // A limit of 0 would mean the control's largest size rather than no input, hence at least
        // 1.
        send_message(e, em_limittext, uintptr_t(std::max(1, f.width)), 0);
        set_window_text(e, first_text(r, i).c_str());
        r.edits[size_t(i)] = e;
        if (!first) first = e;
    }
    // first_text has used the kept texts by now; a later rebuild must not find them.
    r.keep = false;
    r.kept_values.clear();
    r.kept_labels.clear();
    char caption[128];
    std::snprintf(caption, sizeof caption, "%s Information - %s", type_words[r.kind == 1 ? 1 : 0],
                  r.dict.header.title);
    set_window_text(dialog, caption);
    int cols = r.dict.header.columns, rows = r.dict.header.rows;
    int half = (r.g.char_width + 1) / 2;
    int form_width = cols * r.g.char_width + 2 * half;
    // The button row is 550 wide (460 + 90) and is centred under a wider form. With 80 columns of
    // 9 pixels half is 5, the form is 730 wide and the row starts at 730 / 2 - 275 = 90.
    int x0 = form_width > 550 ? form_width / 2 - 275 : 2;
    int y = r.g.buttons_y(rows), h = r.g.line_height + 12;
    struct {
        int id, dx, w;
        const char* text;
    } buttons[] = {{FILL_OK, 0, 90, "OK"},
                   {FILL_CANCEL, 110, 90, "Cancel"},
                   {FILL_SELECT_DD, 220, 220, "Select Data Dictionary"},
                   {FILL_HELP, 460, 90, "Help"}};
    for (auto& b : buttons)
        r.buttons.push_back(create_window("button", b.text,
                                          ws_child | ws_visible | ws_tabstop |
                                              (b.id == FILL_OK ? bs_defpushbutton : bs_pushbutton),
                                          x0 + b.dx, y, b.w, h, dialog, b.id, inst, 0));
    // At least 554 wide, which is the button row with a margin of 2 on either side.
    int width = cols * r.g.char_width + 10 > 550 ? cols * r.g.char_width + 10 : 554;
    move_window(dialog, 0, 0, width, (rows + 2) * r.g.form_line + 50, true);
    if (first) set_focus(first);
    invalidate_rect(dialog, nullptr, true);
}

void paint_form(hwnd dialog, fill_record& r) {
    paint_struct ps;
    hdc dc = begin_paint(dialog, &ps);
    // The old objects are put back at the end, because wm_destroy deletes the record's own and a
    // GDI object must not be deleted while it is selected.
    hgdiobj old_brush = select_object(dc, r.brush);
    hgdiobj old_pen = select_object(dc, r.pen);
    set_text_color(dc, get_sys_color(color_windowtext));
    set_bk_color(dc, get_sys_color(color_btnface));
    int m = r.g.char_width / 2, n = r.g.form_line / 2;
    for (int b = 0; b < r.dict.header.box_count && r.dict.boxes; ++b) {
        const dd_index_entry& x = r.dict.boxes[b];
        rectangle(dc, m + x.left_column * r.g.char_width, n + x.top_row * r.g.form_line + 20,
                  m + x.right_column * r.g.char_width, n + x.bottom_row * r.g.form_line + 20);
    }
    hgdiobj old_font = select_object(dc, r.font);
    for (int i = 0; i < r.dict.header.field_count; ++i) {
        const dd_field& f = r.dict.fields[i];
        select_object(dc, f.mandatory ? r.underlined : r.font);
        // Label rows count from 1, so row 1 is drawn at y = 23. strnlen copes with a label that
        // fills its array without a terminating zero.
        text_out(dc, r.g.char_width * (f.label_column + 1), (f.label_row - 1) * r.g.form_line + 23, f.label,
                 int(strnlen(f.label, sizeof f.label)));
    }
    select_object(dc, old_font);
    select_object(dc, old_pen);
    select_object(dc, old_brush);
    end_paint(dialog, &ps);
}

const char* type_word(const fill_record& r) {
    return type_words[r.kind == 1 ? 1 : 0];
}

// The chosen dictionary replaces the one in use. False when none was
// installed.
bool select_dictionary(hwnd dialog, fill_record& r) {
    std::string dd_folder = wa_dd_folder();
    err_clear();
    for (;;) {
        // Refilled on each round, since work_area_sel gets a writable buffer.
        char folder[wasel_folder_size];
        std::snprintf(folder, sizeof folder, "%s", r.folder.c_str());
        std::vector<std::string> names;
        int count = 0;
        int rc = work_area_sel(dialog, r.kind == 1 ? 9 : 10, &count, folder, &names, "OPEN DATA DICTIONARY");
        if (err_code()) err_show_clear("FILL_DD_FIELDS", ERR_PASS, "ERROR OCCURED IN work_area_sel.", nullptr);
        if (rc != 0 || names.empty()) return false;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        std::string file = names[0].substr(names[0].find_last_of('/') + 1);
        data_dict fresh{};
        dd_read_dict((dd_folder + file).c_str(), &fresh);
        // The reading is judged by its fields: a dictionary without any counts as not opened. Like
        // the other ways out with false, this one comes before anything in r has changed.
        if (fresh.header.field_count <= 0) {
            err_clear();
            dd_free(&fresh);
            char text[1400];
            std::snprintf(text, sizeof text,
                          "Following directory path may not hold requested data dictionary:\n\n     %s\n\n"
                          "Check your DATA_DICT_PATH in your mdl_sys.ini file.",
                          dd_folder.c_str());
            message_box(dialog, text, "Cannot Open Data Dictionary", mb_ok | mb_iconwarning);
            return false;
        }
        // A dictionary of the other kind is released and the selector opens again.
        if (fresh.header.kind != (r.kind == 1 ? DD_WELL : DD_XSEC)) {
            dd_free(&fresh);
            err_warn_clear(type_word(r), 3000046, nullptr, nullptr);
            continue;
        }
        bool keep = false;
        if (!r.edits.empty()) {
            // Asked when a form is showing. A negative answer keeps the old dictionary and form, 1
            // carries the typed values over, and any other answer discards them except for the
            // name.
            int a = err_ask_clear(type_word(r), 3000045, r.dict.header.title, fresh.header.title, 1);
            if (a < 0) {
                dd_free(&fresh);
                return false;
            }
            keep = a == 1;
        }
        dd_upgrade_numeric(&fresh.header, fresh.fields);
        // The texts must be read before destroy_form removes the edits, and the labels copied
        // before dd_free releases the old fields. fresh is handed over by plain assignment, so it
        // must not be freed here. No form is left afterwards, so the dialog procedure sends
        // FILL_BUILD when this returns true.
        if (!r.edits.empty()) r.name = edit_text(r.edits[0]);
        r.kept_values.clear();
        r.kept_labels.clear();
        if (keep)
            for (int i = 0; i < r.dict.header.field_count; ++i) {
                r.kept_values.push_back(edit_text(r.edits[size_t(i)]));
                r.kept_labels.push_back(r.dict.fields[i].label);
            }
        r.keep = keep;
        destroy_form(r);
        dd_free(&r.dict);
        r.dict = fresh;
        r.dict_name = file.substr(0, file.find('.'));
        return true;
    }
}

// The first field that is missing: field 0 without a name, then the first
// mandatory field left empty; -1 when none.
int missing_field(fill_record& r) {
    r.name = trim(edit_text(r.edits.empty() ? 0 : r.edits[0]));
    if (r.name.empty()) return 0;
    for (int i = 0; i < r.dict.header.field_count; ++i) {
        // Besides the search, this collects the values that validate and fill_dd_fields build on.
        // The loop stops at the first gap, so fields after it are not read on that run.
        r.values[size_t(i)] = edit_text(r.edits[size_t(i)]);
        if (r.dict.fields[i].mandatory && trim(r.values[size_t(i)]).empty()) return i;
    }
    return -1;
}

// Runs after missing_field, so an empty text here belongs to an optional field and passes
// unchecked. The first bad value ends the check, gets the focus and leaves the form open.
bool validate(hwnd, fill_record& r) {
    for (int i = 0; i < r.dict.header.field_count; ++i) {
        const dd_field& f = r.dict.fields[i];
        std::string text = trim(edit_text(r.edits[size_t(i)]));
        if (text.empty()) continue;
        std::string stored;
        int code = fill_check_value(f, text, &stored);
        if (code == 0) {
            // A whole number is returned in its zero-padded stored form, while the edit keeps what
            // was typed.
            if (f.kind == DD_INTEGER) r.values[size_t(i)] = stored;
            if (f.kind == DD_REAL) set_window_text(r.edits[size_t(i)], stored.c_str());
            continue;
        }
        std::string label = trim(f.label);
        if (code == 3005133) {
            std::string list;
            for (int c = 0; c < f.choice_count; ++c) {
                char line[256];
                if (f.choices[c].second)
                    std::snprintf(line, sizeof line, "  between  %s - %s\n", f.choices[c].first, f.choices[c].second);
                else
                    std::snprintf(line, sizeof line, "           %s\n", f.choices[c].first);
                list += line;
            }
            err_warn_clear("Save_as", code, label.c_str(), list.c_str());
        } else {
            err_warn_clear("Save_as", code, label.c_str(),
                           code == 3000060 ? (f.kind == DD_INTEGER ? "an integer" : "a real") : nullptr);
        }
        set_focus(r.edits[size_t(i)]);
        return false;
    }
    return true;
}

// Clears the device context handle after releasing it, so that wm_destroy does not release it
// again. fill_dd_fields tells the outcome from cancelled and values, not from the code given to
// end_dialog.
void finish(hwnd dialog, fill_record& r, bool ok) {
    destroy_form(r);
    if (!ok) r.values.clear();
    r.cancelled = !ok;
    if (r.dc) release_dc(dialog, r.dc);
    r.dc = nullptr;
    end_dialog(dialog, ok ? idc_ok : idc_cancel);
}

} // namespace

// Returns 0 when the text fits the field, otherwise the number of the message to show. For numbers
// *stored is written on success alone, so a refused value leaves it unchanged.
int fill_check_value(const dd_field& f, const std::string& text_in, std::string* stored) {
    std::string text = trim(text_in);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    if (f.kind == DD_INTEGER) {
        if (!chkstr_int(buf)) return 3000060;
        // The range test reports through the error stack, so the code is read first and the stack
        // cleared after it.
        int v = str_to_int(buf, f.int_min, f.int_max);
        bool out = err_code() != 0;
        err_clear();
        if (out) return 3000066;
        char fmt[16], o[64];
        // Pads with zeros to the field width: width 5 makes the format %05d, and 42 is stored as
        // 00042.
        std::snprintf(fmt, sizeof fmt, "%%0%dd", std::max(1, f.width));
        std::snprintf(o, sizeof o, fmt, v);
        *stored = o;
        return 0;
    }
    if (f.kind == DD_REAL) {
        if (!chkstr_real(buf)) return 3000060;
        double v = str_to_double(buf, f.real_min, f.real_max);
        bool out = err_code() != 0;
        err_clear();
        if (out) return 3000066;
        char fmt[16], o[128];
        std::snprintf(fmt, sizeof fmt, "%%.%df", std::clamp(f.decimals, 0, 7));
        std::snprintf(o, sizeof o, fmt, v);
        // Rounding can carry a value over its limit, so the rounded text is checked again: with a
        // maximum of 9.96 and one decimal, 9.96 passes at first, becomes 10.0 and is refused.
        str_to_double(o, f.real_min, f.real_max);
        out = err_code() != 0;
        err_clear();
        if (out) return 3000066;
        *stored = o;
        return 0;
    }
    *stored = text;
    if (f.choice_count <= 0 || !f.choices) return 0;
    for (int c = 0; c < f.choice_count; ++c) {
        const dd_choice& ch = f.choices[c];
        if (!ch.first) continue;
        // A single choice must match the whole text, case included. A range compares first
        // characters alone: A to F accepts "Delta" and refuses "delta".
        if (!ch.second && text == ch.first) return 0;
        if (ch.second && !text.empty() && text[0] >= ch.first[0] && text[0] <= ch.second[0]) return 0;
    }
    return 3005133;
}

intptr_t FILL_DD_FIELDS(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == wm_initdialog) {
        auto* r = reinterpret_cast<fill_record*>(lparam);
        set_window_data(dialog, lparam);
        r->dc = get_dc(dialog);
        r->brush = create_solid_brush(get_sys_color(color_btnface));
        r->pen = create_pen(ps_solid, 1, get_sys_color(color_windowtext));
        if (!r->dict_name.empty() && r->dict.header.field_count > 0) {
            send_message(dialog, FILL_BUILD, 0, 0);
        } else {
            r->values.clear();
            if (select_dictionary(dialog, *r)) send_message(dialog, FILL_BUILD, 0, 0);
            // Posted rather than sent, so the dialog ends through wm_close after its
            // initialisation has returned.
            if (r->dict.header.field_count <= 0) post_message(dialog, wm_close, 0, 0);
        }
        return 0;
    }
    fill_record* r = record_of(dialog);
    if (!r) return 0;
    switch (msg) {
    case FILL_BUILD:
        build_form(dialog, *r);
        return 1;
    case wm_paint:
        paint_form(dialog, *r);
        return 1;
    case wm_close:
        finish(dialog, *r, false);
        return 1;
    case wm_destroy:
        if (r->dc) release_dc(dialog, r->dc);
        r->dc = nullptr;
        delete_object(r->font);
        delete_object(r->underlined);
        delete_object(r->brush);
        delete_object(r->pen);
        r->font = r->underlined = r->brush = r->pen = nullptr;
        return 0;
    case wm_command:
        switch (loword(wparam)) {
        case FILL_OK:
        case idc_ok: {
            // The order matters: missing_field fills values before validate replaces some of them,
            // and finish removes the edits that both read.
            int missing = missing_field(*r);
            if (missing >= 0) {
                err_warn_clear(type_word(*r), 3000048, trim(r->dict.fields[missing].label).c_str(), nullptr);
                set_focus(r->edits[size_t(missing)]);
                return 1;
            }
            if (validate(dialog, *r)) finish(dialog, *r, true);
            return 1;
        }
        case FILL_CANCEL:
        case idc_cancel:
            finish(dialog, *r, false);
            return 1;
        case FILL_SELECT_DD:
            // If no dictionary was installed the form stays as it is, typed values included.
            if (select_dictionary(dialog, *r)) send_message(dialog, FILL_BUILD, 0, 0);
            return 1;
        case FILL_HELP:
            help_show(dialog, nullptr, HELP_TOPIC, FILL_HELP, "wa_idhelp.htm");
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

namespace {

// Copies the result into the well's info record; r.list must already hold the new values. Those of
// the first five fields that are flagged go to fixed members by position. An empty number becomes
// 0, and units becomes 1 for "1" or "M" and 0 for any other text.
void standard_fields(fill_record& r) {
    well_info& w = *r.winfo;
    std::snprintf(w.name, sizeof w.name, "%.40s", r.name.c_str());
    std::snprintf(w.dict_name, sizeof w.dict_name, "%.8s", r.dict_name.c_str());
    for (int i = 0; i < 5 && i < r.dict.header.field_count && size_t(i) < r.list->size(); ++i) {
        if (!r.dict.fields[i].info_flag) continue;
        char v[96];
        std::snprintf(v, sizeof v, "%s", trim((*r.list)[size_t(i)].value).c_str());
        switch (i) {
        case 0: std::snprintf(w.name, sizeof w.name, "%.40s", v); break;
        case 1: w.kb = v[0] ? str_to_float(v, -1000000, 1000000) : 0; break;
        case 2: w.units = std::strcmp(v, "1") == 0 || std::strcmp(v, "M") == 0 ? 1 : 0; break;
        case 3: w.latitude = v[0] ? str_to_float(v, -1000000, 1000000) : 0; break;
        default: w.longitude = v[0] ? str_to_float(v, -1000000, 1000000) : 0; break;
        }
        // Conversion errors are dropped here, or the err_code test after dd_gen_wellid could
        // report them as its own.
        err_clear();
    }
}

} // namespace

std::optional<std::string> fill_dd_fields(hwnd owner, hinstance, const char* folder, std::string* result_text,
                                          std::vector<ddinfo_entry>* list, well_info* winfo, xsec_info* xinfo,
                                          data_dict* dict) {
    fill_record r;
    r.kind = winfo ? 1 : 0;
    r.winfo = winfo;
    r.xinfo = xinfo;
    r.list = list;
    r.has_list = list && !list->empty();
    r.folder = folder ? folder : "";
    if (winfo) {
        // The names in the record may fill their arrays without a terminating zero, so the length
        // is bounded.
        r.dict_name = std::string(winfo->dict_name, strnlen(winfo->dict_name, 8));
        r.name = std::string(winfo->name, strnlen(winfo->name, 40));
    } else if (xinfo) {
        r.dict_name = std::string(xinfo->text2, strnlen(xinfo->text2, 8));
        r.name = std::string(xinfo->name, strnlen(xinfo->name, 27));
    }
    std::string dd_folder = wa_dd_folder();
    err_clear();
    if (dict && dict->header.field_count > 0 && dict->fields) {
        // Worked on as a copy, because select_dictionary frees the record's dictionary and Cancel
        // must leave the caller's as it was.
        r.dict = copy_dict(*dict);
    } else if (!r.dict_name.empty()) {
        if (dd_read_dict((dd_folder + r.dict_name + ".ddx").c_str(), &r.dict) != 0) {
            // A dictionary file that does not open is not fatal: the name is cleared and the
            // dialog asks for another. Any other read error ends the call and stays on the error
            // stack.
            if (err_code() != ERR_OPEN) return std::nullopt;
            err_clear();
            dd_free(&r.dict);
            r.dict = data_dict{};
            r.dict_name.clear();
        } else {
            dd_upgrade_numeric(&r.dict.header, r.dict.fields);
        }
    }
    modal_parm_dialog(FILL_DD_FIELDS, "FILL_FIELDS", owner, reinterpret_cast<intptr_t>(&r));
    err_clear();
    if (r.cancelled || r.values.empty()) {
        dd_free(&r.dict);
        if (result_text) result_text->clear();
        return std::nullopt;
    }
    int n = r.dict.header.field_count;
    // Up to here the caller's list, info record and dictionary are unchanged. The steps below
    // overwrite them, and they stay overwritten even if no file name can be generated afterwards.
    std::vector<ddinfo_entry> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        wa_copy_cut(out[size_t(i)].code, r.dict.fields[i].code);
        wa_copy_cut(out[size_t(i)].value, r.values[size_t(i)]);
    }
    std::vector<ddinfo_entry> local;
    if (!list) list = &local;
    *list = out;
    r.list = list;
    if (winfo) {
        standard_fields(r);
    } else if (xinfo) {
        std::snprintf(xinfo->name, sizeof xinfo->name, "%.27s", trim(out.empty() ? "" : out[0].value).c_str());
        std::snprintf(xinfo->text2, sizeof xinfo->text2, "%.8s", r.dict_name.c_str());
    }
    if (dict) {
        // Ownership passes to the caller: its old dictionary is freed and it takes over r.dict.
        // When the caller gave none, the exits below free r.dict instead.
        dd_free(dict);
        *dict = r.dict;
    }
    const data_dict& used = dict ? *dict : r.dict;
    char file[dd_filename_size] = "";
    dd_gen_filename(&used, list->data(), int(list->size()), file, r.folder.c_str());
    if (!file[0]) {
        if (!dict) dd_free(&r.dict);
        return std::nullopt;
    }
    std::string name = file;
    if (result_text) *result_text = name.substr(0, name.find('.'));
    if (winfo) {
        char id[dd_wellid_size] = "";
        // The generated identifier is a proposal that chgwelid shows for confirmation; a failure
        // is reported first, and the user can still type one.
        dd_gen_wellid(&used, list->data(), int(list->size()), id);
        if (err_code()) err_warn_clear("Fill Fields", ERR_PASS, nullptr, nullptr);
        modal_parm_dialog(chgwelid, "CHANGE_WELLID_DLG", owner, reinterpret_cast<intptr_t>(id));
        err_clear();
        std::snprintf(winfo->identifier, sizeof winfo->identifier, "%s", id);
    }
    if (!dict) dd_free(&r.dict);
    return name;
}

// ---- the save-as decision ------------------------------------------------------------------

int wa_name_file_taken(const char* folder, int kind, const char* name, const char* file) {
    // The result adds 2 for a taken name and 1 for a taken file, so 3 means that one entry has
    // both; 243 means that they belong to different entries. An empty name or file is not looked
    // up and counts as free.
    std::string n = trim(name ? name : ""), f = trim(file ? file : "");
    wa_entry_head by_name, by_file;
    bool has_name = !n.empty() && wa_list_read(folder, kind, n.c_str(), nullptr, &by_name);
    bool has_file = !f.empty() && wa_list_read(folder, kind, nullptr, f.c_str(), &by_file);
    err_clear();
    if (has_name && has_file && by_name.index != by_file.index) {
        // Does any entry have both?
        wa_list_image image;
        // Each lookup gives one entry, yet a third may hold both: with the name found at 0 and the
        // file at 1, an entry 2 with that name and file still gives 3. If the list cannot be read
        // the answer is 243.
        if (wa_read_list(folder, &image))
            for (const wa_entry& e : image.entries) {
                wa_entry_head h;
                wa_parse_entry(e, &h);
                if (wa_equal_nocase(h.label, wa_kind_label(kind) ? wa_kind_label(kind) : "") &&
                    wa_equal_nocase(trim(h.name), n) && wa_equal_nocase(trim(h.file), f))
                    return 3;
            }
        return 243;
    }
    return (has_name ? 2 : 0) + (has_file ? 1 : 0);
}

// Returns 0 to go on with the save and 1 to drop it. *file may be replaced on the way, but not
// when the user declines.
int wa_save_as_decide(int taken, const char* type_word, const char* folder, const char* stem,
                      std::string* file) {
    auto new_name = [&] {
        char out[32] = "";
        // When no name can be made, *file keeps its value and the error is dropped.
        if (make_temp_name(stem ? stem : "", out, folder)) *file = out;
        err_clear();
    };
    switch (taken) {
    case 1:
        // The file is in use but the name is free: a new file name spares the existing file,
        // without a question.
        new_name();
        return 0;
    case 2:
    case 3:
    case 243:
        if (err_ask_clear("Save_as", 3000056, type_word, nullptr, 3) != 1) return 1;
        // After a yes, code 3 keeps the file, which is the entry's own. Code 243 needs a new one,
        // or the other entry's file would be overwritten; code 2 needs one just when none was
        // given.
        if (taken == 243 || (taken == 2 && file->empty())) new_name();
        return 0;
    default:
        if (file->empty()) new_name();
        return 0;
    }
}

/*
 * Reads what a work-area selector shows about one well or cross section and turns it into text
 * lines for a list box. Control runs in three steps: wasl_well_detail or wasl_xsec_detail fills a
 * wasl_detail, wa_summary_lines formats it, and wa_summary_text sends the lines to the dialog. A
 * negative curve_count marks the detail as a cross section, and the formatting branches on that
 * alone. The read functions poll the cancel object between steps, so a stopped or failed read can
 * leave a partly filled detail, which wasl_free_data releases. The error stack is shared state:
 * optional data that is missing is cleared from it, because later steps test err_code().
 */
#include "workarea/selector/wa_detail.h"

#include "platform/ui/dialog.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"
#include "store/xsection/xsec_file.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_item_files.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/list/workarea_list.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A null cancel object means the read cannot be interrupted.
bool stop(wasl_cancel* c) {
    return c && (c->quit() || c->newer());
}

std::string trimmed(std::string_view s) {
    return std::string(wa_trim(s));
}

std::string field_value(std::string_view entry, const char* label) {
    std::string v;
    wa_get_field(&v, entry, label);
    return trimmed(v);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first vsnprintf only measures, the second writes into a string of
// that size. The first pass uses up its va_list, hence the copy taken beforehand.
std::string format(const char* fmt, ...) {
    va_list a, b;
    va_start(a, fmt);
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    // The size passed counts the closing NUL, which lands on the string's own terminator: for
    // "42", n is 2, the string holds 2 characters and the limit is 3. A zero or negative n gives
    // an empty string.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, b);
    va_end(b);
    return out;
}

// For fixed-size record fields, which may fill their whole array without a NUL; strnlen keeps the
// read inside the field.
std::string fixed_text(const char* text, size_t size) {
    return trimmed(std::string_view(text, strnlen(text, size)));
}

// A record this build does not keep yet counts as missing; other faults
// (a damaged record) stay on the stack.
void forgive_missing() {
    if (err_code() == ERR_INTERNAL || err_code() == ERR_OPEN) err_clear();
}

// Cuts the dictionary's fields to `count`, releasing the choices of the
// fields dropped.
void cut_fields(data_dict& d, int count) {
    // The choices must go before field_count is lowered, since later clean-up no longer sees the
    // dropped fields. With 7 fields and a count of 5, fields 5 and 6 are released; a count of 7 or
    // more changes nothing.
    for (int i = count; i < d.header.field_count; ++i)
        dd_free_choices(&d.fields[i]);
    d.header.field_count = std::min(d.header.field_count, count);
}

void release_fields(data_dict& d) {
    dd_free(&d);
    // Resetting the structure leaves no stale pointer behind, so the dictionary can be filled
    // again or released again by wasl_free_data.
    d = data_dict{};
}

// The attributes, stored dictionary and header come through the item table.
struct item_handle {
    int handle = -1;
    int kind;
    // A failed open does not end the read: ok() turns false and the callers skip what the item
    // table would have given. The destructor closes the handle, so pass this object by reference;
    // a copy would close it a second time.
    item_handle(const std::string& path, int k) : kind(k) {
        handle = wa_items().open(path.c_str(), kind, false);
        if (handle < 0) forgive_missing();
    }
    ~item_handle() {
        if (handle >= 0) wa_items().close(handle, kind);
    }
    bool ok() const { return handle >= 0; }
};

// Tries two sources in turn: the dictionary stored with the item, then the ".ddx" file named after
// the entry's TYPE value in the dictionary folder. Needs d->db filled first, because the stored
// dictionary is matched against its size.
void read_dictionary(std::string_view entry, item_handle& items, wasl_detail* d) {
    // A fault already on the stack belongs to an earlier step; going on could clear it or mix it
    // with a new one.
    if (err_code()) return;
    if (items.ok() && !wa_items().get_dd(items.handle, items.kind, &d->dict)) {
        forgive_missing();
        release_fields(d->dict);
    }
    // Attributes and stored fields are cut to the shorter of the two: 12 attributes with 10 fields
    // leave 10 of each. With no attributes the field count drops to 0, so the test below fails and
    // the ".ddx" file is tried.
    if (d->dict.header.field_count > 0 && int(d->db.size()) != d->dict.header.field_count) {
        int n = std::min<int>(int(d->db.size()), d->dict.header.field_count);
        d->db.resize(size_t(n));
        cut_fields(d->dict, n);
    }
    if (d->dict.header.field_count > 0 && d->dict.fields) return;
    release_fields(d->dict);
    std::string folder = wa_dd_folder();
    std::string path = wa_item_path(folder, field_value(entry, "MTYPE:") + ".ddx");
    if (path.empty()) {
        // An unusable dictionary folder has put its fault on the stack; clearing it lets the
        // detail be shown without a dictionary.
        err_clear();
        return;
    }
    if (dd_read_header(path.c_str(), &d->dict.header, &d->dict.fields) != 0) release_fields(d->dict);
}

// The first five dictionary fields that come from the info record show the
// info record's values.
void info_values(const well_info& info, wasl_detail* d) {
    // The position in the dictionary picks the value (name, KB, units, latitude, longitude), while
    // the field's code finds the attribute that receives it. Fields without info_flag, and codes
    // with no attribute, are passed over.
    for (int i = 0; i < 5 && i < d->dict.header.field_count; ++i) {
        const dd_field& f = d->dict.fields[i];
        if (!f.info_flag) continue;
        auto e = std::find_if(d->db.begin(), d->db.end(),
                              [&](const ddinfo_entry& x) { return std::strcmp(x.code, f.code) == 0; });
        if (e == d->db.end()) continue;
        std::string v;
        switch (i) {
        case 0: v = fixed_text(info.name, sizeof info.name); break;
        case 1: v = format("%9.2f", double(info.kb)); break;
        case 2: v = info.units ? "M" : "F"; break;
        case 3: v = format("%14.2f", double(info.latitude)); break;
        default: v = format("%14.2f", double(info.longitude)); break;
        }
        // Trimming removes the padding of the number formats: a KB of 512.5 is formatted as "
        // 512.50" and stored as "512.50".
        wa_copy_cut(e->value, trimmed(v));
    }
}

} // namespace

// Only an unusable path or a failed open returns WASL_READ_FAILED; the later steps add what they
// can find. The attributes are read before the dictionary, and info_values comes after both
// because it needs the two together.
int wasl_well_detail(std::string_view entry, const std::string& folder, wasl_detail* d,
                     wasl_cancel* cancel) {
    // Set before anything can fail, so that the detail already counts as a well.
    d->curve_count = 0;
    std::string file = field_value(entry, "FILENAME");
    std::string path = wa_item_path(folder, file);
    if (path.empty()) {
        err_set("wasl_well_detail", ERR_PATH, file.c_str(), nullptr);
        return WASL_READ_FAILED;
    }
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    if (h <= 0) return WASL_READ_FAILED;
    // Closes the well on each return below, stopped reads included. The item handle is declared
    // later and is therefore closed first.
    struct closer {
        r3_handle h;
        ~closer() { well_close(h); }
    } close_well{h};
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    item_handle items(path, 1);
    if (items.ok() && !wa_items().get_db(items.handle, 1, &d->db)) forgive_missing();
    if (stop(cancel)) return WASL_READ_STOPPED;
    // Only the descriptors are shown: the samples are not read.
    WELL_GETALLCURVE(h, CRV_GET_DESC, &d->curves, WELL_DATA_SET);
    d->curve_count = int(d->curves.size());
    if (stop(cancel)) return WASL_READ_STOPPED;
    WELL_GETALLCURVE(h, CRV_GET_DESC, &d->synthetics, WELL_SYNTH_SET);
    if (stop(cancel)) return WASL_READ_STOPPED;
    // Only the presence of these four kinds of data is kept, for the "exist" or "none" lines of
    // the summary.
    d->tops = well_gettops(h, WELL_DATA_SET) != nullptr;
    d->tvd = well_gettvd(h, WELL_DATA_SET) != nullptr;
    d->cshots = well_getallcshot(h, WELL_DATA_SET, nullptr) != nullptr;
    d->deviation = well_getdeviation(h, WELL_DATA_SET) != nullptr;
    if (stop(cancel)) return WASL_READ_STOPPED;
    read_dictionary(entry, items, d);
    if (stop(cancel)) return WASL_READ_STOPPED;
    if (items.ok()) {
        // The detail keeps this header until wasl_free_data hands it to well_freeheader.
        d->header = wa_items().get_header(items.handle);
        if (!d->header) forgive_missing();
    }
    info_values(info, d);
    // A dictionary without attributes is dropped, so header_lines then finds no labels and lists
    // no location fields.
    if (d->db.empty()) release_fields(d->dict);
    return WASL_READ_DONE;
}

// Unlike the well version, a fault while reading the info record or a well's header fails the
// whole read; wells already gathered stay in the detail. Faults in the attributes or dictionary
// are shown to the user and the read still counts as done.
int wasl_xsec_detail(std::string_view entry, const std::string& folder, wasl_detail* d,
                     wasl_cancel* cancel) {
    // The negative value sends wa_summary_lines down the cross section branch.
    d->curve_count = -1;
    std::string file = field_value(entry, "FILENAME");
    std::string path = wa_item_path(folder, file);
    if (path.empty()) {
        err_set("wasl_xsec_detail", ERR_PATH, file.c_str(), nullptr);
        return WASL_READ_FAILED;
    }
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
    if (h <= 0) return WASL_READ_FAILED;
    struct closer {
        r3_handle h;
        ~closer() { xsec_close(h); }
    } close_xsec{h};
    xsec_info xi{};
    xsec_getinfo(h, &xi);
    if (err_code()) return WASL_READ_FAILED;
    for (int slot = 0; slot < xi.well_count; ++slot) {
        if (stop(cancel)) return WASL_READ_STOPPED;
        wasl_xsec_well w;
        WELL_GETINFO(h, &w.info, slot);
        if (err_code()) {
            err_trace("Import", "%s", "ERROR: Retrieving well header data from cross section.");
            return WASL_READ_FAILED;
        }
        unsigned char* text = nullptr;
        int length = 0;
        if (R3READ(h, REC_WELL_TEXT, 1, slot, &text, &length, nullptr, nullptr) == 0 && text) {
            // The text is bounded by the record, NUL or not.
            size_t n = strnlen(reinterpret_cast<const char*>(text), size_t(std::max(length, 0)));
            w.path.assign(reinterpret_cast<const char*>(text), n);
        }
        std::free(text);
        // A missing path record is no failure: the path stays empty and is shown as "Not
        // Available". Without this clearing, the err_code() test for the next well would take the
        // old fault for its own.
        err_clear();
        d->wells.push_back(std::move(w));
    }
    ddinfo_entry* entries = nullptr;
    int count = xsec_get_db(h, &entries);
    // The entries are copied into the vector, so the array can be freed at once.
    if (entries && count > 0) d->db.assign(entries, entries + count);
    std::free(entries);
    if (d->db.empty()) {
        release_fields(d->dict);
        if (err_code()) err_show_clear("Import", ERR_PASS, nullptr, nullptr);
        return WASL_READ_DONE;
    }
    item_handle items(path, 0);
    read_dictionary(entry, items, d);
    if (err_code()) err_show_clear("Import", ERR_PASS, nullptr, nullptr);
    // The name in the cross section's info record replaces the value of each attribute that
    // carries the first field's code.
    if (d->dict.header.field_count > 0 && d->dict.fields[0].info_flag) {
        const char* code = d->dict.fields[0].code;
        for (ddinfo_entry& e : d->db)
            if (std::strcmp(e.code, code) == 0) wa_copy_cut(e.value, fixed_text(xi.name, sizeof xi.name));
    }
    return WASL_READ_DONE;
}

void wasl_free_data(wasl_detail* d) {
    if (!d) return;
    dd_free(&d->dict);
    well_freeheader(d->header);
    *d = wasl_detail{};
}

// ---- the summary ----------------------------------------------------------------------

std::vector<std::string> wa_summary_comment_pieces(std::string_view c) {
    // Text of up to 40 characters, empty text included, is one piece. Longer text is cut at the
    // last white space found at offsets 40 down to 31, which is dropped, or after 30 characters
    // when there is none. For 45 characters with their only space at offset 35, the pieces are 35
    // and 9 long; without a space they are 30 and 15.
    std::vector<std::string> pieces;
    if (c.size() <= 40) {
        pieces.emplace_back(c);
        return pieces;
    }
    size_t start = 0;
    while (c.size() - start >= 40) {
        size_t cut = 30, next = start + 30;
        for (size_t p = 40; p >= 31; --p) {
            size_t at = start + p;
            // With exactly 40 characters left, offset 40 lies past the end, so the bound is tested
            // before the character is read.
            if (at < c.size() && std::isspace(static_cast<unsigned char>(c[at]))) {
                cut = p;
                next = at + 1;
                break;
            }
        }
        pieces.emplace_back(c.substr(start, cut));
        start = next;
    }
    pieces.emplace_back(c.substr(start));
    return pieces;
}

namespace {

char unit_letter(int32_t units) {
    return units ? 'M' : 'F';
}

std::string exist(int flag) {
    return flag ? "exist" : "none";
}

std::string label_line(const char* label, const std::string& value) {
    return format("%-25s\t%s", label, value.c_str());
}

std::string number_line(const char* label, double value) {
    return format("%-25s\t%6.2f", label, value);
}

// Gives empty text for an absent list or an index beyond the count or the capacity. Negative
// indexes are not tested: callers pass 4, 5 or a loop counter from 0.
std::string loc_value(const loc_list* list, int index) {
    if (!list || !list->fields || index >= list->count || index >= loc_list_capacity) return {};
    const loc_field& f = list->fields[index];
    return std::string(f.value, strnlen(f.value, sizeof f.value));
}

// The caller must have checked that d.header is set. The list of location fields may be null.
void header_lines(const wasl_detail& d, std::vector<wasl_summary_line>& out) {
    const well_header& h = *d.header;
    auto add = [&](std::string s) { out.push_back({std::move(s), false}); };
    auto text = [](const char* t, size_t n) { return std::string(t, strnlen(t, n)); };
    add(" ");
    add("Well Header Location");
    add(label_line("Well Name:", text(h.name, sizeof h.name)));
    add(label_line("Well Operator:", text(h.operator_name, sizeof h.operator_name)));
    add(label_line("UWI/API:", text(h.uwi_api, sizeof h.uwi_api)));
    add(label_line("HVX WELL ID:", text(h.well_id, sizeof h.well_id)));
    const loc_list* list = h.loc_list;
    auto loc = [&](const char* label, const std::string& v) {
        add(format("%-25s\t%-40.40s", label, v.c_str()));
    };
    // The location system decides where the description comes from: location field 5 for system
    // 12, fields 4 and 5 on two lines for system 13, and otherwise, or with no list, the header's
    // own text.
    if (list && list->system == 12) {
        loc("Location Description:", loc_value(list, 5));
    } else if (list && list->system == 13) {
        loc("Location Description 1:", loc_value(list, 4));
        loc("Location Description 2:", loc_value(list, 5));
    } else {
        loc("Location Description:", text(h.loc_description, sizeof h.loc_description));
    }
    std::string comments = text(h.comments, sizeof h.comments);
    // There is at least one piece, so the "Comments:" line appears even for an empty comment.
    // Later pieces get a blank label, padded to the same width to keep them aligned.
    std::vector<std::string> pieces = wa_summary_comment_pieces(comments);
    for (size_t i = 0; i < pieces.size(); ++i)
        add(label_line(i == 0 ? "Comments:" : "", pieces[i]));
    add(label_line("Licence Date:", text(h.licence_date, sizeof h.licence_date)));
    add(label_line("Rig Release Date:", text(h.rig_release_date, sizeof h.rig_release_date)));
    add(label_line("Unit:", h.units ? "METRIC" : "IMPERIAL"));
    add(number_line("X:", h.longitude));
    add(number_line("Y:", h.latitude));
    add(number_line("KB:", h.kb));
    add(number_line("Ground Elevation:", h.ground_elevation));
    add(number_line("Total Depth Drilled:", h.td_drilled));
    add(number_line("Total Depth Logged:", h.td_logged));
    add(label_line("Deepest Formation:", text(h.deepest_formation, sizeof h.deepest_formation)));
    add(format("%-25s\t%d", "Well Symbol ID:", h.symbol_id));
    add(label_line("Field Name:", text(h.field_name, sizeof h.field_name)));
    add(label_line("Pool Name:", text(h.pool_name, sizeof h.pool_name)));
    add(label_line("Zone Name:", text(h.zone_name, sizeof h.zone_name)));
    add(format("%-25s\t%d", "Number of Runs:", h.run_count));
    if (!list || !list->fields) return;
    for (int i = 0; i < list->count && i < loc_list_capacity; ++i) {
        const loc_field& lf = list->fields[i];
        // The first dictionary field with the same code supplies the label; a location value whose
        // code is not in the dictionary is left out.
        for (int k = 0; k < d.dict.header.field_count && d.dict.fields; ++k) {
            const dd_field& f = d.dict.fields[k];
            if (std::strncmp(f.code, lf.code, sizeof lf.code) == 0) {
                add(label_line(f.label, loc_value(list, i)));
                break;
            }
        }
    }
}

// A backslash counts as separator only when the path has no slash: "D:\wells\a.wel" gives "a.wel",
// but "x/y\b.wel" gives "y\b.wel". A path without either is returned whole.
std::string file_part(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

// The flag in each line marks the points where wa_summary_text asks whether a newer request has
// come: the first line of each well in a cross section, and each curve line of a well.
std::vector<wasl_summary_line> wa_summary_lines(const wasl_detail& d) {
    std::vector<wasl_summary_line> out;
    if (d.curve_count < 0) {
        if (d.wells.empty()) {
            out.push_back({"No well data in model file", false});
            return out;
        }
        out.push_back({"Well Data:", false});
        for (size_t i = 0; i < d.wells.size(); ++i) {
            const wasl_xsec_well& w = d.wells[i];
            std::string id = fixed_text(w.info.identifier, sizeof w.info.identifier);
            out.push_back({format("    Well(%d):\t%s", int(i + 1), id.c_str()), true});
            std::string name = w.path.empty() ? "Not Available" : file_part(w.path);
            out.push_back({format("        Filename:\t%s", name.c_str()), false});
            out.push_back({format("        Depth:\t%.3f - %.3f %c", double(w.info.top_depth),
                                  double(w.info.bottom_depth), unit_letter(w.info.units)),
                           false});
        }
        return out;
    }
    if (d.curves.empty()) {
        out.push_back({"No curves in well file", false});
    } else {
        out.push_back({"Curve Data:", false});
        for (const well_log& c : d.curves) {
            std::string label = fixed_text(c.desc.name, sizeof c.desc.name);
            out.push_back({format("     %s\t%.3f - %.3f %c", label.c_str(), double(c.desc.top_depth),
                                  double(c.desc.bottom_depth), unit_letter(c.desc.depth_units)),
                           true});
        }
    }
    out.push_back({"Well Data:", false});
    std::string synth = d.synthetics.empty() ? "none" : format("%d set(s)", int(d.synthetics.size()));
    out.push_back({"     Synthetics:  " + synth, false});
    out.push_back({"     TVD:  " + exist(d.tvd), false});
    out.push_back({"     Formation tops:  " + exist(d.tops), false});
    out.push_back({"     Checkshots:  " + exist(d.cshots), false});
    out.push_back({"     Deviation Data:  " + exist(d.deviation), false});
    if (d.header) header_lines(d, out);
    return out;
}

bool wa_summary_text(plat::hwnd dialog, const wasl_detail& d, int owner_edit, wasl_cancel* cancel) {
    using namespace plat;
    rect r;
    get_client_rect(get_dlg_item(dialog, WASL_INFO_LIST), &r);
    // Makes the scrollable width 150 more than the visible width, so that long lines can be
    // scrolled into view.
    send_dlg_item_message(dialog, WASL_INFO_LIST, lb_sethorizontalextent, uintptr_t(r.width() + 150),
                          0);
    for (const wasl_summary_line& line : wa_summary_lines(d)) {
        // Only newer() is asked here, not quit(). Lines added before the stop remain in the list
        // box, and the name edit below is left untouched.
        if (line.checked && cancel && cancel->newer()) return false;
        send_dlg_item_message(dialog, WASL_INFO_LIST, lb_addstring, 0,
                              reinterpret_cast<intptr_t>(line.text.c_str()));
    }
    // The well ID goes into the name edit only after the full list has been added, and only for a
    // detail with a header when the caller asked for it through owner_edit.
    if (d.header && owner_edit) {
        std::string id = fixed_text(d.header->well_id, sizeof d.header->well_id);
        set_dlg_item_text(dialog, WASL_NAME_EDIT, id.c_str());
    }
    return true;
}

/*
 * Goes through a folder's list entries once and sorts them two ways: entries whose label fits the
 * filter are kept with their field views, and dictionary entries that describe items of that kind
 * become dictionary records. get_work_area_list reads the list and drives select_entries, which
 * tells dictionaries apart by their TYPE text or, when that is blank, by the kind in the header of
 * the file on disk. Faults travel on the shared error stack, which get_work_area_list tests at the
 * end, so steps whose failure is harmless clear it at once. get_workarea runs the whole path
 * twice, for wells and for cross sections.
 */
#include "workarea/list/wa_filter.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "workarea/dictionary/data_dict.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* list_name = "get_work_area_list()";

// The TYPE value of an entry as it stands (the text after "MTYPE:" up to DEL).
std::string_view type_value(std::string_view entry) {
    size_t at = entry.find("MTYPE:");
    if (at == std::string_view::npos) return {};
    std::string_view rest = entry.substr(at + 6);
    // A value without a closing DEL runs to the end of the entry: find then gives npos, and min
    // cuts it to the size.
    return rest.substr(0, std::min(rest.find(wa_field_end), rest.size()));
}

// The first 8 characters compared as the C library would: a text ends at its end.
bool agree8(std::string_view a, const char* b) {
    // Blanks count, so "WELL" does not agree with "WELL    ": at index 4 the end of the text meets
    // a blank. "WELL    X" does agree, because the ninth character is not looked at. A null b acts
    // as an empty text, and b is not read past its end, since the loop returns there.
    for (size_t i = 0; i < 8; ++i) {
        char x = i < a.size() ? a[i] : '\0';
        char y = b ? b[i] : '\0';
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

bool blank_start(const char* text) {
    return !text || !*text || *text == ' ';
}

// The prefix is cut from the file name, not from the entry's TYPE. The limits 8, 25 and 14 are one
// less than the arrays, which leaves room for the terminator.
wa_dd_record dict_record(std::string_view entry) {
    wa_entry_head head;
    wa_parse_entry(entry, &head);
    wa_dd_record r;
    wa_copy_cut(r.prefix, head.file, 8);
    wa_copy_cut(r.name, head.name, 25);
    wa_copy_cut(r.file, head.file, 14);
    return r;
}

bool model_filter(int filter) {
    return filter == WASEL_PLOT_MODELS || filter == WASEL_AVO_MODELS;
}

// False when an entry's fields cannot be taken: only model entries may lack
// their TYPE field.
bool select_entries(const wa_list_image& image, int filter, const char* dd_filter,
                    const char* folder, wa_list_result* out) {
    const char* label = wa_filter_label(filter);
    const char* prefix = nullptr;
    int kind = wa_mode_dd_kind(filter, dd_filter, &prefix);
    const std::string wa_folder = folder;
    std::string dd_folder;
    // The data-dictionary folder is looked up at the first dictionary entry that needs it and kept
    // for the rest of the loop.
    bool dd_folder_known = false;
    for (const wa_entry& e : image.entries) {
        std::string_view text = e;
        // The label starts at offset 2 of an entry, so texts of two characters or fewer are passed
        // over before substr is used.
        bool is_dict = text.size() > 2 && text.substr(2).starts_with("DADINAME:");
        bool selected = false;
        if (filter != WASEL_PLOT_MODELS && is_dict) {
            if (filter == WASEL_DICTS) {
                if (!dd_folder_known) {
                    dd_folder = wa_dd_folder();
                    // An error from the folder lookup must not stay on the stack, or
                    // get_work_area_list would take it for a failure of the whole call.
                    err_clear();
                    dd_folder_known = true;
                }
                selected = wa_dd_matches_filter(text, dd_filter, kind, dd_folder);
            } else if (wa_dd_matches_kind(text, kind, prefix, wa_folder)) {
                // The dictionary goes to its own list while selected stays false, so with filters
                // other than WASEL_DICTS no dictionary entry gets among the items.
                out->dicts.push_back(dict_record(text));
            }
        } else {
            selected = label && text.size() > 2 && text.substr(2).starts_with(label);
        }
        if (!selected) continue;
        wa_field_view view;
        // The union grows over all selected entries, so a view made early can have fewer slots
        // than there are labels in the end; wa_field_view::has covers the shorter ones.
        int rc = get_union_of_fields(text, &view, out->fields);
        if (rc != 0 && !(rc == -2 && model_filter(filter))) return false;
        // The entry and its view are added together and after the check, which keeps both vectors
        // the same length and in the same order.
        out->entries.push_back(e);
        out->views.push_back(std::move(view));
    }
    return true;
}

} // namespace

bool wa_dd_matches_filter(std::string_view entry, const char* dd_filter, int kind,
                           const std::string& dd_folder) {
    std::string_view t = type_value(entry);
    // A null, empty or blank filter lets all dictionary entries through before any file is opened.
    if (blank_start(dd_filter)) return true;
    if (!t.empty() && t.front() != ' ') return agree8(t, dd_filter);
    return wa_dd_file_kind(kind, entry, dd_folder) == 1;
}

bool wa_dd_matches_kind(std::string_view entry, int kind, const char* prefix, const std::string& folder) {
    std::string_view t = type_value(entry);
    // A TYPE that is present decides alone. Wavelets have a kind but no prefix, so for them a
    // dictionary entry with a TYPE is refused and one without is judged by its file.
    if (!t.empty() && t.front() != ' ') return prefix && agree8(t, prefix);
    return kind >= 0 && wa_dd_file_kind(kind, entry, folder) == 1;
}

const char* wa_filter_label(int filter) {
    switch (filter) {
    case WASEL_WELLS:
    case WASEL_WELLS_PICK:
    case WASEL_WELLS_MULTI:
        return "WELLNAME:";
    case WASEL_XSECS:
        return "XSECNAME:";
    case WASEL_WAVELETS:
        return "WVLTNAME:";
    case WASEL_DICTS:
        return "DADINAME:";
    case WASEL_PLOT_MODELS:
        return "PLTMODEL:";
    case WASEL_AVO_MODELS:
        return "AVOMODEL:";
    default:
        return nullptr;
    }
}

int wa_mode_dd_kind(int filter, const char* dd_filter, const char** prefix) {
    *prefix = nullptr;
    switch (filter) {
    case WASEL_WELLS:
    case WASEL_WELLS_PICK:
    case WASEL_WELLS_MULTI:
        *prefix = "WELL    ";
        return DD_WELL;
    case WASEL_XSECS:
        *prefix = "XSEC    ";
        return DD_XSEC;
    case WASEL_WAVELETS:
        return 5;
    case WASEL_DICTS:
        // Without a blank-padded "WELL    " or "XSEC    " at the start of the filter, the kind
        // stays -1.
        if (dd_filter && agree8(dd_filter, "WELL    ")) return DD_WELL;
        if (dd_filter && agree8(dd_filter, "XSEC    ")) return DD_XSEC;
        return -1;
    default:
        return -1;
    }
}

int wa_dd_file_kind(int kind, std::string_view entry, const std::string& folder) {
    std::string file = wa_list_file_value(entry);
    if (folder.empty()) return 0;
    // The first file whose header can be read settles the answer: a readable ".ddx" of another
    // kind gives 0, and ".000" is not tried.
    for (const char* ext : {".ddx", ".000"}) {
        std::string path = wa_item_path(folder, file + ext);
        if (path.empty()) return 0;
        dd_header header{};
        dd_field* fields = nullptr;
        int code = dd_read_header(path.c_str(), &header, &fields);
        // A file that is missing or unreadable is an ordinary case here, so its error is dropped
        // before the next extension is tried.
        err_clear();
        if (code != 0) continue;
        dd_free_fields(header.field_count, fields);
        std::free(fields);
        return header.kind == kind ? 1 : 0;
    }
    return 0;
}

int get_work_area_list(const char* folder, int filter, const char* dd_filter, wa_list_result* out) {
    out->clear();
    if (!folder) return -1;
    try {
        wa_list_image image;
        bool corrupt = false;
        if (!wa_read_list(folder, &image, &corrupt)) return -1;
        if (image.entries.empty()) {
            // This return comes before the catch-all record is added, so the dictionary list is
            // empty too, and the error stays on the stack beside the result 0.
            err_set(list_name, ERR_NO_ENTRIES, "No entries in workarea.", nullptr);
            return 0;
        }
        out->dicts.push_back(wa_dd_record{});
        std::snprintf(out->dicts[0].prefix, sizeof out->dicts[0].prefix, "*");
        std::snprintf(out->dicts[0].name, sizeof out->dicts[0].name, "All Types");
        if (!select_entries(image, filter, dd_filter, folder, out))
            err_set(list_name, ERR_MEMORY, "union_fn", nullptr);
    } catch (const std::bad_alloc&) {
        out->clear();
        err_set(list_name, ERR_MEMORY, "union_fn", nullptr);
    }
    // Covers both a refused entry and a failed allocation. Success is judged by the stack, so any
    // error still lying there empties the result.
    if (err_code()) {
        out->clear();
        return -1;
    }
    return 0;
}

int get_workarea(const char* folder, std::vector<wa_entry>* wells, std::vector<wa_entry>* xsecs) {
    wa_list_result result;
    wells->clear();
    xsecs->clear();
    // If either list fails, both outputs are emptied, so a caller does not get wells without cross
    // sections. A list with no entries counts as success: the result is 1 with both vectors empty.
    for (auto [filter, into] : {std::pair{WASEL_WELLS, wells}, std::pair{WASEL_XSECS, xsecs}}) {
        if (get_work_area_list(folder, filter, " ", &result) != 0) {
            err_warn_clear("get_workarea", ERR_SETTING,
                           "ERROR: cannot retrieve current work area list", nullptr);
            wells->clear();
            xsecs->clear();
            return 0;
        }
        *into = std::move(result.entries);
    }
    return 1;
}

/*
 * Looks up single list entries, splits their text into label and value pairs, and makes or amends
 * well entries from the well files. UpdateWAList opens a well for writing, gives it a new
 * identifier, brings its attributes into line with the info record, writes the records back and
 * builds the entry from the result. update_well_latlong and openwell just read. Well files are
 * reached through wa_items(), and a handle once opened is closed on the way out, whether or not
 * the reading worked.
 */
#include "workarea/list/wa_rebuild.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/strings.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_item_files.h"

#include <cstdio>
#include <cstring>

namespace {

// The number is left-aligned and padded to the field's width: 12.5 with width 10 and 2 decimals
// gives "12.50" and five blanks. Without a dictionary field it gives "12.50" with no padding.
void format_field(char* value, size_t size, const dd_field* field, double number) {
    int width = field ? field->width : 0;
    int decimals = field ? field->decimals : 2;
    std::snprintf(value, size, "%-*.*f", width, decimals, number);
}

} // namespace

bool wa_list_read(const char* folder, int kind, const char* name, const char* file,
                  wa_entry_head* head) {
    const char* label = wa_kind_label(kind);
    // The file name wins when both are given; the name is then not compared at all.
    const char* wanted = file ? file : name;
    if (!label || !wanted || !folder) return false;
    char given[1024];
    char checked[1024];
    std::snprintf(given, sizeof given, "%s", folder);
    if (validate_path2(given, checked, sizeof checked) != 0) return false;
    wa_list_image image;
    if (!wa_read_list(checked, &image)) return false;
    for (size_t i = 0; i < image.entries.size(); ++i) {
        // Each entry is parsed into the caller's head, so after a return of false it may hold the
        // last entry looked at. The index and the fields are set for a match.
        wa_parse_entry(image.entries[i], head);
        if (std::strcmp(head->label, label) != 0) continue;
        if (!wa_equal_nocase(file ? head->file : head->name, wanted)) continue;
        head->index = static_cast<int>(i);
        wa_parse_fields(image.entries[i], head);
        return true;
    }
    return false;
}

int wa_parse_fields(std::string_view text, wa_entry_head* head) {
    head->fields.clear();
    size_t pos = 0;
    // Steps over the first three DEL-ended fields, which are not part of the pairs. A text with
    // fewer than three DELs gives no pairs and 0.
    for (int skip = 0; skip < 3 && pos != std::string_view::npos; ++skip) {
        pos = text.find(wa_field_end, pos);
        if (pos != std::string_view::npos) ++pos;
    }
    while (pos != std::string_view::npos && pos < text.size() && text[pos] != ']') {
        size_t colon = text.find(':', pos + 1);
        size_t end = colon == std::string_view::npos ? colon : text.find(wa_field_end, colon + 1);
        // A last field without a colon or a closing DEL is left out and ends the loop.
        if (end == std::string_view::npos) break;
        ddinfo_entry pair{};
        // The leading letter is skipped and the colon kept: for "OLatitude:" the colon lies 9
        // after pos, so 9 characters from pos + 1 give "Latitude:". Labels are cut at 19
        // characters, colon included.
        wa_copy_cut(pair.code, text.substr(pos + 1, std::min<size_t>(colon - pos, 19)));
        wa_copy_cut(pair.value, wa_trim(text.substr(colon + 1, end - colon - 1)).substr(0, 79));
        head->fields.push_back(pair);
        pos = end + 1;
    }
    return static_cast<int>(head->fields.size());
}

void wa_refresh_attributes(well_info* info, const data_dict& dict,
                           std::vector<ddinfo_entry>& list) {
    // The five values below are set by position, so a shorter list is left alone, and the name is
    // then not trimmed either.
    if (list.size() < 5) return;
    str_trim_inplace(info->name);
    const dd_field* f = dict.fields;
    // Gives null when the dictionary has no such field, and format_field then uses its defaults.
    auto field = [&](int i) { return f && dict.header.field_count > i ? &f[i] : nullptr; };
    std::snprintf(list[0].value, sizeof list[0].value, "%s", info->name);
    format_field(list[1].value, sizeof list[1].value, field(1), info->kb);
    std::snprintf(list[2].value, sizeof list[2].value, "%-c", info->units ? 'M' : 'F');
    format_field(list[3].value, sizeof list[3].value, field(3), info->longitude);
    format_field(list[4].value, sizeof list[4].value, field(4), info->latitude);
}

wa_entry UpdateWAList(const char* file, const char* dd_folder, const char* folder) {
    std::string path = wa_item_path(folder ? folder : "", file ? file : "");
    if (path.empty()) return {};
    wa_item_files& items = wa_items();
    int h = items.open(path.c_str(), WA_WELL, true);
    if (h < 0) {
        err_show_clear("UpdateWAList()", ERR_PASS, nullptr, nullptr);
        return {};
    }
    well_info info{};
    if (!items.get_info(h, &info)) {
        err_show_clear("UpdateWAList()", ERR_PASS, nullptr, nullptr);
        items.close(h, WA_WELL);
        return {};
    }
    std::vector<ddinfo_entry> list;
    // Zeroed because dd_free below also runs when the chain stops before a dictionary was read.
    data_dict dict{};
    std::string dict_path =
        wa_item_path(dd_folder ? dd_folder : "", std::string(wa_trim(info.dict_name)) + ".ddx");
    std::string identifier;
    // The steps stop at the first failure, so a well without an attribute list or a stored
    // dictionary gives an empty entry even if the dictionary file exists. The identifier is made
    // from the attributes as they stood before the refresh.
    bool ok = items.get_db(h, WA_WELL, &list) && items.get_dd(h, WA_WELL, &dict) &&
              !dict_path.empty() && dd_read_dict(dict_path.c_str(), &dict) == 0 &&
              items.gen_wellid(dict, list, &identifier);
    wa_entry entry;
    if (ok) {
        // The first 27 characters of the old identifier become the name, so this must come before
        // the new identifier overwrites it. The refresh then carries that name into the first
        // attribute.
        std::snprintf(info.name, sizeof info.name, "%.27s", info.identifier);
        std::snprintf(info.identifier, sizeof info.identifier, "%s", identifier.c_str());
        wa_refresh_attributes(&info, dict, list);
        ok = items.put_info(h, &info) && items.put_db(h, WA_WELL, list) &&
             items.put_dd(h, WA_WELL, dict);
    }
    // The entry is built after all three records were written, so the list does not show an
    // identifier that the well file failed to take.
    if (ok)
        entry = make_dd_wa(WA_WELL, identifier.c_str(), info.dict_name, file, list.data(),
                           dict.fields, dict.position_order, static_cast<int>(list.size()));
    // Faults from the steps after the info record are dropped without being shown; the caller sees
    // them as an empty entry.
    err_clear();
    dd_free(&dict);
    items.close(h, WA_WELL);
    return entry;
}

void update_well_latlong(wa_entry& entry, const char* folder) {
    std::string file = wa_list_file_value(entry);
    std::string path = wa_item_path(folder ? folder : "", file);
    double lat_field = 0, long_field = 0;
    wa_item_files& items = wa_items();
    int h = path.empty() ? -1 : items.open(path.c_str(), WA_WELL, false);
    if (h < 0) {
        // An empty path never reaches open and so leaves no error; one is set here so that there
        // is something to show.
        if (!err_code())
            err_set("update_well_latlong()", ERR_OPEN, path.empty() ? file.c_str() : path.c_str(),
                    nullptr);
        err_show_clear("update_well_latlong()", ERR_PASS, nullptr, nullptr);
    } else {
        // The stored fields carry the longitude under the latitude's label
        // and the other way round; other applications read them so.
        if (well_header* header = items.get_header(h)) {
            lat_field = header->longitude;
            long_field = header->latitude;
            well_freeheader(header);
        } else {
            // The info record is the second source when the header cannot be read. The header's
            // error must go first, because get_info judges by the stack.
            err_clear();
            well_info info{};
            if (items.get_info(h, &info)) {
                lat_field = info.longitude;
                long_field = info.latitude;
            }
            err_clear();
        }
        items.close(h, WA_WELL);
    }
    char tail[200];
    // The tail is added even if the well could not be read, with 0.000000 in both fields. A
    // longitude of 10 and a latitude of 50 give "OLatitude:10.000000" and "OLongitude:50.000000",
    // each followed by three blanks and a DEL.
    std::snprintf(tail, sizeof tail, "OLatitude:%f   %cOLongitude:%f   %c]", lat_field,
                  wa_field_end, long_field, wa_field_end);
    // The old closing bracket is removed because the tail brings its own; left in place, it would
    // end the entry before the new fields for readers such as wa_parse_fields.
    if (!entry.empty() && entry.back() == ']') entry.pop_back();
    entry += tail;
}

int openwell(const char* path, std::string* identifier) {
    wa_item_files& items = wa_items();
    int h = items.open(path, WA_WELL, false);
    if (h < 0) {
        // Faults are traced rather than shown, and the identifier is set on success alone, so on
        // -1 the caller's text is unchanged.
        err_trace("openwell", "Error opening well file %s", path ? path : "");
        return -1;
    }
    well_info info{};
    bool ok = items.get_info(h, &info);
    if (!ok)
        err_trace("openwell", "Error reading R3 well header");
    else
        *identifier =
            std::string(info.identifier, strnlen(info.identifier, sizeof info.identifier));
    items.close(h, WA_WELL);
    return ok ? 0 : -1;
}

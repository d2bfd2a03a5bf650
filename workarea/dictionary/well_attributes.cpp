// Header <-> attribute list conversions and the choice of a system's map.
#include "workarea/dictionary/well_attributes.h"

#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/dd_templates.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Moves a well between its header and an attribute list, choosing the conversion by the system
// number kept in header->loc_list->system. Outwards, transfer_to_ddinfo fills entries 0 to 4
// itself and the system's writer goes on from index 5; build_well_ddinfo adds the dictionary and a
// file name. Inwards, transfer_from_ddinfo gets the number from the dictionary name, reads the
// location fields and then lets ddinfo_to_header fill the header, so the number must be set before
// that call. Lists are allocated with calloc and handed to the caller.
void put_general(ddinfo_entry& entry, const char* code, const char* value) {
    std::snprintf(entry.code, sizeof entry.code, "%s", code);
    std::snprintf(entry.value, sizeof entry.value, "%s", value);
}

// Fills entries 0 to 4 in a fixed order: name, kb, units, longitude, latitude. The system writers
// start at index 5, so an entry added here would be overwritten by them.
void write_general(const well_header& header, ddinfo_entry* list) {
    char text[sizeof list[0].value];
    // The name may fill its array without a NUL, so its length is measured first and given as the
    // precision.
    std::snprintf(text, sizeof text, "%.*s",
                  static_cast<int>(strnlen(header.name, sizeof header.name)), header.name);
    put_general(list[0], ddinfo_general_codes[0], text);
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(header.kb));
    put_general(list[1], ddinfo_general_codes[1], text);
    put_general(list[2], ddinfo_general_codes[2], header.units != 0 ? "M" : "F");
    std::snprintf(text, sizeof text, "%.7f", header.longitude);
    put_general(list[3], ddinfo_general_codes[3], text);
    std::snprintf(text, sizeof text, "%.7f", header.latitude);
    put_general(list[4], ddinfo_general_codes[4], text);
}

// The attribute writer of each system number (5 is written as 6).
using attribute_writer = int (*)(const loc_list*, ddinfo_entry*, const well_header*);
// Place 0 is null, so the number must be checked to lie in 1 to 14 before the call.
constexpr attribute_writer attribute_writers[loc_system_count + 1] = {
    nullptr,
    header_to_ddinfo_wcdn_nts,
    header_to_ddinfo_wcdn_fps,
    header_to_ddinfo_wcdn_pap,
    header_to_ddinfo_wcdn_twp,
    header_to_ddinfo_wint_int,
    header_to_ddinfo_wint_int,
    header_to_ddinfo_wint_ans,
    header_to_ddinfo_wsmervok,
    header_to_ddinfo_wusa_gco,
    header_to_ddinfo_wusa_sap,
    header_to_ddinfo_wusa_scp,
    header_to_ddinfo_wusa_twp,
    header_to_ddinfo_wusa_wtx,
    header_to_ddinfo_wellname,
};

// The header map of each system number; 14 and any other number use the
// wellname map.
using header_map = void (*)(well_header*, int, const ddinfo_entry*);
// Place 0 holds the wellname map so that ddinfo_to_header can send any number out of range there
// without a null test.
constexpr header_map header_maps[loc_system_count + 1] = {
    ddinfo_to_header_wellname, ddinfo_to_header_wcdn_nts, ddinfo_to_header_wcdn_fps,
    ddinfo_to_header_wcdn_pap, ddinfo_to_header_wcdn_twp, ddinfo_to_header_wint_int,
    ddinfo_to_header_wint_int, ddinfo_to_header_wint_ans, ddinfo_to_header_wsmervok,
    ddinfo_to_header_wusa_gco, ddinfo_to_header_wusa_sap, ddinfo_to_header_wusa_scp,
    ddinfo_to_header_wusa_twp, ddinfo_to_header_wusa_wtx, ddinfo_to_header_wellname,
};

// The list reader of each system a dictionary name gives (never 5).
using list_reader = int (*)(int, const ddinfo_entry*, loc_list*);
// Places 0 and 5 are null and are called without a test. That works because system_of returns
// neither, so a name added there must lead to a filled place.
constexpr list_reader list_readers[loc_system_count + 1] = {
    nullptr,
    ddinfo_to_loclist_wcdn_nts,
    ddinfo_to_loclist_wcdn_fps,
    ddinfo_to_loclist_wcdn_pap,
    ddinfo_to_loclist_wcdn_twp,
    nullptr,
    ddinfo_to_loclist_wint_int,
    ddinfo_to_loclist_wint_ans,
    ddinfo_to_loclist_wsmervok,
    ddinfo_to_loclist_wusa_gco,
    ddinfo_to_loclist_wusa_sap,
    ddinfo_to_loclist_wusa_scp,
    ddinfo_to_loclist_wusa_twp,
    ddinfo_to_loclist_wusa_wtx,
    ddinfo_to_loclist_wellname,
};

// The system of an info record's dictionary name (upper case); 14 for any
// name not listed.
int32_t system_of(const char* upper) {
    static const struct {
        const char* name;
        int32_t system;
    } names[] = {
        {"WCDN_FPS", LOC_CDN_FPS}, {"WCDN_PAP", LOC_CDN_PAP}, {"WCDN_NTS", LOC_CDN_NTS},
        {"WCDN_TWP", LOC_CDN_TWP}, {"WINT_ITL", LOC_INT_INT}, {"WINT_INT", LOC_INT_INT},
        {"WINT_ANS", LOC_INT_ANS}, {"WSMERVOK", LOC_SMERVOK}, {"WUSA_GCO", LOC_USA_GCO},
        {"WUSA_SAP", LOC_USA_SAP}, {"WUSA_SCP", LOC_USA_SCP}, {"WUSA_TWP", LOC_USA_TWP},
        {"WUSA_WTX", LOC_USA_WTX},
    };
    // The comparison is exact, so a name in lower case would fall through to wellname. WELLNAME
    // itself is not listed and gets its number the same way.
    for (const auto& n : names)
        if (std::strcmp(upper, n.name) == 0) return n.system;
    return LOC_WELLNAME;
}

// Copies at most `max_chars` of a fixed-width text into a fixed-width one.
template <size_t N, size_t M>
void copy_text(char (&dest)[N], const char (&src)[M], size_t max_chars) {
    // The length is bounded by the source first and by the destination next. With N = 28 and 40
    // characters allowed and present, 27 are copied and the NUL goes to index 27.
    size_t n = strnlen(src, std::min(M, max_chars));
    n = std::min(n, N - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// The data-dictionary folder with its trailing '/', or empty with the
// setting's fault on the stack.
std::string dictionary_folder() {
    const char* keys[] = {"DATA_DICT_PATH"};
    char* value = nullptr;
    read_sys_ini_section("K47", keys, &value, 1);
    char folder[path_max_chars + 1] = "";
    int bad = validate_path2(value, folder, sizeof folder);
    // The setting's value is released here once the path check has used it; free also accepts the
    // null it starts with.
    std::free(value);
    return bad ? std::string() : std::string(folder);
}

} // namespace

ddinfo_entry* transfer_to_ddinfo(const well_header* header, int* count) {
    if (!header) {
        err_set("transfer_to_ddinfo", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    // calloc leaves the unused entries as empty texts, whatever the count.
    auto* list =
        static_cast<ddinfo_entry*>(std::calloc(ddinfo_list_capacity, sizeof(ddinfo_entry)));
    if (!list) {
        err_set("transfer_to_ddinfo", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    write_general(*header, list);
    int system = header->loc_list ? header->loc_list->system : -1;
    // Without a system from 1 to 14 the count stays 0, although entries 0 to 4 are already filled.
    int total = 0;
    if (system >= 1 && system <= loc_system_count)
        total = attribute_writers[system](header->loc_list, list, header);
    if (count) *count = total;
    return list;
}

void header_to_wellinfo(const well_header* header, well_info* info) {
    if (!header || !info) return;
    copy_text(info->name, header->name, 40);
    copy_text(info->identifier, header->well_id, 27);
    info->kb = header->kb;
    info->units = header->units;
    // Narrowed to float, so the info record keeps about seven significant digits, fewer than list
    // entries 3 and 4, which are printed from the header.
    info->latitude = static_cast<float>(header->latitude);
    info->longitude = static_cast<float>(header->longitude);
    info->header_value = header->symbol_id;
}

void ddinfo_to_header(const well_info* info, int count, const ddinfo_entry* list,
                      well_header* header) {
    if (!info || !header) return;
    copy_text(header->name, info->name, sizeof info->name);
    copy_text(header->well_id, info->identifier, sizeof info->identifier);
    header->units = header->units2 = info->units;
    header->kb = info->kb;
    header->longitude = info->longitude;
    header->latitude = info->latitude;
    header->extra_flag2 = 0;
    header->symbol_id = info->header_value;
    // The null values go in before the map runs, so a field whose code is missing from the list
    // stays null. Set afterwards, they would wipe the values just read.
    header->ground_elevation = header->td_drilled = header->td_logged = well_null_value;
    header->value_c = well_null_value;
    header->run_count = 1;
    // The map drops text1 and text4 when there is no block, so one is made first. If that fails,
    // the other fields are still filled.
    if (!header->loc_blocks)
        header->loc_blocks = static_cast<well_loc_block*>(std::calloc(1, sizeof(well_loc_block)));
    if (header->loc_blocks) well_clear_block(header->loc_blocks);
    // A header without a location list counts as wellname, and a number out of range becomes 0,
    // which leads to the same map.
    int32_t system = header->loc_list ? header->loc_list->system : LOC_WELLNAME;
    if (system < 1 || system > loc_system_count) system = 0;
    header_maps[system](header, count, list);
}

well_header* transfer_from_ddinfo(well_info* info, const ddinfo_entry* list, int count) {
    well_header* header = well_newheader();
    if (!header) {
        err_set("transfer_from_ddinfo", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    // Without an info record there is no dictionary name to choose a system by, so the new header
    // is returned as made and the list is not read.
    if (!info) return header;
    copy_text(header->name, info->name, sizeof info->name);
    // The name is changed to upper case in the caller's record itself, not only in a copy.
    for (size_t i = 0; i < sizeof info->dict_name && info->dict_name[i]; ++i)
        info->dict_name[i] =
            static_cast<char>(std::toupper(static_cast<unsigned char>(info->dict_name[i])));
    // One byte more than the field and zeroed, so the text ends with a NUL even when the name
    // fills its array.
    char upper[sizeof info->dict_name + 1] = {};
    std::memcpy(upper, info->dict_name, sizeof info->dict_name);
    int32_t system = system_of(upper);
    // ddinfo_to_header picks its map by this number, so it has to be stored before that call.
    header->loc_list->system = system;
    list_readers[system](count, list, header->loc_list);
    ddinfo_to_header(info, count, list, header);
    return header;
}

ddinfo_entry* build_well_ddinfo(const well_header* header, well_info* info, data_dict* dict,
                                int* count, const char* folder, char* filename) {
    // Emptied first, so the caller finds an empty name whenever no dictionary was loaded or no
    // list was made.
    if (filename) filename[0] = '\0';
    std::string dd_folder = dictionary_folder();
    int32_t system = header && header->loc_list ? header->loc_list->system : -1;
    const char* dict_name = loc_system_dict_name(system);
    if (info) {
        // An unknown system leaves the old dictionary name in place. Systems 5 and 6 both give
        // "wint_int", so they share one dictionary file.
        if (dict_name) std::snprintf(info->dict_name, sizeof info->dict_name, "%s", dict_name);
        if (header) {
            copy_text(info->name, header->name, 40);
            copy_text(info->identifier, header->well_id, 27);
        }
    }

    // Stands in when the caller passes no dictionary, since the file name still needs one; it is
    // released at the end, while a caller's dictionary stays loaded.
    data_dict own{};
    data_dict* target = dict ? dict : &own;
    // Without a folder or a system there is nothing to load: the caller's
    // dictionary is emptied and the folder's fault stays on the stack.
    bool loaded = false;
    if (!dd_folder.empty() && dict_name) {
        std::string path = dd_folder + dict_name + ".ddx";
        loaded = dd_read_dict(path.c_str(), target) == 0;
    } else {
        dd_free(target);
        std::memset(&target->header, 0, sizeof target->header);
    }

    int total = 0;
    // The list is made even when the dictionary could not be loaded, so a returned list does not
    // prove that dict is filled. A null header gives null here and leaves count as it was.
    ddinfo_entry* list = transfer_to_ddinfo(header, &total);
    if (list) {
        if (count) *count = total;
        if (loaded && filename) dd_gen_filename(target, list, total, filename, folder);
    }
    if (!dict) dd_free(&own);
    return list;
}

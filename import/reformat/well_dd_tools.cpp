// Choosing a well or a well data dictionary of the work area, and filling a
// save-as list of attribute codes from a data dictionary.
#include "import/reformat/new_well_header.h"

#include "store/base/errors.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/selector/wa_selector.h"

#include <cstdio>
#include <new>

namespace {

constexpr int select_wells = 1;
constexpr int select_well_dictionaries = 513;

} // namespace

// Mode 0 offers wells, mode 1 data dictionaries, and the first name selected is returned. An empty
// string can mean another mode, a selector error or no selection.
std::string search_well_dd(plat::hwnd window, const char* folder, const void*, int mode) {
    if (mode != 0 && mode != 1) return {};
    char where[1024] = {};
    std::snprintf(where, sizeof where, "%s", folder ? folder : "");
    std::vector<std::string> names;
    int count = 0;
    if (mode == 0) {
        work_area_sel(window, select_wells, &count, where, &names, nullptr);
        if (err_code() != 0) {
            err_trace("search_well_dd", "Error opening File Selector");
            return {};
        }
    } else {
        work_area_sel(window, select_well_dictionaries, &count, where, &names,
                      "OPEN DATA DICTIONARY");
        if (err_code() != 0) {
            err_warn_clear("search_well_dd", ERR_PASS, "ERROR OCCURED IN work_area_sel.", nullptr);
            return {};
        }
    }
    return names.empty() ? std::string() : names.front();
}

// Fills only slots whose text is empty, so codes already there survive. An empty list is first
// sized to the dictionary; any other keeps its length, so 3 slots against 5 fields take at most
// the first 3 codes.
void update_DD_saveas(const char* dict_path, std::vector<dd_code_slot>& slots) {
    data_dict dict{};
    if (dd_read_dict(dict_path, &dict) != 0) return;
    // A null field array counts as zero fields whatever the header says, so the loop below never
    // reads through it.
    const int fields = dict.fields ? dict.header.field_count : 0;
    try {
        if (slots.empty()) slots.assign(size_t(fields), dd_code_slot{});
    } catch (const std::bad_alloc&) {
        // This early return skips the release at the end, so the dictionary is freed here.
        dd_free(&dict);
        err_show_clear("update_DD_saveas", ERR_MEMORY, nullptr, nullptr);
        return;
    }
    // Only places both the list and the dictionary have.
    for (size_t i = 0; i < slots.size() && i < size_t(fields); ++i)
        if (!slots[i][0]) std::snprintf(slots[i].data(), slots[i].size(), "%s", dict.fields[i].code);
    dd_free(&dict);
}

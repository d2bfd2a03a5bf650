// Header <-> attribute list conversions and the choice of a system's map.
#include "workarea/well_attributes.h"

#include "store/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds a well's flat attribute list from its header. transfer_to_ddinfo allocates a zeroed list,
// write_general fills the first five entries through put_general, and the writer picked from a
// table by system number then gets the same list and supplies the entry count. Code and value
// texts are cut to fit their fields and stay terminated.
void put_general(ddinfo_entry& entry, const char* code, const char* value) {
    std::snprintf(entry.code, sizeof entry.code, "%s", code);
    std::snprintf(entry.value, sizeof entry.value, "%s", value);
}

void write_general(const well_header& header, ddinfo_entry* list) {
    char text[sizeof list[0].value];
    // The strnlen bound lets a name fill its whole field with no terminating zero without the read
    // running past it.
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(strnlen(header.name, sizeof header.name)),
                  header.name);
    put_general(list[0], ddinfo_general_codes[0], text);
    // Two decimals, so a kb of 1234.567 becomes "1234.57".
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
// Indexed directly by system number, so the order matters; slot 0 only pads the table and must not
// be called.
constexpr attribute_writer attribute_writers[loc_system_count + 1] = {
    nullptr,           header_to_ddinfo_wcdn_nts, header_to_ddinfo_wcdn_fps, header_to_ddinfo_wcdn_pap,
    header_to_ddinfo_wcdn_twp, header_to_ddinfo_wint_int, header_to_ddinfo_wint_int,
    header_to_ddinfo_wint_ans, header_to_ddinfo_wsmervok, header_to_ddinfo_wusa_gco,
    header_to_ddinfo_wusa_sap, header_to_ddinfo_wusa_scp, header_to_ddinfo_wusa_twp,
    header_to_ddinfo_wusa_wtx, header_to_ddinfo_wellname,
};

} // namespace

ddinfo_entry* transfer_to_ddinfo(const well_header* header, int* count) {
    if (!header) {
        err_set("transfer_to_ddinfo", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    auto* list = static_cast<ddinfo_entry*>(std::calloc(ddinfo_list_capacity, sizeof(ddinfo_entry)));
    if (!list) {
        err_set("transfer_to_ddinfo", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    write_general(*header, list);
    // A header with no location block gets -1, which fails the range check below and skips the
    // table.
    int system = header->loc_list ? header->loc_list->system : -1;
    int total = 0;
    if (system >= 1 && system <= loc_system_count)
        total = attribute_writers[system](header->loc_list, list, header);
    // Without a system in range this stores 0, although the five general entries are filled.
    if (count) *count = total;
    return list;
}

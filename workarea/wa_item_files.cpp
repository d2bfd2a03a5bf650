/*
 * Gives the work area one replaceable interface to the records of item files. The built-in version
 * handles kind 1 through the well library and refuses other kinds with an error, except for
 * dictionary records, which it reads and writes for both. Several methods learn whether they
 * succeeded from the error state after the library call. Callers go through wa_items, which
 * returns the installed replacement or else the built-in object.
 */
#include "workarea/wa_item_files.h"

#include "store/errors.h"
#include "store/well_dd_records.h"
#include "store/well_header_records.h"
#include "workarea/dd_templates.h"

#include <atomic>
#include <cstdlib>

namespace {

bool not_kept(const char* name) {
    err_set(name, ERR_INTERNAL, "This record is not kept by this build.", nullptr);
    return false;
}

wa_item_files built_in;
std::atomic<wa_item_files*> installed{nullptr};

} // namespace

int wa_item_files::open(const char* path, int kind, bool write) {
    if (kind != 1) {
        not_kept("xsec_open");
        return -1;
    }
    return WELL_OPEN(path, write ? R3_MODE_READWRITE : R3_MODE_READ);
}

void wa_item_files::close(int handle, int kind) {
    // A negative handle is ignored, so the result of a failed open can be passed here.
    if (kind == 1 && handle >= 0) well_close(handle);
}

bool wa_item_files::get_info(int handle, well_info* info) {
    WELL_GETINFO(handle, info, WELL_DATA_SET);
    return err_code() == 0;
}

bool wa_item_files::put_info(int handle, well_info* info) {
    well_putinfo(handle, info, WELL_DATA_SET);
    return err_code() == 0;
}

bool wa_item_files::get_db(int handle, int kind, std::vector<ddinfo_entry>* list) {
    if (kind != 1) return not_kept("xsec_get_db");
    // Clearing first means that a missing record leaves an empty list along with the false result.
    list->clear();
    // The reader reports a missing record; here it is simply none.
    if (R3FIND(handle, REC_WELL_DB, 1, WELL_DATA_SET, nullptr) == 0) return false;
    ddinfo_entry* entries = nullptr;
    int count = well_get_db(handle, &entries);
    // The library hands over an allocated array; its entries are copied into the list and the
    // array is freed here, also when the reading ended in an error.
    if (entries) list->assign(entries, entries + count);
    std::free(entries);
    return err_code() == 0;
}
bool wa_item_files::put_db(int handle, int kind, const std::vector<ddinfo_entry>& list) {
    if (kind != 1) return not_kept("xsec_put_db");
    well_put_db(handle, list.data(), static_cast<int>(list.size()));
    return err_code() == 0;
}
bool wa_item_files::get_dd(int handle, int kind, data_dict* dict) {
    int record = kind == 1 ? REC_WELL_DD : REC_XSEC_DD;
    if (R3FIND(handle, record, 1, WELL_DATA_SET, nullptr) == 0) return false;
    return DD_GET_REC(handle, record, dict) == 0;
}
bool wa_item_files::put_dd(int handle, int kind, const data_dict& dict) {
    return DD_PUT_REC(handle, kind == 1 ? REC_WELL_DD : REC_XSEC_DD, &dict) == 0;
}
// The header comes back with its location list attached, a new one if the file has none. If
// reading the list fails, the header is freed here and the caller gets null, never a half-filled
// header.
well_header* wa_item_files::get_header(int handle) {
    well_header* header = well_getheader(handle, WELL_DATA_SET);
    if (!header) return nullptr;
    loc_list* list = well_getddheader(handle, WELL_DATA_SET);
    if (err_code()) {
        well_freeheader(header);
        return nullptr;
    }
    header->loc_list = list ? list : well_new_loc_list();
    return header;
}
bool wa_item_files::gen_wellid(const data_dict& dict, const std::vector<ddinfo_entry>& list,
                               std::string* identifier) {
    char out[dd_wellid_size] = {};
    dd_gen_wellid(&dict, list.data(), static_cast<int>(list.size()), out);
    // On an error the caller's identifier keeps its earlier value.
    if (err_code()) return false;
    *identifier = out;
    return true;
}

wa_item_files& wa_items() {
    wa_item_files* items = installed.load();
    return items ? *items : built_in;
}

// Only the pointer is stored, so the object must outlive its use; null brings the built-in one
// back.
void wa_set_items(wa_item_files* items) {
    installed.store(items);
}

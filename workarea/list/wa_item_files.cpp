/*
 * Carries out the table's calls on the store's well and cross-section routines, choosing between
 * the two by kind and turning their handles, counts and error codes into plain results. Several
 * calls judge success by the shared error stack, so the stack should be empty before they are
 * used. wa_items hands out the installed table or, when none is set, the built-in one.
 */
#include "workarea/list/wa_item_files.h"

#include "store/base/errors.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_header_records.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_records.h"
#include "workarea/dictionary/dd_templates.h"

#include <atomic>
#include <cstdlib>

namespace {

// The cross section's own records lie under subkey 0, as a well file's do.
constexpr int xsec_own_subkey = 0;

wa_item_files built_in;
// Null stands for the built-in table.
std::atomic<wa_item_files*> installed{nullptr};

} // namespace

int wa_item_files::open(const char* path, int kind, bool write) {
    int mode = write ? R3_MODE_READWRITE : R3_MODE_READ;
    if (kind != 1) {
        r3_handle h = xsec_open(path, mode);
        // Zero from xsec_open is a failure too; it becomes -1 so that callers need only test for a
        // negative handle.
        return h > 0 ? h : -1;
    }
    return WELL_OPEN(path, mode);
}

void wa_item_files::close(int handle, int kind) {
    // Lets a handle from a failed open be passed in without effect.
    if (handle < 0) return;
    if (kind == 1)
        well_close(handle);
    else
        xsec_close(handle);
}

bool wa_item_files::get_info(int handle, well_info* info) {
    WELL_GETINFO(handle, info, WELL_DATA_SET);
    // An error left over from an earlier step reads as a failure of this one, which is why
    // update_well_latlong clears the stack before its fallback.
    return err_code() == 0;
}

bool wa_item_files::put_info(int handle, well_info* info) {
    well_putinfo(handle, info, WELL_DATA_SET);
    return err_code() == 0;
}

bool wa_item_files::get_db(int handle, int kind, std::vector<ddinfo_entry>* list) {
    list->clear();
    const bool well = kind == 1;
    // The readers report a missing record; here it is simply none.
    int record = well ? REC_WELL_DB : REC_XSEC_DB;
    int subkey = well ? WELL_DATA_SET : xsec_own_subkey;
    // Looking for the record first lets a missing one return false without the reader's error, so
    // the caller can tell it from a fault.
    if (R3FIND(handle, record, 1, subkey, nullptr) == 0) return false;
    ddinfo_entry* entries = nullptr;
    int count = well ? well_get_db(handle, &entries) : xsec_get_db(handle, &entries);
    // The entries are copied into the vector, after which the reader's array is released with
    // free.
    if (entries) list->assign(entries, entries + count);
    std::free(entries);
    return err_code() == 0;
}
bool wa_item_files::put_db(int handle, int kind, const std::vector<ddinfo_entry>& list) {
    if (kind == 1)
        well_put_db(handle, list.data(), static_cast<int>(list.size()));
    else
        xsec_put_db(handle, list.data(), static_cast<int>(list.size()));
    return err_code() == 0;
}
bool wa_item_files::get_dd(int handle, int kind, data_dict* dict) {
    int record = kind == 1 ? REC_WELL_DD : REC_XSEC_DD;
    int subkey = kind == 1 ? WELL_DATA_SET : xsec_own_subkey;
    // As in get_db, a missing record gives false without calling the reader.
    if (R3FIND(handle, record, 1, subkey, nullptr) == 0) return false;
    return DD_GET_REC(handle, record, dict) == 0;
}
bool wa_item_files::put_dd(int handle, int kind, const data_dict& dict) {
    return DD_PUT_REC(handle, kind == 1 ? REC_WELL_DD : REC_XSEC_DD, &dict) == 0;
}
well_header* wa_item_files::get_header(int handle) {
    well_header* header = well_getheader(handle, WELL_DATA_SET);
    if (!header) return nullptr;
    loc_list* list = well_getddheader(handle, WELL_DATA_SET);
    if (err_code()) {
        well_freeheader(header);
        return nullptr;
    }
    // The locations come from a separate record and are hung on the header; when there are none, a
    // new list takes their place.
    header->loc_list = list ? list : well_new_loc_list();
    return header;
}
bool wa_item_files::gen_wellid(const data_dict& dict, const std::vector<ddinfo_entry>& list,
                               std::string* identifier) {
    char out[dd_wellid_size] = {};
    dd_gen_wellid(&dict, list.data(), static_cast<int>(list.size()), out);
    // On a fault the caller's identifier keeps its former value.
    if (err_code()) return false;
    *identifier = out;
    return true;
}

wa_item_files& wa_items() {
    // The pointer is loaded at each call, so a new table takes effect from the next call on. Code
    // that opens a file should keep the reference it got, so that the handle is closed through the
    // table that opened it.
    wa_item_files* items = installed.load();
    return items ? *items : built_in;
}

// The table is not copied or owned: it must outlive its use, and be unset before it is destroyed.
void wa_set_items(wa_item_files* items) {
    installed.store(items);
}

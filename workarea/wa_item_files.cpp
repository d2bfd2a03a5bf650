#include "workarea/wa_item_files.h"

#include "store/errors.h"
#include "workarea/dd_templates.h"

#include <atomic>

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

bool wa_item_files::get_db(int, int kind, std::vector<ddinfo_entry>*) {
    return not_kept(kind == 1 ? "well_get_db" : "xsec_get_db");
}
bool wa_item_files::put_db(int, int kind, const std::vector<ddinfo_entry>&) {
    return not_kept(kind == 1 ? "well_put_db" : "xsec_put_db");
}
bool wa_item_files::get_dd(int, int, data_dict*) {
    return not_kept("DD_GET_REC");
}
bool wa_item_files::put_dd(int, int, const data_dict&) {
    return not_kept("DD_PUT_REC");
}
well_header* wa_item_files::get_header(int) {
    not_kept("well_getheader");
    return nullptr;
}
bool wa_item_files::gen_wellid(const data_dict& dict, const std::vector<ddinfo_entry>& list,
                               std::string* identifier) {
    char out[dd_wellid_size] = {};
    dd_gen_wellid(&dict, list.data(), static_cast<int>(list.size()), out);
    if (err_code()) return false;
    *identifier = out;
    return true;
}

wa_item_files& wa_items() {
    wa_item_files* items = installed.load();
    return items ? *items : built_in;
}

void wa_set_items(wa_item_files* items) {
    installed.store(items);
}

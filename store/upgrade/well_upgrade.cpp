// Conversion of well files of revisions 0 and 1.
//
// What must stay true: the original file is only read; the repairs run on a
// copy beside it, which replaces the original in one rename after every
// step succeeded. A curve whose key changes is written under its new key
// before the record under its old key is removed.
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/upgrade/curve_fixes.h"
#include "store/upgrade/upgrade_files.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/well/well_records.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t f1_time_control = 1 << 2;
constexpr int32_t p9_old_key = 1;

bool old_revision(int code) { return code == ERR_OLD_REVISION_0 || code == ERR_OLD_REVISION_1; }

std::vector<well_log*> refs_of(std::vector<well_log>& logs) {
    std::vector<well_log*> refs;
    refs.reserve(logs.size());
    for (well_log& log : logs) refs.push_back(&log);
    return refs;
}

struct curve_key {
    int32_t type, instance;
};

bool key_in_use(const std::vector<well_log>& logs, curve_key k) {
    for (const well_log& log : logs)
        if (log.type == k.type && log.instance == k.instance) return true;
    return false;
}

// Writes the changed curves; then removes the records left under keys that
// no curve holds any more. 0 or the first fault's code.
int write_changed(r3_handle handle, std::vector<well_log>& logs, const changed_curves& changes,
                  const std::vector<curve_key>& before, int subkey) {
    if (handle <= 0) return 0;
    for (size_t i : changes) {
        well_putcurve(handle, CRV_PUT_ALL, &logs[i], subkey);
        if (err_code()) return err_code();
    }
    for (size_t i : changes) {
        curve_key old = before[i];
        if ((old.type != logs[i].type || old.instance != logs[i].instance) && !key_in_use(logs, old))
            if (int rc = well_io::remove(handle, old.type, old.instance, subkey)) return rc;
    }
    return 0;
}

std::vector<curve_key> keys_of(const std::vector<well_log>& logs) {
    std::vector<curve_key> keys;
    for (const well_log& log : logs) keys.push_back({log.type, log.instance});
    return keys;
}

template <class Fix> int fix_and_write(r3_handle handle, std::vector<well_log>& logs, int subkey, Fix fix) {
    std::vector<curve_key> before = keys_of(logs);
    std::vector<well_log*> refs = refs_of(logs);
    changed_curves changes = fix(curve_refs(refs));
    return write_changed(handle, logs, changes, before, subkey);
}

int warn(const char* name, int code, const char* text) {
    err_warn_clear(name, code, text, nullptr);
    return 1;
}

int run_repairs(r3_handle handle, int code, const crvtype_list* list, std::vector<well_log>& logs,
                std::vector<well_log>& synth) {
    if (code == ERR_OLD_REVISION_0) {
        if (fix_curve_instances(handle, logs, WELL_DATA_SET) || fix_curve_names(handle, logs, WELL_DATA_SET))
            return warn("fix_old_well_01", ERR_PASS, nullptr);
        fix_old_p9record(handle, logs);
    }
    fix_log_curves(handle, logs, WELL_DATA_SET);
    if (!err_code()) clear_curve_ranges(handle, logs, WELL_DATA_SET);
    if (!err_code()) clear_curve_ranges(handle, synth, WELL_SYNTH_SET);
    if (!err_code()) set_curve_attributes(handle, logs, list, WELL_DATA_SET);
    if (!err_code()) set_curve_attributes(handle, synth, list, WELL_SYNTH_SET);
    if (err_code()) return warn("fix_old_well_01", ERR_PASS, nullptr);
    fix_old_tops(handle);
    fix_depth_range(handle, logs);
    return 0;
}

} // namespace

r3_handle well_open_rev(const char* path, int mode, int* revision_code) {
    if (revision_code) *revision_code = 0;
    if (!path) {
        err_set("WELL_OPEN", ERR_WELL_NO_FILENAME, "NULL filename", nullptr);
        return -1;
    }
    char type[r3_type_name_bytes] = {};
    if (r3_check_magic(path, type) && strcasecmp(type, "WELLFILE") != 0) {
        err_set("WELL_OPEN", ERR_WELL_NOT_WELLFILE, path, nullptr);
        return -1;
    }
    r3_handle handle = 0;
    R3OPEN(path, &handle, mode);
    int code = err_code();
    if (code == 0) return handle;
    if (old_revision(code) && handle > 0) {
        err_clear();
        if (revision_code) *revision_code = code;
        return handle;
    }
    if (handle > 0) R3CLOSE(&handle);
    err_trace("WELL_OPEN", "%s", path);
    return -1;
}

int fix_curve_instances(r3_handle handle, std::vector<well_log>& logs, int subkey) {
    return fix_and_write(handle, logs, subkey, [](curve_refs r) { return fix_instances(r, curve_scope::one_d); });
}

int fix_curve_names(r3_handle handle, std::vector<well_log>& logs, int subkey) {
    return fix_and_write(handle, logs, subkey, [](curve_refs r) { return fix_names(r, curve_scope::one_d); });
}

int fix_log_curves(r3_handle handle, std::vector<well_log>& logs, int subkey) {
    return fix_and_write(handle, logs, subkey, [](curve_refs r) { return fix_log_samples(r); });
}

int clear_curve_ranges(r3_handle handle, std::vector<well_log>& logs, int subkey) {
    return fix_and_write(handle, logs, subkey, [](curve_refs r) { return clear_ranges(r); });
}

int set_curve_attributes(r3_handle handle, std::vector<well_log>& logs, const crvtype_list* list, int subkey) {
    return fix_and_write(handle, logs, subkey, [list](curve_refs r) { return set_attributes(r, list); });
}

void fix_old_tops(r3_handle handle) {
    std::unique_ptr<tops_set> tops = well_gettops(handle, WELL_DATA_SET);
    if (err_code() || !tops) {
        err_clear();
        return;
    }
    for (top_entry& t : tops->tops) t.state = 1;
    well_puttops(handle, tops.get(), WELL_DATA_SET);
}

void fix_depth_range(r3_handle handle, std::vector<well_log>& logs) {
    well_info info{};
    WELL_GETINFO(handle, &info, WELL_DATA_SET);
    if (err_code()) {
        err_clear();
        return;
    }
    std::vector<well_log*> refs = refs_of(logs);
    std::optional<depth_range> range = curves_depth_range(refs, curve_scope::one_d, info.units);
    if (!range) return;
    info.top_depth = range->top;
    info.bottom_depth = range->bottom;
    well_putinfo(handle, &info, WELL_DATA_SET);
    err_clear();
}

void fix_old_p9record(r3_handle handle, std::vector<well_log>& logs) {
    p9_record rec;
    if (old_well_getp9record(handle, &rec, WELL_SYNTH_SET) != 0) {
        err_clear();
        return;
    }
    rec.control.curve_code = 0;
    rec.control.curve_instance = 0;
    if (rec.control.kind != 1) {
        for (const well_log& log : logs)
            if (log.desc.flags1 & f1_time_control) {
                rec.control.curve_code = log.type;
                rec.control.curve_instance = log.instance;
                break;
            }
    }
    const int32_t tail[4] = {0, 1, 0, 0};
    std::memcpy(rec.tail, tail, sizeof tail);
    WELL_PUTP9RECORD(handle, &rec, p9_old_key, WELL_SYNTH_SET);
}

int fix_old_well_01(r3_handle handle, int code, const char* path, const crvtype_list* list) {
    if (!old_revision(code)) return 0;
    return well_io::guarded("fix_old_well_01", 1, [&] {
        std::vector<well_log> logs;
        WELL_GETALLCURVE(handle, CRV_GET_ALL, &logs, WELL_DATA_SET);
        if (err_code()) return warn("fix_old_well_01", ERR_CONTENT, path);
        std::vector<well_log> synth;
        WELL_GETALLCURVE(handle, CRV_GET_ALL, &synth, WELL_SYNTH_SET);
        if (err_code()) {
            synth.clear();
            err_clear();
        }
        return run_repairs(handle, code, list, logs, synth);
    });
}

int convert_to_msd(const char* path) {
    int code = 0;
    r3_handle handle = well_open_rev(path, R3_MODE_READ, &code);
    if (handle <= 0) return warn("convert_to_msd", ERR_OPEN, path);
    R3CLOSE(&handle);
    if (code == 0) return 0;

    // The repairs run on a copy; the original is replaced only at the end.
    std::string work = upgrade_work_name(path);
    if (copy_whole_file(path, work.c_str()) != 0) return warn("convert_to_msd", err_code(), path);
    int copy_code = 0;
    handle = well_open_rev(work.c_str(), R3_MODE_READWRITE, &copy_code);
    if (handle <= 0) {
        discard_work_file(work.c_str());
        return warn("convert_to_msd", ERR_OPEN, path);
    }
    crvtype_list list = user_curve_list();
    int result = fix_old_well_01(handle, copy_code, path, &list);
    crvtype_list_free(&list);
    R3CLOSE(&handle);
    err_clear();
    if (result == 0) result = set_revision_name(work.c_str());
    if (result == 0 && replace_with_work_file(work.c_str(), path) != 0) result = warn("convert_to_msd", err_code(), path);
    if (result != 0) discard_work_file(work.c_str());
    return result;
}

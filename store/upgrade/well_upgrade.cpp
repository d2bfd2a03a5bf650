// Conversion of well files of revisions 0 and 1.
//
// What must stay true: the original file is only read; the repairs run on a
// copy beside it, which replaces the original in one rename after every
// step succeeded and the original was kept under its revision's name. A
// curve whose key changes is written under its new key before the record
// under its old key is removed; no curve takes the key of a record that
// could not be read, which stays in the copy as it was.
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/upgrade/curve_fixes.h"
#include "store/upgrade/upgrade_files.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/well/well_records.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bit 2 of a curve's flags1, value 4; fix_old_p9record looks for it to find the curve its record
// is to name.
constexpr int32_t f1_time_control = 1 << 2;
constexpr int32_t p9_old_key = 1;

bool old_revision(int code) { return code == ERR_OLD_REVISION_0 || code == ERR_OLD_REVISION_1; }

// The pointers reach into logs itself, so a repair made through them edits the curves in place.
// They hold only as long as logs neither grows nor shrinks.
std::vector<well_log*> refs_of(std::vector<well_log>& logs) {
    std::vector<well_log*> refs;
    refs.reserve(logs.size());
    for (well_log& log : logs) refs.push_back(&log);
    return refs;
}

bool key_in_use(const std::vector<well_log>& logs, curve_key k) {
    for (const well_log& log : logs)
        if (log.type == k.type && log.instance == k.instance) return true;
    return false;
}

// Writes the changed curves; then removes the records left under keys that
// no curve holds any more. 0 or the first fault's code.
int write_changed(r3_handle handle, std::vector<well_log>& logs, const changed_curves& changes,
                  const std::vector<curve_key>& before, int subkey) {
    // Without an open file the repairs stay in memory only, and that counts as success.
    if (handle <= 0) return 0;
    // All the writes come before the first removal, so a write fault returns while every old key
    // still has a record.
    for (size_t i : changes) {
        well_putcurve(handle, CRV_PUT_ALL, &logs[i], subkey);
        if (err_code()) return err_code();
    }
    for (size_t i : changes) {
        curve_key old = before[i];
        // An old key may by now belong to another curve. If one curve went from 5/1 to 5/2 and
        // another from 5/3 to 5/1, the record at 5/1 is already the second curve's new one and
        // must stay; only 5/3 is removed.
        if ((old.type != logs[i].type || old.instance != logs[i].instance) && !key_in_use(logs, old))
            if (int rc = well_io::remove(handle, old.type, old.instance, subkey)) return rc;
    }
    return 0;
}

// Entry i belongs to logs[i]; write_changed relies on the two keeping the same order.
std::vector<curve_key> keys_of(const std::vector<well_log>& logs) {
    std::vector<curve_key> keys;
    for (const well_log& log : logs) keys.push_back({log.type, log.instance});
    return keys;
}

// Runs one repair over the curves and writes back those it reports by index. The keys are taken
// first because the repair changes logs in place, and write_changed needs the old ones to find the
// records to remove.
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

// Runs the repairs in an order that matters: for revision 0 the steps that may change a curve's
// key come first, so the p9 record, which stores a key, and all later writes use the final ones.
// Synthetic curves only get their ranges cleared and their attributes set. Returns 0, or 1 after
// showing the fault.
int run_repairs(r3_handle handle, int code, const crvtype_list* list, std::vector<well_log>& logs,
                std::vector<well_log>& synth, const std::vector<curve_key>& unread) {
    if (code == ERR_OLD_REVISION_0) {
        if (fix_curve_instances(handle, logs, WELL_DATA_SET, unread) || fix_curve_names(handle, logs, WELL_DATA_SET))
            return warn("fix_old_well_01", ERR_PASS, nullptr);
        fix_old_p9record(handle, logs);
    }
    // From here the error stack decides, not the return values: the first fault skips the
    // remaining curve steps and is shown once below. This also catches a failed write in
    // fix_old_p9record, which returns nothing.
    if (!err_code()) fix_log_curves(handle, logs, WELL_DATA_SET);
    if (!err_code()) clear_curve_ranges(handle, logs, WELL_DATA_SET);
    if (!err_code()) clear_curve_ranges(handle, synth, WELL_SYNTH_SET);
    if (!err_code()) set_curve_attributes(handle, logs, list, WELL_DATA_SET);
    if (!err_code()) set_curve_attributes(handle, synth, list, WELL_SYNTH_SET);
    if (err_code()) return warn("fix_old_well_01", ERR_PASS, nullptr);
    // A tops or info record that cannot be written stops the conversion.
    if (fix_old_tops(handle) != 0 || fix_depth_range(handle, logs) != 0)
        return warn("fix_old_well_01", ERR_PASS, nullptr);
    return 0;
}

// Records of types below CRV_FIRST_TYPE and the two time-depth types are passed over, so the curve
// repairs leave them in the work file as they were copied.
bool listed_curve(int type) { return type >= CRV_FIRST_TYPE && type != CRV_TD_DEPTH && type != CRV_TD_TIME; }

std::string unread_text(const std::vector<unread_curve>& unread) {
    std::string text = "Curves that could not be read, kept as they stand:";
    // Each curve is added as type/instance with its data set, for example " 12/3 (data set 0)".
    for (const unread_curve& u : unread)
        text += " " + std::to_string(u.type) + "/" + std::to_string(u.instance) + " (data set " +
                std::to_string(u.subkey) + ")";
    return text;
}

// Opens the work file, repairs it and closes it: 0, or 1 after showing the
// fault. A fault of the close (the index written back) counts.
int repair_work_file(const char* work, const char* path) {
    int code = 0;
    r3_handle handle = well_open_rev(work, R3_MODE_READWRITE, &code);
    if (handle <= 0) return warn("convert_to_msd", ERR_OPEN, path);
    crvtype_list list = user_curve_list();
    int result = fix_old_well_01(handle, code, path, &list);
    crvtype_list_free(&list);
    // Emptied before the close, so that a code found afterwards can only come from the close. A
    // repair fault was already shown and is kept in result.
    err_clear();
    R3CLOSE(&handle);
    if (result == 0 && err_code()) result = warn("convert_to_msd", ERR_CLOSE, path);
    err_clear();
    return result;
}

// The revision code of the file, 0 for a current one; -1 after showing the
// fault when it cannot be opened.
int revision_of(const char* path) {
    int code = 0;
    r3_handle handle = well_open_rev(path, R3_MODE_READ, &code);
    if (handle <= 0) {
        warn("convert_to_msd", ERR_OPEN, path);
        return -1;
    }
    // The revision was learned at the open, so a fault of this close is dropped.
    R3CLOSE(&handle);
    err_clear();
    return code;
}

} // namespace

// Opens a well file of a current or an old revision. An old one is no failure here: its code goes
// to revision_code, which is 0 in every other case, failures included. Returns the handle, or -1
// with the fault on the stack.
r3_handle well_open_rev(const char* path, int mode, int* revision_code) {
    if (revision_code) *revision_code = 0;
    if (!path) {
        err_set("WELL_OPEN", ERR_WELL_NO_FILENAME, "NULL filename", nullptr);
        return -1;
    }
    char type[r3_type_name_bytes] = {};
    // Only a file recognised as another type is refused here; when the check itself fails, R3OPEN
    // below decides.
    if (r3_check_magic(path, type) && strcasecmp(type, "WELLFILE") != 0) {
        err_set("WELL_OPEN", ERR_WELL_NOT_WELLFILE, path, nullptr);
        return -1;
    }
    r3_handle handle = 0;
    R3OPEN(path, &handle, mode);
    int code = err_code();
    if (code == 0) return handle;
    // For an old revision R3OPEN reports an error and still gives a working handle, so the error
    // is cleared and the handle kept. With any other error an open handle is closed below.
    if (old_revision(code) && handle > 0) {
        err_clear();
        if (revision_code) *revision_code = code;
        return handle;
    }
    if (handle > 0) R3CLOSE(&handle);
    err_trace("WELL_OPEN", "%s", path);
    return -1;
}

// The reserved keys are those of records that could not be read; the repair is handed them so that
// no curve is moved onto one and overwrites it.
int fix_curve_instances(r3_handle handle, std::vector<well_log>& logs, int subkey, std::span<const curve_key> reserved) {
    return fix_and_write(handle, logs, subkey,
                         [reserved](curve_refs r) { return fix_instances(r, curve_scope::one_d, reserved); });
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

// Tops that are missing or cannot be read count as nothing to repair and give 0; only a failed
// write is returned.
int fix_old_tops(r3_handle handle) {
    std::unique_ptr<tops_set> tops = well_gettops(handle, WELL_DATA_SET);
    if (err_code() || !tops) {
        err_clear();
        return 0;
    }
    for (top_entry& t : tops->tops) t.state = 1;
    well_puttops(handle, tops.get(), WELL_DATA_SET);
    return err_code();
}

// Recomputes the info record's depth range from the curves in memory, in the record's own units,
// so it must run after the repairs to the samples. An unreadable info record, or curves that yield
// no range, leave the record as it is and give 0.
int fix_depth_range(r3_handle handle, std::vector<well_log>& logs) {
    well_info info{};
    WELL_GETINFO(handle, &info, WELL_DATA_SET);
    if (err_code()) {
        err_clear();
        return 0;
    }
    std::vector<well_log*> refs = refs_of(logs);
    std::optional<depth_range> range = curves_depth_range(refs, curve_scope::one_d, info.units);
    if (!range) return 0;
    info.top_depth = range->top;
    info.bottom_depth = range->bottom;
    well_putinfo(handle, &info, WELL_DATA_SET);
    return err_code();
}

// Fails only when the index search fails. A curve that cannot be read is noted in unread and the
// loop goes on, so a return of 0 doesn't mean that every curve is in logs.
int read_each_curve(r3_handle handle, int subkey, std::vector<well_log>* logs, std::vector<unread_curve>* unread) {
    r3_index_entry* entries = nullptr;
    int n = R3FIND(handle, r3_any, r3_any, subkey, &entries);
    if (err_code()) {
        std::free(entries);
        return err_code();
    }
    std::vector<r3_index_entry> chosen;
    for (int i = 0; i < n; ++i)
        if (listed_curve(entries[i].type)) chosen.push_back(entries[i]);
    std::free(entries);
    for (const r3_index_entry& e : chosen) {
        std::vector<well_log> one;
        int got = WELL_GETCURVE(handle, CRV_GET_ALL, e.type, e.key, &one, subkey);
        if (got == 1 && !err_code()) {
            logs->push_back(std::move(one[0]));
            continue;
        }
        // Cleared, or the next curve would be taken for unreadable because of this one's fault.
        err_clear();
        unread->push_back({e.type, e.key, subkey});
    }
    return 0;
}

std::vector<curve_key> unread_keys(const std::vector<unread_curve>& unread, int subkey) {
    std::vector<curve_key> keys;
    // Keys clash only within one data set: an unread 12/1 among the synthetic curves doesn't
    // reserve 12/1 among the well's own.
    for (const unread_curve& u : unread)
        if (u.subkey == subkey) keys.push_back({u.type, u.instance});
    return keys;
}

void report_unread_curves(const char* name, const char* path, const std::vector<unread_curve>& unread) {
    if (unread.empty()) return;
    std::string text = unread_text(unread);
    err_log_clear(name, ERR_CONTENT, text.c_str(), path);
    err_warn_clear(name, ERR_CONTENT, text.c_str(), path);
}

// Points the p9 record at the first curve with the time control bit, or at 0/0 when kind is 1 or
// no curve has the bit. A record that cannot be read is left alone; a write fault stays on the
// stack for the caller to check.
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

// Repairs an open file of revision 0 or 1 in place; any other code returns 0 with nothing touched.
// The handle must be open for writing and stays the caller's to close.
int fix_old_well_01(r3_handle handle, int code, const char* path, const crvtype_list* list) {
    if (!old_revision(code)) return 0;
    return well_io::guarded("fix_old_well_01", 1, [&] {
        // Curve by curve: one record that cannot be read stays as it is and
        // keeps none of the others from their repairs.
        std::vector<well_log> logs;
        std::vector<unread_curve> unread;
        if (read_each_curve(handle, WELL_DATA_SET, &logs, &unread) != 0)
            return warn("fix_old_well_01", ERR_CONTENT, path);
        std::vector<well_log> synth;
        // Unlike the well's own curves, a synthetic set that cannot be searched doesn't stop the
        // conversion; it goes on without those curves.
        if (read_each_curve(handle, WELL_SYNTH_SET, &synth, &unread) != 0) {
            synth.clear();
            err_clear();
        }
        // Only the well's own data set has its keys changed, so only its unread keys are reserved.
        int result = run_repairs(handle, code, list, logs, synth, unread_keys(unread, WELL_DATA_SET));
        if (result == 0) report_unread_curves("fix_old_well_01", path, unread);
        return result;
    });
}

// The lock lives until the return, so it covers the copy, the repairs, the publishing and the
// removal of a failed work file. Returns 0 also when there was nothing to convert, and 1 after a
// fault was shown.
int convert_to_msd(const char* path) {
    upgrade_lock lock;
    int code = lock_old_file(path, revision_of, "convert_to_msd", &lock);
    if (code <= 0) return code < 0 ? 1 : 0;

    // The repairs run on a copy; the original is kept under its revision's
    // name and replaced only at the end.
    std::string work = upgrade_work_name(path);
    if (copy_whole_file(path, work.c_str()) != 0) return warn_cannot_convert("convert_to_msd", err_code(), path);
    int result = repair_work_file(work.c_str(), path);
    // The revision is stamped only after the repairs and the close succeeded, so a half-repaired
    // copy is never marked current.
    if (result == 0) result = set_revision_name(work.c_str());
    if (result == 0) result = publish(work, path, code, "convert_to_msd", &lock);
    // A failed publish leaves the work file to its caller, so every failure after the copy is
    // cleaned up here.
    if (result != 0) discard_work_file(work.c_str());
    return result;
}

// Conversion of cross-section files of revisions 0 and 1.
//
// What must stay true: the original is only read. The section is read
// whole, repaired in memory and written into a new file beside it; the
// records the rebuild does not write (track layouts, entities, the wells'
// own time-depth curves, unread SEG-Y references, records of kinds this
// code does not know, curves that could not be read) are carried over as
// they stand, all but the records the repairs moved to a new key; only
// then is the original kept under its revision's name and replaced by the
// new file.
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/upgrade/curve_fixes.h"
#include "store/upgrade/upgrade_files.h"
#include "store/well/well_file.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool old_revision(int code) { return code == ERR_OLD_REVISION_0 || code == ERR_OLD_REVISION_1; }

std::vector<well_log*> refs_of(xs_well* well) {
    std::vector<well_log*> refs;
    for (xs_curve& c : well->curves) refs.push_back(&c.log);
    return refs;
}

int warn(const char* name, int code, const char* text) {
    err_warn_clear(name, code, text, nullptr);
    return 1;
}

bool in_set(int subkey, int set) { return subkey >= set && (subkey - set) % 100 == 0; }

void report_left_out(const char* path, const std::vector<unread_curve>& left_out) {
    if (left_out.empty()) return;
    std::string text = "Records that could not be read were left out (the original file is kept beside it):";
    for (const unread_curve& r : left_out)
        text += " " + std::to_string(r.type) + "/" + std::to_string(r.instance) + "/" + std::to_string(r.subkey);
    err_log_clear("fix_old_xsec_01", ERR_CONTENT, text.c_str(), path);
    err_warn_clear("fix_old_xsec_01", ERR_CONTENT, text.c_str(), path);
}

bool td_curve(int type) { return type == CRV_TD_DEPTH || type == CRV_TD_TIME; }

// Copies one record: 0 or the code of a write fault. A record the store
// cannot read is left out and noted (the kept original still holds it).
int copy_record(r3_handle from, r3_handle to, const r3_index_entry& e, std::vector<unread_curve>* left_out) {
    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0, data_length = 0;
    R3READ(from, e.type, e.key, e.subkey, &header, &header_length, &data, &data_length);
    if (err_code()) {
        err_clear();
        left_out->push_back({e.type, e.key, e.subkey});
    } else {
        R3WRITE(to, e.type, e.key, e.subkey, header, header ? header_length : 0, data, data ? data_length : 0);
    }
    std::free(header);
    std::free(data);
    return err_code();
}

// A curve record of a well's own data set that a repair moved to a new key.
bool moved_away(const r3_index_entry& e, const std::vector<unread_curve>& moved) {
    return std::any_of(moved.begin(), moved.end(), [&](const unread_curve& m) {
        return m.type == e.type && m.instance == e.key && m.subkey == e.subkey;
    });
}

// Copies into the new file every record of the original that the new file
// lacks, but those the repairs moved to a new key: the records the rebuild
// does not read (non-curve records, the wells' own time-depth curves, all
// of the synthetic and SEG-Y data sets, a synthetic the reader passed over
// included) and the curves it could not read or does not write back. So
// nothing carried stands beside its recoded self. 0 or the code.
int carry_records(const char* path, const char* work, const std::vector<unread_curve>& moved,
                  std::vector<unread_curve>* left_out) {
    int code = 0;
    r3_handle from = xsec_open_rev(path, R3_MODE_READ, &code);
    if (from <= 0) return err_code();
    r3_handle to = 0;
    R3OPEN(work, &to, R3_MODE_READWRITE);
    if (err_code()) {
        xsec_close(from);
        return err_code();
    }
    // The copies go to the work file in one burst, which its close ends.
    r3_batch_begin(to);
    r3_index_entry* list = nullptr;
    int n = R3LIST(from, &list);
    int rc = err_code();
    for (int i = 0; i < n && rc == 0; ++i) {
        const r3_index_entry& e = list[i];
        if (moved_away(e, moved)) continue;
        // A time-depth curve of a synthetic set may come back under a new
        // instance: the set keeps one pair.
        bool td_pair = td_curve(e.type) && in_set(e.subkey, WELL_SYNTH_SET);
        int there = R3FIND(to, e.type, td_pair ? r3_any : e.key, e.subkey, nullptr);
        rc = err_code();
        if (rc == 0 && there == 0) rc = copy_record(from, to, e, left_out);
    }
    std::free(list);
    xsec_close(from);
    R3CLOSE(&to);
    return rc ? rc : err_code();
}

std::vector<curve_key> keys_of(const xs_well& w) {
    std::vector<curve_key> keys;
    for (const xs_curve& c : w.curves) keys.push_back({c.log.type, c.log.instance});
    return keys;
}

// Notes the old key of every curve of the slot whose key the repairs changed.
void note_moved(const xs_well& w, const std::vector<curve_key>& before, int slot, std::vector<unread_curve>* moved) {
    for (size_t i = 0; i < before.size() && i < w.curves.size(); ++i)
        if (!(before[i] == curve_key{w.curves[i].log.type, w.curves[i].log.instance}))
            moved->push_back({before[i].type, before[i].instance, slot});
}

bool repair_wells(xs_dat* xs, int code, const crvtype_list* list, const std::vector<unread_curve>& unread,
                  std::vector<unread_curve>* moved) {
    bool changed = false;
    for (size_t slot = 0; slot < xs->well_ptr.size(); ++slot) {
        xs_well& w = xs->well_ptr[slot];
        std::vector<curve_key> before = keys_of(w);
        if (code == ERR_OLD_REVISION_0) {
            changed |= fix_xs_curve_instances(&w, unread_keys(unread, static_cast<int>(slot))) != 0;
            changed |= fix_xs_curve_names(&w) != 0;
        }
        note_moved(w, before, static_cast<int>(slot), moved);
        changed |= fix_xs_log_curves(&w) != 0;
        changed |= clear_xs_curve_ranges(&w) != 0;
        changed |= set_xs_curve_attributes(&w, list) != 0;
        changed |= fix_xs_depth_range(&w) != 0;
    }
    return changed;
}

// Writes the repaired section into the new file: 0 or the code.
int rebuild(const char* path, xs_dat* xs, const char* work, const std::vector<unread_curve>& moved,
            std::vector<unread_curve>* left_out) {
    discard_work_file(work);
    // The new section is the original's to read from its first byte: made
    // with its permission bits and group, then filled by the section writer.
    plat::file_access access;
    if (plat::access_of(std::string_view(path), access)) {
        xs->info.well_count = xs->well_count;
        const r3_handle made = xsec_create_work_file(work, &xs->info, access);
        if (made <= 0) return err_code();
        xsec_close(made);
    }
    build_cross_section(work, xs);
    if (err_code()) return err_code();
    return carry_records(path, work, moved, left_out);
}

// A well whose curves the reader could not take in (one record of them
// that cannot be read stops it) gets the readable ones, read one by one,
// so they are repaired and rebuilt like any other; every unreadable record
// is noted. 0 or the code.
int read_wells_curves(const char* path, xs_dat* xs, std::vector<unread_curve>* unread) {
    int code = 0;
    r3_handle h = xsec_open_rev(path, R3_MODE_READ, &code);
    if (h <= 0) return err_code();
    int rc = 0;
    for (size_t slot = 0; slot < xs->well_ptr.size() && rc == 0; ++slot) {
        std::vector<well_log> logs;
        size_t before = unread->size();
        rc = read_each_curve(h, static_cast<int>(slot), &logs, unread);
        xs_well& w = xs->well_ptr[slot];
        if (rc != 0 || unread->size() == before || !w.curves.empty()) continue;
        for (well_log& log : logs) {
            xs_curve c;
            c.display[0] = log.desc.values[2];
            c.display[1] = log.desc.values[3];
            c.log = std::move(log);
            w.curves.push_back(std::move(c));
        }
        w.track_control.assign(w.curves.size(), 0);
    }
    xsec_close(h);
    return rc;
}

} // namespace

int fix_xs_curve_instances(xs_well* well, std::span<const curve_key> reserved) {
    std::vector<well_log*> refs = refs_of(well);
    return fix_instances(refs, curve_scope::all, reserved).empty() ? 0 : 1;
}

int fix_xs_curve_names(xs_well* well) {
    std::vector<well_log*> refs = refs_of(well);
    return fix_names(refs, curve_scope::all).empty() ? 0 : 1;
}

int fix_xs_log_curves(xs_well* well) {
    std::vector<well_log*> refs = refs_of(well);
    return fix_log_samples(refs).empty() ? 0 : 1;
}

int clear_xs_curve_ranges(xs_well* well) {
    std::vector<well_log*> refs = refs_of(well);
    clear_ranges(refs);
    return 1;
}

int set_xs_curve_attributes(xs_well* well, const crvtype_list* list) {
    std::vector<well_log*> refs = refs_of(well);
    set_attributes(refs, list);
    return 1;
}

int fix_xs_depth_range(xs_well* well) {
    std::vector<well_log*> refs = refs_of(well);
    std::optional<depth_range> range = curves_depth_range(refs, curve_scope::all, well->info.units);
    if (!range) return 0;
    well->info.top_depth = range->top;
    well->info.bottom_depth = range->bottom;
    return 1;
}

int fix_old_xsec_01(const char* path, int code, const crvtype_list* list, const char* work) {
    xs_dat* xs = nullptr;
    open_cross_section(path, &xs);
    if (!xs) return warn("fix_old_xsec_01", ERR_CONTENT, path);
    std::vector<unread_curve> unread, moved, left_out;
    int rc = read_wells_curves(path, xs, &unread);
    bool changed = rc == 0 && old_revision(code) && !xs->well_ptr.empty() && repair_wells(xs, code, list, unread, &moved);
    if (rc == 0) rc = changed ? rebuild(path, xs, work, moved, &left_out) : copy_whole_file(path, work);
    free_cross_section(&xs);
    if (rc != 0) {
        discard_work_file(work);
        return warn("fix_old_xsec_01", rc, path);
    }
    // A rebuilt file is created current; a copy needs the stamp (which
    // shows its own fault).
    if (!changed && set_revision_name(work) != 0) {
        discard_work_file(work);
        return 1;
    }
    report_unread_curves("fix_old_xsec_01", path, unread);
    report_left_out(path, left_out);
    return 0;
}

namespace {

// The revision code of the section, 0 for a current one; -1 after showing
// the fault when it cannot be opened.
int xsec_revision_of(const char* path) {
    int code = 0;
    r3_handle handle = xsec_open_rev(path, R3_MODE_READ, &code);
    if (handle <= 0) {
        warn("convert_xsec_to_msd", ERR_OPEN, path);
        return -1;
    }
    xsec_close(handle);
    err_clear();
    return code;
}

} // namespace

int convert_xsec_to_msd(const char* path) {
    upgrade_lock lock;
    int code = lock_old_file(path, xsec_revision_of, "convert_xsec_to_msd", &lock);
    if (code <= 0) return code < 0 ? 1 : 0;
    crvtype_list list = user_curve_list();
    std::string work = upgrade_work_name(path);
    int result = fix_old_xsec_01(path, code, &list, work.c_str());
    crvtype_list_free(&list);
    if (result == 0) result = publish(work, path, code, "convert_xsec_to_msd", &lock);
    if (result != 0) discard_work_file(work.c_str());
    return result;
}

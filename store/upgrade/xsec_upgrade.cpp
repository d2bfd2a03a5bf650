// Conversion of cross-section files of revisions 0 and 1.
//
// What must stay true: the original is only read. The section is read
// whole, repaired in memory and written into a new file beside it; the
// records the rebuild does not write (track layouts, entities, the wells'
// own time-depth curves, unread SEG-Y references, records of kinds this
// code does not know) are carried over as they stand; only then does the
// new file replace the original.
#include "store/upgrade/revision_upgrade.h"

#include "store/base/errors.h"
#include "store/upgrade/curve_fixes.h"
#include "store/upgrade/upgrade_files.h"
#include "store/well/well_file.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"

#include <cstdlib>
#include <string>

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

// Records that a rebuild may leave out and whose keys the repairs never
// change: every non-curve record, the wells' own time-depth curves, and
// everything of the synthetic and SEG-Y data sets (a synthetic the reader
// passed over included). The repairs recode only curves of the wells' own
// data sets, so nothing carried can stand beside its recoded self.
bool carried_kind(const r3_index_entry& e) {
    if (e.type < CRV_FIRST_TYPE) return true;
    if (e.type == CRV_TD_DEPTH || e.type == CRV_TD_TIME) return true;
    return in_set(e.subkey, WELL_SEGY_SET) || in_set(e.subkey, WELL_SYNTH_SET);
}

int copy_record(r3_handle from, r3_handle to, const r3_index_entry& e) {
    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0, data_length = 0;
    R3READ(from, e.type, e.key, e.subkey, &header, &header_length, &data, &data_length);
    if (!err_code()) R3WRITE(to, e.type, e.key, e.subkey, header, header ? header_length : 0, data, data ? data_length : 0);
    std::free(header);
    std::free(data);
    return err_code();
}

// Copies into the new file every carried record of the original that the
// new file lacks: 0 or the code.
int carry_records(const char* path, const char* work) {
    int code = 0;
    r3_handle from = xsec_open_rev(path, R3_MODE_READ, &code);
    if (from <= 0) return err_code();
    r3_handle to = 0;
    R3OPEN(work, &to, R3_MODE_READWRITE);
    if (err_code()) {
        xsec_close(from);
        return err_code();
    }
    r3_index_entry* list = nullptr;
    int n = R3LIST(from, &list);
    int rc = err_code();
    for (int i = 0; i < n && rc == 0; ++i) {
        const r3_index_entry& e = list[i];
        if (!carried_kind(e)) continue;
        // A time-depth curve of a synthetic set may come back under a new
        // instance: the set keeps one pair.
        bool td_pair = (e.type == CRV_TD_DEPTH || e.type == CRV_TD_TIME) && in_set(e.subkey, WELL_SYNTH_SET);
        int there = R3FIND(to, e.type, td_pair ? r3_any : e.key, e.subkey, nullptr);
        rc = err_code();
        if (rc == 0 && there == 0) rc = copy_record(from, to, e);
    }
    std::free(list);
    xsec_close(from);
    R3CLOSE(&to);
    return rc ? rc : err_code();
}

bool repair_wells(xs_dat* xs, int code, const crvtype_list* list) {
    bool changed = false;
    for (xs_well& w : xs->well_ptr) {
        if (code == ERR_OLD_REVISION_0) {
            changed |= fix_xs_curve_instances(&w) != 0;
            changed |= fix_xs_curve_names(&w) != 0;
        }
        changed |= fix_xs_log_curves(&w) != 0;
        changed |= clear_xs_curve_ranges(&w) != 0;
        changed |= set_xs_curve_attributes(&w, list) != 0;
        changed |= fix_xs_depth_range(&w) != 0;
    }
    return changed;
}

// Writes the repaired section into the new file: 0 or the code.
int rebuild(const char* path, xs_dat* xs, const char* work) {
    discard_work_file(work);
    build_cross_section(work, xs);
    if (err_code()) return err_code();
    return carry_records(path, work);
}

} // namespace

int fix_xs_curve_instances(xs_well* well) {
    std::vector<well_log*> refs = refs_of(well);
    return fix_instances(refs, curve_scope::all).empty() ? 0 : 1;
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
    bool changed = old_revision(code) && !xs->well_ptr.empty() && repair_wells(xs, code, list);
    int rc = changed ? rebuild(path, xs, work) : copy_whole_file(path, work);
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
    return 0;
}

int convert_xsec_to_msd(const char* path) {
    int code = 0;
    r3_handle handle = xsec_open_rev(path, R3_MODE_READ, &code);
    if (handle <= 0) return warn("convert_xsec_to_msd", ERR_OPEN, path);
    xsec_close(handle);
    if (code == 0) return 0;
    crvtype_list list = user_curve_list();
    std::string work = upgrade_work_name(path);
    int result = fix_old_xsec_01(path, code, &list, work.c_str());
    crvtype_list_free(&list);
    if (result == 0 && replace_with_work_file(work.c_str(), path) != 0) {
        discard_work_file(work.c_str());
        result = warn("convert_xsec_to_msd", err_code(), path);
    }
    return result;
}

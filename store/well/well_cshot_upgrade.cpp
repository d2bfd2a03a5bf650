// Check-shot upgrade on open: old check-shot and alignment tables become
// check-shot sets.
#include "store/well/well_cshot_upgrade.h"

#include "store/base/dates.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"
#include "store/well/well_align_record.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/well/well_records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* name = "well_upgrade_cshots";
constexpr float datum_tolerance = 0.01f;

struct open_file {
    r3_handle handle = 0;
    ~open_file() {
        if (handle) R3CLOSE(&handle);
    }
};

int failed(const char* text) {
    err_trace(name, "%s", text);
    return err_code();
}

// The curve the old program tied its time-depth function to: the first
// curve marked as such, or else the last candidate before it. An aligned
// time-depth curve becomes check-shot corrected when an alignment table with
// rows exists (state 2); with check-shot samples its set is the active one
// (state 1).
struct td_choice {
    int idx = -1;
    int state = 0;
    int pos = -1; // the base curve whose companions take the set
};

td_choice choose_td_curve(std::vector<well_log>& curves, bool align_rows, bool cshot_samples,
                          const std::function<void(size_t)>& touch) {
    td_choice c;
    for (size_t i = 0; i < curves.size(); ++i) {
        int32_t& flags2 = curves[i].desc.flags2;
        if (flags2 & CRV_F2_TD_CURVE) {
            c.idx = static_cast<int>(i);
            if ((flags2 & CRV_F2_ALIGNED) && align_rows) {
                touch(i);
                flags2 = (flags2 & ~CRV_F2_ALIGNED) | CRV_F2_CORRECTED;
                c.state = 2;
            }
            if ((flags2 & CRV_F2_CORRECTED) && cshot_samples) c.state = 1;
            break;
        }
        if (flags2 & CRV_F2_TD_CANDIDATE) c.idx = static_cast<int>(i);
    }
    if (c.idx != -1) {
        const well_log& td = curves[static_cast<size_t>(c.idx)];
        int base = find_base_curve(curves, td.type, td.instance);
        c.pos = base == -1 ? c.idx : base;
    }
    return c;
}

// The link block that older programs left behind the marker 999 in the old
// table's header part; the defaults without it.
int read_link(r3_handle handle, int subkey, crv_link_ext* ext) {
    *ext = cshot_default_link;
    unsigned char* h = nullptr;
    int length = 0;
    int rc = R3READ(handle, REC_CSHOT_OLD, 1, subkey, &h, &length, nullptr, nullptr);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(h, &std::free);
    if (rc != 0 || err_code()) return failed("Error reading checkshot record");
    layout::reader r(std::span<const uint8_t>(h, h ? static_cast<size_t>(length) : 0));
    int32_t marker = 0;
    r(old_cshot_rec::link_marker, marker);
    if (marker != old_cshot_rec::link_marker_value) return 0;
    crv_link_ext read{};
    r(old_cshot_rec::link_int0, read.int0);
    r(old_cshot_rec::link_int1, read.int1);
    r(old_cshot_rec::link_int2, read.int2);
    r(old_cshot_rec::link_double3, read.double3);
    r(old_cshot_rec::link_int4, read.int4);
    r(old_cshot_rec::link_int5, read.int5);
    r(old_cshot_rec::link_int6, read.int6);
    if (!r.overran()) *ext = read;
    return 0;
}

void name_set(cshot_set& set, int id, const char* set_name, int now) {
    set.id = id;
    std::snprintf(set.name, sizeof set.name, "%s", set_name);
    std::snprintf(set.type, sizeof set.type, "%s", "Check shots");
    std::snprintf(set.source, sizeof set.source, "%s", "Velk");
    set.time_stamp1 = now;
    set.time_stamp2 = now;
}

// The alignment table as a set; samples at the time-depth curve's top or
// bottom (below KB, in the set's units) are marked as datum samples.
cshot_set alignment_set(const align_data& table, int id, int now,
                        std::optional<std::pair<float, float>> datums) {
    cshot_set set;
    name_set(set, id, "Alignment 1", now);
    set.units = table.units;
    set.datum1 = table.value1;
    set.datum2 = table.value1;
    std::snprintf(set.comment, sizeof set.comment, "%.79s", table.text);
    float g = datums ? datums->first : 0.0f;
    float h = datums ? datums->second : 0.0f;
    for (const align_row& row : table.rows) {
        bool at_datum = std::fabs(row.depth - g) < datum_tolerance ||
                        std::fabs(row.depth - h) < datum_tolerance;
        set.samples.push_back({row.depth, row.time, 0, static_cast<char>(at_datum ? 1 : 0)});
    }
    return set;
}

// Writes the changed curves, then the sets; on a fault puts the curves back
// as they were and returns the fault with its report.
int commit(r3_handle handle, int subkey, std::vector<well_log>& curves,
           const std::map<size_t, well_log>& before, cshot_list& list) {
    std::vector<size_t> written;
    for (const auto& entry : before) {
        well_putcurve(handle, CRV_PUT_ALL, &curves[entry.first], subkey);
        if (err_code()) break;
        written.push_back(entry.first);
    }
    if (!err_code()) well_putallcshot(handle, &list, subkey);
    if (!err_code()) return 0;
    err_trace(name, "%s", "Old check-shot tables kept");
    held_report report;
    for (size_t i : written) {
        well_log original = before.at(i);
        well_putcurve(handle, CRV_PUT_ALL, &original, subkey);
    }
    return report.restore();
}

// Whether a look through an open for reading finds nothing to upgrade:
// sets already there, or no old table with samples or rows. A file it
// cannot read is left to the open for writing, which reports what fails.
bool nothing_to_upgrade(const char* path, int subkey) {
    open_file f;
    R3OPEN(path, &f.handle, R3_MODE_READ);
    bool nothing = err_code() != 0;  // unreadable or of an old revision: the caller's open decides
    if (!nothing) {
        const int sets = R3FIND(f.handle, REC_CSHOT, 1, subkey, nullptr);
        std::unique_ptr<cshot_set> old = err_code() || sets > 0 ? nullptr : well_getcshot(f.handle, subkey);
        std::unique_ptr<align_data> align = err_code() || sets > 0 ? nullptr : well_getalign(f.handle, subkey);
        nothing = !err_code() && (sets > 0 || ((!old || old->samples.empty()) && (!align || align->rows.empty())));
    }
    err_clear();
    return nothing;
}

int upgrade(const char* path, int subkey) {
    // Opens for reading change nothing, so a file that needs no upgrade is
    // never opened for writing here.
    if (nothing_to_upgrade(path, subkey)) return 0;
    open_file f;
    R3OPEN(path, &f.handle, R3_MODE_READWRITE);
    if (err_code()) {
        // Read-only, missing or of an old revision: the caller's own open
        // decides, and an old revision comes back here once converted. A
        // well another open writes is refused with its reason, since an
        // open that went on would find no sets.
        if (f.handle) R3CLOSE(&f.handle);
        if (r3_refused_as_held()) return failed(path);
        err_clear();
        return 0;
    }
    int sets = R3FIND(f.handle, REC_CSHOT, 1, subkey, nullptr);
    if (err_code()) return failed(path);
    if (sets > 0) return 0;

    std::unique_ptr<cshot_set> old = well_getcshot(f.handle, subkey);
    if (err_code()) return failed(path);
    std::unique_ptr<align_data> align = well_getalign(f.handle, subkey);
    if (err_code()) return failed(path);
    const bool samples = old && !old->samples.empty();
    const bool rows = align && !align->rows.empty();
    // Tables without samples or rows stay as they are, to be looked at again.
    if (!samples && !rows) return 0;

    std::vector<well_log> curves;
    WELL_GETALLCURVE(f.handle, CRV_GET_ALL, &curves, subkey);
    if (err_code()) return failed(path);
    std::map<size_t, well_log> before;
    auto touch = [&](size_t i) { before.try_emplace(i, curves[i]); };
    td_choice td = choose_td_curve(curves, rows, samples, touch);

    int now = 0;
    time_now(&now);
    cshot_list list;
    int next_id = 1;
    if (samples) {
        cshot_set set = *old;
        set.value2 = 0;
        name_set(set, 1, "Checkshots 1", now);
        list.sets.push_back(std::move(set));
        bool active = td.state == 1 ||
                      (td.idx != -1 &&
                       (curves[static_cast<size_t>(td.idx)].desc.flags2 & CRV_F2_CSHOT_ACTIVE));
        list.active_id = active ? 1 : 0;
        crv_link_ext ext;
        if (read_link(f.handle, subkey, &ext)) return err_code();
        if (td.pos != -1) {
            const int t = curves[static_cast<size_t>(td.pos)].type;
            const int inst = curves[static_cast<size_t>(td.pos)].instance;
            if (int c = find_companion_10000(curves, t, inst, -1); c != -1) {
                touch(static_cast<size_t>(c));
                curves[static_cast<size_t>(c)].owner_instance = inst;
                curves[static_cast<size_t>(c)].set_id = 1;
                curves[static_cast<size_t>(c)].link_ext = ext;
            }
            if (int c = find_flagged_curve(curves, -1); c != -1) {
                touch(static_cast<size_t>(c));
                curves[static_cast<size_t>(c)].set_id = 1;
            }
            if (int c = find_companion_20000(curves, t, inst, -1); c != -1) {
                touch(static_cast<size_t>(c));
                curves[static_cast<size_t>(c)].owner_instance = inst;
                curves[static_cast<size_t>(c)].set_id = 1;
            }
        }
        next_id = 2;
    }
    if (rows) {
        std::optional<std::pair<float, float>> datums;
        if (td.pos != -1) {
            well_info info{};
            WELL_GETINFO(f.handle, &info, subkey);
            if (err_code()) return failed(path);
            const crv_desc& d = curves[static_cast<size_t>(td.pos)].desc;
            const int units = align->units;
            const float kb = conv_depth_units(info.units, info.kb, units);
            datums = std::make_pair(conv_depth_units(d.depth_units, d.top_depth, units) - kb,
                                    conv_depth_units(d.depth_units, d.bottom_depth, units) - kb);
        }
        list.sets.push_back(alignment_set(*align, next_id, now, datums));
        if (td.state == 2) list.active_id = next_id;
    }

    if (int bad = commit(f.handle, subkey, curves, before, list)) return bad;
    // The sets are safely written: only now do the old tables go.
    if (samples && well_io::remove(f.handle, REC_CSHOT_OLD, 1, subkey) != 0) return failed(path);
    if (rows && well_io::remove(f.handle, REC_ALIGN_OLD, 1, subkey) != 0) return failed(path);
    return 0;
}

} // namespace

int well_upgrade_cshots(const char* path, int subkey) {
    if (!path) return 0;
    return well_io::guarded(name, int{ERR_MEMORY}, [&] { return upgrade(path, subkey); });
}

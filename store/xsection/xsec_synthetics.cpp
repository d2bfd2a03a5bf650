// The parts of a cross-section well that other code completes: its header
// from the attribute entries, its SEG-Y trace curves and its synthetics in
// depth with their parameters.
//
// What must stay true: the synthetics appended for a well are exactly those
// whose parameters pass the check, each with its time copy kept, so a well
// read and saved writes the synthetics and parameter records it read; a
// SEG-Y reference is removed only when the user says so, and is offered
// for removal only when its file is gone or is no SEG-Y file.
#include "store/xsection/xsec_wells.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/well/well_dd_records.h"
#include "store/xsection/xsec_display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* segy_caption = "Well Editor - Read Well File";
constexpr const char* synth_name = "append_synth_info()";
constexpr int32_t f2_time_control = 1 << 2;

std::atomic<xs_header_builder_fn> header_builder{nullptr};

bool is_panel_source(int type) { return type == 5002 || type == 5026 || type == 5027; }

bool has_parameters(int type) {
    switch (type) {
    case 5002: case 5004: case 5025: case 5026: case 5027: case 5028: return true;
    default: return false;
    }
}

bool passes_check(const p9_values& v) { return v.c > 0 && v.c >= v.b && v.e > 0; }

void take_tails(synth_info* info, well_log* t) {
    int32_t* tail = info->p9.tail;
    if (tail[1] == 0 && tail[2] == 0) tail[1] = 1;
    t->trace_int7 = tail[0];
    t->trace_ints[1] = tail[1];   // trace int 3
    t->trace_ints[2] = tail[2];   // trace int 4
    t->trace_ints[4] = tail[3];   // trace int 6
}

// The depth copy of a synthetic; where no time-depth conversion is
// available the time copy stands in, so the synthetic itself is kept.
well_log depth_copy(const well_log& t, const well_log& td, float step) {
    xsec_well_routines r = xsec_well_display();
    if (r.td_make_depth_trace) {
        std::unique_ptr<well_log> d = r.td_make_depth_trace(&t, &td, step);
        if (d) return std::move(*d);
    }
    err_clear();
    return t;
}

void append_entry(xs_well* well, well_log first, well_log second) {
    xs_curve c;
    c.display[0] = first.desc.values[2];
    c.display[1] = first.desc.values[3];
    c.log = std::move(first);
    c.second = std::move(second);
    well->curves.push_back(std::move(c));
}

long find_time_control(const xs_well* well) {
    for (size_t i = 0; i < well->curves.size(); ++i)
        if (well->curves[i].log.desc.flags2 & f2_time_control) return static_cast<long>(i);
    return -1;
}

// Appends the time-depth curves; the index of the last 5020 among them, or -1.
long append_td_curves(xs_well* well, std::vector<well_log>& td) {
    long found = -1;
    for (well_log& log : td) {
        if (log.type == CRV_TD_DEPTH) found = static_cast<long>(well->curves.size());
        append_entry(well, std::move(log), well_log{});
    }
    return found;
}

void widen_amplitudes(xs_well* well, const well_log& s) {
    xsec_well_routines r = xsec_well_display();
    if (!r.trace_amp_range) return;
    int32_t high = 0, low = 0;
    r.trace_amp_range(&s, &high, &low);
    well->amp_low = std::min(well->amp_low, low);
    well->amp_high = std::max(well->amp_high, high);
}

struct group_walk {
    r3_handle handle;
    int subkey;
    const well_log* td;
    float step;
    std::optional<int32_t> last_tried;
};

// Reads t's parameters when they are due: false when t is passed over.
bool take_parameters(group_walk& g, xs_well* well, well_log* t) {
    if (!has_parameters(t->type) || (g.last_tried && *g.last_tried == t->instance)) return true;
    g.last_tried = t->instance;
    synth_info info;
    info.instance = t->instance;
    if (WELL_GETP9RECORD(g.handle, &info.p9, t->instance, g.subkey) != 0 || !passes_check(info.p9.values)) {
        err_clear();
        return false;
    }
    take_tails(&info, t);
    well->synth.push_back(std::move(info));
    return true;
}

void append_group(group_walk& g, xs_well* well, std::vector<well_log>& synth, int32_t group) {
    for (well_log& t : synth) {
        if (t.spare != group || !take_parameters(g, well, &t)) continue;
        well_log depth = depth_copy(t, *g.td, g.step);
        append_entry(well, std::move(depth), t);
    }
}

void link_synth_info(xs_well* well) {
    for (xs_curve& c : well->curves) {
        if (!has_parameters(c.type()) || c.synth_index != -1) continue;
        for (size_t i = 0; i < well->synth.size(); ++i)
            if (well->synth[i].instance == c.log.instance) {
                c.synth_index = static_cast<int32_t>(i);
                break;
            }
    }
}

void append_reversed(xs_well* well, int type, const char* format) {
    size_t n = well->curves.size();
    for (size_t i = 0; i < n; ++i) {
        if (well->curves[i].type() != type || well->curves[i].copy) continue;
        xs_curve c = well->curves[i];
        c.copy = 1;
        std::snprintf(c.log.desc.name, sizeof c.log.desc.name, format, static_cast<int>(c.log.instance));
        well->curves.push_back(std::move(c));
    }
}

// Whether a reference whose traces did not load names a file that is gone
// or is no SEG-Y file, as the SEG-Y reader tells; any other failure (a file
// that does not open, or one whose headers or traces are not read) keeps
// the reference. why: the reason a file that does not open gives.
bool file_gone(const xsec_well_routines& r, const segy_ref& ref, std::string* why) {
    return r.segy_file_gone && r.segy_file_gone(ref.path, why);
}

// Why the traces of a file that is there cannot be read: why it does not
// open; else the first report on the stack, its reason; else the SEG-Y
// reader has shown why it refuses the file.
void tell_unreadable(const segy_ref& ref, const std::string& why) {
    const err_entry* first = err_entry_at(0);
    std::string reason = first && first->message ? first->message : "";
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    if (!why.empty()) reason = "The file does not open: " + why;
    if (reason.empty()) reason = "The SEG-Y reader refused the file, as it has shown.";
    const std::string text = std::string("Could not read the traces of SEGY file ") + ref.path + "\n\n" + reason;
    plat::message_box(0, text.c_str(), segy_caption, plat::mb_ok | plat::mb_iconwarning);
}

bool ask_remove(const segy_ref& ref) {
    std::string text = std::string("Could not open SEGY file ") + ref.path +
                       "\n\nDo you want to remove this SEGY file reference from the well file?";
    return plat::message_box(0, text.c_str(), segy_caption, plat::mb_yesno | plat::mb_iconwarning) == plat::id_yes;
}

} // namespace

void xsec_set_header_builder(xs_header_builder_fn builder) { header_builder.store(builder); }

void readwell(r3_handle handle, xs_well* well) {
    xs_header_builder_fn build = header_builder.load();
    if (!build) return;
    ddinfo_entry* entries = nullptr;
    int count = well_get_db(handle, &entries);
    if (err_code()) {
        err_clear();
        count = 0;
    }
    well->header = build(&well->info, entries, std::max(count, 0));
    std::free(entries);
    if (!well->header) err_trace("readwell", "%s", "Error reading well header & data dictionary information");
}

void check_segy_refs(r3_handle handle, xs_well* well, int slot) {
    std::vector<segy_ref> refs;
    int n = well_getallsegy(handle, &refs, xsec_segy_set(slot));
    if (err_code() || n <= 0) {
        err_clear();
        return;
    }
    xsec_well_routines r = xsec_well_display();
    if (!r.get_segy_curve) return;   // nothing can read them here: they stay as they are
    for (segy_ref& ref : refs) {
        size_t before = well->curves.size();
        int rc = r.get_segy_curve(well, &ref);
        if (rc != -1 && !err_code() && well->curves.size() > before) {
            // A reader that keeps the reference it read with has put it at
            // the curve's slot; otherwise the stored one is kept.
            xs_curve& added = well->curves.back();
            if (added.segy_slot < 0 || static_cast<size_t>(added.segy_slot) >= well->segy.size()) {
                added.segy_slot = static_cast<int32_t>(well->segy.size());
                well->segy.push_back(ref);
            }
            continue;
        }
        // Only a file that is gone or no SEG-Y file is offered for removal;
        // any other keeps its reference, and the user is told why.
        if (std::string why; !file_gone(r, ref, &why)) {
            tell_unreadable(ref, why);
            err_clear();
            continue;
        }
        err_clear();
        if (!ask_remove(ref)) continue;
        if (R3DELETE(handle, SEGY_REF_KIND, ref.key, xsec_segy_set(slot)) != 0 || err_code()) {
            plat::message_box(0, "Error removing SEGY file references.", segy_caption, plat::mb_ok | plat::mb_iconwarning);
            err_clear();
        }
    }
}

void append_synth_info(r3_handle handle, xs_well* well, int slot) {
    long control = find_time_control(well);
    if (control < 0) {
        err_trace(synth_name, "%s", "ERROR: Retrieveing time control curve");
        return;
    }
    float step = well->curves[static_cast<size_t>(control)].log.desc.step;
    int subkey = xsec_synth_set(slot);
    std::vector<well_log> td;
    well_gettdcurve(handle, CRV_GET_ALL, &td, subkey);
    if (err_code()) {
        err_trace(synth_name, "%s", "ERROR: Retrieveing time/depth curves");
        return;
    }
    long td_index = append_td_curves(well, td);
    if (td_index < 0) {
        err_trace(synth_name, "%s", "ERROR: Retrieveing time to depthcurve");
        return;
    }
    std::vector<well_log> synth;
    WELL_GETALLCURVE(handle, CRV_GET_ALL, &synth, subkey);
    if (err_code()) {
        err_trace(synth_name, "%s", "ERROR: Retrieveing synthetic curves");
        return;
    }
    // The T/D curve is copied: appending entries moves the well's curves.
    const well_log td_curve = well->curves[static_cast<size_t>(td_index)].log;
    group_walk walk{handle, subkey, &td_curve, step, std::nullopt};
    for (const well_log& s : synth) {
        if (!is_panel_source(s.type)) continue;
        widen_amplitudes(well, s);
        if (has_xs_curve(well, s.type, s.instance)) continue;
        append_group(walk, well, synth, s.spare);
    }
    for (synth_info& info : well->synth) {
        info.amp_low = well->amp_low;
        info.amp_high = well->amp_high;
    }
    link_synth_info(well);
    append_reversed(well, 5002, "(%d)Reverse");
    append_reversed(well, 5026, "(%d)Rev. Phase Panel");
    append_reversed(well, 5027, "(%d)Rev. Freq. Panel");
}

int has_xs_curve(const xs_well* well, int type, int instance) {
    for (const xs_curve& c : well->curves)
        if (c.second.type == type && c.second.instance == instance) return 1;
    return 0;
}

void write_xsec_synfo(r3_handle handle, xs_well* well, int slot) {
    for (const synth_info& info : well->synth) {
        bool held = std::any_of(well->curves.begin(), well->curves.end(),
                                [&](const xs_curve& c) { return c.log.instance == info.instance && !c.copy; });
        if (held) WELL_PUTP9RECORD(handle, &info.p9, info.instance, xsec_synth_set(slot));
    }
}

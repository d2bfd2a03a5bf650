// Reading, saving and releasing the wells of a cross section.
//
// What must stay true: a well saved and read back holds what it held; the
// reader leaves nothing it filled unowned when it stops at a fault.
#include "store/xsection/xsec_wells.h"

#include "store/base/errors.h"
#include "store/well/well_header_records.h"
#include "store/well/well_record_io.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* reader_name = "read_well_data()";
constexpr const char* saver_name = "save_well_data()";
// One less than the size of the text array, so index text_max is still inside it and is kept for
// the closing NUL.
constexpr int text_max = 1023;

int kind_of(const xs_curve* c) { return c->type(); }

// The step's fault, if any, traced with its text.
bool failed(const char* name, const char* text) {
    // Looks at the fault state left by the call just before, so it has to follow each step
    // directly; a call that clears faults in between would hide the failure.
    if (!err_code()) return false;
    err_trace(name, "%s", text);
    return true;
}

// The buffer is zeroed first, so a slot without a text record yields an empty string and a short
// record is already terminated.
void read_text(r3_handle handle, xs_well* well, int slot) {
    std::memset(well->text, 0, sizeof well->text);
    well_io::parts p;
    // Copies at most text_max bytes: a record of 2000 bytes is cut to 1023, one of 10 bytes is
    // taken whole.
    if (well_io::read_one(handle, REC_WELL_TEXT, 1, slot, reader_name, &p) == well_io::found::one)
        std::memcpy(well->text, p.header.data(), std::min<size_t>(p.header.size(), text_max));
    // A fault left standing here would be taken by the caller's next check for a failure of
    // well_gettops.
    err_clear();
    well->text[text_max] = '\0';
}

void write_text(r3_handle handle, const xs_well* well, int slot) {
    // The bound keeps the scan inside the array even when the text has no NUL.
    size_t length = strnlen(well->text, text_max);
    std::vector<uint8_t> header(well->text, well->text + length);
    // An emptied text removes its record; otherwise the text of an earlier save would come back on
    // the next read.
    if (header.empty())
        well_io::remove(handle, REC_WELL_TEXT, 1, slot);
    else
        well_io::write(handle, REC_WELL_TEXT, 1, slot, header, {}, saver_name, "");
    err_clear();   // the text is optional: its fault does not stop the save
}

// Curves of these kinds are stored through their copy in time, which is why write_xsec_synth
// writes second and not log.
bool has_second_copy(const xs_curve& c) { return is_synth_curve(&c) || is_refl_curve(&c); }

// The header record with its location list, or one built from the
// attribute entries: false with the fault traced.
bool read_header(r3_handle handle, xs_well* well, int slot) {
    // A null header without a fault means there is no record to use, and readwell takes over
    // further down.
    well->header = well_getheader(handle, slot);
    if (failed(reader_name, "well_getheader()")) return false;
    if (well->header) {
        // The location list is read separately and hung on the header. If that fails, the header
        // stays in the well, where free_xsec_well releases it.
        well->header->loc_list = well_getddheader(handle, slot);
        return !failed(reader_name, "well_getheader()");
    }
    readwell(handle, well);
    return !failed(reader_name, "Cannot complete missing well header information");
}

// Compares the first copy of each curve (log), not second, and returns the first match in array
// order, or -1.
long curve_index(const xs_well* well, int32_t type, int32_t instance) {
    for (size_t i = 0; i < well->curves.size(); ++i)
        if (well->curves[i].log.type == type && well->curves[i].log.instance == instance) return static_cast<long>(i);
    return -1;
}

// Ties each fill between two curves to them: the first by name, the second
// by its place in the curve array.
void link_fills(xs_well* well) {
    for (crv_fill& f : well->fills) {
        // Only fills whose int 3 is above 1 refer to two curves; the others keep their unstored
        // fields as they came.
        if (f.ints3_4[0] <= 1) continue;
        std::memset(f.unstored_a, 0, sizeof f.unstored_a);
        long first = curve_index(well, f.ints1_2[0], f.ints1_2[1]);
        if (first >= 0) {
            const char* name = well->curves[static_cast<size_t>(first)].log.desc.name;
            // Copies at most the field size less one, so the zeroed last byte ends the name. A
            // first curve that is not found leaves the name empty.
            std::memcpy(f.unstored_a, name, strnlen(name, sizeof f.unstored_a - 1));
        }
        // The index holds only while the curve array keeps its order, so linking has to come after
        // the curves are complete.
        f.unstored_b[0] = static_cast<int32_t>(curve_index(well, f.ints5_6[0], f.ints5_6[1]));
    }
}

// The reference of a seismic curve, written with the values the curve
// holds; its amplitude is stored x 1000 and is back as it was afterwards
// whatever the write did.
void write_segy_ref(r3_handle handle, xs_well* well, const xs_curve& c, int slot) {
    // A curve without a reference has slot -1; that, or a slot past the end of the array, writes
    // nothing.
    if (c.segy_slot < 0 || static_cast<size_t>(c.segy_slot) >= well->segy.size()) return;
    segy_ref& ref = well->segy[static_cast<size_t>(c.segy_slot)];
    // Unlike the amplitude, the two times stay changed in memory after the write.
    ref.start_time = c.second.desc.values[6];
    ref.end_time = c.second.desc.values[7];
    const float amplitude = ref.amplitude;
    ref.amplitude = amplitude * 1000.0f;
    well_putsegy(handle, &ref, xsec_segy_set(slot));
    // Puts the saved value back instead of dividing by 1000: 2.5 goes out as 2500 and is exactly
    // 2.5 again, with no rounding that could build up over repeated saves.
    ref.amplitude = amplitude;
}

bool write_header(r3_handle handle, xs_well* well, int slot) {
    // A well without a header counts as written, so the save goes on.
    if (!well->header) return true;
    well_putheader(handle, well->header, slot);
    if (failed(saver_name, "After well_putheader()")) return false;
    if (well->header->loc_list) well_putddheader(handle, well->header->loc_list, slot);
    return !failed(saver_name, "After well_putddheader()");
}

} // namespace

// The member initializers run first, so the assignment starts from an empty well with a null
// header and its release step has nothing to free.
xs_well::xs_well(xs_well&& other) noexcept { *this = std::move(other); }

xs_well& xs_well::operator=(xs_well&& other) noexcept {
    // Without this test a self-move would release the contents before moving them.
    if (this == &other) return *this;
    // The header is a raw owned pointer; overwriting it without this release would leak the old
    // one.
    free_xsec_well(this);
    info = other.info;
    curves = std::move(other.curves);
    tops = std::move(other.tops);
    tvd = std::move(other.tvd);
    active_cshot = std::move(other.active_cshot);
    value2 = other.value2;
    std::memcpy(text, other.text, sizeof text);
    track_control = std::move(other.track_control);
    survey = std::move(other.survey);
    // The source must lose its pointer, or both destructors would free the same header.
    header = std::exchange(other.header, nullptr);
    cshots = std::move(other.cshots);
    amp_low = other.amp_low;
    amp_high = other.amp_high;
    fills = std::move(other.fills);
    ann_header = std::move(other.ann_header);
    ann_footer = std::move(other.ann_footer);
    synth = std::move(other.synth);
    segy = std::move(other.segy);
    return *this;
}

xs_well::~xs_well() { free_xsec_well(this); }

// Runs step by step and checks for a fault after each required one. The text, the synthetics and
// the SEG-Y references are optional: their faults are cleared and the well is kept.
void read_well_data(r3_handle handle, xs_well* well, int slot) {
    well_io::guarded(reader_name, [&] {
        WELL_GETINFO(handle, &well->info, slot);
        if (failed(reader_name, "ERROR: Retrieveing well header data")) return;
        read_text(handle, well, slot);
        well->tops = well_gettops(handle, slot);
        if (failed(reader_name, "After well_gettops()")) return;
        well->tvd = well_gettvd(handle, slot);
        if (failed(reader_name, "After well_gettvd()")) {
            well->tops.reset();
            return;
        }
        well->cshots = well_getallcshot(handle, slot, &well->active_cshot);
        if (failed(reader_name, "After well_getcshot()")) {
            well->tvd.reset();
            well->tops.reset();
            return;
        }
        well->survey = well_getdeviation(handle, slot);
        if (failed(reader_name, "After well_getdeviation()")) return;
        well->fills = well_getcrvfill(handle, nullptr, slot);
        if (failed(reader_name, "Error reading curve fills")) return;

        // The curves are collected in a local list, so a fault while reading them or the header
        // returns before the well's curve array is touched.
        std::vector<well_log> logs;
        WELL_GETALLCURVE(handle, CRV_GET_ALL, &logs, slot);
        if (err_code()) {
            err_show_clear(reader_name, 3000008, "", nullptr);
            well->tvd.reset();
            well->tops.reset();
            well->active_cshot.reset();
            return;
        }
        if (!read_header(handle, well, slot)) return;
        well->curves.clear();
        well->curves.reserve(logs.size());
        for (well_log& log : logs) {
            xs_curve c;
            // The display values are taken from the descriptor before the log is moved away in the
            // next step.
            c.display[0] = log.desc.values[2];
            c.display[1] = log.desc.values[3];
            c.log = std::move(log);
            well->curves.push_back(std::move(c));
        }
        append_synth_info(handle, well, slot);
        // Cleared so that a fault of the synthetics does not reach the SEG-Y step.
        err_clear();
        check_segy_refs(handle, well, slot);
        err_clear();
        // Sized only now, after the steps that may change the number of curves, to keep one entry
        // per curve.
        well->track_control.assign(well->curves.size(), 0);
        link_fills(well);
    });
}

void save_well_data(r3_handle handle, xs_well* well, int slot) {
    well_io::guarded(saver_name, [&] {
        well_putinfo(handle, &well->info, slot);
        if (failed(saver_name, "After well_putinfo()")) return;
        write_text(handle, well, slot);
        if (well->tops) {
            well_puttops(handle, well->tops.get(), slot);
            if (failed(saver_name, "After well_puttops()")) return;
        }
        // The header's fault is caught here, where it happens.
        if (!write_header(handle, well, slot)) return;
        if (well->tvd) {
            well_puttvd(handle, well->tvd.get(), slot);
            if (failed(saver_name, "After well_puttvd()")) return;
        }
        if (well->cshots) {
            well_putallcshot(handle, well->cshots.get(), slot);
            if (failed(saver_name, "After well_putcshot()")) return;
        }
        // Without a survey the stored record is removed, so that an earlier deviation is not read
        // back into this well.
        if (well->survey) {
            well_putdeviation(handle, well->survey.get(), slot);
            if (failed(saver_name, "After well_putdeviation()")) return;
        } else if (well_io::remove(handle, REC_DEVIATION, 1, slot) != 0) {
            // The failure shows in the return value of remove, so it is traced directly and not
            // through failed().
            err_trace(saver_name, "%s", "After well_putdeviation()");
            return;
        }
        if (!well->fills.empty()) {
            well_putcrvfill(handle, static_cast<int>(well->fills.size()), well->fills.data(), slot);
            if (failed(saver_name, "Error writing curve fills")) return;
        }
        // Sorts the curves by kind. Seismic curves store only their reference; synthetic,
        // reflectivity and time-depth curves are left to the functions called after the loop,
        // which use another data set. For slot 3 that set is 3 x 100 + 9999 = 10299. The rest go
        // under the slot itself.
        for (xs_curve& c : well->curves) {
            if (c.copy) continue;
            if (is_seismic_curve(&c))
                write_segy_ref(handle, well, c, slot);
            else if (!is_synth_curve(&c) && !is_td_curve(&c) && !is_refl_curve(&c))
                well_putcurve(handle, CRV_PUT_ALL, &c.log, slot);
            if (failed(saver_name, "Failed well_putcurve()")) return;
        }
        write_xsec_synth(handle, well, slot);
        if (failed(saver_name, "Failed write_xsec_synth()")) return;
        write_xsec_td_curves(handle, well, slot);
        if (failed(saver_name, "Failed write_xsec_td_curves()")) return;
        write_xsec_synfo(handle, well, slot);
        failed(saver_name, "Failed write_xsec_synfo()");
    });
}

// A reversed copy shares its synthetic's record: only the synthetic is written.
void write_xsec_synth(r3_handle handle, xs_well* well, int slot) {
    // Does not stop at a fault; the caller checks once after the loop.
    for (xs_curve& c : well->curves)
        if (has_second_copy(c) && !c.copy) well_putcurve(handle, CRV_PUT_ALL, &c.second, xsec_synth_set(slot));
}

void write_xsec_td_curves(r3_handle handle, xs_well* well, int slot) {
    for (xs_curve& c : well->curves)
        if (is_td_curve(&c)) well_putcurve(handle, CRV_PUT_ALL, &c.log, xsec_synth_set(slot));
}

// Serves the destructor, move assignment and outside callers. A second call finds null pointers
// and empty lists and does nothing more. The info, text, value2, amp_low and amp_high keep their
// values.
void free_xsec_well(xs_well* well) {
    well->curves.clear();
    well->track_control.clear();
    well->tops.reset();
    well->tvd.reset();
    well->active_cshot.reset();
    well->cshots.reset();
    well->survey.reset();
    if (well->header) well_freeheader(well->header);
    // Cleared because the destructor calls this function again and would otherwise free the header
    // twice.
    well->header = nullptr;
    well->fills.clear();
    well->ann_header.reset();
    well->ann_footer.reset();
    well->synth.clear();
    well->segy.clear();
}

int is_seismic_curve(const xs_curve* c) { return kind_of(c) == 5005 || kind_of(c) == 5036; }
int is_td_curve(const xs_curve* c) { return kind_of(c) == CRV_TD_DEPTH || kind_of(c) == CRV_TD_TIME; }

int is_refl_curve(const xs_curve* c) {
    int t = kind_of(c);
    // The flag bit together with a positive spare value makes a curve count here whatever its
    // type, so this test can overlap the other kinds. The save loop therefore depends on asking
    // for seismic curves first.
    return t == 5003 || t == 5008 || ((c->log.desc.flags1 & 0x1000) != 0 && c->log.spare > 0);
}

int is_synth_curve(const xs_curve* c) {
    switch (kind_of(c)) {
    case 5002: case 5004: case 5009: case 5025: case 5026: case 5027: case 5028: return 1;
    default: return 0;
    }
}

// Searches from the end and trusts the last seismic curve to hold the highest slot: slots 0, 1, 2
// give 3. A last seismic curve without a reference (-1) gives 0.
int next_segy_slot(const xs_well* well) {
    for (auto it = well->curves.rbegin(); it != well->curves.rend(); ++it)
        if (is_seismic_curve(&*it)) return it->segy_slot + 1;
    return 0;
}

// The pointer leads into the curve array, so adding or removing curves can invalidate it.
xs_curve* find_td_curve(xs_well* well) {
    for (xs_curve& c : well->curves)
        if (c.type() == CRV_TD_DEPTH) return &c;
    return nullptr;
}

// Reading, saving and releasing the wells of a cross section.
//
// What must stay true: a well saved and read back holds what it held; the
// reader leaves nothing it filled unowned when it stops at a fault.
#include "store/xsection/xsec_wells.h"

#include "store/base/errors.h"
#include "store/well/well_record_io.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* reader_name = "read_well_data()";
constexpr const char* saver_name = "save_well_data()";
constexpr int text_max = 1023;

int kind_of(const xs_curve* c) { return c->type(); }

// The step's fault, if any, traced with its text.
bool failed(const char* name, const char* text) {
    if (!err_code()) return false;
    err_trace(name, "%s", text);
    return true;
}

void read_text(r3_handle handle, xs_well* well, int slot) {
    std::memset(well->text, 0, sizeof well->text);
    well_io::parts p;
    if (well_io::read_one(handle, REC_WELL_TEXT, 1, slot, reader_name, &p) == well_io::found::one)
        std::memcpy(well->text, p.header.data(), std::min<size_t>(p.header.size(), text_max));
    err_clear();
    well->text[text_max] = '\0';
}

void write_text(r3_handle handle, const xs_well* well, int slot) {
    size_t length = strnlen(well->text, text_max);
    std::vector<uint8_t> header(well->text, well->text + length);
    if (header.empty())
        well_io::remove(handle, REC_WELL_TEXT, 1, slot);
    else
        well_io::write(handle, REC_WELL_TEXT, 1, slot, header, {}, saver_name, "");
    err_clear();   // the text is optional: its fault does not stop the save
}

bool has_second_copy(const xs_curve& c) { return is_synth_curve(&c) || is_refl_curve(&c); }

} // namespace

xs_well::xs_well(xs_well&& other) noexcept { *this = std::move(other); }

xs_well& xs_well::operator=(xs_well&& other) noexcept {
    if (this == &other) return *this;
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
    header = std::exchange(other.header, nullptr);
    cshots = std::move(other.cshots);
    amp_low = other.amp_low;
    amp_high = other.amp_high;
    return *this;
}

xs_well::~xs_well() { free_xsec_well(this); }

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

        std::vector<well_log> logs;
        WELL_GETALLCURVE(handle, CRV_GET_ALL, &logs, slot);
        if (err_code()) {
            err_show_clear(reader_name, 3000008, "", nullptr);
            well->tvd.reset();
            well->tops.reset();
            well->active_cshot.reset();
            return;
        }
        well->curves.clear();
        well->curves.reserve(logs.size());
        for (well_log& log : logs) {
            xs_curve c;
            c.display[0] = log.desc.values[2];
            c.display[1] = log.desc.values[3];
            c.log = std::move(log);
            well->curves.push_back(std::move(c));
        }
        well->track_control.assign(well->curves.size(), 0);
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
        if (well->tvd) {
            well_puttvd(handle, well->tvd.get(), slot);
            if (failed(saver_name, "After well_puttvd()")) return;
        }
        if (well->cshots) {
            well_putallcshot(handle, well->cshots.get(), slot);
            if (failed(saver_name, "After well_putcshot()")) return;
        }
        if (well->survey) {
            well_putdeviation(handle, well->survey.get(), slot);
            if (failed(saver_name, "After well_putdeviation()")) return;
        } else if (well_io::remove(handle, REC_DEVIATION, 1, slot) != 0) {
            err_trace(saver_name, "%s", "After well_putdeviation()");
            return;
        }
        for (xs_curve& c : well->curves) {
            if (is_synth_curve(&c) || is_seismic_curve(&c) || is_td_curve(&c) || is_refl_curve(&c)) continue;
            well_putcurve(handle, CRV_PUT_ALL, &c.log, slot);
            if (failed(saver_name, "Failed well_putcurve()")) return;
        }
        write_xsec_synth(handle, well, slot);
        if (failed(saver_name, "Failed write_xsec_synth()")) return;
        write_xsec_td_curves(handle, well, slot);
        failed(saver_name, "Failed write_xsec_td_curves()");
    });
}

void write_xsec_synth(r3_handle handle, xs_well* well, int slot) {
    for (xs_curve& c : well->curves)
        if (has_second_copy(c)) well_putcurve(handle, CRV_PUT_ALL, &c.second, xsec_synth_set(slot));
}

void write_xsec_td_curves(r3_handle handle, xs_well* well, int slot) {
    for (xs_curve& c : well->curves)
        if (is_td_curve(&c)) well_putcurve(handle, CRV_PUT_ALL, &c.log, xsec_synth_set(slot));
}

void free_xsec_well(xs_well* well) {
    well->curves.clear();
    well->track_control.clear();
    well->tops.reset();
    well->tvd.reset();
    well->active_cshot.reset();
    well->cshots.reset();
    well->survey.reset();
    if (well->header) well_freeheader(well->header);
    well->header = nullptr;
}

int is_seismic_curve(const xs_curve* c) { return kind_of(c) == 5005 || kind_of(c) == 5036; }
int is_td_curve(const xs_curve* c) { return kind_of(c) == CRV_TD_DEPTH || kind_of(c) == CRV_TD_TIME; }

int is_refl_curve(const xs_curve* c) {
    int t = kind_of(c);
    return t == 5003 || t == 5008 || ((c->log.desc.flags1 & 0x1000) != 0 && c->log.spare > 0);
}

int is_synth_curve(const xs_curve* c) {
    switch (kind_of(c)) {
    case 5002: case 5004: case 5009: case 5025: case 5026: case 5027: case 5028: return 1;
    default: return 0;
    }
}

int next_segy_slot(const xs_well* well) {
    for (auto it = well->curves.rbegin(); it != well->curves.rend(); ++it)
        if (is_seismic_curve(&*it)) return it->segy_slot + 1;
    return 0;
}

xs_curve* find_td_curve(xs_well* well) {
    for (xs_curve& c : well->curves)
        if (c.type() == CRV_TD_DEPTH) return &c;
    return nullptr;
}

// The save of a Reformat run: every record of the run into the well file,
// in a fixed order (info, header, location list, attributes and dictionary,
// curves, check shots, TVD, tops, deviation). Only curve kinds the import
// makes are written: log curve types (5500 and above) and text curves.
//
// The run reaches this point only after all its checks have passed, so the
// well file changes here and nowhere earlier: existing curves the user
// chose to overwrite are deleted here too, once the new curves are in.
#include "import/reformat/reformat_steps.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_header_records.h"

#include <algorithm>

namespace {

constexpr int text_curve_type = 5006;
constexpr int first_log_curve_type = 5500;

bool written_curve(const well_log& log) {
    return log.type >= first_log_curve_type || log.type == text_curve_type;
}

// Create or open, then the info record; the handle or -1 with the code to
// report.
r3_handle open_for_save(reformat_state& s, int& code) {
    if (path_access(s.well_path, 0) != 0) {
        r3_handle h = well_create(s.well_path, &s.info);
        code = ERR_CREATE;
        return h;
    }
    r3_handle h = WELL_OPEN(s.well_path, R3_MODE_READWRITE);
    if (h <= 0) {
        code = ERR_OPEN;
        return -1;
    }
    well_putinfo(h, &s.info, WELL_DATA_SET);
    code = ERR_WRITE;
    if (err_code() != 0) {
        well_close(h);
        return -1;
    }
    return h;
}

// The header, its location list, the attribute entries and the location
// system's dictionary.
bool write_description(r3_handle h, reformat_state& s) {
    if (s.header) {
        well_putheader(h, s.header, WELL_DATA_SET);
        if (s.header->loc_list) well_putddheader(h, s.header->loc_list, WELL_DATA_SET);
    }
    if (s.entry_count > 0 && s.dict.header.field_count >= 1) {
        well_put_db(h, s.entries, s.entry_count);
        DD_PUT_REC(h, REC_WELL_DD, &s.dict);
    }
    return err_code() == 0;
}

// Existing curves the label step chose to overwrite, with their companions,
// once the new curves are written: a new curve that took an overwritten
// curve's place (same type and instance) has replaced it already, and a
// failed write never leaves the well without the curve it was to replace.
bool delete_overwritten_curves(r3_handle h, reformat_state& s) {
    for (const curve_record_key& key : label_set_deletions(s.labels)) {
        auto same_key = [&](const well_log& log) {
            return written_curve(log) && log.type == key.type && log.instance == key.instance;
        };
        if (std::any_of(s.curves.begin(), s.curves.end(), same_key)) continue;
        R3DELETE(h, key.type, key.instance, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return true;
}

bool write_curves(r3_handle h, reformat_state& s) {
    for (well_log& log : s.curves) {
        if (!written_curve(log)) continue;
        well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return delete_overwritten_curves(h, s);
}

bool write_tables(r3_handle h, reformat_state& s) {
    if (!s.cshots.sets.empty()) {
        well_putallcshot(h, &s.cshots, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.tvd.rows.empty()) {
        well_puttvd(h, &s.tvd, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.tops.tops.empty()) {
        well_puttops(h, &s.tops, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    if (!s.survey.stations.empty()) {
        well_putdeviation(h, &s.survey, WELL_DATA_SET);
        if (err_code() != 0) return false;
    }
    return true;
}

} // namespace

void sav_well(reformat_state& s) {
    int code = 0;
    r3_handle h = open_for_save(s, code);
    if (h <= 0) {
        err_warn("sav_well", code, s.well_path, nullptr);
        return;
    }
    const bool saved = write_description(h, s) && write_curves(h, s) && write_tables(h, s);
    well_close(h);
    if (!saved) err_warn("sav_well", ERR_WRITE, s.well_path, nullptr);
}

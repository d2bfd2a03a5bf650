// Trace curves of a well read from the SEG-Y files its references name.
#include "display/seismic/segy_well_readers.h"

#include "display/seismic/segy_trace_source.h"
#include "display/seismic/trace_headers.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_samples.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int CRV_SEISMIC_TYPE = 5005;

// The well's time-depth pair: one-way times at regular depths (5020) and
// depths at regular two-way times (5021).
struct td_pair {
    // Both pointers borrow from the well's curve vector. Appending a curve may move its elements,
    // so neither may be used after append_curve.
    const well_log* depth_to_time = nullptr;
    const well_log* time_to_depth = nullptr;
};

struct amplitude_range {
    int32_t low = 0, high = 0;
};

// The display amplitude range of new traces; the earlier build has none and
// leaves the well's range as it was.
std::optional<amplitude_range> traces_amplitude_range(const well_log* time) {
    if constexpr (earlier_build) {
        // An empty result makes get_segy_traces skip the widening of the well's amplitude range.
        return std::nullopt;
    } else {
        amplitude_range r;
        trace_amp_range(time, &r.high, &r.low);
        return r;
    }
}

// The first curve of the type wins, and null means there is none. The pointer goes into the well's
// vector and lasts only until that vector grows.
const well_log* find_curve(const xs_well* well, int type) {
    for (const xs_curve& c : well->curves)
        if (c.log.type == type) return &c.log;
    return nullptr;
}

// Both curves, with samples and steps to convert by; else the reader's
// fault on the stack.
bool find_td_pair(const char* reader, const xs_well* well, td_pair* td) {
    td->depth_to_time = find_curve(well, CRV_TD_DEPTH);
    td->time_to_depth = find_curve(well, CRV_TD_TIME);
    // Presence alone is not enough: the time curve's step becomes the step that time traces are
    // resampled to, and the depth curve's step that of the depth copy, so zero or negative steps
    // are refused.
    const bool usable = td->depth_to_time && td->time_to_depth && td::sample_count(td->depth_to_time) > 0 &&
                        td::sample_count(td->time_to_depth) > 0 && td->depth_to_time->desc.step > 0 &&
                        td::time_step(td->time_to_depth) > 0;
    if (!usable) err_set(reader, ERR_INTERNAL, "The well has no usable time-depth curves (5020 and 5021).", nullptr);
    return usable;
}

// Counts over all seismic curves of the well, not one type: instances 2 and 5 give 6, and a well
// without any gives 1.
int next_instance(const xs_well* well) {
    int highest = 0;
    for (const xs_curve& c : well->curves)
        if (is_seismic_curve(&c)) highest = std::max(highest, c.log.instance);
    return highest + 1;
}

// The reference as the well keeps it after reading.
segy_ref reference_copy(const segy_ref& ref, const segy_source& f, int one_signed, int instance) {
    segy_ref copy = ref;
    // The amplitude goes from thousandths to a plain factor in the copy only, so the caller's
    // reference can be read again without being scaled twice.
    copy.amplitude = ref.amplitude / 1000.0f;
    if (one_signed) copy.variable_area = 0;
    // The type in use after the float choice was applied, which may differ from the choice the
    // reference came with.
    copy.sample_type = f.type;
    // The key equals the curve's instance and ties the reference to its curve; get_segy_curve has
    // to change them together.
    copy.key = instance;
    return copy;
}

// The elevation of depth zero of the well, in the unit given.
float reference_elevation(const xs_well* well, int unit) {
    // The header's elevation wins, with its own unit flag; the info record serves only a well
    // without a header.
    if (well->header) return conv_depth_units(well->header->units ? 1 : 0, well->header->kb, unit);
    return conv_depth_units(well->info.units ? 1 : 0, well->info.kb, unit);
}

void widen_depth_range(xs_well* well, const well_log& depth) {
    const int unit = well->info.units ? 1 : 0;
    const int from = depth.desc.depth_units ? 1 : 0;
    well->info.top_depth = std::min(well->info.top_depth, conv_depth_units(from, depth.desc.top_depth, unit));
    well->info.bottom_depth = std::max(well->info.bottom_depth, conv_depth_units(from, depth.desc.bottom_depth, unit));
}

// Appends the curve pair and its reference; the new curve's index.
int32_t append_curve(xs_well* well, well_log&& depth, well_log&& time, const segy_ref& copy) {
    // Takes over both curves, so whatever the caller still needs from them must be read before
    // this call.
    xs_curve entry;
    entry.log = std::move(depth);
    entry.second = std::move(time);
    entry.segy_slot = next_segy_slot(well);
    // The slot may lie past the end of the table, which then grows with blank references up to it:
    // slot 3 in a table of 2 makes it 4 long.
    if (well->segy.size() <= size_t(entry.segy_slot)) well->segy.resize(size_t(entry.segy_slot) + 1, segy_ref{});
    well->segy[size_t(entry.segy_slot)] = copy;
    well->curves.push_back(std::move(entry));
    return static_cast<int32_t>(well->curves.size() - 1);
}

// Per-trace values of our writer's time files: static shifts and the
// samples each trace holds.
void keep_writer_values(const raw_traces& raw, int32_t i, const segy_source& f, float step, int32_t made,
                        well_log* c) {
    // Valid only when the range was read with headers, which get_segy_traces requests just for
    // files with the marker.
    const uint8_t* header = raw.header(i);
    (*c->trace_values1)[size_t(i)] = segy_trace_static(header, f.swap);
    (*c->trace_lengths)[size_t(i)] = segy_trace_samples(header, f.swap, f.exact_interval(), step, made);
}

bool fill_time_traces(const char* reader, const raw_traces& raw, const segy_source& f, bool maker, float step,
                      well_log* c) {
    // Without the marker both arrays stay absent and every trace counts as sample_count long. The
    // display's reader differs: it records a length for each trace of any file.
    if (maker) {
        c->trace_values1.emplace(size_t(raw.count), 0.0f);
        c->trace_lengths.emplace(size_t(raw.count), 0u);
    }
    int32_t made = 0;
    for (int32_t i = 0; i < raw.count; ++i) {
        // Microseconds become milliseconds on both sides, so 4000 and 2000 are passed as 4.0 and
        // 2.0 and the samples roughly double.
        if (!resample_trace(reader, raw.trace(i, f.samples), f.samples, float(f.exact_interval() / 1000.0), step / 1000.0f,
                            &c->traces[size_t(i)], &made))
            return false;
        // Has to follow the resampling, since the count just made is one of its inputs.
        if (maker) keep_writer_values(raw, i, f, step, made, c);
    }
    c->sample_count = made;
    return true;
}

bool fill_depth_traces(const char* reader, const raw_traces& raw, const segy_source& f, float step, float new_step,
                       well_log* c) {
    // The count is stored only after the last trace, so a curve whose filling failed keeps its old
    // sample_count; the callers drop such a curve.
    int32_t made = 0;
    for (int32_t i = 0; i < raw.count; ++i)
        if (!resample_trace(reader, raw.trace(i, f.samples), f.samples, step, new_step, &c->traces[size_t(i)], &made))
            return false;
    c->sample_count = made;
    return true;
}

// What both readers begin with: a well and a reference, the well's
// time-depth pair and the SEG-Y file open. False with the fault on the stack.
bool open_reader(const char* reader, xs_well* well, const segy_ref* ref, td_pair* td, segy_source* f) {
    if (!well || !ref) {
        err_set(reader, ERR_INTERNAL, nullptr, nullptr);
        return false;
    }
    // The time-depth pair is checked first, so a well that cannot convert traces never has its
    // file opened.
    return find_td_pair(reader, well, td) &&
           open_trace_source(reader, ref->path, ref->sample_type, ref->first_trace, ref->last_trace, f) == 0;
}

} // namespace

// Reads the reference's traces into a time curve on the step of the well's 5021 curve, normalises
// it, and derives the depth curve through the 5020 curve. All steps that can report a fault work
// on locals; the well's ranges, references and curves change only after the depth curve is there.
// The index is written on success only.
int get_segy_traces(xs_well* well, const segy_ref* ref, int32_t* index) {
    const char* reader = "get_segy_traces";
    td_pair td;
    segy_source f;
    if (!open_reader(reader, well, ref, &td, &f)) return -1;
    float scalar = 0;
    const bool maker = valid_start_time(f.fh, ref->path, f.swap, 0, f.samples, &scalar, f.bytes) == 1;
    raw_traces raw;
    // Headers cost memory for each trace and are used here only for the writer's values, so other
    // files are read without them.
    if (read_trace_range(reader, ref->path, f, ref->first_trace, ref->last_trace, maker, &raw) != 0) return -1;

    const float step = td::time_step(td.time_to_depth);
    const int instance = next_instance(well);
    well_log time = new_trace_curve(CRV_SEISMIC_TYPE, ref->curve_name, instance, td::index_time, raw.count);
    td::time_start(&time) = ref->start_time;
    // One file interval past the last sample: 500 samples at 4000 microseconds from 0 end at
    // 2000000, whatever step the traces are resampled to.
    td::time_end(&time) = ref->start_time + float(f.samples * f.exact_interval());
    td::time_step(&time) = step;
    if (!fill_time_traces(reader, raw, f, maker, step, &time)) return -1;
    const int one_signed = trace_normalise(&time, raw.count, scalar >= 0.01f);
    // Measured after normalising, so it describes the values that are kept, and before the curve
    // is moved into the well.
    const std::optional<amplitude_range> range = traces_amplitude_range(&time);
    std::unique_ptr<well_log> depth = td_make_depth_trace(&time, td.depth_to_time, td.depth_to_time->desc.step);
    // A fault on the stack counts as failure even when a curve came back.
    if (!depth || err_code()) {
        err_trace(reader, "%s", "Error making depth trace");
        return -1;
    }

    if (range) {
        well->amp_low = std::min(well->amp_low, range->low);
        well->amp_high = std::max(well->amp_high, range->high);
    }
    segy_ref copy = reference_copy(*ref, f, one_signed, instance);
    copy.int18 = 0;
    // The copy records the well's range as just widened, not that of these traces alone: a well at
    // -100 to 100 and traces at -50 to 200 leave -100 to 200 in both.
    copy.amp_low = well->amp_low;
    copy.amp_high = well->amp_high;
    // Must come before the append, which moves the depth curve away.
    widen_depth_range(well, *depth);
    *index = append_curve(well, std::move(*depth), std::move(time), copy);
    return 0;
}

// Builds the depth curve from the file and derives its time copy through the well's existing 5021
// curve, where the display's depth reader makes a new function from the sonic. The well is changed
// only after both curves exist.
int get_segy_depth_traces(xs_well* well, const segy_ref* ref, int32_t* index) {
    const char* reader = "get_segy_depth_traces";
    td_pair td;
    segy_source f;
    if (!open_reader(reader, well, ref, &td, &f)) return -1;
    const float step = segy_depth_step(ref->own_step ? ref->step : float(f.exact_interval()));
    // The negated test also refuses a step that is not a number.
    if (!(step > 0)) {
        err_set(reader, ERR_CONTENT, ref->path, "The depth step is 0 or below.");
        return -1;
    }
    float scalar = 0;
    // Only the scalar is wanted here, for the normalising; the result is not used.
    valid_start_time(f.fh, ref->path, f.swap, 0, f.samples, &scalar, f.bytes);
    raw_traces raw;
    if (read_trace_range(reader, ref->path, f, ref->first_trace, ref->last_trace, false, &raw) != 0) return -1;

    const int unit = ref->depth_unit ? 1 : 0;
    // Depth traces are kept at one foot, or 0.3048 m, whatever their own step.
    const float new_step = conv_depth_units(0, 1.0f, unit);
    const int instance = next_instance(well);
    well_log depth = new_trace_curve(CRV_SEISMIC_TYPE, ref->curve_name, instance, td::index_depth, raw.count);
    depth.desc.depth_units = unit;
    // Start depths count from the datum, the curve's depths from the well's reference elevation:
    // elevation 30, datum 10 and start 200 in one unit give a top of 220.
    depth.desc.top_depth = reference_elevation(well, unit) - ref->datum_elevation + ref->start_depth;
    // Uses the file's step, since f.samples counts the file's samples; the resampled step is set
    // on the next line.
    depth.desc.bottom_depth = depth.desc.top_depth + step * float(f.samples);
    depth.desc.step = new_step;
    if (!fill_depth_traces(reader, raw, f, step, new_step, &depth)) return -1;
    const int one_signed = trace_normalise(&depth, raw.count, scalar >= 0.01f);
    std::unique_ptr<well_log> time = td_make_time_trace(&depth, td.time_to_depth, td::time_step(td.time_to_depth));
    if (!time || err_code()) {
        err_trace(reader, "%s", "Error making time trace.");
        return -1;
    }

    segy_ref copy = reference_copy(*ref, f, one_signed, instance);
    copy.depth_flag = 1;
    // Done while the curve still holds its depths, as the append below moves it.
    widen_depth_range(well, depth);
    *index = append_curve(well, std::move(depth), std::move(*time), copy);
    return 0;
}

// Picks the reader by the reference's depth flag, then gives the new curve the number the
// reference was stored under, so that the reference still finds its curve after reading.
int get_segy_curve(xs_well* well, const segy_ref* ref) {
    if (!well || !ref) {
        err_set("get_segy_curve", ERR_INTERNAL, nullptr, nullptr);
        return -1;
    }
    int32_t index = -1;
    const int rc = ref->depth_flag ? get_segy_depth_traces(well, ref, &index) : get_segy_traces(well, ref, &index);
    if (rc != 0) return -1;
    // Taken after the append, so it points into the vector as it now stands.
    xs_curve& c = well->curves[size_t(index)];
    // The readers hand out the next unused instance. If that is 4 and the stored key is 2, the
    // curve, its copy in the other domain and the well's reference are all set back to 2; changing
    // only some of them would break the link.
    if (c.log.instance != ref->key) {
        c.log.instance = ref->key;
        c.second.instance = ref->key;
        well->segy[size_t(c.segy_slot)].key = ref->key;
    }
    return 0;
}

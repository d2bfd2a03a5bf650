// Trace curves of a log display read from SEG-Y files and pre-stack gathers.
#include "display/seismic/segy_field_readers.h"

#include "display/lists/curve_list.h"
#include "display/seismic/prestack_traces.h"
#include "display/seismic/segy_trace_source.h"
#include "display/seismic/segy_well_readers.h"
#include "display/seismic/trace_headers.h"
#include "display/segy/segy_samples.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The first two names are the same strings the well readers stack, so the name alone does not tell
// which of the two families reported a fault.
const char* const time_reader = "get_segy_traces";
const char* const depth_reader = "get_segy_depth_traces";
const char* const prestack_reader = "get_prestack_traces";
const char* const number_array_failure = "Error allocating memory for trace number array.";

// Borrowed from the caller of set_trace_curve_types. It is null until that call, and
// copy_type_pens then leaves a node's pens as they are.
const crvtype_list* curve_types = nullptr;

curve_node* next_node(curve_node* n) { return static_cast<curve_node*>(plist_step(PLIST_NEXT, n)); }

// One above the highest instance among the list's curves of this type, so instances 1 and 4 give
// 5: gaps are not filled. An empty list gives 1, and nodes without a curve are passed over.
int next_instance(plist* list, int type) {
    int highest = 0;
    for (auto* n = static_cast<curve_node*>(plist_first(list)); n; n = next_node(n))
        if (n->curve && n->curve->type == type) highest = std::max(highest, n->curve->instance);
    return highest + 1;
}

// The display's time-depth function and reference curve, usable to convert
// time traces to depth; else the reader's fault on the stack.
bool display_converts_time(const char* reader, const well_display* d) {
    // The sample interval becomes the step that time traces are resampled to, where it is a
    // divisor, and the reference curve's step becomes the step of the depth copy. A zero in either
    // would spoil the conversion, so both are refused before a file is opened.
    const bool usable = d->td && td::sample_count(&d->td->depth_to_time) > 0 && d->td->depth_to_time.desc.step > 0 &&
                        d->td->sample_interval > 0 && d->reference_curve && *d->reference_curve &&
                        (*d->reference_curve)->desc.step > 0;
    if (!usable)
        err_set(reader, ERR_INTERNAL, "The display has no usable time-depth function or reference curve.", nullptr);
    return usable;
}

// The sonic is a pointer to a pointer and both levels are tested. Time and pre-stack readers pass
// the display's own sonic, the depth reader the one in its parameter block.
bool display_given(const char* reader, const well_display* d, TD_sonic* const* sonic) {
    if (!d || !d->curves || !sonic || !*sonic) {
        err_set(reader, ERR_INTERNAL, nullptr, nullptr);
        return false;
    }
    return true;
}

// A null text becomes an empty string. The copy comes from strdup, so it belongs to the node and
// has to be released with free.
char* copy_text(const char* text) { return strdup(text ? text : ""); }

// The depth range of the display widened to hold the depth curve.
void widen_display_range(well_display* d, const well_log& depth) {
    // The unit fields are reduced to 0 or 1 here, so that a nonzero flag of another value still
    // selects the same unit in conv_depth_units.
    const int from = depth.desc.depth_units ? 1 : 0;
    const int to = d->storage_unit ? 1 : 0;
    d->min_depth = std::min(d->min_depth, conv_depth_units(from, depth.desc.top_depth, to));
    d->max_depth = std::max(d->max_depth, conv_depth_units(from, depth.desc.bottom_depth, to));
}

// What a reader hands over to the display: the two curves and the node's
// values. The node is appended only once both curves are made, so a reader
// that fails has nothing to take back.
struct new_node {
    std::unique_ptr<well_log> depth, time;
    curve_node image{};
};

// The last step of every reader here, and the only one that changes the display. Until
// curve_append has succeeded both curves still belong to made, so a failure frees them with the
// caller's local and leaves list and depth range untouched.
int append_node(const char* reader, well_display* d, new_node* made, const char* texts[3], curve_node** out) {
    curve_node* n = curve_append(d->curves, &made->image);
    if (!n) {
        err_trace(reader, "%s", "Error adding field traces to curve list");
        return -1;
    }
    // Ownership passes to the node from here on. The curve has to be in place before the pens are
    // copied and the range is widened, because both steps read it through the node.
    n->curve = made->depth.release();
    n->time_copy = made->time.release();
    for (int i = 0; i < 3; ++i) n->texts[i] = copy_text(texts[i]);
    copy_type_pens(n->curve->type, n);
    widen_display_range(d, *n->curve);
    if (out) *out = n;
    return 0;
}

// What a display keeps from every trace header: the seven-value
// annotations, or, in the earlier build, three header numbers per trace.
// failure names the annotation array in this reader's fault.
bool make_header_arrays(const char* reader, const char* failure, size_t count, well_log* c) {
    // All arrays get one element per trace read, which is what lets keep_header_values index them
    // by the loop counter without a check. Running out of memory is turned into a stacked fault
    // here and does not leave as an exception.
    try {
        if constexpr (earlier_build) {
            trace_number_arrays& a = c->trace_numbers.emplace();
            a.trace_number.resize(count);
            a.field_record.resize(count);
            a.trace_in_record.resize(count);
        } else {
            c->trace_geometry.emplace(count, trace_annotation{});
        }
    } catch (const std::bad_alloc&) {
        err_set(reader, ERR_MEMORY, earlier_build ? number_array_failure : failure, nullptr);
        return false;
    }
    return true;
}

// Needs make_header_arrays to have succeeded on the same curve: the optional arrays are
// dereferenced without a test. The index counts from 0 within the range read, not from the file's
// first trace.
void keep_header_values(const uint8_t* header, int32_t swap, size_t i, well_log* c) {
    if constexpr (earlier_build) {
        const std::array<int32_t, 3> n = segy_trace_numbers(header, swap);
        c->trace_numbers->trace_number[i] = n[0];
        c->trace_numbers->field_record[i] = n[1];
        c->trace_numbers->trace_in_record[i] = n[2];
    } else {
        (*c->trace_geometry)[i] = segy_trace_annotation(header, swap);
    }
}

// The per-trace arrays of a time reader: header values, sample counts and,
// for our writer's files, static shifts.
bool make_time_arrays(const char* reader, size_t count, bool maker, well_log* c) {
    if (!make_header_arrays(reader, "Error allocating memory for trace annotation array.", count, c)) return false;
    // The text is changed between the two allocations, so the single handler below names the array
    // that could not be made.
    const char* failure = "Error allocating memory for trace samples array.";
    try {
        c->trace_lengths.emplace(count, 0u);
        failure = "Error allocating memory for trace static shift.";
        // Static shifts exist only for files with the writer's marker, so code that reads them has
        // to test the optional first. The sample counts above are made for every file.
        if (maker) c->trace_values1.emplace(count, 0.0f);
    } catch (const std::bad_alloc&) {
        err_set(reader, ERR_MEMORY, failure, nullptr);
        return false;
    }
    return true;
}

// Header values of every trace, and the per-trace values of our writer's
// files; without its marker each trace keeps the samples it was resampled to.
bool fill_display_time_traces(const char* reader, const raw_traces& raw, const segy_source& f, bool maker,
                              float step, well_log* c) {
    // The arrays must exist before the loop, which writes into them trace by trace.
    if (!make_time_arrays(reader, size_t(raw.count), maker, c)) return false;
    int32_t made = 0;
    for (int32_t i = 0; i < raw.count; ++i) {
        // Both steps go from microseconds to milliseconds, so their ratio is kept: a file interval
        // of 2000 and a display step of 1000 are passed as 2.0 and 1.0.
        if (!resample_trace(reader, raw.trace(i, f.samples), f.samples, float(f.exact_interval() / 1000.0), step / 1000.0f,
                            &c->traces[size_t(i)], &made))
            return false;
        const uint8_t* header = raw.header(i);
        keep_header_values(header, f.swap, size_t(i), c);
        if (maker) {
            (*c->trace_values1)[size_t(i)] = segy_trace_static(header, f.swap);
            (*c->trace_lengths)[size_t(i)] = segy_trace_samples(header, f.swap, f.exact_interval(), step, made);
        } else {
            (*c->trace_lengths)[size_t(i)] = uint32_t(made);
        }
    }
    // One count serves the whole curve, since each trace is resampled from the same number of
    // samples with the same two steps. The trace lengths may still differ from it in files with
    // the writer's marker.
    c->sample_count = made;
    return true;
}

// The depth counterpart of fill_display_time_traces. Both steps are already in the depth unit and
// are passed on unscaled, and neither static shifts nor trace lengths are made.
bool fill_display_depth_traces(const char* reader, const raw_traces& raw, const segy_source& f, float step,
                               float new_step, well_log* c) {
    if (!make_header_arrays(reader, number_array_failure, size_t(raw.count), c)) return false;
    int32_t made = 0;
    for (int32_t i = 0; i < raw.count; ++i) {
        if (!resample_trace(reader, raw.trace(i, f.samples), f.samples, step, new_step, &c->traces[size_t(i)], &made))
            return false;
        keep_header_values(raw.header(i), f.swap, size_t(i), c);
    }
    c->sample_count = made;
    return true;
}

void set_trace_values(curve_node* n, int32_t first, int32_t last, float scalar, float traces_per_inch,
                      int32_t variable_area, int32_t one_signed, int32_t sample_type) {
    n->first_trace = first;
    n->last_trace = last;
    // The scalar arrives in thousandths: 1500 is kept as 1.5.
    n->amplitude_scale = scalar / 1000.0f;
    n->traces_per_inch = traces_per_inch;
    // Traces that trace_normalise reports as one-signed lose variable-area drawing, whatever the
    // caller asked for.
    n->variable_area = one_signed ? 0 : variable_area;
    n->sample_type = sample_type;
}

} // namespace

void set_trace_curve_types(const crvtype_list* list) { curve_types = list; }

void copy_type_pens(int32_t type, curve_node* node) {
    const crvtype_entry* e = curve_types ? find_curve_type(curve_types, type) : nullptr;
    // With no list set or no entry for the type the node is left alone, so a missing type is not
    // an error for the reader.
    if (!e || !node) return;
    node->line_colour = e->display[0];
    node->wrap_colour = e->display[1];
    node->line_style = node->wrap_style = e->display[2];
    node->line_width = node->wrap_width = e->display[3];
}

// Checks the display, opens the file, reads the whole range, resamples each trace to the display's
// time step, normalises, and derives the depth curve from the finished time curve. Curves and node
// values are collected in a local new_node, so each early return drops them and only append_node
// touches the display.
int get_segy_field_traces(well_display* display, const char* path, const char* name, int32_t sample_choice,
                          int32_t first, int32_t last, float scalar, float traces_per_inch, int32_t variable_area,
                          float start, const char* text1, const char* text2, curve_node** out) {
    const char* reader = time_reader;
    // The null test on display has to be made here, because its sonic is fetched before
    // display_given can run. The order of the two checks matters too: display_converts_time
    // dereferences the display.
    if (!display_given(reader, display, display ? display->sonic : nullptr) || !display_converts_time(reader, display))
        return -1;
    // Its destructor closes the file on every way out of the reader.
    segy_source f;
    if (open_trace_source(reader, path, sample_choice, first, last, &f) != 0) return -1;
    float file_scalar = 0;
    // The call serves twice: a result of 1 marks a file whose trace headers carry static shifts
    // and sample counts, and file_scalar later steers the normalising. The start time itself comes
    // from the caller.
    const bool maker = valid_start_time(f.fh, path, f.swap, 0, f.samples, &file_scalar, f.bytes) == 1;
    raw_traces raw;
    // Headers are requested for every file, with or without the marker, because keep_header_values
    // reads one for each trace.
    if (read_trace_range(reader, path, f, first, last, true, &raw) != 0) return -1;

    const float step = float(display->td->sample_interval);
    new_node made;
    made.time = std::make_unique<well_log>(
        new_trace_curve(CRV_SEISMIC, name ? name : "", next_instance(display->curves, CRV_SEISMIC), td::index_time,
                        raw.count));
    well_log* time = made.time.get();
    td::time_start(time) = start;
    // The end follows from the file's own sampling, not from the resampled count, and lies one
    // interval past the last sample: 1001 samples at 2000 microseconds from start 0 end at
    // 2002000.
    td::time_end(time) = start + float(f.samples * f.exact_interval());
    td::time_step(time) = step;
    time->trace_int1 = 1;
    if (!fill_display_time_traces(reader, raw, f, maker, step, time)) return -1;
    // Normalising comes before the depth conversion, so that the depth copy is made from the
    // normalised samples and the two curves agree.
    const int one_signed = trace_normalise(time, raw.count, file_scalar >= 0.01f);
    made.depth = td_make_depth_trace(time, &display->td->depth_to_time, (*display->reference_curve)->desc.step);
    // A returned curve is not enough: a fault on the stack at this point also ends the reader,
    // even one that was stacked before the conversion.
    if (!made.depth || err_code()) {
        err_trace(reader, "%s", "Error making depth trace");
        return -1;
    }
    set_trace_values(&made.image, first, last, scalar, traces_per_inch, variable_area, one_signed, f.type);
    // The colour displays' range; the earlier build has no colour displays.
    if constexpr (!earlier_build) {
        int32_t high = 0, low = 0;
        // The high value is the first output, while the node keeps the low one in slot 0.
        trace_amp_range(time, &high, &low);
        made.image.colour_values[0] = low;
        made.image.colour_values[1] = high;
    }
    const char* texts[3] = {path, text1, text2};
    return append_node(reader, display, &made, texts, out);
}

// Works the other way round from the time reader: the depth curve is built from the file and the
// time copy is derived from it, through a time-depth function made here for this one call. The
// display's own function is neither needed nor changed, which is why display_converts_time is not
// asked.
int get_segy_field_depth_traces(well_display* display, const char* path, const char* name, int32_t sample_choice,
                                int32_t first, int32_t last, float scalar, float traces_per_inch,
                                int32_t variable_area, float start, const char* text1, const char* text2,
                                const segy_depth_block& block, curve_node** out) {
    const char* reader = depth_reader;
    if (!display_given(reader, display, block.sonic)) return -1;
    segy_source f;
    if (open_trace_source(reader, path, sample_choice, first, last, &f) != 0) return -1;
    // An entered interval replaces the file's own; both are in thousandths of the depth unit, so
    // 500 means half a foot or half a metre.
    const float step = segy_depth_step(block.interval_changed ? block.interval : float(f.exact_interval()));
    // Written as a negation so that a step that is not a number is refused as well.
    if (!(step > 0)) {
        err_set(reader, ERR_CONTENT, path, "The depth step is 0 or below.");
        return -1;
    }
    float file_scalar = 0;
    // Called for file_scalar alone; the marker does not matter to depth traces, which keep no
    // static shifts.
    valid_start_time(f.fh, path, f.swap, 0, f.samples, &file_scalar, f.bytes);
    raw_traces raw;
    if (read_trace_range(reader, path, f, first, last, true, &raw) != 0) return -1;

    const int unit = block.depth_unit == 1 ? 1 : 0;
    // Depth traces are kept at one foot, or 0.3048 m, whatever their own step.
    const float new_step = conv_depth_units(0, 1.0f, unit);
    new_node made;
    made.depth = std::make_unique<well_log>(
        new_trace_curve(CRV_SEISMIC, name ? name : "", next_instance(display->curves, CRV_SEISMIC), td::index_depth,
                        raw.count));
    well_log* depth = made.depth.get();
    depth->trace_int1 = 1;
    depth->desc.depth_units = unit;
    // Depths count from the display's reference elevation while start counts from the datum, so
    // the gap between the two is added: reference 100, datum 20 and start 500, all in one unit,
    // give a top of 580.
    depth->desc.top_depth = conv_depth_units(display->ref_elevation_unit ? 1 : 0, display->ref_elevation, unit) -
                            display->datum_elevation + start;
    // The length uses the file's step and the curve then takes the new one: 1000 samples at 0.5 ft
    // from 580 reach 1080, and are held at 1 ft.
    depth->desc.bottom_depth = depth->desc.top_depth + step * float(f.samples);
    depth->desc.step = new_step;
    if (!fill_display_depth_traces(reader, raw, f, step, new_step, depth)) return -1;
    const int one_signed = trace_normalise(depth, raw.count, file_scalar >= 0.01f);

    std::unique_ptr<td_info> td = td_init_td_info();
    // A copy, because td_create takes the mode by pointer and the block is const.
    int32_t mode = block.correction_mode;
    // A missing td_info is not reported on its own: made.time then stays null, and the test after
    // the conversion covers it together with a failed td_create.
    if (td) td_create(td.get(), *block.sonic, &mode, display->ref_elevation, display->ref_elevation_unit,
                      display->working_cshot.get(), nullptr);
    // Skipped when td_create has stacked a fault, so that no time copy is made from an incomplete
    // function.
    if (td && !err_code()) made.time = td_make_time_trace(depth, &td->time_to_depth, float(td->sample_interval));
    if (!made.time || err_code()) {
        err_trace(reader, "%s", "Error making time trace.");
        return -1;
    }
    set_trace_values(&made.image, first, last, scalar, traces_per_inch, variable_area, one_signed, f.type);
    made.image.depth_flag = 1;
    // The interval is kept as entered, in thousandths, together with the flag that says whether it
    // was used; the curve itself holds the resampled step.
    made.image.interval_changed = block.interval_changed;
    made.image.entered_interval = block.interval;
    made.image.datum_elevation = display->datum_elevation;
    const char* texts[3] = {path, text1, text2};
    return append_node(reader, display, &made, texts, out);
}

int get_prestack_traces(plat::hwnd owner, well_display* display, prestack_request* request, curve_node** out) {
    // The earlier build has no pre-stack index files (and links no reader of
    // them: the branch below is discarded there, so it stays in this body).
    if constexpr (earlier_build) {
        err_set(prestack_reader, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    } else {
        const char* reader = prestack_reader;
        // The request is tested first and the display before its conversion data, since each later
        // test relies on the earlier ones.
        if (!request || !display_given(reader, display, display ? display->sonic : nullptr) ||
            !display_converts_time(reader, display))
            return -1;
        prestack_curves pc;
        // Gathers arrive as a finished pair of curves, already on the display's time step and the
        // reference curve's depth step, so nothing is resampled or normalised in this function.
        if (prestack_read_curves(owner, request, float(display->td->sample_interval), &display->td->depth_to_time,
                                 (*display->reference_curve)->desc.step, &pc) != 0)
            return -1;
        const int instance = next_instance(display->curves, CURVE_PRESTACK);
        new_node made;
        made.time = std::make_unique<well_log>(std::move(pc.time));
        made.depth = std::move(pc.depth);
        // Both domains of a gather carry the same instance, numbered among the pre-stack curves
        // only.
        made.time->instance = made.depth->instance = instance;
        // The trace range always starts at 1 and covers the request's total, and the spacing is
        // fixed at 12 traces per inch.
        set_trace_values(&made.image, 1, request->total_traces, request->header.amplitude_scalar, 12.0f,
                         request->variable_area, pc.one_signed, psk_sample_type(request));
        int32_t high = 0, low = 0;
        trace_amp_range(made.time.get(), &high, &low);
        made.image.colour_values[0] = low;
        made.image.colour_values[1] = high;
        // These pointers borrow from request and pc, which both outlive append_node, where the
        // texts are copied. The path fills the first and the third slot.
        const char* texts[3] = {request->path.c_str(), pc.layout_text.c_str(), request->path.c_str()};
        return append_node(reader, display, &made, texts, out);
    }
}

// Node <-> SEG-Y reference conversions.
#include "store/editing/segy_ref_convert.h"

#include "store/base/errors.h"
#include "store/synthetics/p9_records.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Copies settings in both directions between an editor node and a SEG-Y reference record. On the
// way out, fill_ref clears the reference and then fills it from the node, its trace curve, its
// depth curve, its display values and its wavelet. On the way back, take_settings replaces the
// node's texts, numbers and wavelet value. The public functions check their pointers first and
// turn a failed allocation into an error on the stack and a result of -1. The two directions
// mirror each other field by field, so a change to a mapping or scale has to be made in both.
constexpr float no_values = -1.0f;    // the sixth display value of a reference without them
constexpr float amplitude_factor = 1000.0f;
constexpr float max_wavelet_angle = 360.0f;

// At most size - 1 characters of text, NUL-terminated.
template <size_t N> void put_text(char (&field)[N], const char* text) {
    // Clearing the whole field first supplies the terminating NUL, and a null text leaves the
    // field empty.
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, strnlen(text, N - 1));
}

// A new copy of a text field (none when it is empty); the old text is freed.
template <size_t N> void take_text(char*& text, const char (&field)[N]) {
    // The field may be filled to its last byte with no NUL, so its length is bounded by N and the
    // terminator is added to the copy. The old text is freed only after the copy exists, so a
    // failed allocation leaves the node's text as it was.
    size_t n = strnlen(field, N);
    char* copy = nullptr;
    if (n > 0) {
        copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, field, n);
        copy[n] = 0;
    }
    std::free(text);
    text = copy;
}

// Without display values float6 receives the marker that take_settings tests before copying
// anything back. The remaining display fields then keep the zeros set by fill_ref.
void put_values(const trace_ref_values* v, segy_ref* ref) {
    if (!v) {
        ref->int11 = -1;
        ref->float6 = no_values;
        return;
    }
    ref->int11 = v->ints[4];
    ref->float6 = v->floats[0];
    ref->colour = v->ints[1];
    ref->int12 = v->ints[2];
    ref->int13 = v->ints[3];
    ref->int14 = v->ints[0];
    ref->float7 = v->floats[1];
    ref->float8 = v->floats[2];
}

// Inverse of put_values. The array order differs from the field order: ints[4] pairs with int11
// and ints[0] with int14.
void take_values(const segy_ref* ref, trace_ref_values* v) {
    v->ints[4] = ref->int11;
    v->floats[0] = ref->float6;
    v->ints[1] = ref->colour;
    v->ints[2] = ref->int12;
    v->ints[3] = ref->int13;
    v->ints[0] = ref->int14;
    v->floats[1] = ref->float7;
    v->floats[2] = ref->float8;
}

void put_trace_curve(const well_log* trace, float shift, segy_ref* ref) {
    if (!trace) return;
    put_text(ref->curve_name, trace->desc.name);
    ref->key = trace->instance;
    // Both times lose the node's shift: a stored time of 1200 with a shift of 50 gives 1150.
    ref->start_time = trace->desc.values[6] - shift;
    ref->end_time = trace->desc.values[7] - shift;
    ref->int6 = trace->trace_int7;
    ref->int8 = trace->trace_ints[0];          // trace int 2
    ref->time_flag_word = trace->trace_ints[1];
    ref->int18 = trace->trace_ints[2];
    ref->flag = trace->trace_ints[4] & 0xFF;   // the low byte of trace int 6
}

// Depth-sampled traces: where the first sample lies and the step entered.
void put_depth_placement(const curve_node* node, float value, int unit_flag, segy_ref* ref) {
    if (!node->depth_flag) return;
    ref->datum_elevation = node->datum_elevation;
    if (const well_log* depth = node->curve) {
        // The value is converted to the curve's units before the datum is taken off. With a top
        // depth of 1000, a converted value of 150 and a datum of 100, shifted is 50 and the start
        // depth 950.
        float shifted = conv_depth_units(unit_flag, value, depth->desc.depth_units) - node->datum_elevation;
        ref->start_depth = depth->desc.top_depth - shifted;
    }
    // The entered step is passed on only if it was changed; otherwise own_step and step stay 0.
    if (node->interval_changed) {
        ref->own_step = 1;
        ref->step = node->entered_interval;
    }
}

void fill_ref(const curve_node* node, segy_ref* ref, float value, int unit_flag) {
    // The helpers below return early when a curve or flag is missing, so this clearing is what
    // gives their fields a defined value.
    std::memset(ref, 0, sizeof *ref);
    put_text(ref->path, node->texts[0]);
    put_text(ref->text1, node->texts[1]);
    put_text(ref->text2, node->texts[2]);
    put_trace_curve(node->time_copy, node->trace_shift, ref);
    ref->first_trace = node->first_trace;
    ref->last_trace = node->last_trace;
    ref->float3 = node->trace_shift;
    // The reference holds the scale times 1000, so 0.5 is stored as 500 and take_settings divides
    // it back.
    ref->amplitude = node->amplitude_scale * amplitude_factor;
    ref->float5 = node->traces_per_inch;
    ref->variable_area = node->variable_area;
    ref->sample_type = node->sample_type;
    ref->int5 = 1;
    ref->int7 = 1;
    ref->depth_flag = node->depth_flag;
    if (node->curve) ref->depth_unit = node->curve->desc.depth_units;
    put_values(node->ref_values, ref);
    if (const auto* w = static_cast<const p9_wavelet*>(node->wavelet)) ref->float9 = w->value;
    put_depth_placement(node, value, unit_flag, ref);
}

bool arguments_ok(const char* name, const void* node, const void* ref) {
    if (node && ref) return true;
    err_set(name, ERR_ARGUMENT, nullptr, nullptr);
    return false;
}

void take_settings(curve_node* node, const segy_ref* ref) {
    take_text(node->texts[0], ref->path);
    take_text(node->texts[1], ref->text1);
    take_text(node->texts[2], ref->text2);
    node->first_trace = ref->first_trace;
    node->last_trace = ref->last_trace;
    node->trace_shift = ref->float3;
    node->amplitude_scale = ref->amplitude / amplitude_factor;
    node->traces_per_inch = ref->float5;
    node->variable_area = ref->variable_area;
    node->depth_flag = ref->depth_flag;
    if (ref->float6 != no_values && node->ref_values) take_values(ref, node->ref_values);
    if (!node->wavelet) node->wavelet = new p9_wavelet();
    static_cast<p9_wavelet*>(node->wavelet)->value = std::clamp(ref->float9, 0.0f, max_wavelet_angle);
}

// Shared body of both node_from_segy_ref functions. Settings already taken when memory runs out
// stay in the node. A null extra leaves the trace curve's list untouched.
int take_guarded(const char* name, curve_node* node, const segy_ref* ref, const crv_extra_list* extra) {
    if (!arguments_ok(name, node, ref)) return -1;
    try {
        take_settings(node, ref);
        if (extra && node->time_copy) node->time_copy->extra_list = *extra;
    } catch (const std::bad_alloc&) {
        err_set(name, ERR_MEMORY, nullptr, nullptr);
        return -1;
    }
    return 0;
}

} // namespace

int segy_ref_from_node(const curve_node* node, segy_ref* ref, float value, int unit_flag) {
    if (!arguments_ok("segy_ref_from_node", node, ref)) return -1;
    fill_ref(node, ref, value, unit_flag);
    return 0;
}

int segy_ref_from_node_ext(const curve_node* node, segy_ref* ref, float value, int unit_flag,
                           crv_extra_list* extra) {
    constexpr const char* name = "segy_ref_from_node_ext";
    if (!arguments_ok(name, node, ref)) return -1;
    fill_ref(node, ref, value, unit_flag);
    // Overrides the value put_trace_curve has just stored, so this has to follow fill_ref.
    ref->int6 = 0;
    ref->variable_area = node->variable_area != 0 ? 1 : 0;
    // The list is optional: without a place for it the filled reference alone counts as success.
    if (!extra) return 0;
    try {
        const well_log* trace = node->time_copy;
        *extra = trace && trace->extra_list ? *trace->extra_list : crv_extra_list{};
    } catch (const std::bad_alloc&) {
        err_set(name, ERR_MEMORY, nullptr, nullptr);
        return -1;
    }
    return 0;
}

int node_from_segy_ref(curve_node* node, const segy_ref* ref) {
    return take_guarded("node_from_segy_ref", node, ref, nullptr);
}

int node_from_segy_ref_ext(curve_node* node, const segy_ref* ref, const crv_extra_list* extra) {
    return take_guarded("node_from_segy_ref_ext", node, ref, extra);
}

// Arbitrary bytes as a SEG-Y file read by the trace loaders: a well's SEG-Y
// reference (time or depth) and the read-trace dialog's two readers into a
// log display. The input is two bytes of choices, then the file:
//   byte 0  bits 0-1 the reader (well time, well depth, display time,
//           display depth); bit 2 the entered depth step replaces the
//           file's; bits 3-4 the sample-type choice (none, IBM, IEEE);
//           bit 5 metres;
//   byte 1  bits 0-2 the first trace less 1; bits 3-6 the trace count
//           (0 asks for a range that ends before it starts).
// A reader that succeeds has added one trace curve and its copy in the
// other domain with a trace for each trace asked; one that fails has added
// nothing and left the depth ranges as they were.
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/segy_well_readers.h"
#include "display/segy/segy_file.h"
#include "fuzz/memory_file.h"
#include "fuzz/seismic_env.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const path = "in.sgy";

struct choices {
    int reader;
    bool own_step;
    int32_t sample_choice;
    int32_t depth_unit;
    int32_t first, last;
};

choices choose(const uint8_t* data) {
    const int32_t sample_choices[4] = {-1, SEGY_IBM_BIG, SEGY_IEEE_BIG, -1};
    choices c;
    c.reader = data[0] & 3;
    c.own_step = data[0] & 4;
    c.sample_choice = sample_choices[(data[0] >> 3) & 3];
    c.depth_unit = (data[0] >> 5) & 1;
    c.first = 1 + (data[1] & 7);
    c.last = c.first + ((data[1] >> 3) & 15) - 1;
    return c;
}

segy_ref reference(const choices& c) {
    segy_ref r{};
    std::strcpy(r.path, path);
    std::strcpy(r.curve_name, "LINE");
    r.key = 3;
    r.first_trace = c.first;
    r.last_trace = c.last;
    r.amplitude = 2500.0f;
    r.variable_area = 1;
    r.sample_type = c.sample_choice;
    r.depth_flag = c.reader == 1;
    r.depth_unit = c.depth_unit;
    r.own_step = c.own_step;
    r.step = 2000.0f;
    r.start_depth = 50.0f;
    return r;
}

void check_pair(const well_log& a, const well_log& b, int32_t traces) {
    if (a.trace_count != traces || b.trace_count != traces || a.traces.size() != size_t(traces) ||
        b.traces.size() != size_t(traces))
        std::abort();
}

void read_into_well(fwfuzz::seismic_env& env, const choices& c) {
    xs_well& well = env.well();
    const segy_ref ref = reference(c);
    const int rc = get_segy_curve(&well, &ref);
    if (rc != 0) {
        if (well.curves.size() != 2 || !well.segy.empty() || well.info.top_depth != 500.0f ||
            well.info.bottom_depth != 600.0f)
            std::abort();
        return;
    }
    if (well.curves.size() != 3) std::abort();
    const xs_curve& added = well.curves.back();
    check_pair(added.log, added.second, c.last - c.first + 1);
    if (added.log.instance != ref.key || well.segy.size() <= size_t(added.segy_slot)) std::abort();
}

void read_into_display(fwfuzz::seismic_env& env, const choices& c) {
    well_display& d = env.display();
    curve_node* out = nullptr;
    int rc;
    if (c.reader == 2) {
        rc = get_segy_field_traces(&d, path, "LINE", c.sample_choice, c.first, c.last, 1000.0f, 12.0f, 1, 0.0f,
                                   "one", "two", &out);
    } else {
        segy_depth_block block;
        block.sonic = d.sonic;
        block.interval = 2000.0f;
        block.interval_changed = c.own_step;
        block.depth_unit = c.depth_unit;
        rc = get_segy_field_depth_traces(&d, path, "LINE", c.sample_choice, c.first, c.last, 1000.0f, 12.0f, 1,
                                         50.0f, "one", "two", block, &out);
    }
    if (rc != 0) {
        if (curve_nth(d.curves, 0) || d.min_depth != 500.0f || d.max_depth != 600.0f) std::abort();
        return;
    }
    if (!out || out != curve_nth(d.curves, 0) || curve_nth(d.curves, 1) || !out->curve || !out->time_copy)
        std::abort();
    check_pair(*out->curve, *out->time_copy, c.last - c.first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fwfuzz::seismic_env& env = fwfuzz::seismic();
    const choices c = choose(data);
    fwfuzz::memory_file file(path, data + 2, size - 2);
    plat::scoped_file_layer use(file);
    err_clear();
    if (c.reader < 2)
        read_into_well(env, c);
    else
        read_into_display(env, c);
    env.reset();
    return 0;
}

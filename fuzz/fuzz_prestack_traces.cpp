// Arbitrary bytes as a pre-stack index and the SEG-Y file it lists: the
// gathers of a run of groups read into a log display the way the display
// asks for them, with the index given as the caller's own. The input is the
// index's length (4 bytes, little-endian), the index, then the SEG-Y file.
// The run starts at the first key of the index (for 3D, of its first line).
// A read that succeeds has added one node whose curves hold a trace for
// each trace the index lists; one that fails has added nothing. The index
// stays the caller's either way.
#include "display/seismic/prestack_index.h"
#include "display/seismic/segy_field_readers.h"
#include "fuzz/memory_file.h"
#include "fuzz/seismic_env.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t groups_asked = 8;

float first_key(const prestack_index* tree) {
    const tavl_node* n = tavl_next(tavl_head(tree));
    return n ? static_cast<const tavl_item*>(n->item)->key : 0.0f;
}

// The run from the first key; false when the index has none to start at.
bool ask_first_run(const prestack_index* index, prestack_request* r) {
    const tavl_node* n = tavl_next(tavl_head(index));
    if (!n) return false;
    const float key = static_cast<const tavl_item*>(n->item)->key;
    if (!r->header.is_3d) {
        r->first_cdp = static_cast<int32_t>(key);
        r->cdp_groups = groups_asked;
        return true;
    }
    r->selected_line = key;
    const auto* inner = static_cast<const prestack_index*>(static_cast<const tavl_item*>(n->item)->list);
    const int32_t first = static_cast<int32_t>(first_key(inner));
    if (r->header.crossline_selected) {
        r->first_xline_key = first;
        r->xline_groups = groups_asked;
    } else {
        r->first_inline_key = first;
        r->inline_groups = groups_asked;
    }
    return true;
}

void read_gathers(fwfuzz::seismic_env& env, prestack_index* index, prestack_request* r) {
    well_display& d = env.display();
    r->path = "in.sgy";
    r->reload = 0;
    r->cached = index;
    curve_node* out = nullptr;
    if (get_prestack_traces(0, &d, r, &out) != 0) {
        if (curve_nth(d.curves, 0)) std::abort();
        return;
    }
    if (!out || out != curve_nth(d.curves, 0) || !out->curve || !out->time_copy) std::abort();
    const int32_t n = r->total_traces;
    if (n < 1 || out->time_copy->trace_count != n || out->time_copy->traces.size() != size_t(n) ||
        out->curve->trace_count != n)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    fwfuzz::seismic_env& env = fwfuzz::seismic();
    uint32_t length = 0;
    swap_from_ulong(data, &length);
    const size_t index_size = std::min<size_t>(length, size - 4);
    const std::vector<uint8_t> index_bytes(data + 4, data + 4 + index_size);
    prestack_request r;
    prestack_index* index = prestack_index_decode(index_bytes, &r.header);
    if (!index) return 0;
    fwfuzz::memory_file file("in.sgy", data + 4 + index_size, size - 4 - index_size);
    plat::scoped_file_layer use(file);
    if (ask_first_run(index, &r)) read_gathers(env, index, &r);
    free_prestack_index(index, r.header.is_3d);
    env.reset();
    return 0;
}

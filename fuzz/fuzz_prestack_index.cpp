// Arbitrary bytes as a pre-stack index file: the header and groups read into
// a tree, then runs of groups collected from each key the tree holds.
#include "display/seismic/prestack_index.h"
#include "store/base/errors.h"

#include <cstdlib>
#include <vector>

namespace {

// Every first key of the tree walked (the outer tree for 2D, the inner tree
// of the selected line for 3D) with a run of a few groups, asked of the whole
// index as the trace reader asks; the trace list holds exactly the counts the
// request records.
void walk_runs(const prestack_index* index, const prestack_index* keys, prestack_request* r, int32_t* first,
               int32_t* groups) {
    for (const tavl_node* n = tavl_next(tavl_head(keys)); n; n = tavl_next(n)) {
        *first = static_cast<int32_t>(static_cast<const tavl_item*>(n->item)->key);
        *groups = 3;
        std::vector<int32_t> traces;
        const int32_t total = prestack_trace_list(index, r, &traces);
        int64_t sum = 0;
        for (int32_t g = 0; g < *groups; ++g) sum += r->group_counts[g];
        if (total != static_cast<int32_t>(traces.size()) || (total > 0 && sum != total) || *groups > 3) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    err_clear();
    const std::vector<uint8_t> bytes(data, data + size);
    prestack_request r;
    prestack_index* index = prestack_index_decode(bytes, &r.header);
    if (!index) return 0;
    if (!r.header.is_3d) {
        walk_runs(index, index, &r, &r.first_cdp, &r.cdp_groups);
    } else {
        for (const tavl_node* n = tavl_next(tavl_head(index)); n; n = tavl_next(n)) {
            r.selected_line = static_cast<const tavl_item*>(n->item)->key;
            const auto* inner = static_cast<const prestack_index*>(static_cast<const tavl_item*>(n->item)->list);
            if (r.header.crossline_selected)
                walk_runs(index, inner, &r, &r.first_xline_key, &r.xline_groups);
            else
                walk_runs(index, inner, &r, &r.first_inline_key, &r.inline_groups);
        }
    }
    psk_sample_type(&r);
    free_prestack_index(index, r.header.is_3d);
    err_clear();
    return 0;
}

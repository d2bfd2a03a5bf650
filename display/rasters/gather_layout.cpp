/*
 * Reads gather sizes and a gap from a curve's geometry block, then turns them into a column and
 * gather number for each display position. A layout without sizes puts the traces side by side in
 * gather 0.
 */
#include "display/rasters/gather_layout.h"

#include <algorithm>

namespace {

constexpr int most_gap = 10000; // columns; a damaged word gives no wider raster

} // namespace

gather_layout prestack_gathers(const well_log* curve) {
    gather_layout g;
    if (!curve || curve->type != CRV_PRESTACK || !curve->extra_list) return g;
    const crv_extra_list& block = *curve->extra_list;
    const int count = std::clamp(block.stored_length(), 0, int(block.values.size()));
    for (int q = 0; q < count; ++q)
        if (block.values[size_t(q)] > 0) g.sizes.push_back(block.values[size_t(q)]);
    if (!g.sizes.empty()) g.gap = std::clamp(block.words[0], 0, most_gap);
    return g;
}

std::vector<gather_place> gather_places(const gather_layout& layout, int traces, bool reversed) {
    std::vector<int> sizes = layout.sizes;
    if (reversed) std::reverse(sizes.begin(), sizes.end());
    std::vector<gather_place> places(static_cast<size_t>(std::max(traces, 0)));
    int gather = 0, left_in_gather = sizes.empty() ? traces : sizes[0];
    for (int i = 0; i < traces; ++i) {
        if (left_in_gather == 0 && gather + 1 < int(sizes.size()))
            left_in_gather = sizes[size_t(++gather)];
        // The gap is added once per gather already passed: sizes 3 and 2 with gap 2 put six traces
        // at columns 0, 1, 2, 5, 6, 7.
        places[size_t(i)] = {i + gather * layout.gap, gather};
        if (left_in_gather > 0) --left_in_gather;
    }
    return places;
}

// The editor curve record decoder on arbitrary bytes. The input is a curve
// code selector (1 byte), the header part's length (4 bytes, little-endian),
// the header part and then the data part. A record the decoder accepts is
// written again from the node it gave and must read back once more.
#include "store/editing/edit_curve_records.h"

#include "store/well/curve_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

constexpr int codes[] = {5520, 5005, 5006, 5002};

int decode_into(std::span<const uint8_t> header, std::span<const uint8_t> data, int type, curve_node* node) {
    auto* curve = new well_log();
    curve->type = type;
    (edwel_is_trace_code(type) ? node->time_copy : node->curve) = curve;
    return edwel_decode(header, data, 1100, node, curve);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 5) return 0;
    int type = codes[input[0] % 4];
    size_t length = input[1] | (input[2] << 8) | (input[3] << 16) | (static_cast<size_t>(input[4]) << 24);
    std::span<const uint8_t> rest(input + 5, size - 5);
    if (length > rest.size()) length = rest.size();
    curve_node node{};
    if (decode_into(rest.first(length), rest.subspan(length), type, &node) == 0) {
        // A node the reader made is one the writer takes. A trace code's
        // record is written from the trace curve when the depth curve is of a
        // trace kind too.
        well_log depth_kind;
        depth_kind.type = type;
        if (edwel_is_trace_code(type)) node.curve = &depth_kind;
        edit_parts again;
        int bad = edwel_encode(&node, 2103, &again);
        if (edwel_is_trace_code(type)) node.curve = nullptr;
        if (bad == 0) {
            curve_node back{};
            if (decode_into(again.header, again.data, type, &back) != 0) std::abort();
            edwel_free_node(&back);
        }
    }
    edwel_free_node(&node);
    return 0;
}

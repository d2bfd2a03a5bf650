// Every cross-section record decoder on arbitrary bytes. The input is a
// 2-byte little-endian header length, then the header part, then the data
// part. Whatever a decoder accepts is encoded again and decoded once more,
// so the writers also meet every structure a damaged file can produce.
#include "display/bodies/xsec_geometry.h"
#include "store/xsection/body_polygons.h"
#include "store/base/errors.h"
#include "store/records/xsec_codecs.h"
#include "store/xsection/xsec_entities.h"
#include "store/xsection/xsec_records.h"
#include "store/xsection/xsec_well_parms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using bytes = std::span<const uint8_t>;

// A list is encoded only if the first decode took it, and the second decode gets its own pointer
// because both lists are alive until the end.
void correlations(bytes header, bytes data) {
    corr_data* first = nullptr;
    int count = 0;
    if (corr_decode(header, data, &first, &count) != 0) return;
    record_bytes again;
    if (corr_encode(first, count, 0, &again) == 0) {
        corr_data* second = nullptr;
        int n = 0;
        corr_decode(again.header, again.data, &second, &n);
        xsec_free_corr_list(second);
    }
    xsec_free_corr_list(first);
}

void small_records(bytes header, bytes data) {
    xsec_info info{};
    if (xsec_info_decode(header, &info) == 0) std::free(xsecinfo_buf(&info));

    int32_t count = 0;
    // The decoder is given no capacity, so the array must have room for the largest number of
    // fills it can store.
    int16_t fills[xsec_body_fill_max];
    body_fills_decode(header, &count, fills);

    ddinfo_entry* entries = nullptr;
    // One counter serves the three decoders below; each list is freed with the count its own
    // decode has just set, before the next call overwrites it.
    int n = 0;
    if (xsec_db_decode(header, data, &entries, &n) == 0) std::free(entries);

    rnd_annot* annots = nullptr;
    if (rnd_annot_decode(header, data, &annots, &n) == 0) xsec_free_rnd_annot(annots, n);

    char** names = nullptr;
    if (tops_sources_decode(header, data, &names, &n) == 0) xsec_free_tops_sources(names, n);
}

void parameters(bytes header) {
    xsec_well_parms* blocks = nullptr;
    int count = 0, bad = 0;
    // Only a failed allocation stops here. After other error codes the blocks and count handed
    // back are still encoded and freed.
    if (parms_decode(header, &blocks, &count, &bad) == ERR_MEMORY) return;
    std::vector<uint8_t> again = parms_encode(blocks, count);
    xsec_well_parms* second = nullptr;
    int n = 0;
    parms_decode(again, &second, &n, &bad);
    xsec_free_parm_blocks(second, n);
    xsec_free_parm_blocks(blocks, count);
}

// Owns one decoded polygon list and the two pools its decode uses. Being a destructor's work, the
// release also happens when poly_decode fails halfway and polygons returns early.
struct tree {
    plist_pool polys{}, points{};
    plist list{};
    tree() {
        plist_pool_init(&polys, sizeof(body_poly), poly_pool_per_block);
        plist_pool_init(&points, sizeof(poly_point), point_pool_per_block);
        plist_init(&polys, &list);
    }
    ~tree() {
        // The polygons lie in the pools, so the tree is walked and released before the pools go.
        poly_free_tree(&list, static_cast<body_poly*>(plist_first(&list)));
        plist_pool_free(&polys);
        plist_pool_free(&points);
    }
};

void polygons(bytes data) {
    tree t;
    int code = 0;
    if (poly_decode(data, &t.list, &t.points, &code) <= 0) return;
    int count = 0;
    std::vector<uint8_t> again = poly_encode(static_cast<body_poly*>(plist_first(&t.list)), &count, &code);
    // A second set of pools, since the first tree is still alive while its encoded bytes are
    // decoded.
    tree second;
    poly_decode(again, &second.list, &second.points, &code);
}

void entities(bytes header, bytes data) {
    // The same bytes are tried as each kind, with a fresh zeroed entity whose kind is set before
    // the decoder sees it. The entity is freed whether or not the decode succeeded, so what a
    // failed one left behind goes too.
    for (int kind : {1, 2, 3, 4, 6, 12, 13, 19, 7}) {
        xsec_entity e{};
        e.kind = kind;
        if (ent_layout_decode(header, data, &e) == 0) {
            std::vector<uint8_t> h, d;
            ent_layout_encode(&e, &h, &d);
        }
        xsec_free_entity(&e);
    }
    xsec_entity annot{};
    ent_plotannot_decode(header, data, &annot);
    xsec_free_entity(&annot);
    xsec_entity bitmap{};
    ent_bitmap_decode(header, data, &bitmap);
    xsec_free_entity(&bitmap);
    // ent_get_style receives a bare pointer without a length, so the size has to be checked here.
    if (header.size() >= ent_style_size) {
        ent_style style{};
        ent_get_style(header.data(), &style);
        uint8_t out[ent_style_size];
        ent_put_style(out, &style);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) return 0;
    size_t split = static_cast<size_t>(input[0] | (input[1] << 8));
    bytes rest(input + 2, size - 2);
    // A length beyond the input is cut rather than refused, as first() must not be asked for more
    // than the span holds: bytes 05 00 followed by three more give a 3-byte header and empty data.
    if (split > rest.size()) split = rest.size();
    bytes header = rest.first(split);
    bytes data = rest.subspan(split);

    correlations(header, data);
    small_records(header, data);
    parameters(header);
    polygons(data);
    entities(header, data);
    return 0;
}

// Pre-stack index files and the trace lists made from them.
#include "display/seismic/prestack_index.h"

#include "display/segy/segy_file.h"
#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/records/byte_order.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

namespace L = psk_layout;
const char* const caption = "Read Pre-stack Index File";

// no_memory is kept apart from damaged because read_prestack_index shows its out of memory message
// for that result alone; prestack_index_decode returns null for either.
enum class decoded { ok, damaged, no_memory };

// Little-endian words from the bytes after the header; every take is
// checked against what is left.
struct cursor {
    // at must stay within all: it starts inside, and each take checks left() before moving it.
    // Past the end, the subtraction in left() would wrap to a huge size.
    std::span<const uint8_t> all;
    size_t at = 0;
    size_t left() const { return all.size() - at; }
    bool skip(int64_t n) {
        if (n < 0 || uint64_t(n) > left()) return false;
        at += size_t(n);
        return true;
    }
    bool i32(int32_t* v) {
        if (left() < 4) return false;
        swap_from_int(all.data() + at, v);
        at += 4;
        return true;
    }
    bool f32(float* v) {
        if (left() < 4) return false;
        swap_from_float(all.data() + at, v);
        at += 4;
        return true;
    }
    // n words fit in what is left.
    bool holds(int64_t n, int64_t word_size = 4) const { return n >= 0 && uint64_t(n) <= left() / word_size; }
};

tavl_ops* new_tree() {
    return tavl_new(tavl_cmp_float, tavl_key, tavl_new_item, tavl_free_item, tavl_copy_item, tavl_malloc, tavl_free);
}

// One group of trace numbers into a tree of 2D items. A key seen before
// takes the later group's traces.
// Group keys are CDP or line numbers, asked for as int32 values: a key that
// is no number or lies beyond them marks a damaged file (a NaN would also
// break the tree's order).
bool usable_key(float key) {
    // The upper bound is exclusive because 2147483647 has no exact float; the largest float below
    // the bound is 2147483520. prestack_trace_list relies on this range when it converts keys to
    // int32.
    return std::isfinite(key) && key >= -2147483648.0f && key < 2147483648.0f;
}

decoded read_group(cursor* in, tavl_ops* tree) {
    float key = 0;
    int32_t count = 0;
    // The count is checked against the bytes that follow it, so the loop below can ignore what i32
    // returns. Ten bytes left hold 10 / 4 = 2 trace numbers, and a count of 3 is damage.
    if (!in->f32(&key) || !usable_key(key) || !in->i32(&count) || !in->holds(count)) return decoded::damaged;
    tavl_item probe{key, count, nullptr};
    tavl_node* node = tavl_add(tree, &probe, 0);
    if (!node) return decoded::no_memory;
    auto* item = static_cast<tavl_item*>(node->item);
    // The item's earlier list is released first, and its count stays 0 until the new list is
    // filled. A failed allocation so leaves an item that claims no traces and can be freed with
    // the tree.
    std::free(item->list);
    item->list = nullptr;
    item->count = 0;
    if (count > 0) {
        auto* numbers = static_cast<int32_t*>(std::malloc(size_t(count) * sizeof(int32_t)));
        if (!numbers) return decoded::no_memory;
        for (int32_t i = 0; i < count; ++i) in->i32(&numbers[i]);
        item->list = numbers;
    }
    item->count = count;
    return decoded::ok;
}

decoded read_groups(cursor* in, int32_t groups, tavl_ops* tree) {
    for (int32_t g = 0; g < groups; ++g)
        if (decoded d = read_group(in, tree); d != decoded::ok) return d;
    return decoded::ok;
}

// One outer group: its key, its inner group count and the inner groups.
decoded read_outer_group(cursor* in, tavl_ops* tree) {
    float key = 0;
    int32_t inner = 0;
    // An inner group takes at least 8 bytes, its key and its count, so the inner group count is
    // tested with that size.
    if (!in->f32(&key) || !usable_key(key) || !in->i32(&inner) || !in->holds(inner, 8)) return decoded::damaged;
    tavl_item probe{key, 0, nullptr};
    tavl_node* node = tavl_add(tree, &probe, 0);
    if (!node) return decoded::no_memory;
    auto* item = static_cast<tavl_item*>(node->item);
    // An item that already holds a tree keeps it, so further inner groups join those read before.
    // Its count adds up the groups read, and a repeated inner key counts each time.
    if (!item->list) item->list = new_tree();
    if (!item->list) return decoded::no_memory;
    item->count += inner;
    return read_groups(in, inner, static_cast<tavl_ops*>(item->list));
}

psk_header decode_header(std::span<const uint8_t> bytes) {
    layout::reader in(bytes);
    psk_header h{};
    in(L::is_3d, h.is_3d);
    in(L::header_swap, h.header_swap);
    in(L::sample_class, h.sample_class);
    in(L::float_kind, h.float_kind);
    in(L::word4, h.word4);
    in(L::word5, h.word5);
    in(L::annotation2_at, h.annotation2_at);
    in(L::word7, h.word7);
    in(L::annotation3_at, h.annotation3_at);
    in(L::annotation4_at, h.annotation4_at);
    in(L::start_time, h.start_time);
    in(L::words11_14, h.words11_14);
    in(L::word15, h.word15);
    in(L::amplitude_scalar, h.amplitude_scalar);
    in(L::crossline_selected, h.crossline_selected);
    return h;
}

// The header is filled before the groups are read, so it may be set although the result is not ok.
// read_prestack_index therefore decodes into a local header and copies it to the request only on
// success.
decoded decode(const std::vector<uint8_t>& bytes, psk_header* header, prestack_index** out) {
    *out = nullptr;
    if (bytes.size() < size_t(L::header_size)) return decoded::damaged;
    const std::span<const uint8_t> head(bytes.data(), size_t(L::header_size));
    *header = decode_header(head);
    layout::reader words(head);
    int32_t inlines = 0, crosslines = 0, cdps = 0;
    words(L::inline_groups, inlines);
    words(L::crossline_groups, crosslines);
    words(L::cdp_groups, cdps);
    cursor in{std::span<const uint8_t>(bytes), size_t(L::header_size)};
    const int64_t table = header->is_3d ? int64_t{inlines} + crosslines : cdps;
    // Four bytes per group lie between the header and the groups and are skipped: a 3D file with 3
    // inlines and 5 crosslines skips 32. Each count is tested by itself because a negative one
    // could hide in a positive sum.
    if (inlines < 0 || crosslines < 0 || cdps < 0 || !in.skip(4 * table)) return decoded::damaged;
    tavl_ops* tree = new_tree();
    if (!tree) return decoded::damaged;
    decoded d = decoded::ok;
    if (header->is_3d) {
        const int32_t outer = header->crossline_selected ? crosslines : inlines;
        // The outer count is not compared with the file size beforehand; one that is too large
        // ends the loop at the first group the remaining bytes cannot supply.
        for (int32_t g = 0; g < outer && d == decoded::ok; ++g) d = read_outer_group(&in, tree);
    } else {
        d = read_groups(&in, cdps, tree);
    }
    if (d != decoded::ok) {
        free_prestack_index(tree, header->is_3d);
        return d;
    }
    *out = tree;
    return decoded::ok;
}

// The SEG-Y file's name without its folder, and without its extension.
std::string file_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// Here the last dot counts, unlike in horizon_path: /d.1/line.a.sgy gives line.a. Removing the
// folder first keeps a dot of the folder from being taken for the extension.
std::string base_name(const std::string& path) {
    const std::string name = file_name(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    plat::file_ops& io = plat::file_layer();
    const int fh = io.open(path.c_str(), plat::f_read);
    if (fh < 0) return false;
    const int64_t size = io.seek(fh, 0, plat::seek_end);
    bool ok = size >= 0;
    if (ok) {
        out->resize(size_t(size));
        ok = size == 0 || io.read_at(fh, out->data(), out->size(), 0) == static_cast<long>(size);
    }
    return io.close(fh) == 0 && ok;
}

// The first key and the group count the request's layout asks with.
struct layout_choice {
    int32_t first;
    int32_t* groups;
};
// groups points into the request itself: prestack_trace_list reads its limit through it and later
// writes back the number of groups found.
layout_choice choice_of(prestack_request* r) {
    if (!r->header.is_3d) return {r->first_cdp, &r->cdp_groups};
    if (r->header.crossline_selected) return {r->first_xline_key, &r->xline_groups};
    return {r->first_inline_key, &r->inline_groups};
}

// In 2D the start is looked up in the index directly. In 3D the selected line is found first and
// the start key is then looked up in that line's inner tree. A null result gives an empty list.
const tavl_node* start_node(const prestack_index* index, const prestack_request* r, int32_t first) {
    const float key = float(first);
    if (!r->header.is_3d) return tavl_find(index, &key);
    const tavl_node* line = tavl_find(index, &r->selected_line);
    if (!line) return nullptr;
    const auto* inner = static_cast<const tavl_ops*>(static_cast<const tavl_item*>(line->item)->list);
    return inner ? tavl_find(inner, &key) : nullptr;
}

} // namespace

std::string prestack_index_path(const std::string& segy_path) {
    char folder[1024] = {};
    read_sys_ini_key("K47", "DATA_PATH", "", folder, sizeof folder);
    std::string path = folder;
    // A slash is added only where the folder lacks one. An empty folder gets none, since a lone
    // slash would point at the root.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + base_name(segy_path) + ".psk";
}

prestack_index* prestack_index_decode(const std::vector<uint8_t>& bytes, psk_header* header) {
    prestack_index* index = nullptr;
    decode(bytes, header, &index);
    return index;
}

prestack_index* read_prestack_index(plat::hwnd owner, prestack_request* request) {
    if (!request) return nullptr;
    std::vector<uint8_t> bytes;
    if (!read_file(prestack_index_path(request->path), &bytes)) {
        const std::string text = "Could not open Pre-Stack index file:  " + file_name(request->path);
        plat::message_box(owner, text.c_str(), caption, plat::mb_ok | plat::mb_iconwarning);
        return nullptr;
    }
    psk_header header{};
    prestack_index* index = nullptr;
    const decoded d = decode(bytes, &header, &index);
    if (d == decoded::no_memory)
        plat::message_box(owner, "Out of memory - could not create pre-stack index.", caption,
                          plat::mb_ok | plat::mb_iconwarning);
    if (d != decoded::ok) return nullptr;
    request->header = header;
    return index;
}

// Items of a 3D index own inner trees, those of a 2D index own lists of numbers, so is_3d must be
// the value the index was decoded with. For an index from read_prestack_index that is
// request->header.is_3d.
void free_prestack_index(prestack_index* index, int32_t is_3d) {
    if (is_3d)
        tavl_destroy_nested(index);
    else
        tavl_destroy_items(index);
}

// Walks the groups in tree order from the request's first key and joins their traces. The group
// count is a limit going in and the number found coming out: asking for 5 where 3 remain, with 10,
// 0 and 12 traces, leaves 3 and returns 22. Set it again before asking for another range.
int32_t prestack_trace_list(const prestack_index* index, prestack_request* request, std::vector<int32_t>* traces) {
    traces->clear();
    if (!index || !request) return 0;
    const layout_choice c = choice_of(request);
    // Checked before the loop because the loop fills group_counts and group_keys up to this
    // number. A refused request keeps its values.
    if (*c.groups > PRESTACK_MAX_GROUPS) {
        err_set("prestack_trace_list", ERR_ARGUMENT, "At most 500 groups can be read at once.", nullptr);
        return 0;
    }
    int32_t g = 0;
    for (const tavl_node* n = start_node(index, request, c.first); n && g < *c.groups; n = tavl_next(n), ++g) {
        const auto* item = static_cast<const tavl_item*>(n->item);
        request->group_counts[g] = item->count;
        // The fraction is cut toward zero, 101.9 giving 101. The conversion stays in range because
        // decoding accepts only keys that pass usable_key.
        request->group_keys[g] = static_cast<int32_t>(std::trunc(item->key));
        const auto* numbers = static_cast<const int32_t*>(item->list);
        // A group without a list still keeps its slot in the request with its count, and adds
        // nothing to the traces.
        if (numbers) traces->insert(traces->end(), numbers, numbers + item->count);
    }
    *c.groups = g;
    request->total_traces = static_cast<int32_t>(traces->size());
    return request->total_traces;
}

int32_t psk_sample_type(const prestack_request* request) {
    const psk_header& h = request->header;
    // member is an offset into three consecutive type constants, so the integer cases depend on
    // the order of those constants: class 2 with header_swap 1 gives SEGY_INT16_BIG_EBCDIC + 1.
    // Values other than 1 and 2 give offset 0.
    const int32_t member = h.header_swap == 1 ? 1 : h.header_swap == 2 ? 2 : 0;
    switch (h.sample_class) {
    case 1: return SEGY_INT8_EBCDIC + member;
    case 2: return SEGY_INT16_BIG_EBCDIC + member;
    case 3: return SEGY_INT32_BIG_EBCDIC + member;
    // For this class float_kind alone decides and header_swap plays no part. An unlisted kind
    // gives -1, just as an unlisted class does, so callers must test for it.
    case 4: return h.float_kind == 1 ? SEGY_IEEE_LITTLE : h.float_kind == 2 ? SEGY_IEEE_BIG : h.float_kind == 3 ? SEGY_IBM_BIG : -1;
    default: return -1;
    }
}

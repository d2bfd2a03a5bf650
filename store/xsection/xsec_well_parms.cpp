// The well parameter record of cross sections: codec, reader, writer and
// release.
//
// What must stay true: the decoder never reads past the record and delimits
// a block completely before it allocates anything for it; one block that
// does not pass the reader's bounds never costs the other wells their
// parameters.
#include "store/xsection/xsec_well_parms.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/xsection/xsec_record_io.h"
#include "store/xsection/xsec_records.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using layout::reader;
using layout::writer;
using xsec_io::holds;

constexpr const char* reader_name = "ReadParameterRecord()";
// The size of a block with no pairs, no items and no text. It sizes records on the way out and
// caps the believable block count on the way in.
constexpr size_t min_block_size = parm_rec::head_size + parm_rec::middle_size + parm_rec::tail_size;

// A negative count is taken as none; sizing and encoding both go through these helpers, so they
// cannot disagree on how much a block takes.
int32_t stored_pairs(const xsec_well_parms& b) { return b.pair_count > 0 ? b.pair_count : 0; }
int32_t stored_items(const xsec_well_parms& b) { return b.item_count > 0 ? b.item_count : 0; }
int32_t stored_text(const xsec_well_parms& b) {
    return b.kind == parm_kind_text && b.free_text ? static_cast<int32_t>(strnlen(b.free_text, INT_MAX / 2)) : 0;
}

// Must add up exactly what encode_block writes. A text block with 2 pairs, 1 item and the text
// "abc" takes min_block_size + 2 * pair_size + item_size + 4 + 3.
size_t block_size(const xsec_well_parms& b) {
    size_t size = min_block_size + static_cast<size_t>(stored_pairs(b)) * parm_rec::pair_size +
                  static_cast<size_t>(stored_items(b)) * parm_rec::item_size;
    // The length field is there for this kind even when the text is null or empty, because delimit
    // expects it whenever the kind says text.
    if (b.kind == parm_kind_text) size += 4 + static_cast<size_t>(stored_text(b));
    return size;
}

// Signed bytes: the low byte of the int on the way out, sign-extended on the
// way in.
template <class Io> void byte_field(Io& io, const layout::field& f, int32_t& value) {
    char c = static_cast<char>(value);
    io(f, c);
    // Plain char may be unsigned, so the cast through signed char fixes the sign: 200 goes out as
    // byte 0xC8 and comes back as -56.
    value = static_cast<signed char>(c);
}
// Encoding works on const blocks, whose fields cannot bind to the template's int32_t&, so this
// overload is taken and the caller's value stays untouched.
void byte_field(writer& io, const layout::field& f, const int32_t& value) { io(f, static_cast<char>(value)); }

// One field list serves both directions, B being const for the writer, so a field added here is
// written and read alike.
template <class Io, class B> void middle_fields(Io& io, B& b) {
    using namespace parm_rec;
    io(f1, b.f1);
    io(c1, b.c1);
    byte_field(io, b2, b.b2);
    io(f6, b.f6);
    byte_field(io, b3, b.b3);
    io(parm_rec::kind, b.kind);
    io(f8, b.f8);
}

template <class Io, class B> void tail_fields(Io& io, B& b) {
    using namespace parm_rec;
    io(d, b.d);
    io(f13, b.f13);
    byte_field(io, b4, b.b4);
    io(f18, b.f18);
    byte_field(io, b5, b.b5);
    byte_field(io, b6, b.b6);
    byte_field(io, b7, b.b7);
    io(f20, b.f20);
}

// Writes one block at the start of out and returns the bytes used, which parms_encode adds to
// reach the next block.
size_t encode_block(const xsec_well_parms& b, std::span<uint8_t> out) {
    using namespace parm_rec;
    int32_t n = stored_pairs(b);
    int32_t m = stored_items(b);
    writer head(out.subspan(0, head_size));
    head(parm_rec::m, m);
    head(parm_rec::n, n);
    head(kind_byte, static_cast<char>(b.kind));
    xsec_io::put_raw(out, text_a, b.text_a);
    xsec_io::put_raw(out, text_b, b.text_b);
    head(a1, b.a1);
    head(a2, b.a2);
    head(a3, b.a3);
    byte_field(head, b1, b.b1);
    size_t pos = head_size;
    for (int32_t i = 0; i < n; ++i, pos += pair_size) {
        writer pair(out.subspan(pos, pair_size));
        // A missing array is written as zeros, since the count n is already in the head and the
        // reader will look for that many pairs.
        pair(pair1, b.pairs1 ? b.pairs1[i] : 0);
        pair(pair2, b.pairs2 ? b.pairs2[i] : 0);
    }
    writer middle(out.subspan(pos, middle_size));
    middle_fields(middle, b);
    pos += middle_size;
    for (int32_t j = 0; j < m; ++j, pos += item_size) {
        // The loop still moves pos past the item, leaving the zeros the record was filled with. An
        // item's lists are not stored in either case.
        if (!b.items) continue;
        writer item(out.subspan(pos, item_size));
        item(item_ints, b.items[j].ints);
        item(item_floats, b.items[j].floats);
    }
    if (b.kind == parm_kind_text) {
        int32_t length = stored_text(b);
        writer{out.subspan(pos, 4)}(text_length, length);
        if (length > 0) std::memcpy(out.data() + pos + 4, b.free_text, static_cast<size_t>(length));
        pos += 4 + static_cast<size_t>(length);
    }
    writer tail(out.subspan(pos, tail_size));
    tail_fields(tail, b);
    return pos + tail_size;
}

// Where one block lies: its pairs, middle, items, text and tail, all within
// the record; false when the block cannot be delimited.
struct block_span {
    int32_t m = 0, n = 0, length = 0;
    size_t middle = 0, items = 0, text = 0, tail = 0, end = 0;
};

// Each offset builds on the one before and is checked before anything is read there. On success
// s->end is where the next block starts.
bool delimit(std::span<const uint8_t> rec, size_t pos, block_span* s) {
    using namespace parm_rec;
    if (!holds(rec, pos, head_size)) return false;
    reader head(rec.subspan(pos, head_size));
    head(parm_rec::m, s->m);
    head(parm_rec::n, s->n);
    // Cast to size_t below, a negative count would turn into a huge size.
    if (s->m < 0 || s->n < 0) return false;
    s->middle = pos + head_size + static_cast<size_t>(s->n) * pair_size;
    // This also covers the pairs: they lie between the head and the middle, so they fit if the
    // middle does.
    if (!holds(rec, s->middle, middle_size)) return false;
    int32_t kind = 0;
    // The kind in the middle, not the byte in the head, decides whether a text follows the items.
    reader{rec.subspan(s->middle, middle_size)}(parm_rec::kind, kind);
    s->items = s->middle + middle_size;
    size_t items_size = static_cast<size_t>(s->m) * item_size;
    if (!holds(rec, s->items, items_size)) return false;
    s->tail = s->items + items_size;
    if (kind == parm_kind_text) {
        if (!holds(rec, s->tail, 4)) return false;
        reader{rec.subspan(s->tail, 4)}(text_length, s->length);
        s->text = s->tail + 4;
        if (s->length < 0 || !holds(rec, s->text, static_cast<size_t>(s->length))) return false;
        s->tail = s->text + static_cast<size_t>(s->length);
    }
    if (!holds(rec, s->tail, tail_size)) return false;
    s->end = s->tail + tail_size;
    return true;
}

// Kept apart from delimit because a block that fails here still has a known end and can be stepped
// over. Pairs may be absent, but at least one item is required; negative counts were already
// refused by delimit.
bool in_bounds(std::span<const uint8_t> rec, size_t pos, const block_span& s) {
    int32_t a2 = 0;
    reader{rec.subspan(pos, parm_rec::head_size)}(parm_rec::a2, a2);
    return s.m >= 1 && s.m <= parm_max_items && s.n <= parm_max_pairs && a2 >= 0 && a2 <= parm_max_a2;
}

// Decodes a delimited block that passed the bounds; false when memory ran
// out (what was allocated for the block stays in it for the release).
bool decode_block(std::span<const uint8_t> rec, size_t pos, const block_span& s, xsec_well_parms* b) {
    using namespace parm_rec;
    reader head(rec.subspan(pos, head_size));
    // The counts are set before anything is allocated; a release after a failure copes, as it
    // tests the item array for null.
    head(parm_rec::m, b->item_count);
    head(parm_rec::n, b->pair_count);
    byte_field(head, kind_byte, b->kind);
    xsec_io::get_raw(rec.subspan(pos), text_a, b->text_a);
    xsec_io::get_raw(rec.subspan(pos), text_b, b->text_b);
    head(a1, b->a1);
    head(a2, b->a2);
    head(a3, b->a3);
    byte_field(head, b1, b->b1);
    if (s.n > 0) {
        b->pairs1 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(s.n), sizeof(int32_t)));
        b->pairs2 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(s.n), sizeof(int32_t)));
        if (!b->pairs1 || !b->pairs2) return false;
        for (int32_t i = 0; i < s.n; ++i) {
            reader pair(rec.subspan(pos + head_size + static_cast<size_t>(i) * pair_size, pair_size));
            pair(pair1, b->pairs1[i]);
            pair(pair2, b->pairs2[i]);
        }
    }
    reader middle(rec.subspan(s.middle, middle_size));
    middle_fields(middle, *b);
    // At least one item is certain after in_bounds, so null here means memory ran out. The zeroed
    // items have lists of length 0, which free_param_records skips.
    b->items = static_cast<xsec_parm_item*>(std::calloc(static_cast<size_t>(s.m), sizeof(xsec_parm_item)));
    if (!b->items) return false;
    for (int32_t j = 0; j < s.m; ++j) {
        reader item(rec.subspan(s.items + static_cast<size_t>(j) * item_size, item_size));
        item(item_ints, b->items[j].ints);
        item(item_floats, b->items[j].floats);
    }
    // By now middle_fields has replaced the kind from the head byte with the one delimit went by,
    // so s.text and s.length are set whenever this holds.
    if (b->kind == parm_kind_text) {
        b->free_text = xsec_io::copy_text(rec.data() + s.text, static_cast<size_t>(s.length));
        if (!b->free_text) return false;
    }
    reader tail(rec.subspan(s.tail, tail_size));
    tail_fields(tail, *b);
    return true;
}

} // namespace

std::vector<uint8_t> parms_encode(const xsec_well_parms* blocks, int count) {
    int32_t n = blocks && count > 0 ? count : 0;
    size_t size = 4;
    // One spare byte is added per block, but blocks are packed without gaps, so the spares gather
    // at the end: three blocks leave three zero bytes there.
    for (int32_t i = 0; i < n; ++i) size += block_size(blocks[i]) + 1;
    std::vector<uint8_t> out(size, 0);
    writer{std::span<uint8_t>(out).subspan(0, 4)}(parm_rec::count, n);
    size_t pos = 4;
    for (int32_t i = 0; i < n; ++i) pos += encode_block(blocks[i], std::span<uint8_t>(out).subspan(pos));
    return out;
}

// Returns 0, ERR_MEMORY with no blocks, or ERR_CONTENT, which may still come with blocks.
// bad_block is the zero-based index of the first block that failed, and the caller owns the
// returned array.
int parms_decode(std::span<const uint8_t> rec, xsec_well_parms** blocks, int* count, int* bad_block) {
    *blocks = nullptr;
    *count = 0;
    *bad_block = -1;
    if (rec.size() < 4) return ERR_CONTENT;
    int32_t stored = 0;
    reader{rec.subspan(0, 4)}(parm_rec::count, stored);
    if (stored <= 0) return 0;
    // No more blocks than the record can hold: a larger count is a record
    // cut short, read as far as it goes.
    size_t room = (rec.size() - 4) / min_block_size;
    size_t wanted = std::min<size_t>(static_cast<size_t>(stored), room);
    if (wanted == 0) {
        *bad_block = 0;
        return ERR_CONTENT;
    }
    auto* out = static_cast<xsec_well_parms*>(std::calloc(wanted, sizeof(xsec_well_parms)));
    if (!out) return ERR_MEMORY;

    size_t pos = 4;
    size_t read = 0;
    // Runs to the stored count, not to wanted, so a short record shows up as read < stored. With
    // 10 stored and room for 3, it stops at 3 at the latest.
    for (; read < static_cast<size_t>(stored); ++read) {
        block_span s;
        // Without an end for this block the start of the next is unknown, so reading stops here.
        if (read == wanted || !delimit(rec, pos, &s)) break;
        if (!in_bounds(rec, pos, s)) {
            // The slot stays zeroed and is still counted, so later blocks keep their index. With 3
            // stored and block 1 out of bounds, the caller gets a count of 3, bad_block 1 and
            // usable blocks 0 and 2.
            if (*bad_block < 0) *bad_block = static_cast<int>(read);
        } else if (!decode_block(rec, pos, s, &out[read])) {
            // The count includes the half-decoded block, whose allocations are released with the
            // rest.
            xsec_free_parm_blocks(out, static_cast<int>(read + 1));
            return ERR_MEMORY;
        }
        pos = s.end;
    }
    if (read < static_cast<size_t>(stored) && *bad_block < 0) *bad_block = static_cast<int>(read);
    // The very first block could not be delimited, so nothing hangs off the array and a plain free
    // is enough.
    if (read == 0) {
        std::free(out);
        return ERR_CONTENT;
    }
    *blocks = out;
    *count = static_cast<int>(read);
    return *bad_block < 0 ? 0 : ERR_CONTENT;
}

int xsec_put_parm_blocks(r3_handle handle, const xsec_well_parms* blocks, int count) {
    constexpr const char* name = "xsec_put_parms";
    return well_io::guarded(name, 0, [&] {
        std::vector<uint8_t> record = parms_encode(blocks, count);
        // Turns the writer's 0 for success into the 1 that callers of this function expect.
        return well_io::write(handle, REC_XSEC_PARAMS, 1, 0, record, {}, name, "Error writing well parameters") == 0
                   ? 1
                   : 0;
    });
}

int read_parm_blocks(r3_handle handle, xsec_well_parms** blocks, int* count) {
    *blocks = nullptr;
    *count = 0;
    int found = R3FIND(handle, REC_XSEC_PARAMS, 1, 0, nullptr);
    if (err_code() || found > 1) {
        err_set(reader_name, ERR_XSEC_RECORD, nullptr, nullptr);
        return 0;
    }
    if (found == 0) return 0;
    return well_io::guarded(reader_name, 0, [&] {
        well_io::parts p;
        if (well_io::read_one(handle, REC_XSEC_PARAMS, 1, 0, reader_name, &p) != well_io::found::one) return 0;
        int bad_block = -1;
        int rc = parms_decode(p.header, blocks, count, &bad_block);
        if (rc == ERR_MEMORY) {
            err_set(reader_name, ERR_MEMORY, nullptr, nullptr);
            return 0;
        }
        // A content fault does not end the read: the blocks that were kept are still handed over
        // and the result can be 1 with the fault on the stack. The message counts from one, so
        // index 1 is reported as block 2.
        if (rc != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Well parameter block %d cannot be read", bad_block + 1);
            err_set(reader_name, ERR_CONTENT, text, nullptr);
            err_trace(reader_name, "%s", text);
        }
        return *count > 0 ? 1 : 0;
    });
}

// Releases the items only; the pairs, the text and the block itself remain. Clearing the pointer
// makes a second call harmless.
void free_param_records(xsec_well_parms* block, int item_count) {
    if (!block) return;
    for (int j = 0; block->items && j < item_count; ++j)
        for (xsec_parm_list& list : block->items[j].lists) {
            // A list of length 0 is taken to own nothing, so whoever fills one must set its length
            // along with its buffers.
            if (list.length == 0) continue;
            std::free(list.buffer1);
            std::free(list.buffer2);
            for (int i = 0; list.texts && i < list.length; ++i) std::free(list.texts[i]);
            std::free(list.texts);
        }
    std::free(block->items);
    block->items = nullptr;
}

// Frees the array as well as what its blocks own; zeroed slots pass through harmlessly. The
// caller's pointer is not cleared.
void xsec_free_parm_blocks(xsec_well_parms* blocks, int count) {
    if (!blocks) return;
    for (int i = 0; i < count; ++i) {
        xsec_well_parms& b = blocks[i];
        std::free(b.pairs1);
        std::free(b.pairs2);
        free_param_records(&b, b.item_count);
        std::free(b.free_text);
    }
    std::free(blocks);
}

// Writing and deleting records, and writing index entries back.
//
// Order of a write: the record's bytes go to space no live entry points at
// (deleted or free space, never the record's own) and only then does an
// index entry point at them; the old entry is marked as being replaced (in
// its reserved bytes), the new entry is published, and the old one is then
// marked deleted with its reserved bytes as they were. A write cut short
// therefore leaves either the old record or the new one reachable under its
// key, whole, never a torn one; cut between publishing and retiring, it
// leaves both, and the next open keeps the unmarked, newer one.
#include "store/records/record_store.h"

#include "platform/sys/file_io.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace r3_detail {

int update_index(open_file& f, int number, const r3_index_entry& e) {
    const int32_t position = f.index.at(number).position;
    if (position <= 0 || e.offset < f.index.index_end())
        return fail("UPDATE_INDEX", R3_ERR_DAMAGED, f.path());
    if (int rc = begin_change(f, "UPDATE_INDEX")) return rc;
    unsigned char raw[r3_entry_bytes];
    layout_encode(r3_entry_layout, e, raw);
    // The entry that keeps the change count carries it in its reserved bytes.
    if (position + int64_t{r3_at_entry_reserved} == f.count_at)
        count_to_reserved(raw + r3_at_entry_reserved, f.seen, is_replaced(e));
    if (bigwrite_at(f.fh, position, raw, sizeof raw) != static_cast<long>(sizeof raw))
        return fail_io("UPDATE_INDEX", ERR_WRITE, errno, f.path());
    f.index.set(number, e);
    return 0;
}

void clear_mark(const open_file& f, r3_index_entry& e) {
    if (!is_replaced(e)) return;
    const bool before_count = f.count_at < 0 || e.position + int64_t{r3_at_entry_reserved} < f.count_at;
    if (before_count) std::memcpy(e.reserved, no_count_mark, sizeof e.reserved);
    else std::memset(e.reserved, 0, sizeof e.reserved);
}

int settle_copies(open_file& f) {
    for (int n : f.index.shared_keys()) {
        const r3_index_entry& e = f.index.at(n);
        if (e.type == r3_type_deleted) continue;  // retired as an older copy of an earlier one
        std::vector<int> copies = f.index.matches(e.type, e.key, e.subkey);
        const auto unmarked = [&](int c) { return !is_replaced(f.index.at(c)); };
        // A replacement cut off between publishing its copy and retiring
        // the old one leaves exactly one unmarked copy. Anything else is
        // damage, which a writer must not guess at.
        const bool cut_off = std::count_if(copies.begin(), copies.end(), unmarked) == 1;
        if (!cut_off && f.mode != R3_MODE_READ) {
            const std::string text = std::string(f.path()) + "\nTwo records claim type " + std::to_string(e.type) +
                                     ", key " + std::to_string(e.key) + ", subkey " + std::to_string(e.subkey) +
                                     "; the file is left as it is.";
            return fail("OPEN_R3", R3_ERR_DAMAGED, text.c_str());
        }
        const int keep = cut_off ? *std::find_if(copies.begin(), copies.end(), unmarked) : copies.front();
        for (int c : copies) {
            if (c == keep) continue;
            r3_index_entry older = f.index.at(c);
            older.type = r3_type_deleted;
            clear_mark(f, older);
            if (f.mode == R3_MODE_READ) f.index.set(c, older);
            else if (int rc = update_index(f, c, older)) return rc;
        }
    }
    return 0;
}

} // namespace r3_detail

using namespace r3_detail;

namespace {

// The parts of one write. A null data part with keep_data set takes the
// bytes behind the record's old header part.
struct record_parts {
    const unsigned char* header;
    int32_t header_length;
    const unsigned char* data;
    int32_t data_length;
    bool keep_data = false;

    int64_t used() const { return int64_t{4} + header_length + data_length; }
};

int write_failed(bool in_header) {
    return fail_io("R3WRITE", ERR_WRITE, errno,
                   in_header ? "Error updating data header." : "Error  writing data.", "File may be damaged.");
}

// Writes the length word, the header part and the data part at offset.
int write_record_bytes(open_file& f, int64_t offset, const record_parts& p) {
    const int64_t head = 4 + int64_t{p.header_length};
    const int64_t tail = p.data_length;
    const int64_t size = head + (head + tail <= one_piece_limit ? tail : 0);
    std::unique_ptr<unsigned char[]> own;
    unsigned char* buf = size <= one_piece_limit
                             ? f.scratch.get(static_cast<size_t>(size))
                             : (own = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(size))).get();
    swap_copy_int(buf, &p.header_length);
    if (p.header_length > 0) std::memcpy(buf + 4, p.header, p.header_length);
    if (size > head) std::memcpy(buf + head, p.data, tail);
    long put = bigwrite_at(f.fh, offset, buf, static_cast<long>(size));
    if (put != size) return write_failed(put < head);
    if (size == head && tail > 0 && bigwrite_at(f.fh, offset + head, p.data, static_cast<long>(tail)) != tail)
        return write_failed(false);
    return 0;
}

// The header part of an existing record, for a write that keeps it.
int read_header_part(const open_file& f, const r3_index_entry& e, std::vector<unsigned char>& out) {
    int32_t hlen = 0;
    if (e.used < 4) return 0;
    unsigned char word[4];
    if (bigread_at(f.fh, e.offset, word, 4) != 4) return fail("R3WRITE", ERR_READ, f.path());
    swap_from_int(word, &hlen);
    if (hlen < 0 || hlen > e.used - 4) return fail("R3WRITE", R3_ERR_DAMAGED, f.path());
    out.resize(hlen);
    if (hlen > 0 && bigread_at(f.fh, int64_t{e.offset} + 4, out.data(), hlen) != hlen)
        return fail("R3WRITE", ERR_READ, f.path());
    return 0;
}

// The bytes of an existing record behind a header part of hlen bytes, for
// a write that keeps them.
int read_kept_data(const open_file& f, const r3_index_entry& e, int32_t hlen, std::vector<unsigned char>& out) {
    out.resize(static_cast<size_t>(e.used - hlen - 4));
    if (bigread_at(f.fh, int64_t{e.offset} + 4 + hlen, out.data(), static_cast<long>(out.size())) !=
        static_cast<long>(out.size()))
        return fail("R3WRITE", ERR_READ, f.path());
    return 0;
}

// Marks entry number deleted, giving back the reserved bytes it had before
// it was marked replaced.
int retire(open_file& f, int number, const unsigned char* reserved) {
    r3_index_entry e = f.index.at(number);
    e.type = r3_type_deleted;
    if (reserved) std::memcpy(e.reserved, reserved, sizeof e.reserved);
    clear_mark(f, e);
    return update_index(f, number, e);
}

// Marks every live entry of the key but keep deleted; old, when not -1, is
// the entry the write replaced, marked over the reserved bytes given.
int retire_others(open_file& f, const r3_key& k, int keep, int old, const unsigned char* old_reserved) {
    for (int n : f.index.matches(k.type, k.key, k.subkey)) {
        if (n == keep || f.index.at(n).type == r3_type_deleted) continue;
        if (int rc = retire(f, n, n == old ? old_reserved : nullptr)) {
            err_trace("R3WRITE", nullptr);
            return rc;
        }
    }
    return 0;
}

// Picks the entry a new record goes to and fills in its place. Grows the
// index through compaction when it is full.
int place_new(slot& s, int slot_number, int64_t allocation, int& number, r3_index_entry& e) {
    open_file& f = s.file;
    // Where no entry has room for the change count, readers keep the index
    // they opened with: no record goes where one they may name still lies,
    // and the space comes back only with a compaction.
    number = f.count_at >= 0 ? f.index.first_deleted_fitting(allocation) : -1;
    if (number >= 0) {
        e = f.index.at(number);
        clear_mark(f, e);
        return e.position > 0 ? 0 : fail("R3WRITE", R3_ERR_DAMAGED, f.path());
    }
    number = f.index.first_free();
    if (number < 0) {
        bool closed = false;
        if (int rc = compact(s, slot_number, f.index.size(), closed)) {
            err_trace("R3WRITE", "Error expanding index ");
            return rc;
        }
        number = f.index.first_free();
        if (number < 0) return fail("R3WRITE", R3_ERR_DAMAGED, f.path());
    }
    int64_t offset = f.index.records_end();
    if (offset + allocation > INT32_MAX) return fail("R3WRITE", ERR_WRITE, f.path(), "File is full.");
    e = f.index.at(number);
    e.offset = static_cast<int32_t>(offset);
    e.allocated = static_cast<int32_t>(allocation);
    // Reserved bytes are carried through, but for a mark no new record has.
    clear_mark(f, e);
    return 0;
}

// Marks the live entry old as the one being replaced; its reserved bytes
// as they were go to saved.
int mark_replaced(open_file& f, int old, unsigned char* saved) {
    r3_index_entry e = f.index.at(old);
    std::memcpy(saved, e.reserved, sizeof e.reserved);
    if (is_replaced(e)) return 0;
    std::memcpy(e.reserved, replaced_mark, sizeof e.reserved);
    if (int rc = update_index(f, old, e)) {
        err_trace("R3WRITE", nullptr);
        return rc;
    }
    return 0;
}

// Writes the record to space no live entry points at, marks the entry it
// replaces, publishes the new entry and retires the old one: a kill at any
// point leaves one copy that the next open keeps.
int write_moved(slot& s, int slot_number, const r3_key& k, const record_parts& p) {
    open_file& f = s.file;
    r3_index_entry e{};
    int number = -1;
    if (int rc = place_new(s, slot_number, allocation_for(p.used()), number, e)) return rc;
    // Placement may have compacted the file and renumbered its entries.
    const int old = f.index.first_match(k.type, k.key, k.subkey);
    // Deleted space keeps what it had; new space at the end holds nothing
    // unless something was written there before.
    const r3_index_entry& before = f.index.at(number);
    const bool zero_tail = before.type == r3_type_free ? f.tails.untouched_from(e.offset + p.used())
                                                       : f.tails.zero(number) && p.used() >= before.used;
    // Space a deleted record held is written within a change: a reader of
    // a live key reads it only through an index as of a count from before
    // the change that deleted it, and a reader of the deleted record itself
    // (R3READ of type 1) reads it as of the count it stands at, which the
    // change moves first. Space past the last record no entry names: a
    // change is kept short there, a large record going to the file with
    // none open.
    if (before.type != r3_type_free) {
        if (int rc = begin_change(f, "R3WRITE")) return rc;
    } else if (p.used() > one_piece_limit) {
        end_change(f);
    }
    f.tails.writing(number, e.offset + p.used());
    if (int rc = write_record_bytes(f, e.offset, p)) return rc;
    f.tails.written(number, zero_tail);
    unsigned char old_reserved[sizeof e.reserved] = {};
    if (old >= 0) {
        if (int rc = mark_replaced(f, old, old_reserved)) return rc;
    }
    e.type = k.type;
    e.key = k.key;
    e.subkey = k.subkey;
    e.used = static_cast<int32_t>(p.used());
    if (int rc = update_index(f, number, e)) {
        err_trace("R3WRITE", nullptr);
        return rc;
    }
    return retire_others(f, k, number, old, old_reserved);
}

int check_part(const void* buffer, int length) {
    return (buffer && length > 0) || (!buffer && length == 0) ? 0 : ERR_ARGUMENT;
}

int write_record(slot& s, int slot_number, const r3_key& k, record_parts p) {
    open_file& f = s.file;
    int found = f.index.first_match(k.type, k.key, k.subkey);
    std::vector<unsigned char> kept_header;
    if (found >= 0) {
        const r3_index_entry& old = f.index.at(found);
        if (!p.header) {
            // A write without a header part keeps the record's own.
            if (int rc = read_header_part(f, old, kept_header)) return rc;
            p.header = kept_header.data();
            p.header_length = static_cast<int32_t>(kept_header.size());
        }
        if (!p.data) {
            p.data_length = std::max<int32_t>(0, old.used - p.header_length - 4);
            p.keep_data = p.data_length > 0;
        }
    }
    if (p.used() > INT32_MAX - r3_unit_bytes) return fail("R3WRITE", ERR_ARGUMENT);
    // Even a record that would fit its own allocation moves: overwriting it
    // there would leave it torn if the writer died half way.
    std::vector<unsigned char> kept_data;
    if (p.keep_data) {
        if (int rc = read_kept_data(f, f.index.at(found), p.header_length, kept_data)) return rc;
        p.data = kept_data.data();
        p.keep_data = false;
    }
    return write_moved(s, slot_number, k, p);
}

} // namespace

int R3WRITE(r3_handle handle, int type, int key, int subkey, const void* header, int header_length,
            const void* data, int data_length) {
    locked_slot s("R3WRITE", handle);
    if (!s) return R3_ERR_HANDLE;
    // Kinds 0 and 1 mean free and deleted in the index: a record of either
    // would hold space the index does not account for.
    if (type == r3_any || key == r3_any || subkey == r3_any || type == r3_type_free ||
        type == r3_type_deleted || check_part(header, header_length) || check_part(data, data_length))
        return fail("R3WRITE", ERR_ARGUMENT);
    if (s->file.mode == R3_MODE_READ) return fail("R3WRITE", ERR_WRITE, s->file.path(), "File is open for reading only.");
    record_parts p{static_cast<const unsigned char*>(header), header_length,
                   static_cast<const unsigned char*>(data), data_length};
    change_scope change(s->file);
    const r3_key k{type, key, subkey};
    const int rc = write_record(*s, handle, k, p);
    if (rc == 0) s->file.written.note(false, k);
    return rc;
}

int R3DELETE(r3_handle handle, int type, int key, int subkey) {
    locked_slot s("R3DELETE", handle);
    if (!s) return R3_ERR_HANDLE;
    if (type == r3_any || key == r3_any || subkey == r3_any) return fail("R3DELETE", ERR_ARGUMENT);
    open_file& f = s->file;
    if (f.mode == R3_MODE_READ) return fail("R3DELETE", ERR_WRITE, f.path(), "File is open for reading only.");
    // A free entry holds no record to delete: marking one deleted would give
    // it a place in the file it never had.
    std::vector<int> found;
    for (int n : f.index.matches(type, key, subkey))
        if (f.index.at(n).type != r3_type_free) found.push_back(n);
    if (found.empty()) return fail("R3DELETE", R3_ERR_NO_RECORD);
    change_scope change(s->file);
    // The first match, and any live copy of the same key a cut-off move left.
    for (size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && f.index.at(found[i]).type == r3_type_deleted) continue;
        if (int rc = retire(f, found[i], nullptr)) {
            err_trace("R3DELETE", nullptr);
            return rc;
        }
    }
    f.written.note(true, r3_key{type, key, subkey});
    return 0;
}

// Opening and closing record files (a writer's open holds the file's
// writer mark), reading their header and index, and the read-only
// operations (info, find, list, read, magic check).
#include "store/records/record_store.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace r3_detail {
namespace {

plat::file_ops& files() { return plat::file_layer(); }

} // namespace

bool decode_header(const unsigned char* raw, const char* path, r3_header_block& block) {
    if (std::memcmp(raw, r3_magic, 7) != 0 && std::memcmp(raw, r3_magic_old, 7) != 0) return false;
    layout_decode(r3_header_layout, raw, block);
    block.magic[7] = '\0';
    std::memset(block.type_name + 13, 0, sizeof block.type_name - 13);
    std::snprintf(block.path, sizeof block.path, "%s", path);
    return true;
}

namespace {

bool old_revision_file(const r3_header_block& h) {
    return (h.revision == 0 || h.revision == 1) &&
           (std::strcmp(h.type_name, "WELLFILE") == 0 || std::strcmp(h.type_name, "X-SECTION") == 0);
}

// Takes the index of a file whose header is in f from raw, the index's
// bytes as stored, checked against the file's size then.
int index_from_bytes(open_file& f, const unsigned char* raw, int64_t size_then) {
    const r3_header_block& h = *f.header;
    const int64_t index_end = int64_t{h.index_offset} + int64_t{r3_entry_bytes} * h.entry_count;
    std::vector<r3_index_entry> entries;
    try {
        entries.reserve(h.entry_count);
    } catch (const std::bad_alloc&) {
        return fail("OPEN_R3", ERR_MEMORY, f.path());
    }
    f.count_at = -1;
    for (int i = 0; i < h.entry_count; ++i) {
        r3_index_entry& e = entries.emplace_back();
        layout_decode(r3_entry_layout, raw + int64_t{r3_entry_bytes} * i, e);
        e.position = static_cast<int32_t>(h.index_offset + int64_t{r3_entry_bytes} * i);
        // The first entry with room for it holds the change count too.
        if (f.count_at < 0 && room_for_count(e.reserved)) {
            f.count_at = e.position + int64_t{r3_at_entry_reserved};
            reserved_without_count(e.reserved);
        }
    }
    if (!f.index.load(std::move(entries), index_end, size_then)) return fail("OPEN_R3", R3_ERR_DAMAGED, f.path());
    return 0;
}

// Reads and checks the index of a file whose header is in f, in one read,
// and keeps what that read took (f.index_copy_time).
int read_index(open_file& f) {
    const r3_header_block& h = *f.header;
    const int64_t index_end = int64_t{h.index_offset} + int64_t{r3_entry_bytes} * h.entry_count;
    const int64_t size = file_size(f.fh);
    // A count the file cannot hold is a short read, found before allocating.
    if (index_end > size) return fail("OPEN_R3", ERR_READ, f.path());
    const long bytes = static_cast<long>(index_end - h.index_offset);
    std::vector<unsigned char> raw;
    try {
        raw.resize(static_cast<size_t>(bytes)); // cleared, so the read below meets no new page
    } catch (const std::bad_alloc&) {
        return fail("OPEN_R3", ERR_MEMORY, f.path());
    }
    const auto began = std::chrono::steady_clock::now();
    if (read_span_at(f.fh, h.index_offset, raw.data(), bytes) != bytes) return fail("OPEN_R3", ERR_READ, f.path());
    f.index_copy_time = std::chrono::steady_clock::now() - began;
    return index_from_bytes(f, raw.data(), size);
}

// The header block of f from the 256 bytes at raw, checked.
int header_from_bytes(open_file& f, const unsigned char* raw, const char* path) {
    try {
        f.header = std::make_unique<r3_header_block>();
    } catch (const std::bad_alloc&) {
        return fail("OPEN_R3", ERR_MEMORY, path);
    }
    if (!decode_header(raw, path, *f.header)) return fail("OPEN_R3", R3_ERR_MAGIC, path);
    const r3_header_block& h = *f.header;
    // Entries are always read at a 32-byte stride, so another entry size
    // could only be misread.
    if (h.entry_count < 1 || h.entry_size != r3_entry_bytes || h.index_offset < 128)
        return fail("OPEN_R3", R3_ERR_HEADER, path);
    return 0;
}

int read_header(open_file& f, const char* path) {
    unsigned char raw[r3_header_bytes];
    if (bigread_at(f.fh, 0, raw, sizeof raw) != static_cast<long>(sizeof raw))
        return fail("OPEN_R3", ERR_READ, path);
    return header_from_bytes(f, raw, path);
}

// How long an open for writing waits for another writer of the file to
// close it before it gives up.
constexpr auto writer_wait = std::chrono::seconds(3);
constexpr auto writer_retry = std::chrono::milliseconds(10);

// Closes f's handle and names the file as held by another writer: this
// program or another.
int refuse_busy(open_file& f, const char* path) {
    const bool here = writer_claim::held_here(f.fh);
    refused_as_held = true;
    files().close(f.fh);
    f.fh = -1;
    return fail("OPEN_R3", ERR_OPEN, (std::string(path) + (here ? r3_held_here_text : r3_busy_text)).c_str());
}

} // namespace

thread_local bool refused_as_held = false;

int hold_for_writing(open_file& f, const char* path) {
    const auto until = std::chrono::steady_clock::now() + writer_wait;
    for (;;) {
        const int r = plat::try_lock(f.fh, plat::lock_kind::exclusive, plat::lock_part::writer_mark);
        const int error = errno;
        if (r == plat::lock_refused) {
            r3_note_no_locks("OPEN_R3", path);
            break;
        }
        if (r == plat::lock_failed) {
            files().close(f.fh);
            f.fh = -1;
            const std::string text = std::string(path) + " (its writer's lock: " + std::strerror(error) + ")";
            return fail("OPEN_R3", ERR_OPEN, text.c_str());
        }
        if (r == plat::lock_taken && plat::handle_is_path(f.fh, path)) break;
        if (r == plat::lock_busy) {
            if (std::chrono::steady_clock::now() >= until) return refuse_busy(f, path);
            std::this_thread::sleep_for(writer_retry);
            continue;
        }
        files().close(f.fh);
        if ((f.fh = files().open(path, plat::f_readwrite)) < 0) return fail_io("OPEN_R3", ERR_OPEN, errno, path);
    }
    f.claim = writer_claim(f.fh);
    return 0;
}

int load_header(open_file& f, const char* path) { return read_header(f, path); }

int load_from_bytes(open_file& f, const char* path, const std::vector<unsigned char>& raw, int64_t size_then,
                    bool& fits) {
    const r3_header_block before = *f.header;
    fits = false;
    if (int rc = header_from_bytes(f, raw.data(), path)) return rc;
    const r3_header_block& h = *f.header;
    if (h.entry_count != before.entry_count || h.index_offset != before.index_offset) return 0;
    fits = true;
    if (int rc = index_from_bytes(f, raw.data() + h.index_offset, size_then)) return rc;
    return settle_copies(f);
}

int load_file(open_file& f, const char* path, r3_index* known) {
    int rc = 0;
    if (!f.header) rc = read_header(f, path);
    if (rc == 0 && known && known->size() == f.header->entry_count &&
        known->index_end() == f.header->index_offset + int64_t{r3_entry_bytes} * f.header->entry_count) {
        f.index = std::move(*known);
        // A copy just written holds no count yet: the first entry with room.
        f.count_at = -1;
        for (int n = 0; n < f.index.size() && f.count_at < 0; ++n)
            if (room_for_count(f.index.at(n).reserved)) f.count_at = f.index.at(n).position + int64_t{r3_at_entry_reserved};
    }
    else if (rc == 0)
        rc = read_index(f);
    if (rc == 0) rc = settle_copies(f);
    return rc;
}

void show_path(open_file& f, const char* shown) {
    std::snprintf(f.header->path, sizeof f.header->path, "%s", shown);
}

int open_r3(const char* path, int mode, open_file& out, bool report_revision, r3_index* known, int held_fh) {
    open_file f;
    f.mode = mode;
    f.where = plat::absolute_path(path);
    if (mode != R3_MODE_READ) refused_as_held = false;
    // A write-only handle could not read its own header and index.
    f.fh = held_fh >= 0 ? held_fh
                        : files().open(f.where.c_str(), mode == R3_MODE_READ ? plat::f_read : plat::f_readwrite);
    if (f.fh < 0) return fail_io("OPEN_R3", ERR_OPEN, errno, path);
    int rc = 0;
    if (mode != R3_MODE_READ && held_fh < 0 && (rc = hold_for_writing(f, f.where.c_str())) != 0) return rc;
    if (mode != R3_MODE_READ && held_fh >= 0) f.claim = writer_claim(f.fh);
    if (mode != R3_MODE_READ && !plat::identify_file(f.fh, f.identity)) {
        rc = fail_io("OPEN_R3", ERR_OPEN, errno, path);
        files().close(f.fh);
        return rc;
    }
    // A file just made or compacted under this open keeps its header as written.
    rc = mode == R3_MODE_READ ? load_for_reading(f, path) : load_for_writing(f, path, known);
    if (rc != 0) {
        if (f.fh >= 0) files().close(f.fh);
        return rc;
    }
    f.tails.reset(f.index.size(), file_size(f.fh), false);
    bool old = old_revision_file(*f.header);
    int revision = f.header->revision;
    out = std::move(f);
    if (report_revision && old)
        err_set("OPEN_R3", revision == 0 ? R3_OLD_REVISION_0 : R3_OLD_REVISION_1, path, "");
    return 0;
}

} // namespace r3_detail

using namespace r3_detail;

namespace {

// Copies the entries named by numbers into a malloc'd list for the caller.
bool hand_out(const r3_index& index, const std::vector<int>& numbers, r3_index_entry** list,
              const char* name) {
    if (!list) return true;
    *list = nullptr;
    if (numbers.empty()) return true;
    auto* out = static_cast<r3_index_entry*>(std::malloc(numbers.size() * sizeof(r3_index_entry)));
    if (!out) return fail(name, ERR_MEMORY), false;
    for (size_t i = 0; i < numbers.size(); ++i) out[i] = index.at(numbers[i]);
    *list = out;
    return true;
}

bool key_less(const r3_index_entry& a, const r3_index_entry& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.key != b.key) return a.key < b.key;
    return a.subkey < b.subkey;
}

int find_entries(const char* name, r3_handle handle, int type, int key, int subkey,
                 r3_index_entry** list) {
    locked_slot s(name, handle);
    if (!s) return 0;
    if (read_current(s->file, name, [] { return 0; }) != 0) return 0;
    const r3_index& index = s->file.index;
    std::vector<int> found = index.matches(type, key, subkey);
    if (!hand_out(index, found, list, name)) return 0;
    if (list && *list) std::stable_sort(*list, *list + found.size(), key_less);
    return static_cast<int>(found.size());
}

// A malloc'd buffer, handed to the caller with release().
struct free_deleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using c_buffer = std::unique_ptr<unsigned char, free_deleter>;

c_buffer c_alloc(int64_t size) { return c_buffer(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)))); }

// What a read of one record got, handed to the caller only once it counts.
struct record_read {
    c_buffer header, data;
    int header_length = 0, data_length = 0;
};

// Reads the record of entry e: the header length word, then the parts the
// caller asked for. With the data part the used bytes come in one read.
int read_record(const open_file& f, const r3_index_entry& e, bool want_header, bool want_data, record_read& out) {
    out = record_read{};
    // A free entry (found by a search on type 0, key or subkey) holds no
    // record; its lengths mean nothing and read as empty parts.
    const bool holds = e.type != r3_type_free && e.used >= 4;
    int32_t hlen = 0;
    c_buffer whole, head;
    if (holds) {
        unsigned char word[4];
        unsigned char* at = word;
        long want = 4;
        if (want_data) {
            if (!(whole = c_alloc(e.used))) return fail("R3READ", ERR_MEMORY);
            at = whole.get();
            want = e.used;
        }
        if (bigread_at(f.fh, e.offset, at, want) != want) return fail("R3READ", ERR_READ, f.path());
        swap_from_int(at, &hlen);
        if (hlen < 0 || hlen > e.used - 4) return fail("R3READ", R3_ERR_DAMAGED, f.path());
        if (want_header && hlen > 0) {
            if (!(head = c_alloc(hlen))) return fail("R3READ", ERR_MEMORY);
            if (want_data) std::memcpy(head.get(), at + 4, hlen);
            else if (bigread_at(f.fh, int64_t{e.offset} + 4, head.get(), hlen) != hlen)
                return fail("R3READ", ERR_READ, f.path());
        }
    }
    out.header_length = hlen;
    out.data_length = holds ? e.used - hlen - 4 : 0;
    out.header = std::move(head);
    if (want_data && out.data_length > 0) {
        std::memmove(whole.get(), whole.get() + 4 + hlen, out.data_length);
        out.data = std::move(whole);
    }
    return 0;
}

} // namespace

int R3OPEN(const char* path, r3_handle* handle, int mode) {
    if (!handle) return fail("R3OPEN", ERR_ARGUMENT);
    *handle = 0;
    if (int rc = check_path("R3OPEN", path)) return rc;
    if (mode < R3_MODE_READ || mode > R3_MODE_READWRITE) return fail("R3OPEN", ERR_ARGUMENT);
    int number = find_slot();
    if (!number) {
        err_trace("R3OPEN", nullptr);
        return R3_ERR_NO_SLOT;
    }
    slot& s = slot_at(number);
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        rc = open_r3(path, mode, s.file, true);
        if (rc == 0) {
            s.open = true;
            *handle = number;
            return 0;
        }
    }
    release_slot(number);
    err_trace("R3OPEN", nullptr);
    return rc;
}

namespace {

// Closes an open file: a writer whose path names another file now fails,
// naming what it wrote that the file under the path does not hold.
int close_file(open_file& f) {
    end_change(f);
    int rc = 0;
    if (f.mode != R3_MODE_READ && f.written.any() && !writer_holds_path(f))
        rc = writer_replaced(f, "R3CLOSE", ERR_CLOSE);
    if (plat::file_layer().close(f.fh) != 0 && rc == 0) rc = fail("R3CLOSE", ERR_CLOSE, f.path());
    return rc;
}

} // namespace

int R3CLOSE(r3_handle* handle) {
    if (!handle) return fail("R3CLOSE", ERR_ARGUMENT);
    int number = *handle;
    if (number < 1 || number > r3_slot_count) return fail("R3CLOSE", R3_ERR_HANDLE);
    slot& s = slot_at(number);
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.open) return fail("R3CLOSE", R3_ERR_HANDLE);
        // A handle a fork's child inherited: its own copy of the parent's
        // handle goes, and nothing else (the parent's locks stay the
        // parent's while it keeps its own copy open).
        if (s.inherited && s.inherited_fh >= 0) plat::file_layer().close(s.inherited_fh);
        else if (!s.inherited) rc = close_file(s.file);
        s.file = open_file{};
        s.open = false;
        s.inherited = false;
        s.inherited_fh = -1;
    }
    release_slot(number);
    *handle = 0;
    return rc;
}

int R3INFO(r3_handle handle, r3_header_block* info) {
    locked_slot s("R3INFO", handle);
    if (!s) return R3_ERR_HANDLE;
    if (info) *info = *s->file.header;
    return 0;
}

int r3_batch_begin(r3_handle handle) {
    locked_slot s("r3_batch_begin", handle);
    if (!s) return R3_ERR_HANDLE;
    ++s->file.batches;
    return 0;
}

int r3_batch_end(r3_handle handle) {
    if (handle < 1 || handle > r3_slot_count) return 0;
    slot& s = slot_at(handle);
    std::lock_guard<std::mutex> guard(s.lock);
    open_file& f = s.file;
    if (!s.open || f.batches == 0) return 0;
    if (--f.batches == 0) end_change(f);
    return 0;
}

int R3FIND(r3_handle handle, int type, int key, int subkey, r3_index_entry** list) {
    return find_entries("R3FIND", handle, type, key, subkey, list);
}

int R3LIST(r3_handle handle, r3_index_entry** list) {
    return find_entries("R3LIST", handle, r3_any, r3_any, r3_any, list);
}

int R3LISTALL(r3_handle handle, r3_index_entry** list) {
    locked_slot s("R3LISTALL", handle);
    if (!s) return 0;
    if (read_current(s->file, "R3LISTALL", [] { return 0; }) != 0) return 0;
    const r3_index& index = s->file.index;
    std::vector<int> all;
    all.reserve(index.size());
    index.for_each_in_order([&](int n) { all.push_back(n); });
    if (!hand_out(index, all, list, "R3LISTALL")) return 0;
    return index.size();
}

int R3READ(r3_handle handle, int type, int key, int subkey, unsigned char** header,
           int* header_length, unsigned char** data, int* data_length) {
    locked_slot s("R3READ", handle);
    if (!s) return R3_ERR_HANDLE;
    record_read got;
    open_file& f = s->file;
    const auto entry = [&] { return f.index.first_match(type, key, subkey); };
    const auto read = [&](const r3_index_entry* e) {
        if (!e) return fail("R3READ", R3_ERR_NO_RECORD);
        return read_record(f, *e, header != nullptr, data != nullptr, got);
    };
    // A key of wildcards or of free or deleted entries is looked up only in
    // a whole index (its first match in index order).
    const bool exact = type != r3_any && key != r3_any && subkey != r3_any && type != r3_type_free &&
                       type != r3_type_deleted;
    const int rc = read_current(
        f, "R3READ",
        [&] {
            const int number = entry();
            return read(number < 0 ? nullptr : &f.index.at(number));
        },
        entry, exact, [&](int& result) { return read_key_in_window(f, r3_key{type, key, subkey}, read, result); });
    if (rc != 0) return rc;
    if (got.header) *header = got.header.release();
    if (header_length) *header_length = got.header_length;
    if (data_length) *data_length = got.data_length;
    if (data) *data = got.data.release();
    return 0;
}

void r3_note_no_locks(const char* name, const char* path) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    const std::string text = std::string(path) +
                             ": the file system keeps no locks, so two programs writing one file are not kept apart.";
    err_log_notice(name, text.c_str());
}

int r3_refused_as_held() { return refused_as_held ? 1 : 0; }
int r3_fault_errno() { return fault_reason(); }

int r3_writer_busy(const char* path) {
    if (!path) return 0;
    const int fh = plat::file_layer().open(path, plat::f_readwrite);
    if (fh < 0) return 0;
    const bool busy = plat::try_lock(fh, plat::lock_kind::exclusive, plat::lock_part::writer_mark) == plat::lock_busy;
    plat::file_layer().close(fh);
    return busy ? 1 : 0;
}

int r3_check_magic(const char* path, char* type_name) {
    byte_order_detect();
    if (type_name) type_name[0] = '\0';
    if (!path) return 0;
    int fh = plat::file_layer().open(path, plat::f_read);
    if (fh < 0) return 0;
    unsigned char raw[24];
    bool whole = bigread(fh, raw, sizeof raw) == static_cast<long>(sizeof raw);
    plat::file_layer().close(fh);
    if (!whole) return 0;
    if (std::memcmp(raw, r3_magic, 8) != 0 && std::memcmp(raw, r3_magic_old, 8) != 0) return 0;
    const unsigned char* name = raw + 8;
    if (!std::memchr(name, 0, r3_type_name_bytes)) return 0;
    if (type_name) std::memcpy(type_name, name, std::strlen(reinterpret_cast<const char*>(name)) + 1);
    return 1;
}

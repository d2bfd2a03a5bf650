// Trace files: the slot table, create and open, trace reads and writes, and
// the curve catalogue of trace 2.
//
// A write puts the trace's bytes in their blocks before the directory in
// memory points at them, and the directory reaches the disk when a changed
// file is closed. Every size read from a file is checked against the file
// and the buffers before it is used.
#include "store/records/trace_file.h"

#include "platform/sys/file_io.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/records/trace_file_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// One entry of the table behind the handles. A slot counts as taken only while open is true, and
// the create and open calls set that last, so a failure part way leaves the slot free. Of the
// header values, values[5] is the byte offset where the blocks start, values[6] the number of
// blocks handed out so far and values[3] the highest trace in use.
struct r2_slot {
    bool open = false;
    bool writable = false;  // created here; R2OPEN opens for reading only
    bool changed = false;   // header or directory differ from the file
    int fh = -1;
    r2_header header{};
    std::vector<r2_dir_entry> directory;  // entry t - 1 is trace t
    int traces = 0;                       // n
    std::vector<char> path;

    int block_size() const { return header.block_size; }
    int width() const { return header.sample_width; }
    // Worked out in 64 bits, since a block number times the block size can pass the range of an
    // int. With blocks starting at byte 84 and 32 bytes each, block 3 lies at 84 + 96 = 180.
    int64_t block_offset(int block) const { return int64_t{header.values[5]} + int64_t{block} * block_size(); }
};

// Guards the whole table and the files behind it, since a seek and the read or write after it must
// not be parted by another thread. The public calls that take a handle hold it from start to end;
// the helpers here expect it held and must not take it again, as the mutex is not recursive.
std::mutex table_lock;
r2_slot table[r2_slot_count];

plat::file_ops& files() { return plat::file_layer(); }

// Hands the code back so that a caller can report and return in one statement.
int fail(const char* name, int code, const char* text1 = nullptr, const char* text2 = nullptr) {
    err_set(name, code, text1, text2);
    return code;
}

// A report whose first text is formatted from a number ("Trace %d").
template <typename T> int fail_number(const char* name, int code, const char* format, T value) {
    // The conversion in format must fit T exactly, which is why R2WRIT casts its value to long for
    // %ld and to unsigned for %u. Text beyond 63 characters is cut.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return fail(name, code, text);
}

bool seek_to(int fh, int64_t at) { return files().seek(fh, at, plat::seek_set) == at; }

bool valid_width(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

// The open slot a handle names, or null after reporting R2_ERR_HANDLE.
r2_slot* slot_of(const char* name, const int* handle) {
    // Handles count from 0, so 0 is a valid one and -1 is what a closed or failed handle holds.
    // The pointer returned is good only while table_lock is held.
    if (handle && *handle >= 0 && *handle < r2_slot_count && table[*handle].open) return &table[*handle];
    fail(name, R2_ERR_HANDLE);
    return nullptr;
}

int free_slot() {
    for (int i = 0; i < r2_slot_count; ++i)
        if (!table[i].open) return i;
    return -1;
}

// Blocks needed for count samples and the two-byte sample count in front of them, rounded up. With
// 32-byte blocks and 2-byte samples, 15 samples take 2 + 30 = 32 bytes and one block, while 16
// take 34 bytes and two. The block size must be at least 1, which read_head and SET_D_DEFS see to.
int blocks_for(const r2_slot& s, int64_t count) {
    int64_t bytes = 2 + count * s.width();
    return static_cast<int>((bytes + s.block_size() - 1) / s.block_size());
}

// Header and directory as the file holds them.
std::vector<unsigned char> encode_head(const r2_slot& s) {
    std::vector<unsigned char> raw(r2_header_bytes + 4 * static_cast<size_t>(s.traces));
    layout_encode(r2_header_layout, s.header, raw.data());
    for (int t = 0; t < s.traces; ++t) layout_encode(r2_dir_layout, s.directory[t], raw.data() + r2_header_bytes + 4 * t);
    return raw;
}

// Writes header and directory in one piece from the start of the file. In a file made by R2CRET
// they end just where the first block begins, so no samples are touched.
int write_head(const char* name, const r2_slot& s) {
    std::vector<unsigned char> raw = encode_head(s);
    if (!seek_to(s.fh, 0) || bigwrite(s.fh, raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size()))
        return fail(name, ERR_WRITE, s.path.data());
    return 0;
}

// Assigning a fresh slot frees the directory and path and makes the slot available again. It does
// not close fh, so callers close the file first.
void clear(r2_slot& s) { s = r2_slot{}; }

// The terminating zero is copied too, so that path.data() can be passed on as a C string.
void set_path(r2_slot& s, const char* path) { s.path.assign(path, path + std::strlen(path) + 1); }

// Reads the header and directory of an open file into s.
int read_head(r2_slot& s) {
    // Block size and sample width first; the rest of the header stays zero.
    unsigned char defs[r2_header_bytes] = {};
    if (bigread(s.fh, defs, 4) != 4) return fail("R2OPEN", ERR_READ, s.path.data());
    r2_header h{};
    layout_decode(r2_header_layout, defs, h);
    // Both values are used later as divisor or factor for block counts and offsets, so a zero
    // block size must stop here.
    if (!valid_width(h.sample_width) || h.block_size < 1) return fail("R2OPEN", ERR_READ, s.path.data());
    int32_t first_block = 0;
    if (!seek_to(s.fh, r2_at_first_block)) return fail("R2OPEN", ERR_SEEK, s.path.data());
    if (read_int(s.fh, &first_block) != 0) return fail("R2OPEN", ERR_READ, s.path.data());
    // The number of traces is not read but derived from where the blocks start: the directory
    // before them takes 4 bytes a trace and the header the room of 11 such entries. A start at
    // byte 84 gives 84 / 4 - 11 = 10 traces.
    int64_t traces = first_block / 4 - 11;
    int64_t size = files().seek(s.fh, 0, plat::seek_end);
    // Checked before anything is allocated, so a damaged offset cannot ask for a directory larger
    // than the file itself.
    if (traces < 0 || r2_header_bytes + 4 * traces > size) return fail("R2OPEN", ERR_READ, s.path.data());
    std::vector<unsigned char> raw;
    try {
        raw.resize(r2_header_bytes + 4 * static_cast<size_t>(traces));
        s.directory.resize(traces);
    } catch (const std::bad_alloc&) {
        return fail("R2OPEN", ERR_MEMORY, s.path.data());
    }
    if (!seek_to(s.fh, 0)) return fail("R2OPEN", ERR_SEEK, s.path.data());
    if (bigread(s.fh, raw.data(), static_cast<long>(raw.size())) != static_cast<long>(raw.size()))
        return fail("R2OPEN", ERR_READ, s.path.data());
    // Decodes the header again, this time from all its bytes; h above held only the first two
    // fields.
    layout_decode(r2_header_layout, raw.data(), s.header);
    s.traces = static_cast<int>(traces);
    for (int t = 0; t < s.traces; ++t) layout_decode(r2_dir_layout, raw.data() + r2_header_bytes + 4 * t, s.directory[t]);
    return 0;
}

int check_trace(const char* name, const r2_slot& s, const int* trace) {
    if (!trace || *trace < 1 || *trace > s.traces) return fail_number(name, R2_ERR_TRACE, "Trace %d", trace ? *trace : 0);
    return 0;
}

// Reads trace t of s into buffer (or a new one) and hands it out in *out;
// reports under name.
int read_trace(const char* name, r2_slot& s, int trace, int* count, void* buffer, void** out) {
    *out = nullptr;
    const r2_dir_entry& d = s.directory[trace - 1];
    // A directory entry without blocks is a trace never written or one removed by R2KILL.
    if (d.block_count == 0) return fail_number(name, R2_ERR_EMPTY, "Trace %d", trace);
    const int64_t room = int64_t{d.block_count} * s.block_size();
    // Writes fill whole blocks, so a trace's blocks lie inside the file.
    if (s.block_offset(d.first_block) + room > files().seek(s.fh, 0, plat::seek_end))
        return fail_number(name, ERR_READ, "Trace %d", trace);
    // A new buffer gets the size of all the trace's blocks, since the sample count is not known
    // yet. A caller's buffer is not measured here: it must hold the samples the trace turns out to
    // have.
    void* into = buffer ? buffer : std::malloc(static_cast<size_t>(room));
    if (!into) return fail(name, ERR_MEMORY);
    // Frees only a buffer allocated here; one the caller passed in stays the caller's.
    auto give_up = [&](int code) {
        if (!buffer) std::free(into);
        return fail_number(name, code, "Trace %d", trace);
    };
    if (!seek_to(s.fh, s.block_offset(d.first_block))) return give_up(ERR_SEEK);
    uint16_t samples = 0;
    if (read_ushort(s.fh, &samples) != 0) return give_up(ERR_READ);
    const int64_t bytes = int64_t{samples} * s.width();
    // The stored count comes from the file, so it is held against the room of the blocks before it
    // decides how much is read. With one 32-byte block and 2-byte samples, a count of 20 asks for
    // 40 bytes and is refused.
    if (bytes > room || bigread(s.fh, into, static_cast<long>(bytes)) != bytes) return give_up(ERR_READ);
    if (count) *count = samples;
    *out = into;
    return 0;
}

// Searches from the top, so the first trace with blocks is the answer; 0 means none has. With
// traces 1 and 4 in use, removing 4 brings the result down to 1.
int highest_in_use(const r2_slot& s) {
    for (int t = s.traces; t >= 1; --t)
        if (s.directory[t - 1].block_count > 0) return t;
    return 0;
}

int refuse_read_only(const char* name, const r2_slot& s) {
    return s.writable ? 0 : fail(name, ERR_WRITE, s.path.data(), "File is open for reading only.");
}

// The curve catalogue of trace 2: the occurrence-th entry of curve_id.
int find_in_catalogue(r2_slot& s, int curve_id, int occurrence, r2_curve_info& found) {
    if (s.traces < 2) return fail_number("r2_get_curve", R2_ERR_TRACE, "Trace %d", 2);
    int count = 0;
    void* trace = nullptr;
    // The catalogue is read into a buffer of its own, which must be freed on each way out after
    // this point.
    if (int rc = read_trace("r2_get_curve", s, 2, &count, nullptr, &trace)) return rc;
    auto* raw = static_cast<unsigned char*>(trace);
    const int64_t bytes = int64_t{count} * s.width();
    int matched = 0;
    bool taken = false;
    // The first two 16-bit words give the length of an entry, in words, and the number of entries;
    // a trace shorter than these 4 bytes counts as an empty catalogue.
    if (bytes >= 4) {
        uint16_t words = 0, entries = 0;
        swap_from_ushort(raw, &words);
        swap_from_ushort(raw + 2, &entries);
        const int64_t stride = int64_t{words} * 2;
        for (int i = 0; i < entries && !taken; ++i) {
            const int64_t at = r2_catalogue_start + stride * i;
            if (at + r2_catalogue_entry_bytes > bytes) break;  // the rest lies outside the trace
            int16_t id = 0;
            swap_from_short(raw + at + 4, &id);
            // The order of the two tests matters: matched goes up only for entries with the wanted
            // id. For occurrence 2, the first match raises it to 1 and is skipped, the second
            // raises it to 2 and is taken.
            if (id != curve_id || ++matched < occurrence) continue;
            layout_decode(r2_curve_layout, raw + at, found);
            taken = true;
        }
    }
    std::free(raw);
    if (taken) return 0;
    // matched tells the two failures apart: the curve is not there at all, or it is there fewer
    // times than asked for.
    return fail("r2_get_curve", matched == 0 ? R2_ERR_NO_CURVE : R2_ERR_FEW_CURVES);
}

} // namespace

// Creates or empties the file and writes its header and directory at once, so it can be opened
// again even if nothing more is written. Note the parameter order: value2 comes before value1,
// while the header stores them by their numbers. On failure *handle is -1.
int R2CRET(const char* path, int traces, int value0, int value2, int value1, int* handle) {
    byte_order_detect();
    std::lock_guard<std::mutex> guard(table_lock);
    if (!handle) return fail("R2CRET", ERR_ARGUMENT);
    *handle = -1;
    if (!path || traces < 0 || traces > r2_max_trace) return fail("R2CRET", ERR_ARGUMENT, path);
    // The slot first: a full table must not cost an existing file its contents.
    int number = free_slot();
    if (number < 0) return fail("R2CRET", R2_ERR_NO_SLOT);
    int fh = files().open(path, plat::f_readwrite | plat::f_create | plat::f_truncate);
    if (fh < 0) return fail("R2CRET", ERR_CREATE, path);
    r2_slot& s = table[number];
    try {
        s.directory.assign(traces, r2_dir_entry{});
        set_path(s, path);
    } catch (const std::bad_alloc&) {
        files().close(fh);
        clear(s);
        return fail("R2CRET", ERR_MEMORY);
    }
    s.fh = fh;
    s.traces = traces;
    // Starts with 32-byte blocks of 2-byte samples, which SET_D_DEFS may change until the first
    // trace is written. The blocks begin right after the directory, and the zero behind that
    // offset says none is handed out yet.
    s.header = r2_header{32, 2, {value0, value1, value2, 0, traces, r2_header_bytes + 4 * traces, 0, 0, 0, 0}};
    if (int rc = write_head("R2CRET", s)) {
        files().close(fh);
        clear(s);
        return rc;
    }
    s.open = true;
    s.writable = true;
    *handle = number;
    return 0;
}

// Opens an existing file for reading; writable keeps its default of false, so the calls that
// change a file refuse this handle. The value pointers may be null, each on its own, and are
// filled only on success.
int R2OPEN(const char* path, int* traces, int* value0, int* value2, int* value1, int* value3, int* handle) {
    byte_order_detect();
    std::lock_guard<std::mutex> guard(table_lock);
    if (!handle) return fail("R2OPEN", ERR_ARGUMENT);
    *handle = -1;
    if (!path) return fail("R2OPEN", ERR_ARGUMENT);
    int fh = files().open(path, plat::f_read);
    if (fh < 0) return fail("R2OPEN", ERR_OPEN, path);
    int number = free_slot();
    if (number < 0) {
        files().close(fh);
        return fail("R2OPEN", R2_ERR_NO_SLOT);
    }
    r2_slot& s = table[number];
    s.fh = fh;
    set_path(s, path);
    if (int rc = read_head(s)) {
        files().close(fh);
        clear(s);
        return rc;
    }
    s.open = true;
    if (traces) *traces = s.traces;
    if (value0) *value0 = s.header.values[0];
    if (value1) *value1 = s.header.values[1];
    if (value2) *value2 = s.header.values[2];
    if (value3) *value3 = s.header.values[3];
    *handle = number;
    return 0;
}

// Writes the header and directory back if they changed; until then, changes to them exist only in
// memory. The slot is given up and *handle set to -1 even when writing or closing fails, so a
// failed close cannot be tried again. The first failure is the one returned.
int R2CLSE(int* handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("R2CLSE", handle);
    if (!s) return R2_ERR_HANDLE;
    int rc = s->writable && s->changed ? write_head("R2CLSE", *s) : 0;
    if (files().close(s->fh) != 0 && rc == 0) rc = fail("R2CLSE", ERR_CLOSE, s->path.data());
    clear(*s);
    *handle = -1;
    return rc;
}

// Returns buffer, or when that is null a new one from malloc that the caller must free. Null means
// failure, and *count is then left as it was.
void* R2READ(int* trace, int* count, void* buffer, int* handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("R2READ", handle);
    if (!s || check_trace("R2READ", *s, trace)) return nullptr;
    void* out = nullptr;
    read_trace("R2READ", *s, *trace, count, buffer, &out);
    return out;
}

// Stores count samples as trace *trace, replacing what it held. The trace keeps its blocks if they
// are enough; otherwise it moves to new ones behind all blocks handed out, and its former blocks
// are not used again.
int R2WRIT(int* trace, int count, const void* samples, int* handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("R2WRIT", handle);
    if (!s) return R2_ERR_HANDLE;
    if (!trace || *trace < 1 || *trace > r2_max_trace)
        return fail_number("R2WRIT", R2_ERR_TRACE, "Trace %ld", static_cast<long>(trace ? *trace : 0));
    if (*trace > s->traces) return fail_number("R2WRIT", R2_ERR_TRACE, "Trace %u", static_cast<unsigned>(*trace));
    // The count is stored in 16 bits: a larger one would be cut on disk.
    if (count <= 0 || count > UINT16_MAX) return fail_number("R2WRIT", R2_ERR_SIZE, "Size = %d", count);
    if (!samples) return fail("R2WRIT", ERR_ARGUMENT);
    if (int rc = refuse_read_only("R2WRIT", *s)) return rc;

    r2_dir_entry place = s->directory[*trace - 1];
    const int needed = blocks_for(*s, count);
    int32_t in_use = s->header.values[6];
    // A trace with one 32-byte block that now gets 40 two-byte samples needs 82 bytes, thus 3
    // blocks. With 5 blocks handed out it moves to blocks 5 to 7, and in_use becomes 8. An unused
    // trace has no blocks and takes the same path.
    if (place.block_count < needed) {
        if (int64_t{in_use} + needed > r2_max_trace) return fail("R2WRIT", R2_ERR_FULL);
        place = r2_dir_entry{in_use, needed};
        in_use += needed;
    }
    const int64_t bytes = int64_t{count} * s->width();
    // Zeroed and sized in whole blocks, so the file reaches to the end of the trace's last block.
    // read_trace relies on that when it compares the blocks with the file size.
    std::vector<unsigned char> blocks(static_cast<size_t>(needed) * s->block_size(), 0);
    uint16_t stored = static_cast<uint16_t>(count);
    swap_copy_ushort(blocks.data(), &stored);
    std::memcpy(blocks.data() + 2, samples, static_cast<size_t>(bytes));
    if (!seek_to(s->fh, s->block_offset(place.first_block))) return fail("R2WRIT", ERR_SEEK, s->path.data());
    if (bigwrite(s->fh, blocks.data(), static_cast<long>(blocks.size())) != static_cast<long>(blocks.size()))
        return fail("R2WRIT", ERR_WRITE, s->path.data());
    // Only now, with the samples written, do the directory and the block count change; a failed
    // write returns before this and leaves both as they were.
    s->directory[*trace - 1] = place;
    s->header.values[6] = in_use;
    if (*trace > s->header.values[3]) s->header.values[3] = *trace;
    s->changed = true;
    return 0;
}

// Removes a trace by emptying its directory entry. Its samples stay in the file and values[6] is
// not lowered, so the blocks are not handed out again.
int R2KILL(int* trace, int* handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("R2KILL", handle);
    if (!s) return R2_ERR_HANDLE;
    if (!trace || *trace < 1 || *trace > r2_max_trace || *trace > s->traces)
        return fail_number("R2KILL", R2_ERR_TRACE, "Trace %d", trace ? *trace : 0);
    if (int rc = refuse_read_only("R2KILL", *s)) return rc;
    s->directory[*trace - 1] = r2_dir_entry{};
    s->header.values[3] = highest_in_use(*s);
    s->changed = true;
    return 0;
}

int R2MAXT(int* result, int* handle) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("R2MAXT", handle);
    if (!s) return 0;
    // The result is never below 9 for an open file: with trace 4 the highest in use it is 9, with
    // trace 12 it is 12. A bad handle gives 0 and leaves *result alone.
    int highest = s->header.values[3] < 9 ? 9 : s->header.values[3];
    if (result) *result = highest;
    return highest;
}

int SET_D_DEFS(int* handle, int block_size, int sample_width) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("SET_D_DEFS", handle);
    if (!s) return R2_ERR_HANDLE;
    // Block size and sample width decide where each block lies and how its bytes are read, so they
    // are fixed once a block is handed out. Removing all traces does not lift this, as R2KILL
    // leaves values[6] alone.
    if (s->header.values[6] != 0) return fail("SET_D_DEFS", R2_ERR_LAYOUT);
    // Only what R2OPEN accepts again may be stored.
    if (block_size < 1 || block_size > UINT16_MAX || !valid_width(sample_width))
        return fail("SET_D_DEFS", ERR_ARGUMENT);
    if (int rc = refuse_read_only("SET_D_DEFS", *s)) return rc;
    s->header.block_size = block_size;
    s->header.sample_width = sample_width;
    s->changed = true;
    return 0;
}

int GET_D_DEFS(int* handle, int* block_size, int* sample_width) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("GET_D_DEFS", handle);
    if (!s) return R2_ERR_HANDLE;
    if (block_size) *block_size = s->block_size();
    if (sample_width) *sample_width = s->width();
    return 0;
}

// Widens 16-bit values in file byte order to ints, with the count put in front: three samples a,
// b, c give 3, a, b, c. So out needs room for count + 1 ints. It touches no slot and takes no
// lock, which lets r2_get_curve call it while holding table_lock.
int short_to_int(int count, const void* source, int* out) {
    if (!source || !out) return fail("short_to_int", ERR_MEMORY);
    const auto* at = static_cast<const unsigned char*>(source);
    out[0] = count;
    for (int i = 0; i < count; ++i) {
        int16_t v;
        swap_from_short(at + 2 * static_cast<size_t>(i), &v);
        out[i + 1] = v;
    }
    return 0;
}

// Looks a curve up in the catalogue and, depending on mode, hands out its entry (below 2), its
// samples (above 2) or both (2). Occurrences count from 1. The sample array comes from malloc and
// is the caller's to free.
int r2_get_curve(int* handle, int curve_id, int** samples, r2_curve_info* info, int mode, int occurrence) {
    std::lock_guard<std::mutex> guard(table_lock);
    r2_slot* s = slot_of("r2_get_curve", handle);
    if (!s) return R2_ERR_HANDLE;
    if (occurrence < 1) return fail("r2_get_curve", R2_ERR_OCCURRENCE);
    if (mode <= 2 && !info) return fail("r2_get_curve", R2_ERR_NO_INFO);
    if (mode >= 2 && !samples) return fail("r2_get_curve", ERR_ARGUMENT);
    // *samples is read before it is set, so the caller must start it as null or as an array whose
    // first int is the marker; an uninitialised pointer would be followed here.
    if (mode >= 2 && *samples && (*samples)[0] != r2_array_marker) return fail("r2_get_curve", R2_ERR_ARRAY);

    r2_curve_info found{};
    if (int rc = find_in_catalogue(*s, curve_id, occurrence, found)) return rc;
    // Filled in before the samples are read, so in mode 2 info may hold the entry even though the
    // call then fails.
    if (mode <= 2) *info = found;
    if (mode < 2) return 0;

    // The samples are read as 16-bit values; another width cannot be.
    if (s->width() != 2) return fail_number("r2_get_curve", ERR_READ, "Trace %d", found.trace);
    // The trace number comes from the catalogue in the file, and read_trace indexes the directory
    // with it unchecked.
    if (found.trace < 1 || found.trace > s->traces) return fail_number("r2_get_curve", R2_ERR_TRACE, "Trace %d", found.trace);
    int count = 0;
    void* raw = nullptr;
    if (int rc = read_trace("r2_get_curve", *s, found.trace, &count, nullptr, &raw)) return rc;
    int* out = static_cast<int*>(std::malloc(sizeof(int) * (static_cast<size_t>(count) + 1)));
    if (!out) {
        std::free(raw);
        return fail("r2_get_curve", ERR_MEMORY);
    }
    short_to_int(count, raw, out);
    std::free(raw);
    *samples = out;
    return 0;
}

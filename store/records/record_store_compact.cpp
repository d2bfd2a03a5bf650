// Compaction: a copy of the file without its deleted records and with a
// larger index is written beside it, synced, and renamed over the original,
// which the path therefore always holds whole: the old file until the
// rename, the compacted one after it. Any failure before the rename removes
// the copy and leaves the open file as it was.
//
// The copy takes the file's permission bits and group (where the system
// lets this user give it the group) before anything is written to it, so it
// is never open to more users than the file. Through a symbolic link the
// copy is made beside the file the link names and replaces that file, and
// the link stays.
//
// The copy is a work file of this compaction's own: its name is the file's
// own name followed by ".r3t-", this process's id and a counter, it is
// created only where no file of that name is, and it is held (its writer
// mark locked) from then on, so two compactions never share one, and a
// compaction never cuts, renames or removes a file it did not make. A
// killed compaction's work file is removed as the next compaction of the
// file starts; where the file system keeps no locks, nothing tells it from
// one under way, and it stays.
#include "store/records/record_store.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/base/temp_names.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace r3_detail;

namespace {

plat::file_ops& files() { return plat::file_layer(); }

std::string folder_of_file(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

// Live records that lie back to back move together up to this many bytes.
constexpr size_t copy_chunk = 512 << 10;

// Collects the output of a compaction and writes it in large pieces, in
// order from where it starts. Its bytes are filled by the caller, so they
// are not cleared first. The memory is the open file's scratch buffer, kept
// from one compaction to the next.
class copy_writer {
public:
    copy_writer(int fh, int64_t at, scratch_buffer& buffer) : fh_(fh), written_(at), started_(at), buffer_(buffer) {}
    unsigned char* grow(size_t n) {
        if (size_ + n > buffer_.capacity())
            buffer_.get(std::max({buffer_.capacity() * 2, size_ + n, size_t{64} << 10}), size_);
        size_ += n;
        return buffer_.get(0) + size_ - n;
    }
    bool flush_if_full() { return size_ < limit || flush(); }
    // Starts write-back of everything written so far.
    void write_back_rest() {
        if (written_ > started_) files().write_back(fh_, started_, written_ - started_);
        started_ = written_;
    }
    bool flush() {
        long size = static_cast<long>(size_);
        bool ok = bigwrite_at(fh_, written_, buffer_.get(0), size) == size;
        size_ = 0;
        advance(size);
        return ok;
    }
    // Writes what was collected, then copies size bytes at offset of
    // from_fh behind it without passing them through memory. The bytes
    // copied, or -1 when the collected ones could not be written.
    long copy(int from_fh, int64_t offset, long size) {
        if (!flush()) return -1;
        long copied = bigcopy_at(from_fh, offset, fh_, written_, size);
        if (copied > 0) advance(copied);
        return copied;
    }

private:
    // Every few megabytes written are started on their way to the device,
    // so the sync at the end has little left to wait for.
    void advance(int64_t n) {
        written_ += n;
        if (written_ - started_ < write_back_step) return;
        files().write_back(fh_, started_, written_ - started_);
        started_ = written_;
    }

    // Small enough for the buffer to stay in the processor's cache.
    static constexpr size_t limit = copy_chunk;
    static constexpr int64_t write_back_step = 4 << 20;
    int fh_;
    int64_t written_; // where the next bytes go
    int64_t started_; // where write-back has not been started yet
    scratch_buffer& buffer_;
    size_t size_ = 0;
};

// The live entries in index order; returns where the copy's records end.
int64_t collect_live(const r3_index& index, int64_t index_end, std::vector<int>& live) {
    int64_t end = index_end;
    index.for_each_in_order([&](int n) {
        const r3_index_entry& e = index.at(n);
        if (e.type == r3_type_free || e.type == r3_type_deleted) return;
        live.push_back(n);
        end += e.allocated;
    });
    return end;
}

// The copy's index, entry by entry into out and into entries: the live
// entries packed from the end of the new index with their allocations kept,
// the rest free. The reserved bytes of every entry are zero.
bool write_packed_index(const r3_index& index, const std::vector<int>& live, int64_t index_offset, int32_t count,
                        int64_t index_end, copy_writer& out, std::vector<r3_index_entry>& entries) {
    int64_t offset = index_end;
    for (int32_t i = 0; i < count; ++i) {
        r3_index_entry& to = entries.emplace_back();
        to.position = static_cast<int32_t>(index_offset + int64_t{r3_entry_bytes} * i);
        if (static_cast<size_t>(i) < live.size()) {
            const r3_index_entry& e = index.at(live[i]);
            to.type = e.type;
            to.key = e.key;
            to.subkey = e.subkey;
            to.allocated = e.allocated;
            to.used = e.used;
            to.offset = static_cast<int32_t>(offset);
            offset += e.allocated;
        }
        layout_encode(r3_entry_layout, to, out.grow(r3_entry_bytes));
        if (!out.flush_if_full()) return false;
    }
    return out.flush();
}

// Copies live[first..last], back to back in the file, into the copy: their
// used bytes as they stand, the rest of each allocation zeros. When every
// tail but the last is known to be zero, the bytes go from file to file;
// otherwise they pass through memory, where the tails are cleared.
int copy_run(const open_file& f, const std::vector<int>& live, size_t first, size_t last, copy_writer& out) {
    const r3_index_entry& head = f.index.at(live[first]);
    const r3_index_entry& tail = f.index.at(live[last]);
    const int64_t span = int64_t{tail.offset} + tail.allocated - head.offset;
    const int64_t wanted = int64_t{tail.offset} + tail.used - head.offset;
    bool zero_tails = true;
    for (size_t i = first; i < last && zero_tails; ++i) zero_tails = f.tails.zero(live[i]);
    if (zero_tails) {
        long copied = out.copy(f.fh, head.offset, static_cast<long>(wanted));
        if (copied < 0) return fail_io("R3COMPACT", ERR_WRITE, errno, "Error transferring data record");
        // The file ends inside a record its index names.
        if (copied != wanted) return fail("R3COMPACT", ERR_READ, f.path());
        std::memset(out.grow(static_cast<size_t>(span - wanted)), 0, static_cast<size_t>(span - wanted));
        return 0;
    }
    unsigned char* at = out.grow(static_cast<size_t>(span));
    const long got = bigread_at(f.fh, head.offset, at, static_cast<long>(wanted));
    if (got != wanted) return fail_io("R3COMPACT", ERR_READ, got < 0 ? errno : 0, f.path());
    for (size_t i = first; i <= last; ++i) {
        const r3_index_entry& e = f.index.at(live[i]);
        unsigned char* record = at + (e.offset - head.offset);
        std::memset(record + e.used, 0, static_cast<size_t>(e.allocated - e.used));
    }
    return 0;
}

// Writes header, index and records of the compacted copy to tfh, and builds
// the copy's in-memory index while the last bytes go to the device.
int write_copy(const open_file& f, int tfh, int32_t count, const std::string& temp, scratch_buffer& buffer,
               r3_index& index) {
    const r3_header_block& h = *f.header;
    unsigned char header[r3_header_bytes];
    if (bigread_at(f.fh, 0, header, sizeof header) != static_cast<long>(sizeof header))
        return fail("R3COMPACT", ERR_READ, f.path());
    swap_copy_int(header + r3_at_entry_count, &count);

    std::vector<int> live;
    std::vector<r3_index_entry> entries;
    try {
        live.reserve(static_cast<size_t>(f.index.size()));
        entries.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return fail("R3COMPACT", ERR_MEMORY);
    }
    const int64_t index_end = int64_t{h.index_offset} + int64_t{r3_entry_bytes} * count;
    const int64_t records_end = collect_live(f.index, index_end, live);
    if (records_end > INT32_MAX) return fail("R3COMPACT", ERR_WRITE, temp.c_str(), "File is full.");

    copy_writer out(tfh, h.index_offset, buffer);
    if (bigwrite_at(tfh, 0, header, sizeof header) != static_cast<long>(sizeof header) ||
        !write_packed_index(f.index, live, h.index_offset, count, index_end, out, entries))
        return fail_io("R3COMPACT", ERR_WRITE, errno, temp.c_str());

    // Live records that lie back to back in the file stay back to back in
    // the copy, so each such run moves with one read.
    for (size_t first = 0; first < live.size();) {
        size_t last = first;
        int64_t run = f.index.at(live[first]).allocated;
        while (last + 1 < live.size() && run < static_cast<int64_t>(copy_chunk)) {
            const r3_index_entry& a = f.index.at(live[last]);
            const r3_index_entry& b = f.index.at(live[last + 1]);
            if (int64_t{a.offset} + a.allocated != b.offset) break;
            run += b.allocated;
            ++last;
        }
        if (int rc = copy_run(f, live, first, last, out)) return rc;
        if (!out.flush_if_full()) return fail_io("R3COMPACT", ERR_WRITE, errno, "Error transferring data record");
        first = last + 1;
    }
    if (!out.flush()) return fail_io("R3COMPACT", ERR_WRITE, errno, "Error transferring data record");
    out.write_back_rest();
    // Left empty should the entries not hold together; the reopen then
    // reads them from the file.
    index.load(std::move(entries), index_end, records_end);
    return 0;
}

// Makes and holds the compaction's work file beside path, with the access
// the file gives; its name goes to temp. The handle, or -1 with the fault
// reported. Where the file system keeps no locks the file is made unheld,
// as saves make theirs.
int make_work_file(const std::string& path, const plat::file_access* access, std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = numbered_name(path + compaction_infix);
        // The folder and the file's name are the ones the file was found by,
        // and the rest of the name is this compaction's own: no case-blind
        // look through the folder.
        const int fh = plat::open_work_file(temp.c_str(),
                                            plat::f_readwrite | plat::f_exclusive | plat::f_private | plat::f_exact, access);
        // A name a killed compaction left that no clean-up could take (no
        // locks there): the next name.
        if (fh < 0 && errno == EEXIST) continue;
        if (fh < 0) return fail_io("R3COMPACT", ERR_CREATE, errno, temp.c_str(), "Temporary file for r3compact()"), -1;
        const int r = plat::try_lock(fh, plat::lock_kind::exclusive, plat::lock_part::writer_mark);
        if (r == plat::lock_refused || (r == plat::lock_taken && plat::handle_is_path(fh, temp.c_str()))) return fh;
        files().close(fh);
        // Taken but no longer the name's: a clean-up came between the
        // create and the lock, and took the file. Busy: not ours to touch.
        if (r == plat::lock_failed) {
            files().remove(temp.c_str());
            break;
        }
    }
    return fail("R3COMPACT", ERR_CREATE, temp.c_str(), "Temporary file for r3compact()"), -1;
}

// Writes the compacted copy to a work file of its own, and its in-memory
// index to index; on failure removes it. The copy stays open under held_fh
// as the file's writer, so that once it has the file's name no other writer
// can come between the rename and this one's next write.
int make_copy(const open_file& f, const std::string& target, int32_t count, std::string& temp,
              scratch_buffer& buffer, r3_index& index, int& held_fh) {
    // Unknown, the copy stays its owner's alone.
    plat::file_access access;
    const int tfh = make_work_file(target, plat::access_of(f.fh, access) ? &access : nullptr, temp);
    if (tfh < 0) return ERR_CREATE;
    int rc = 0;
    try {
        rc = write_copy(f, tfh, count, temp, buffer, index);
    } catch (const std::bad_alloc&) {
        rc = fail("R3COMPACT", ERR_MEMORY);
    }
    // The copy must be on disk before it replaces the original.
    if (rc == 0 && files().sync(tfh) != 0) rc = fail_io("R3COMPACT", ERR_WRITE, errno, temp.c_str());
    if (rc == 0) {
        held_fh = tfh;
        return 0;
    }
    files().close(tfh);
    files().remove(temp.c_str());
    return rc;
}

} // namespace

namespace r3_detail {

int compact(slot& s, int number, int add, bool& closed) {
    closed = false;
    open_file& f = s.file;
    if (add < 0) return fail("R3COMPACT", ERR_ARGUMENT);
    int64_t count = int64_t{f.index.size()} + add;
    if (count < 1 || f.header->index_offset + count * r3_entry_bytes > INT32_MAX)
        return fail("R3COMPACT", R3_ERR_COUNT);
    // The old file is only read from here on: readers need not wait for
    // the copy (a change a batch held open ends first).
    end_change(f);
    // A file another program put in place of this one is not this
    // writer's to replace: what it wrote is told lost.
    if (!writer_holds_path(f)) return writer_replaced(f, "R3COMPACT", ERR_WRITE);
    const std::string path = f.where;
    const std::string shown = f.path();
    const std::string target = plat::link_target(path);
    std::string temp;
    r3_index index;
    int copy_fh = -1;
    remove_killed_compactions(path.c_str());
    int rc = make_copy(f, target, static_cast<int32_t>(count), temp, f.scratch, index, copy_fh);
    // The copy's buffer serves the next writes, unless a large record grew it.
    if (f.scratch.capacity() > static_cast<size_t>(one_piece_limit)) f.scratch = scratch_buffer{};
    if (rc != 0) return rc;
    // The copy replaces only the file this open holds, never one another
    // program put under its name meanwhile. The old file is marked replaced
    // first (its count moves on), which sends its readers to the path on
    // their next read: to the new file once the rename is done, whenever
    // this program stops or ends.
    const bool ours = plat::handle_is_path(f.fh, target.c_str());
    if (!ours || !mark_file_replaced(f) || files().rename(temp.c_str(), target.c_str()) != 0) {
        const int reason = errno;
        if (ours) unmark_file_replaced(f);
        files().close(copy_fh);
        files().remove(temp.c_str());
        return fail_io("R3COMPACT", ERR_WRITE, ours ? reason : 0, shown.c_str(),
                       "The compacted copy could not replace the file.");
    }
    note_look(folder_of_file(std::filesystem::path(target)));
    // The path now holds the compacted file, open under the copy's handle.
    files().close(f.fh);
    open_file fresh;
    if ((rc = open_r3(path.c_str(), R3_MODE_READWRITE, fresh, false, &index, copy_fh)) != 0) {
        s.file = open_file{};
        s.open = false;
        release_slot(number);
        closed = true;
        err_trace("R3COMPACT", "Trying to open file after compact");
        return rc;
    }
    show_path(fresh, shown.c_str());
    fresh.scratch = std::move(f.scratch);
    fresh.written = std::move(f.written);
    fresh.batches = f.batches;
    fresh.index_read_per_entry = f.index_read_per_entry;
    fresh.tails.reset(fresh.index.size(), fresh.index.records_end(), true);
    s.file = std::move(fresh);
    return 0;
}

void remove_killed_compactions(const char* path) {
    const std::filesystem::path resolved(plat::link_target(path));
    const std::string prefix = resolved.filename().string() + compaction_infix;
    const std::string folder = folder_of_file(resolved);
    plat::folder_stamp now;
    if (plat::stamp_folder(folder, now) && looked_through(folder, now)) return;
    plat::remove_unheld_files(folder, [&prefix](std::string_view name) { return is_numbered_name(name, prefix); });
}

} // namespace r3_detail

int R3COMPACT(r3_handle* handle, int add) {
    if (!handle) return fail("R3COMPACT", ERR_ARGUMENT);
    bool closed = false;
    int rc = 0;
    {
        locked_slot s("R3COMPACT", *handle);
        if (!s) return R3_ERR_HANDLE;
        change_scope change(s->file);
        rc = compact(*s, *handle, add, closed);
    }
    if (closed) *handle = 0;
    return rc;
}

// Internals shared by the record store's files: the slot table, an open
// file's state and the small file steps every operation is built from.
// Each step reports its own fault and returns its own result; callers test
// that result, never the shared error stack, so a stale report left by
// someone else cannot stop an operation halfway.
#pragma once
#include "store/records/record_store.h"
#include "store/records/record_store_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace r3_detail {

// Memory kept from one write to the next, so that writing a record neither
// allocates nor clears bytes it is about to fill.
class scratch_buffer {
public:
    // At least size bytes, of which the first keep stay as they were.
    unsigned char* get(size_t size, size_t keep = 0) {
        if (size > capacity_) {
            auto bigger = std::make_unique_for_overwrite<unsigned char[]>(size);
            if (keep > 0) std::memcpy(bigger.get(), data_.get(), keep);
            data_ = std::move(bigger);
            capacity_ = size;
        }
        return data_.get();
    }
    size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<unsigned char[]> data_;
    size_t capacity_ = 0;
};

// What is known of the bytes behind each record's used length, up to the
// end of its allocation. Compaction copies records whose tails are known to
// read as zeros straight from file to file; the others pass through memory,
// where their tails are cleared. Nothing is known of a file as it is
// opened; a compacted file has zero tails throughout; writes keep track.
class tail_state {
public:
    void reset(int count, int64_t file_end, bool zero) {
        zero_.assign(static_cast<size_t>(count), zero);
        end_ = file_end;
    }
    bool zero(int number) const { return static_cast<size_t>(number) < zero_.size() && zero_[number]; }
    // Whether nothing was ever written at or after at.
    bool untouched_from(int64_t at) const { return at >= end_; }
    // A write of entry number's record, ending at end, is about to start:
    // until it is done nothing is known of its tail.
    void writing(int number, int64_t end) {
        if (static_cast<size_t>(number) < zero_.size()) zero_[number] = false;
        end_ = std::max(end_, end);
    }
    void written(int number, bool zero) {
        if (static_cast<size_t>(number) < zero_.size()) zero_[number] = zero;
    }

private:
    std::vector<bool> zero_; // by entry number
    int64_t end_ = 0;        // where the file ends, as far as writes through here know
};

// An open file: its handle, mode, header block and index.
struct open_file {
    int fh = -1;
    int mode = R3_MODE_READ;
    std::unique_ptr<r3_header_block> header;
    r3_index index;
    scratch_buffer scratch; // for records and compaction, up to one_piece_limit bytes kept
    tail_state tails;

    const char* path() const { return header->path; }
};

// A slot of the table. `taken` (under the table's lock) says a slot is held
// by an open in progress or an open file; `open` and `file` are guarded by
// the slot's own lock, which every operation holds for its whole length.
struct slot {
    std::mutex lock;
    bool taken = false;
    bool open = false;
    open_file file;
};

slot& slot_at(int number);  // 1..32

// Holds slot number's lock when it names an open slot; otherwise reports
// R3_ERR_HANDLE under name and holds nothing.
class locked_slot {
public:
    locked_slot(const char* name, r3_handle handle);
    explicit operator bool() const { return s_ != nullptr; }
    slot* operator->() const { return s_; }
    slot& operator*() const { return *s_; }

private:
    slot* s_ = nullptr;
    std::unique_lock<std::mutex> guard_;
};

// FIND_R3_SLOT: reserves the first free slot; 0 with R3_ERR_NO_SLOT.
int find_slot();
void release_slot(int number);

// OPEN_R3: opens and reads a file into out. The revision of an old well or
// cross-section file is reported only when report_revision is set. A known
// index (one just written) that fits the header is taken instead of reading
// the file's. An open for writing makes itself the file's one writer
// (plat::lock_part::writer_mark) or fails with ERR_OPEN and r3_busy_text;
// held_fh, when given, is an open of the path that holds that already and
// is taken as the file's (closed on failure).
int open_r3(const char* path, int mode, open_file& out, bool report_revision, r3_index* known = nullptr,
            int held_fh = -1);

// The reserved bytes of a live entry whose record is being replaced, written
// before the new copy is published: a move cut off between publishing the
// new copy and retiring the old one leaves two live entries of one key, and
// the marked one is the older.
inline constexpr unsigned char replaced_mark[8] = {'r', '3', 'o', 'l', 'd', 0, 0, 0};
inline bool is_replaced(const r3_index_entry& e) {
    return std::memcmp(e.reserved, replaced_mark, sizeof replaced_mark) == 0;
}

// Settles the keys held by more than one live entry. Where exactly one of
// them is unmarked (a replacement cut off before it retired the old copy)
// the marked ones are retired: on disk when the file is open for writing,
// only hidden by a read-only open. Any other such key is damage: a
// read-only open shows the first in index order (the one R3READ gives) and
// hides the others, changing nothing on disk; an open for writing fails
// with R3_ERR_DAMAGED naming the key.
int settle_copies(open_file& f);

// UPDATE_INDEX: writes entry number of f's index with e's fields, and takes
// them into the in-memory index once they are on disk.
int update_index(open_file& f, int number, const r3_index_entry& e);

// R3COMPACT's work on a locked slot. Leaves the slot closed and released
// (closed = true) only when the compacted file cannot be reopened.
int compact(slot& s, int number, int add, bool& closed);

// Reports code under name with up to two texts; returns code.
int fail(const char* name, int code, const char* text1 = nullptr, const char* text2 = nullptr);
// The same for a file call that has just failed for the system's `reason`
// (an errno value), kept for r3_fault_errno.
int fail_io(const char* name, int code, int reason, const char* text1 = nullptr,
            const char* text2 = nullptr);
// The reason fail_io kept while its report heads the stack, else 0.
int fault_reason();

// The file's size, or -1.
int64_t file_size(int fh);

// bigread and bigwrite at an absolute position, without moving through the
// handle's own position: pieces of at most bigio_piece bytes, the bytes
// moved (fewer when a piece comes back short), or -1 when a piece fails.
// A write cut short sets no errno of its own: it leaves ENOSPC there.
long bigread_at(int fh, int64_t at, void* buffer, long size);
long bigwrite_at(int fh, int64_t at, const void* buffer, long size);
// The same for a copy from one file to another.
long bigcopy_at(int from_fh, int64_t from, int to_fh, int64_t to, long size);

// Records up to this size go to the file in one transfer.
constexpr int64_t one_piece_limit = 1 << 20;

// The allocation of a record of used bytes: at least 128, a multiple of 128.
int64_t allocation_for(int64_t used);

} // namespace r3_detail

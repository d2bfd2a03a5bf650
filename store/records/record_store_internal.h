// Internals shared by the record store's files: the slot table, an open
// file's state and the small file steps every operation is built from.
// Each step reports its own fault and returns its own result; callers test
// that result, never the shared error stack, so a stale report left by
// someone else cannot stop an operation halfway.
#pragma once
#include "store/records/record_store.h"
#include "store/records/record_store_index.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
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

// This process's claim, as one of its opens holds a file for writing, so
// that a second open for writing here can say the file is this program's
// own. Dropped with the open file that holds it.
class writer_claim {
public:
    writer_claim() = default;
    explicit writer_claim(int fh);
    ~writer_claim();
    writer_claim(writer_claim&& other) noexcept : token_(std::exchange(other.token_, 0)) {}
    writer_claim& operator=(writer_claim&& other) noexcept;
    writer_claim(const writer_claim&) = delete;
    writer_claim& operator=(const writer_claim&) = delete;

    // Whether an open of this process holds the file open under fh.
    static bool held_here(int fh);

private:
    uint64_t token_ = 0;
};

// An open file: its handle, mode, header block and index.
struct open_file {
    int fh = -1;
    writer_claim claim;     // for an open that holds the file for writing
    int mode = R3_MODE_READ;
    std::unique_ptr<r3_header_block> header;
    r3_index index;
    scratch_buffer scratch; // for records and compaction, up to one_piece_limit bytes kept
    tail_state tails;
    uint32_t seen = 0;      // the change count the index is as of
    bool left_behind = false; // a reader: a compaction replaced its file, whose successor did not open yet
    bool changing = false;  // a writer: between begin_change and end_change
    bool guarded = false;   // ... holding the reader mark (false where locks are refused)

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

// Readers and the writer of one file. A reader never sees half a change:
// - the writer changes nothing a reader may be reading (an index entry, or
//   space a deleted record held) outside a change, and opens each change by
//   raising the change count in the header; a change holds the reader mark
//   alone, so it waits for the reads under way (each one call long), and
//   readers wait for it;
// - a read reads the record and then the change count: unchanged since the
//   index was read, the record is whole and current; changed, the read
//   takes the reader mark, reads the index again if the count moved (or
//   opens the file anew when a compaction replaced it) and reads again.
// Where the file system keeps no locks the count is raised once more as a
// change ends, so an odd count says a change is under way, and readers
// read again until the count stood still around their read.
//
// begin_change opens a change of f (a writer's open) unless one is open;
// end_change ends it. name is the operation reported on failure.
int begin_change(open_file& f, const char* name);
void end_change(open_file& f);
// Moves the count of a file a compaction has just replaced under its name,
// so that its readers go on to the new file. The file is no longer written,
// so no change is opened and no reader waited for.
void mark_replaced(open_file& f);

// Ends the change of a slot's file when the operation that opened it ends.
class change_scope {
public:
    explicit change_scope(slot& s) : s_(s) {}
    ~change_scope() {
        if (s_.open) end_change(s_.file);
    }
    change_scope(const change_scope&) = delete;
    change_scope& operator=(const change_scope&) = delete;

private:
    slot& s_;
};

// Reads header (unless f has it) and index of a file open under f.fh (or
// takes known, an index just written that fits the header) and settles
// keys held twice.
int load_file(open_file& f, const char* path, r3_index* known);
// load_file for an open for reading, under the reader mark so that it
// never reads half a change; and for a writer's open, which takes the
// change count first and, with even_out, makes an odd one even.
int load_for_reading(open_file& f, const char* path);
int load_for_writing(open_file& f, const char* path, r3_index* known, bool even_out);

// One turn of a reader that could not read lock-free: it holds the reader
// mark (where the file system keeps locks) from enter_read to leave_read.
// How long a reader waits for a change under way, and a writer for the
// reads under way, before it gives up.
inline constexpr auto r3_readers_wait = std::chrono::seconds(3);

struct read_turn {
    // when a reader gives up
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + r3_readers_wait;
    bool guarded = false;
    uint32_t count = 0;
};
// Whether the change count still is the one f's index is as of.
bool count_unchanged(const open_file& f);
// Takes the reader mark, waiting for a change under way, and brings f's
// index up to the change count. 0 with `again` set when the turn must be
// tried anew, or the fault.
int enter_read(open_file& f, const char* name, read_turn& t, bool& again);
// Gives the mark up; false when what was read in the turn may not count
// (no locks, and the count moved).
bool leave_read(open_file& f, const read_turn& t);
int reader_gave_up(const char* path, const char* name);

// Runs use, which reads f's index and records and reports what fails, on
// the file as it stands; see above. use may run more than once; only the
// last run's result counts. A writer's own open just runs it.
template <typename Use> int read_current(open_file& f, const char* name, Use use) {
    if (f.mode != R3_MODE_READ) return use();
    int rc = use();
    if (count_unchanged(f)) return rc;
    if (rc != 0) err_clear();
    read_turn t;
    for (;;) {
        bool again = false;
        if ((rc = enter_read(f, name, t, again)) != 0) return rc;
        if (!again) {
            rc = use();
            if (leave_read(f, t)) return rc;
            if (rc != 0) err_clear();
        }
        if (std::chrono::steady_clock::now() >= t.until) return reader_gave_up(f.path(), name);
    }
}

// UPDATE_INDEX: writes entry number of f's index with e's fields, and takes
// them into the in-memory index once they are on disk.
int update_index(open_file& f, int number, const r3_index_entry& e);

// What follows a record file's own name in the names of its compactions'
// work files, before the process id and counter.
inline constexpr const char* compaction_infix = ".r3t-";
// Removes the work files of the file's compactions that no open holds:
// the ones killed compactions left.
void remove_killed_compactions(const char* path);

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

// Internals shared by the record store's files: the slot table, an open
// file's state and the small file steps every operation is built from.
// Each step reports its own fault and returns its own result; callers test
// that result, never the shared error stack, so a stale report left by
// someone else cannot stop an operation halfway.
#pragma once
#include "store/records/record_store.h"
#include "store/records/record_store_index.h"
#include "store/base/errors.h"
#include "platform/sys/file_lock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

// What a writer's open wrote since it was opened: how many writes and
// deletes, and the keys of the first few, named when the file turns out to
// have been replaced under it.
class written_since_open {
public:
    void note(bool deleted, const r3_key& k) {
        ++(deleted ? deletes_ : writes_);
        if (named_.size() < named_most) named_.push_back(k);
    }
    bool any() const { return writes_ + deletes_ > 0; }
    // "3 writes and 1 delete (type 5500 key 1 subkey 0, ...)".
    std::string text() const;

private:
    static constexpr size_t named_most = 8;
    long writes_ = 0, deletes_ = 0;
    std::vector<r3_key> named_;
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
    int64_t count_at = -1;  // where the change count is kept; -1: no entry has room for it
    uint32_t seen = 0;      // the change count the index is as of
    bool left_behind = false; // a reader: a compaction replaced its file, whose successor did not open yet
    std::chrono::steady_clock::time_point path_seen{}; // a reader: when its path last named its file
    // A writer's change (record_store_share.cpp): whether one is open, when
    // it began and when the last one ended, and whether that one ran its
    // full length; and how many batches (r3_batch_begin) the caller holds.
    bool changing = false;
    std::chrono::steady_clock::time_point change_began{}, change_ended{};
    bool change_ran_out = false;
    // What reading the index took this writer's open, an entry (0 where the
    // open read none), in all and in its one read of the index's bytes:
    // readers are given their turn by them.
    std::chrono::nanoseconds index_read_per_entry{}, index_copy_per_entry{};
    std::chrono::nanoseconds index_copy_time{}; // the last read of the index's bytes (read_index)
    // Since when the writer's changes follow each other with no longer
    // stillness between them than a reader's copy of the index needs.
    std::chrono::steady_clock::time_point busy_since{};
    // What waiting for readers in their turn cost the writer since
    // yield_since, and when it waits for them again after a turn they kept
    // whole (make_way_for_readers).
    std::chrono::steady_clock::time_point yield_since{}, yield_resumes{};
    std::chrono::nanoseconds yield_spent{};
    // When the writer last looked for readers in their turn (it looks
    // again before a change once r3_readers_look has passed).
    std::chrono::steady_clock::time_point readers_looked{};
    int batches = 0;
    // A reader's copy of the file's header and index as stored, kept from
    // one load to the next.
    std::vector<unsigned char> snapshot;

    // The path as it was opened, made absolute then: every later look at
    // the path, reopen and compaction goes by it, so a program that changes
    // its working folder leaves its open files where they are. path() is
    // the path as the caller gave it, which R3INFO hands back.
    std::string where;
    // A writer: the file it holds, as it was opened (or made by its
    // compaction); whether its path was found naming another file (a save
    // or restore by another program renamed a file over it, or it was
    // removed), after which its writes and its close fail; and what it
    // wrote since it was opened, which that failure names.
    plat::file_identity identity;
    bool replaced = false;
    written_since_open written;

    const char* path() const { return header->path; }
};

// A slot of the table. `taken` (under the table's lock) says a slot is held
// by an open in progress or an open file; `open` and `file` are guarded by
// the slot's own lock, which every operation holds for its whole length.
//
// A child of a fork inherits the slots its parent held: they stay taken,
// marked `inherited`, with the handle the child may close and nothing else
// of the parent's state (record_store_table.cpp).
struct slot {
    std::mutex lock;
    bool taken = false;
    bool open = false;
    bool inherited = false;
    int inherited_fh = -1;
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

// The header block holds the path in 1024 bytes: a longer one is refused
// (ERR_PATH under name).
int check_path(const char* name, const char* path);
// The header block of a file from its 256 stored bytes; false where they
// are not a record file's.
bool decode_header(const unsigned char* raw, const char* path, r3_header_block& block);
// Whether this thread's last open for writing was refused because another
// open holds the file.
extern thread_local bool refused_as_held;
// Makes f's open the file's one writer: it takes the writer mark, waiting
// a while for another open that holds it. A writer that waited while the
// file was replaced (a compaction renames its copy over it) opens the new
// file and tries again. 0, or the fault with f's handle closed.
int hold_for_writing(open_file& f, const char* path);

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
// What an entry before the change count's place takes where its mark goes
// (see clear_mark): bytes that hold neither a count nor a mark, so that the
// count's place stays where readers found it.
inline constexpr unsigned char no_count_mark[8] = {'r', '3', '-', 0, 0, 0, 0, 0};
// Takes the replaced mark out of an entry's reserved bytes: zeros, but for
// an entry before the count's place (any entry where no entry holds the
// count), which takes no_count_mark.
void clear_mark(const open_file& f, r3_index_entry& e);

// Settles the keys held by more than one live entry. Where exactly one of
// them is unmarked (a replacement cut off before it retired the old copy)
// the marked ones are retired: on disk when the file is open for writing,
// only hidden by a read-only open. Any other such key is damage: a
// read-only open shows the first in index order (the one R3READ gives) and
// hides the others, changing nothing on disk; an open for writing fails
// with R3_ERR_DAMAGED naming the key.
int settle_copies(open_file& f);

// Readers and the writer of one file (record_store_share.cpp). The file's
// change count lives in the reserved bytes of its first index entry whose
// reserved bytes hold nothing else (zeros, a count, or the replaced mark),
// so no byte of the header, the creator's description included, changes,
// and reserved bytes another program put in an entry are carried as they
// are; a file that holds no count counts as 0. A reader never takes a read
// that a change crossed, whatever its lock calls answer:
// - the writer changes index entries (and a create the header) only within
//   a change, which makes the count odd as it opens and even as it ends; a
//   change may stay open across a burst of writes, but never longer than
//   r3_change_span;
// - a record's space is written again only after an earlier change marked
//   it deleted, so an index that shows it live is as of an older count;
// - a reader reads the record and then the count: unchanged since its index
//   was read, the read stands; else it reads the record within one still
//   moment of the file, or reads the index again as of one (read_current).
// The writer keeps the file still now and then for four times what one read
// of the index's bytes took it (keep_still in record_store_share.cpp), so
// that a reader whose locks do not reach it copies the index in that time.
// Locks only make the waits short: a reader in its turn holds the reader
// mark shared, and a writer about to open a change lets such readers go
// first (looking for them before a change once r3_readers_look has passed
// since its last look), for at most r3_writer_yield or, where longer, four
// times what reading the whole index took the writer's own open (at most
// r3_writer_yield_most): a reader as quick as the writer reads it in its turn.
//
// Nothing of this runs but inside the caller's own calls: a change opens
// and ends within one operation, or within a batch the caller holds
// (r3_batch_begin), and R3CLOSE ends any change still open.
//
// The count as its 8 reserved bytes hold it: "r3c", a byte whose bit 0
// says the entry is marked replaced (replaced_mark), and the count (32-bit
// little-endian). False, with count 0, for bytes that hold none.
bool count_from_reserved(const unsigned char* reserved, uint32_t& count);
void count_to_reserved(unsigned char* reserved, uint32_t count, bool replaced, bool file_replaced = false);
// Whether reserved bytes hold a count whose flags say the file is replaced
// (mark_file_replaced).
bool file_replaced_in(const unsigned char* reserved);
// Whether reserved bytes have room for the count (zeros, or a count; a
// plain replaced mark has none, being written only outside the count's
// place), and an entry's own reserved bytes with a count in them taken out.
bool room_for_count(const unsigned char* reserved);
void reserved_without_count(unsigned char* reserved);
// Where the count of the file open under fh, whose header is h, is kept
// (see open_file::count_at); false when its index cannot be read.
bool locate_count(int fh, const r3_header_block& h, int64_t& at);

// How long a reader waits for a change under way, and a writer for the
// reads under way, before it gives up.
inline constexpr auto r3_readers_wait = std::chrono::seconds(3);
// The longest a batch's change stays open from one operation to the next
// (it ends as the first operation that finds it this old starts or ends);
// after a change that ran this long the file stays still for
// r3_change_pause before the next one opens, and after changes that kept it
// busy this long (or 32 times the stillness) for what a reader's copy
// of the index needs, so that readers whose locks do not reach the writer
// find it still.
inline constexpr auto r3_change_span = std::chrono::milliseconds(4);
inline constexpr auto r3_change_pause = std::chrono::microseconds(100);
// The longest the writer keeps the file still for readers to copy its index
// (record_store_share.cpp, keep_still).
inline constexpr auto r3_still_most = std::chrono::milliseconds(8);
// How long a writer lets readers in their turn keep it from a change: at
// least r3_writer_yield, at most r3_writer_yield_most (see above).
inline constexpr auto r3_writer_yield = std::chrono::milliseconds(50);
inline constexpr auto r3_writer_yield_most = std::chrono::seconds(1);
// Within each r3_yield_period a writer waits for readers in their turn half
// of it at most, and after readers kept the mark through a whole
// turn, for none until the period has passed.
inline constexpr std::chrono::nanoseconds r3_yield_period = std::chrono::seconds(1);
// How often a writer whose changes follow each other looks for readers in
// their turn: before a change once this has passed since its last look. A
// reader that takes the mark is found within it; a writer of many small
// changes pays the look once in many of them.
inline constexpr auto r3_readers_look = r3_change_pause;
// How long an odd count must stand still, with no writer holding the file
// by its locks, before readers take it as a killed writer's.
inline constexpr auto r3_killed_writer_wait = std::chrono::milliseconds(300);
// How often a reader looks whether its path still names the file it has
// open, where nothing in the file says it was replaced.
inline constexpr auto r3_path_look = std::chrono::seconds(1);

// begin_change opens a change of f (a writer's open) unless one is open,
// after looking whether f's path still names its file (writer_holds_path);
// end_change ends it. name is the operation reported on failure.
int begin_change(open_file& f, const char* name);
// Whether a writer's path still names the file it holds: once it names
// another (or none), f.replaced stays set. writer_replaced reports code
// under name with r3_replaced_text and what f wrote since it was opened.
bool writer_holds_path(open_file& f);
int writer_replaced(const open_file& f, const char* name, int code);
// Gives f's header the path as the caller gave it (R3INFO's), where f was
// opened anew by the path made absolute.
void show_path(open_file& f, const char* shown);
void end_change(open_file& f);
// Makes an odd count even: the writer that left it was killed.
int settle_count(open_file& f);
// Marks f's file replaced, before a rename puts another file under its
// name: the count moves on (even) with the file-replaced flag, so that every
// reader's next read looks at the path and goes on to the new file once the
// rename is done. The file is no longer written, so no change is opened and
// no reader waited for. False when the count cannot be written.
// unmark_file_replaced takes the flag out again where the rename failed.
bool mark_file_replaced(open_file& f);
void unmark_file_replaced(open_file& f);
// The next odd count above count: the count of a change that opens.
inline uint32_t opening_count(uint32_t count) { return (count | 1u) + (count & 1u ? 2u : 0u); }
// Writes the count to its place in f's file (its index loaded).
bool write_count(const open_file& f, uint32_t count, bool file_replaced = false);
// Reads the count kept at `at` (0 where at is -1), and whether the file is
// marked replaced; false when it cannot be read.
bool read_count_at(int fh, int64_t at, uint32_t& count, bool* file_replaced = nullptr);

// Ends f's change when it ran r3_change_span, so that readers get their
// turn before the next one opens.
void end_change_if_due(open_file& f);

// Bounds the change a writer's operation opens, on the caller's thread: it
// ends with the operation, unless the caller holds a batch of the file, in
// which it stays open for the next operation until it ran its span.
class change_scope {
public:
    explicit change_scope(open_file& f) : f_(f) { end_change_if_due(f_); }
    ~change_scope() {
        if (f_.batches > 0) end_change_if_due(f_);
        else end_change(f_);
    }
    change_scope(const change_scope&) = delete;
    change_scope& operator=(const change_scope&) = delete;

private:
    open_file& f_;
};

// Reads the header of the file open under f.fh into f.
int load_header(open_file& f, const char* path);
// Reads header and index of a file open under f.fh (the header unless f
// has it; or takes known, an index just written that fits the header) and
// settles keys held twice.
int load_file(open_file& f, const char* path, r3_index* known);
// Takes f's header and index from raw, the file's bytes from its start to
// the end of its index as one read found them, and the file's size then,
// and settles keys held twice. fits is cleared, with nothing taken, where
// the header raw holds places the index other than f's header did (the
// one raw was sized by).
int load_from_bytes(open_file& f, const char* path, const std::vector<unsigned char>& raw, int64_t size_then,
                    bool& fits);
// load_file for an open for reading, as of one even count; and for a
// writer's open, which takes the change count and makes an odd one even.
int load_for_reading(open_file& f, const char* path);
int load_for_writing(open_file& f, const char* path, r3_index* known);

// One turn of a reader whose read a change crossed: the reader mark it
// holds (where locks are kept) and when it gives up.
struct read_turn {
    explicit read_turn(const open_file& f) : file(f) {}
    ~read_turn();
    read_turn(const read_turn&) = delete;
    read_turn& operator=(const read_turn&) = delete;
    const open_file& file;
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + r3_readers_wait;
    int marked_fh = -1; // the handle whose reader mark this turn holds
    int loads = 0; // how often the index was read anew within this turn
    // An odd count, where it is kept (place and handle), and since when it
    // stands still.
    uint32_t odd = 0;
    int64_t odd_at = -1;
    int odd_fh = -1;
    std::chrono::steady_clock::time_point odd_since{};
};
// Whether the change count still is the one f's index is as of, and the
// file still the one f's path names: looked at on every read of a file
// marked replaced, else at least every r3_path_look.
bool count_unchanged(open_file& f);
// Whether f's path still names f's file, looked at as count_unchanged says:
// every time where the file is marked replaced or keeps no count, else
// once every r3_path_look.
bool path_names_file(open_file& f, bool marked);
// Whether the count is still kept where f's open found it. The writer never
// gives an entry before the count's place room for it (clear_mark), so only
// a create over the file moves it, to the first entry.
bool count_still_placed(const open_file& f);
// Reads f's header and index anew as of one even count, wherever the count
// is kept now, within turn t.
int load_settled(open_file& f, const char* path, const char* name, read_turn& t);
// Waits for an even count and brings f's index up to it. 0 with `again`
// set when the turn must be tried anew, or the fault.
int enter_read(open_file& f, const char* name, read_turn& t, bool& again);
int reader_gave_up(const char* path, const char* name);

// A read of entry number's record within one still window of f's file:
// an even count, the header's layout, the entry as f's index holds it (no
// replaced mark), read (which reads the record), and the count again, with
// the path still naming the file (path_names_file). stands: the read
// counts; moved: the count moved or is odd; differs: the entry (or the
// file) is no longer the one f's index names.
// moved_on (within the store's share room only): the entry is no longer
// the one held.
enum class window_answer { stands, moved, differs, moved_on };
window_answer read_in_window(open_file& f, int number, const std::function<int()>& read, int& rc);
// A read of key k's record wherever f's file keeps it now: the index's
// bytes copied within one still window (an even count, the header's
// layout, one read, the count again) and looked through after it for the
// key's one live entry, whose record is then read within the next window
// as read_in_window reads one (read reads the entry's record, or reports
// none for null: a key in no entry of that copy is none). moved: the
// count moved, or the key moved on since the copy; differs: the key has
// several entries, or read failed, or the path names another file now (a
// whole load settles these). rc is what read returned: where it stands,
// the read's result.
window_answer read_key_in_window(open_file& f, const r3_key& k,
                                 const std::function<int(const r3_index_entry*)>& read, int& rc);
// Waits a little for the next try of a turn (holding the reader mark where
// locks are kept); the fault when the turn gave up. killed is set, with no
// wait, where the count a change left odd is a killed writer's
// (left_by_killed_writer): the index is then read again as of it.
int await_window(const open_file& f, const char* name, read_turn& t, int round, bool& killed);

// Runs use, which reads f's index and maybe a record, and reports what
// fails, on the file as it stands; entry() names the index entry whose
// record use reads (-1: none; by_key set where use looked it up by an exact
// key, else only as of an index read anew), and by_key() reads the record within one
// still window wherever the file keeps it now (read_key_in_window; differs
// where that cannot be done). use may run more than once; only the last
// run's result counts. A writer's own open just runs it. The read stands
// when:
// - the count has not moved since f's index was read; or
// - use reads no record and f's index was read anew within this call (as
//   of a count read after the call began); or
// - the record was read within one still window, its entry as f's index
//   holds it (looked up by an exact key, or in an index read anew within
//   this call) or as found in the index's bytes read in that window: with the
//   count even and standing still every change is whole and each key has
//   one live entry, whose space no write touches, so that is the key's
//   record as of the window.
// Else the index is read anew (a copy of its bytes within one still window,
// taken apart after it) and the read tried again.
template <typename Use, typename Entry, typename ByKey>
int read_current(open_file& f, const char* name, Use use, Entry entry, bool exact, ByKey by_key) {
    if (f.mode != R3_MODE_READ) return use();
    int rc = use();
    if (count_unchanged(f)) return rc;
    if (rc != 0) err_clear();
    read_turn t(f);
    for (int round = 0;; ++round) {
        const int number = entry();
        if (number < 0 && t.loads > 0) return use();
        if (!f.left_behind) {
            window_answer w = number >= 0 && (exact || t.loads > 0) ? read_in_window(f, number, use, rc)
                                                                     : window_answer::differs;
            // The key's entry moved on since f's index was read: the index is
            // read anew as of one still moment (where the file keeps a
            // count), so the reads that follow find their keys in it; within
            // a turn that read it anew already, the key is looked up in a
            // copy of the index's bytes.
            if (w == window_answer::differs && exact && (t.loads > 0 || f.count_at < 0)) w = by_key(rc);
            if (w == window_answer::stands) return rc;
            if (w == window_answer::moved) {
                bool killed = false;
                if ((rc = await_window(f, name, t, round, killed)) != 0) return rc;
                if (!killed) continue;
            }
        }
        bool again = false;
        const int loads = t.loads;
        if ((rc = enter_read(f, name, t, again)) != 0) return rc;
        if (!again && t.loads == loads) {
            rc = use();
            if (count_unchanged(f)) return rc;
            if (rc != 0) err_clear();
        }
        if (std::chrono::steady_clock::now() >= t.until) return reader_gave_up(f.path(), name);
    }
}
template <typename Use> int read_current(open_file& f, const char* name, Use use) {
    return read_current(f, name, use, [] { return -1; }, false, [](int&) { return window_answer::differs; });
}

// UPDATE_INDEX: writes entry number of f's index with e's fields, and takes
// them into the in-memory index once they are on disk.
int update_index(open_file& f, int number, const r3_index_entry& e);

// What follows a record file's own name in the names of its compactions'
// work files, before the process id and counter.
inline constexpr const char* compaction_infix = ".r3t-";
// Removes the work files of the file's compactions that no open holds:
// the ones killed compactions left. The folder is looked through only when
// a name in it came or went since this process's last compaction there
// (note_look), so the look costs a compaction one stat while nothing but
// compactions of this process changes the folder. Where another program's
// compaction is killed within the clock tick of that last one, its work
// file stays until the folder next changes.
void remove_killed_compactions(const char* path);
// Whether folder stands as this process's last compaction there left it;
// and that it does now.
bool looked_through(const std::string& folder, const plat::folder_stamp& now);
void note_look(const std::string& folder);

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
// Reads size bytes at `at` in as few reads as the system allows: the bytes
// read, or -1.
long read_span_at(int fh, int64_t at, void* buffer, long size);

// bigread and bigwrite at an absolute position, without moving through the
// handle's own position: pieces of at most bigio_piece bytes, a piece that
// comes back short followed by the rest, until all are moved or a call
// fails: the bytes moved (fewer only where the file ends, or a write takes
// nothing, which leaves ENOSPC in errno), or -1 with the call's errno.
long bigread_at(int fh, int64_t at, void* buffer, long size);
long bigwrite_at(int fh, int64_t at, const void* buffer, long size);
// The same for a copy from one file to another.
long bigcopy_at(int from_fh, int64_t from, int to_fh, int64_t to, long size);

// Records up to this size go to the file in one transfer.
constexpr int64_t one_piece_limit = 1 << 20;

// The allocation of a record of used bytes: at least 128, a multiple of 128.
int64_t allocation_for(int64_t used);

} // namespace r3_detail

// Readers and the writer of one file kept apart: the change count in the
// first index entry's reserved bytes, changes that make it odd while they
// are open (one operation, or a burst of them in a caller's batch), and
// readers that read again when the count moved (record_store_internal.h).
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace r3_detail {
namespace {

using clock_type = std::chrono::steady_clock;

plat::file_ops& files() { return plat::file_layer(); }

constexpr unsigned char count_tag[3] = {'r', '3', 'c'};
// How often a reader tries the entry it found in its copy of the index
// while the count moves, before it copies the index again.
constexpr int entry_tries = 40;
constexpr int count_bytes = 8;
// The bits of the count's flag byte: the entry that keeps the count is
// marked replaced (replaced_mark); the file is replaced, or about to be, by
// a rename over its name.
constexpr unsigned char count_flag_entry_replaced = 1;
constexpr unsigned char count_flag_file_replaced = 2;

// A short pause that grows with the rounds waited, up to 0.1 ms, so that a
// reader finds even a writer's short pauses early enough to use them: the
// first rounds only give the processor up, as a writer's change of one call
// lasts a few microseconds.
void back_off(int round) {
    if (round < 8) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(round == 8 ? 50 : 100));
}

// The text of a lock call that failed (not busy, not refused).
std::string lock_fault(const char* path, int error) {
    return std::string(path) + " (its readers' lock: " + std::strerror(error) + ")";
}

} // namespace

bool count_from_reserved(const unsigned char* reserved, uint32_t& count) {
    count = 0;
    if (std::memcmp(reserved, count_tag, sizeof count_tag) != 0) return false;
    int32_t value = 0;
    swap_from_int(reserved + 4, &value);
    count = static_cast<uint32_t>(value);
    return true;
}

bool file_replaced_in(const unsigned char* reserved) {
    return std::memcmp(reserved, count_tag, sizeof count_tag) == 0 && (reserved[3] & count_flag_file_replaced) != 0;
}

void count_to_reserved(unsigned char* reserved, uint32_t count, bool replaced, bool file_replaced) {
    std::memcpy(reserved, count_tag, sizeof count_tag);
    reserved[3] = static_cast<unsigned char>((replaced ? count_flag_entry_replaced : 0) |
                                             (file_replaced ? count_flag_file_replaced : 0));
    const int32_t value = static_cast<int32_t>(count);
    swap_copy_int(reserved + 4, &value);
}

bool room_for_count(const unsigned char* reserved) {
    static const unsigned char zeros[count_bytes] = {};
    uint32_t count = 0;
    return std::memcmp(reserved, zeros, count_bytes) == 0 || count_from_reserved(reserved, count);
}

void reserved_without_count(unsigned char* reserved) {
    uint32_t count = 0;
    if (!count_from_reserved(reserved, count)) return;
    const bool replaced = (reserved[3] & count_flag_entry_replaced) != 0;
    if (replaced) std::memcpy(reserved, replaced_mark, sizeof replaced_mark);
    else std::memset(reserved, 0, sizeof replaced_mark);
}

bool locate_count(int fh, const r3_header_block& h, int64_t& at) {
    at = -1;
    constexpr int per_piece = 128;
    unsigned char raw[per_piece * r3_entry_bytes];
    for (int first = 0; first < h.entry_count; first += per_piece) {
        const int n = std::min(per_piece, h.entry_count - first);
        const int64_t from = h.index_offset + int64_t{r3_entry_bytes} * first;
        if (bigread_at(fh, from, raw, long{n} * r3_entry_bytes) != long{n} * r3_entry_bytes) return false;
        for (int i = 0; i < n; ++i) {
            if (room_for_count(raw + r3_entry_bytes * i + r3_at_entry_reserved)) {
                at = from + int64_t{r3_entry_bytes} * i + r3_at_entry_reserved;
                return true;
            }
        }
    }
    return true;
}

bool read_count_at(int fh, int64_t at, uint32_t& count, bool* file_replaced) {
    count = 0;
    if (file_replaced) *file_replaced = false;
    if (at < 0) return true;
    unsigned char raw[count_bytes];
    if (files().read_at(fh, raw, sizeof raw, at) != static_cast<long>(sizeof raw)) return false;
    count_from_reserved(raw, count);
    if (file_replaced) *file_replaced = file_replaced_in(raw);
    return true;
}

bool write_count(const open_file& f, uint32_t count, bool file_replaced) {
    if (f.count_at < 0) return true;
    const int64_t number = (f.count_at - r3_at_entry_reserved - f.header->index_offset) / r3_entry_bytes;
    unsigned char raw[count_bytes];
    count_to_reserved(raw, count, number < f.index.size() && is_replaced(f.index.at(static_cast<int>(number))),
                      file_replaced);
    return bigwrite_at(f.fh, f.count_at, raw, sizeof raw) == static_cast<long>(sizeof raw);
}

namespace {

bool read_count(const open_file& f, uint32_t& count) { return read_count_at(f.fh, f.count_at, count); }

// How long a reader takes to copy the index's bytes, as the writer's own
// open took it (at the pace it read the index at, for the index as it
// stands now).
std::chrono::nanoseconds index_copy(const open_file& f) {
    return f.index_copy_per_entry * static_cast<int64_t>(f.index.size());
}

// How long the file stays still now and then for readers whose locks do
// not reach the writer: four times what a copy of the index takes, within
// r3_change_pause and r3_still_most. The writer keeps it so after its
// changes followed each other for r3_change_span, or where longer 32 times
// that stillness, so that it costs the writer a thirty-third at most.
std::chrono::nanoseconds still_for_copy(const open_file& f) {
    return std::clamp<std::chrono::nanoseconds>(index_copy(f) * 4, r3_change_pause, r3_still_most);
}
std::chrono::nanoseconds busy_run(const open_file& f) {
    return std::max<std::chrono::nanoseconds>(r3_change_span, still_for_copy(f) * 32);
}

// How long readers in their turn may keep f's writer from a change: four
// times what reading the index as it stands takes at the pace the writer's
// own open read it, within r3_writer_yield and r3_writer_yield_most.
std::chrono::nanoseconds readers_turn(const open_file& f) {
    const auto reading = f.index_read_per_entry * static_cast<int64_t>(f.index.size()) * 4;
    return std::clamp<std::chrono::nanoseconds>(reading, r3_writer_yield, r3_writer_yield_most);
}

// Keeps the file still for a while before a change opens: r3_change_pause
// after one that ran its full length, and still_for_copy after changes that
// kept it busy for busy_run. A change that opens after the file stood still
// that long starts a new busy run.
void keep_still(open_file& f) {
    const auto now = clock_type::now();
    const auto still = still_for_copy(f);
    if (f.change_ended == clock_type::time_point{} || now >= f.change_ended + still) {
        f.busy_since = now;
        return;
    }
    if (now >= f.busy_since + busy_run(f)) {
        std::this_thread::sleep_until(f.change_ended + still);
        f.busy_since = clock_type::now();
        return;
    }
    if (f.change_ran_out && now < f.change_ended + r3_change_pause)
        std::this_thread::sleep_until(f.change_ended + r3_change_pause);
}

// Whether the writer may wait for readers in their turn now: within each
// second it waits half of it at most, and after readers kept their mark
// through a whole turn (a reader stopped, or waiting on something else) it
// waits for none until a second has passed.
bool may_yield(open_file& f, clock_type::time_point now) {
    if (now < f.yield_resumes) return false;
    if (now >= f.yield_since + r3_yield_period) {
        f.yield_since = now;
        f.yield_spent = {};
    }
    return f.yield_spent < r3_yield_period / 2;
}

// Before a change opens: the file kept still (keep_still), and a while for
// readers in their turn (holding the reader mark) to end it, within the
// share may_yield leaves them. Readers that keep the mark through their
// whole turn cost the writer that wait once a second, and no more. The
// look for them is a system call: a writer looks once r3_readers_look has
// passed since its last look, so that one of many small changes in a row
// pays it, and a reader that took the mark waits that long at most before
// it is seen.
void make_way_for_readers(open_file& f) {
    keep_still(f);
    const auto began = clock_type::now();
    if (began < f.readers_looked + r3_readers_look) return;
    f.readers_looked = began;
    if (!may_yield(f, began)) return;
    const auto until = began + std::min<std::chrono::nanoseconds>(readers_turn(f), r3_yield_period / 2 - f.yield_spent);
    for (int round = 0;; ++round) {
        const int r = plat::test_lock(f.fh, plat::lock_kind::exclusive, plat::lock_part::reader_mark);
        const auto now = clock_type::now();
        if (r == plat::lock_busy && now < until) {
            back_off(round);
            continue;
        }
        f.yield_spent += now - began;
        f.readers_looked = now;
        if (r == plat::lock_busy) f.yield_resumes = now + r3_yield_period;
        return;
    }
}

} // namespace

bool writer_holds_path(open_file& f) {
    if (!f.replaced && !plat::path_names(f.where.c_str(), f.identity)) f.replaced = true;
    return !f.replaced;
}

int writer_replaced(const open_file& f, const char* name, int code) {
    std::string text = r3_replaced_text;
    if (f.written.any()) text += ": " + f.written.text();
    // A close's report shows one text.
    if (code == ERR_CLOSE) return fail(name, code, (std::string(f.path()) + "\n" + text).c_str());
    return fail(name, code, f.path(), text.c_str());
}

std::string written_since_open::text() const {
    const auto counted = [](long n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::string text = writes_ > 0 ? counted(writes_, "write") : "";
    if (deletes_ > 0) text += (text.empty() ? "" : " and ") + counted(deletes_, "delete");
    text += " (";
    for (size_t i = 0; i < named_.size(); ++i) {
        const r3_key& k = named_[i];
        text += (i ? ", " : "") + std::string("type ") + std::to_string(k.type) + " key " + std::to_string(k.key) +
                " subkey " + std::to_string(k.subkey);
    }
    const long more = writes_ + deletes_ - static_cast<long>(named_.size());
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text + ")";
}

int begin_change(open_file& f, const char* name) {
    if (f.mode == R3_MODE_READ || f.changing) return 0;
    // Nothing goes into a file another program put another one in place of.
    if (!writer_holds_path(f)) return writer_replaced(f, name, ERR_WRITE);
    make_way_for_readers(f);
    // The change is as old as its odd count: a writer stopped right after
    // writing it, long enough for readers whose locks do not reach it to
    // take the count for a killed writer's and read the file as it stands,
    // finds the change due as it goes on and ends it with the call, rather
    // than writing on under that count into space it frees meanwhile.
    const auto began = clock_type::now();
    const uint32_t count = opening_count(f.seen);
    if (!write_count(f, count)) return fail_io(name, ERR_WRITE, errno, f.path());
    f.seen = count;
    f.changing = true;
    f.change_began = began;
    return 0;
}

void end_change(open_file& f) {
    if (!f.changing) return;
    f.changing = false;
    f.change_ran_out = false;
    f.change_ended = clock_type::now();
    // Unwritten, the count stays odd and the next change opens above it.
    if (write_count(f, f.seen + 1)) ++f.seen;
}

int settle_count(open_file& f) {
    if ((f.seen & 1) == 0) return 0;
    if (!write_count(f, f.seen + 1)) return fail_io("OPEN_R3", ERR_WRITE, errno, f.path());
    ++f.seen;
    return 0;
}

void end_change_if_due(open_file& f) {
    if (!f.changing || clock_type::now() < f.change_began + r3_change_span) return;
    end_change(f);
    f.change_ran_out = true;
}

bool mark_file_replaced(open_file& f) {
    // Nothing writes the file any more, so its readers need not be kept out
    // while the count moves; an even count, so readers never wait on it.
    end_change(f);
    const uint32_t count = (f.seen + 2) & ~1u;
    if (!write_count(f, count, true)) return false;
    f.seen = count;
    return true;
}

void unmark_file_replaced(open_file& f) { write_count(f, f.seen, false); }

} // namespace r3_detail

int r3_mark_replaced(int fh, const char* path, int replaced) {
    using namespace r3_detail;
    open_file f;
    f.fh = fh;
    int rc = load_header(f, path);
    f.fh = -1;
    if (rc != 0) return rc;
    int64_t at = -1;
    if (!locate_count(fh, *f.header, at)) return fail_io("r3_mark_replaced", ERR_READ, errno, path);
    if (at < 0) return 0;
    unsigned char raw[count_bytes];
    if (files().read_at(fh, raw, sizeof raw, at) != static_cast<long>(sizeof raw))
        return fail_io("r3_mark_replaced", ERR_READ, errno, path);
    uint32_t count = 0;
    const bool had = count_from_reserved(raw, count);
    // The entry's own replaced mark is kept as it is.
    const bool entry_marked = had && (raw[3] & count_flag_entry_replaced) != 0;
    if (!replaced && !file_replaced_in(raw)) return 0;
    // Taken out, the mark leaves the count where it was (bytes that held
    // none hold none again): nothing in the file changed meanwhile.
    if (replaced) count_to_reserved(raw, (count + 2) & ~1u, entry_marked, true);
    else if (count <= 2 && !entry_marked) std::memset(raw, 0, sizeof raw);
    else count_to_reserved(raw, count - 2, entry_marked, false);
    if (bigwrite_at(fh, at, raw, sizeof raw) != static_cast<long>(sizeof raw))
        return fail_io("r3_mark_replaced", ERR_WRITE, errno, path);
    return 0;
}

namespace r3_detail {

bool count_still_placed(const open_file& f) {
    const int64_t first = f.header->index_offset + int64_t{r3_at_entry_reserved};
    if (f.count_at == first) return true;
    unsigned char raw[count_bytes];
    return files().read_at(f.fh, raw, sizeof raw, first) == static_cast<long>(sizeof raw) && !room_for_count(raw);
}

bool count_unchanged(open_file& f) {
    uint32_t count = 0;
    bool replaced = false;
    if (f.left_behind || !read_count_at(f.fh, f.count_at, count, &replaced) || count != f.seen ||
        !count_still_placed(f))
        return false;
    return path_names_file(f, replaced);
}

bool path_names_file(open_file& f, bool marked) {
    // A file marked replaced is read only while the path still names it; a
    // file that keeps no count, or one replaced by a program that marks
    // nothing, is looked for under its path at least once a second.
    const auto now = clock_type::now();
    if (!marked && f.count_at >= 0 && now < f.path_seen + r3_path_look) return true;
    if (!plat::handle_is_path(f.fh, f.where.c_str())) return false;
    f.path_seen = now;
    return true;
}

namespace {

// Takes the reader mark for the turn, once per handle; where the file
// system keeps no locks or another open holds the mark alone, the turn
// goes on without it.
int announce(const open_file& f, const char* name, read_turn& t) {
    if (t.marked_fh == f.fh) return 0;
    t.marked_fh = -1;
    const int r = plat::try_lock(f.fh, plat::lock_kind::shared, plat::lock_part::reader_mark);
    const int error = errno;
    if (r == plat::lock_taken) t.marked_fh = f.fh;
    if (r == plat::lock_failed) return fail(name, ERR_READ, lock_fault(f.path(), error).c_str());
    return 0;
}

// Whether the odd count a reader meets is one a killed writer left: it has
// stood still a while, and no open holds the file for writing. Where locks
// are refused nothing says so, and the reader waits it out.
// The count is watched where it is kept in the file open now: an odd count
// met before a compaction replaced the file says nothing of its successor.
bool left_by_killed_writer(const open_file& f, int64_t at, uint32_t count, read_turn& t) {
    const auto now = clock_type::now();
    if (count != t.odd || at != t.odd_at || f.fh != t.odd_fh || t.odd_since == clock_type::time_point{}) {
        t.odd = count;
        t.odd_at = at;
        t.odd_fh = f.fh;
        t.odd_since = now;
        return false;
    }
    return now >= t.odd_since + r3_killed_writer_wait &&
           plat::test_lock(f.fh, plat::lock_kind::exclusive, plat::lock_part::writer_mark) == plat::lock_taken;
}

// Waits for an even count of the file open under fh, or one a killed writer
// left: 0 with it in count, or the fault.
int wait_settled(const open_file& f, int64_t at, const char* path, const char* name, read_turn& t,
                 uint32_t& count) {
    for (int round = 0;; ++round) {
        if (!read_count_at(f.fh, at, count)) return fail(name, ERR_READ, path);
        if ((count & 1) == 0 || left_by_killed_writer(f, at, count, t)) return 0;
        if (clock_type::now() >= t.until) return reader_gave_up(path, name);
        if (int rc = announce(f, name, t)) return rc;
        back_off(round);
    }
}

// Reads header and index of f's file anew into fresh, as of the count read
// at `at`: the header first, then, within one still window, the count, the
// header's and the index's bytes in one read, the file's size and the
// count again; they are taken apart after it. moved is set when the count
// did not stand still around the window, or is kept elsewhere now.
int read_as_of(open_file& f, const char* path, int64_t at, uint32_t count, open_file& fresh, bool& moved) {
    fresh.fh = f.fh;
    fresh.mode = R3_MODE_READ;
    moved = true;
    int rc = load_header(fresh, path);
    if (rc == 0) {
        const r3_header_block& h = *fresh.header;
        const int64_t end = std::max<int64_t>(r3_header_bytes, h.index_offset + int64_t{r3_entry_bytes} * h.entry_count);
        std::vector<unsigned char>& raw = f.snapshot;
        uint32_t now = 0;
        // An index past the end of a file nothing changes is damage, found
        // before allocating.
        if (end > file_size(f.fh) && read_count_at(f.fh, at, now) && now == count) {
            fresh.fh = -1;
            moved = false;
            return fail("OPEN_R3", ERR_READ, path);
        }
        try {
            raw.resize(static_cast<size_t>(end));
        } catch (const std::bad_alloc&) {
            rc = fail("OPEN_R3", ERR_MEMORY, path);
        }
        uint32_t before = 0, after = 0;
        int64_t size_then = -1;
        long got = -1;
        const bool still = rc == 0 && read_count_at(f.fh, at, before) && before == count &&
                           (got = read_span_at(f.fh, 0, raw.data(), static_cast<long>(end))) >= 0 &&
                           (size_then = file_size(f.fh)) >= 0 && read_count_at(f.fh, at, after) && after == count;
        // Cut short while nothing changed it: a file shorter than its header says.
        if (still && got < end) {
            rc = fail("OPEN_R3", ERR_READ, path);
            moved = false;
        } else if (still) {
            bool fits = false;
            rc = load_from_bytes(fresh, path, raw, size_then, fits);
            moved = !fits || (rc == 0 && fresh.count_at != at);
        }
    }
    fresh.fh = -1;
    fresh.seen = count;
    return rc;
}

// Takes what read_as_of read into f.
void take_state(open_file& f, open_file& fresh) {
    f.header = std::move(fresh.header);
    f.index = std::move(fresh.index);
    f.count_at = fresh.count_at;
    f.tails.reset(f.index.size(), file_size(f.fh), false);
    f.seen = fresh.seen;
}

// A compaction put a new file under f's path: f's open becomes one of it.
// Where the path names no record file that opens yet, f reads the one it
// has, whole and no longer written, and its next read tries again.
bool reopen_replaced(open_file& f) {
    open_file fresh;
    held_report caller;
    const int rc = open_r3(f.where.c_str(), R3_MODE_READ, fresh, false);
    caller.restore();
    if (rc != 0) return false;
    show_path(fresh, f.path());
    fresh.scratch = std::move(f.scratch);
    fresh.snapshot = std::move(f.snapshot);
    files().close(f.fh);
    f = std::move(fresh);
    return true;
}

} // namespace

read_turn::~read_turn() {
    if (marked_fh >= 0 && marked_fh == file.fh) plat::unlock(marked_fh, plat::lock_part::reader_mark);
}

int enter_read(open_file& f, const char* name, read_turn& t, bool& again) {
    if (int rc = announce(f, name, t)) return rc;
    if (!count_still_placed(f)) {
        // Made anew under this open: read again wherever its count is now.
        const std::string path = f.path();
        return load_settled(f, path.c_str(), name, t);
    }
    uint32_t count = 0, now = 0;
    if (int rc = wait_settled(f, f.count_at, f.path(), name, t, count)) return rc;
    // Marked replaced: the path is looked at whatever the count says.
    bool marked = false;
    if (!read_count_at(f.fh, f.count_at, now, &marked)) return fail(name, ERR_READ, f.path());
    if (count == f.seen && !f.left_behind && !marked && plat::handle_is_path(f.fh, f.where.c_str())) return 0;
    const bool replaced = !plat::handle_is_path(f.fh, f.where.c_str());
    if (replaced && reopen_replaced(f)) {
        ++t.loads;
        again = true;
        return 0;
    }
    f.left_behind = replaced;
    if (count == f.seen) return 0;
    open_file fresh;
    bool moved = false;
    const std::string path = f.path();
    const int rc = read_as_of(f, path.c_str(), f.count_at, count, fresh, moved);
    if (moved) {
        if (rc != 0) err_clear();
        again = true;
        return 0;
    }
    if (rc == 0) {
        take_state(f, fresh);
        ++t.loads;
    }
    return rc;
}

int load_for_reading(open_file& f, const char* path) {
    read_turn t(f);
    return load_settled(f, path, "OPEN_R3", t);
}

int load_settled(open_file& f, const char* path, const char* name, read_turn& t) {
    for (;;) {
        // The header says where the count is; it is read again as of the count.
        f.header.reset();
        if (int rc = load_header(f, path)) return rc;
        int64_t at = -1;
        if (!locate_count(f.fh, *f.header, at)) return fail(name, ERR_READ, path);
        uint32_t count = 0;
        if (int rc = wait_settled(f, at, path, name, t, count)) return rc;
        open_file fresh;
        bool moved = false;
        const int rc = read_as_of(f, path, at, count, fresh, moved);
        if (!moved) {
            if (rc == 0) {
                take_state(f, fresh);
                ++t.loads;
            }
            // A compaction that replaced the file after it was opened may
            // have raised its count before the count was read: the count
            // will not move again, so the path is looked at on every read.
            f.left_behind = !plat::handle_is_path(f.fh, f.where.c_str());
            return rc;
        }
        if (rc != 0) err_clear();
        if (clock_type::now() >= t.until) return reader_gave_up(path, name);
        if (int announced = announce(f, name, t)) return announced;
    }
}

namespace {

// Times one read of f's index's bytes, into memory already touched.
void time_index_copy(open_file& f) {
    const r3_header_block& h = *f.header;
    const long bytes = static_cast<long>(int64_t{r3_entry_bytes} * h.entry_count);
    std::vector<unsigned char> raw;
    try {
        raw.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return;
    }
    const auto began = clock_type::now();
    if (read_span_at(f.fh, h.index_offset, raw.data(), bytes) != bytes) return;
    f.index_copy_per_entry = (clock_type::now() - began) / static_cast<int64_t>(h.entry_count);
}

} // namespace

int load_for_writing(open_file& f, const char* path, r3_index* known) {
    if (!f.header) {
        if (int rc = load_header(f, path)) return rc;
    }
    if (!locate_count(f.fh, *f.header, f.count_at) || !read_count(f, f.seen)) return fail("OPEN_R3", ERR_READ, path);
    const auto began = clock_type::now();
    int rc = load_file(f, path, known);
    if (rc == 0 && !known && f.index.size() > 0) {
        f.index_read_per_entry = (clock_type::now() - began) / static_cast<int64_t>(f.index.size());
        f.index_copy_per_entry = f.index_copy_time / static_cast<int64_t>(f.index.size());
    }
    // A compaction's copy, opened with the index just written: what a copy
    // of that index takes is measured anew (a small index's pace overstates
    // a large one's).
    if (rc == 0 && known && f.index.size() > 0) time_index_copy(f);
    // Copies settled on disk opened a change; an odd count a killed writer
    // left is made even, or readers would wait on it.
    end_change(f);
    if (rc == 0) rc = settle_count(f);
    return rc;
}

namespace {

// Whether reserved bytes, as the file holds them, mark their entry replaced:
// the count's flag bit in the entry that keeps the count, the mark elsewhere.
bool marked_on_disk(const unsigned char* reserved, bool keeps_count) {
    uint32_t count = 0;
    if (keeps_count && count_from_reserved(reserved, count)) return (reserved[3] & 1) != 0;
    return std::memcmp(reserved, replaced_mark, sizeof replaced_mark) == 0;
}

// Whether the header still places the index where f's header does.
bool layout_unchanged(const open_file& f) {
    unsigned char raw[r3_header_place_bytes];
    if (files().read_at(f.fh, raw, sizeof raw, r3_at_entry_count) != static_cast<long>(sizeof raw)) return false;
    int32_t count = 0, size = 0, offset = 0;
    swap_from_int(raw, &count);
    swap_from_int(raw + (r3_at_entry_size - r3_at_entry_count), &size);
    swap_from_int(raw + (r3_at_index_offset - r3_at_entry_count), &offset);
    const r3_header_block& h = *f.header;
    return count == h.entry_count && size == h.entry_size && offset == h.index_offset;
}

// Whether held, an entry as a reader holds it, carries the replaced mark.
bool held_marked(const open_file& f, const r3_index_entry& held) {
    return marked_on_disk(held.reserved, held.position + int64_t{r3_at_entry_reserved} == f.count_at);
}

// Whether the entry at held's place, as the file holds it now, has held's
// fields, and a replaced mark only where held has one.
bool entry_unchanged(const open_file& f, const r3_index_entry& held) {
    unsigned char raw[r3_entry_bytes];
    if (files().read_at(f.fh, raw, sizeof raw, held.position) != static_cast<long>(sizeof raw)) return false;
    r3_index_entry now{};
    layout_decode(r3_entry_layout, raw, now);
    const bool marked = marked_on_disk(now.reserved, held.position + int64_t{r3_at_entry_reserved} == f.count_at);
    return (!marked || held_marked(f, held)) && now.type == held.type && now.key == held.key && now.subkey == held.subkey &&
           now.offset == held.offset && now.allocated == held.allocated && now.used == held.used;
}

// The record of key k that the index in raw (the index's bytes, count
// entries) names at an even count: the one live entry of the key without a
// replaced mark, or the marked one where it is the only one. Null with
// found clear where none is; null with found set where several are (only a
// whole load takes them apart). number_at is the entry that keeps the
// count, whose mark is its flag bit.
const unsigned char* find_in_bytes(const unsigned char* raw, int count, int number_at, const r3_key& k, bool& found) {
    r3_index_entry wanted{};
    wanted.type = k.type;
    wanted.key = k.key;
    wanted.subkey = k.subkey;
    unsigned char pattern[r3_entry_bytes] = {};
    layout_encode(r3_entry_layout, wanted, pattern);
    uint64_t type_key = 0;
    uint32_t subkey = 0;
    static_assert(r3_at_entry_key == r3_at_entry_type + 4, "type and key are read as one");
    std::memcpy(&type_key, pattern + r3_at_entry_type, sizeof type_key);
    std::memcpy(&subkey, pattern + r3_at_entry_subkey, sizeof subkey);
    const unsigned char *unmarked = nullptr, *marked = nullptr;
    int unmarked_count = 0, marked_count = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = raw + int64_t{r3_entry_bytes} * i;
        uint64_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, e + r3_at_entry_type, sizeof a);
        std::memcpy(&b, e + r3_at_entry_subkey, sizeof b);
        if (a != type_key || b != subkey) continue;
        const bool is_marked = marked_on_disk(e + r3_at_entry_reserved, i == number_at);
        if (is_marked) marked = e, ++marked_count;
        else unmarked = e, ++unmarked_count;
    }
    found = unmarked_count + marked_count > 0;
    if (unmarked_count == 1) return unmarked;
    if (unmarked_count == 0 && marked_count == 1) return marked;
    return nullptr;
}

} // namespace

namespace {

// Whether a window may open at count: an even one (every change whole), or
// the odd one a killed writer left, which f's index was read as of.
bool window_opens_at(const open_file& f, uint32_t count) { return (count & 1) == 0 || count == f.seen; }

// The core of both reads within a window: held is the entry as the reader
// takes it to be, as of count as_of, read reads its record; moved_on where
// the entry is no longer held. An entry with the replaced mark (a killed
// writer's, the key's only one) is read only at the count it was found at:
// a later replacement cut off would leave a newer copy beside it.
window_answer read_entry_in_window(open_file& f, const r3_index_entry& held, uint32_t as_of,
                                   const std::function<int()>& read, int& rc) {
    uint32_t before = 0, after = 0;
    bool marked = false;
    if (!read_count_at(f.fh, f.count_at, before, &marked) || !window_opens_at(f, before)) return window_answer::moved;
    if (before != as_of && held_marked(f, held)) return window_answer::moved_on;
    if (!layout_unchanged(f) || !count_still_placed(f)) return window_answer::differs;
    if (!entry_unchanged(f, held)) return window_answer::moved_on;
    if ((rc = read()) != 0) {
        err_clear();
        return window_answer::differs;
    }
    if (!read_count(f, after) || after != before) return window_answer::moved;
    // A compaction that replaced the file since moved its count on, unless
    // the window closed first: then nothing was written to its successor yet.
    // The path is looked at as count_unchanged looks at it.
    return path_names_file(f, marked) ? window_answer::stands : window_answer::differs;
}

} // namespace

window_answer read_key_in_window(open_file& f, const r3_key& k, const std::function<int(const r3_index_entry*)>& read,
                                 int& rc) {
    const r3_header_block& h = *f.header;
    const long bytes = static_cast<long>(int64_t{r3_entry_bytes} * h.entry_count);
    try {
        f.snapshot.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return window_answer::differs;
    }
    // The index's bytes within one window...
    uint32_t before = 0, after = 0;
    if (!read_count(f, before) || !window_opens_at(f, before)) return window_answer::moved;
    if (!layout_unchanged(f) || !count_still_placed(f)) return window_answer::differs;
    if (read_span_at(f.fh, h.index_offset, f.snapshot.data(), bytes) != bytes) return window_answer::moved;
    if (!read_count(f, after) || after != before) return window_answer::moved;
    // ... looked through after it: a key they hold in no entry is none as of
    // that window; the one entry they hold it in is read within the next.
    const int number_at = static_cast<int>((f.count_at - r3_at_entry_reserved - h.index_offset) / r3_entry_bytes);
    bool found = false;
    const unsigned char* raw = find_in_bytes(f.snapshot.data(), h.entry_count, number_at, k, found);
    if (found && !raw) return window_answer::differs;
    if (!raw) {
        rc = read(nullptr);
        if (plat::handle_is_path(f.fh, f.where.c_str())) return window_answer::stands;
        err_clear();
        return window_answer::differs;
    }
    r3_index_entry e{};
    layout_decode(r3_entry_layout, raw, e);
    e.position = static_cast<int32_t>(h.index_offset + (raw - f.snapshot.data()));
    // The entry is tried again while only the count moves (so short a read
    // fits a batch's short pauses); where the key moved on since, the next
    // try copies the index again.
    for (int round = 0; round < entry_tries; ++round) {
        const window_answer w = read_entry_in_window(f, e, before, [&] { return read(&e); }, rc);
        if (w == window_answer::moved_on) return window_answer::moved;
        if (w != window_answer::moved) return w;
        back_off(round);
    }
    return window_answer::moved;
}

window_answer read_in_window(open_file& f, int number, const std::function<int()>& read, int& rc) {
    const window_answer w = read_entry_in_window(f, f.index.at(number), f.seen, read, rc);
    return w == window_answer::moved_on ? window_answer::differs : w;
}

int await_window(const open_file& f, const char* name, read_turn& t, int round, bool& killed) {
    // An odd count that stands still with no writer holding the file is a
    // killed writer's: the reader reads the index again as of it.
    uint32_t count = 0;
    killed = read_count(f, count) && (count & 1) != 0 && count != f.seen &&
             left_by_killed_writer(f, f.count_at, count, t);
    if (killed) return 0;
    if (clock_type::now() >= t.until) return reader_gave_up(f.path(), name);
    if (int rc = announce(f, name, t)) return rc;
    back_off(round);
    return 0;
}

int reader_gave_up(const char* path, const char* name) {
    return fail(name, ERR_READ, (std::string(path) + r3_busy_text).c_str());
}

} // namespace r3_detail

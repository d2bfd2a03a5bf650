// Readers and the writer of one file kept apart: the change count in the
// header, the writer's changes under the reader mark, and readers that
// read the index again when the count moved (record_store_internal.h).
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store_internal.h"
#include "store/records/record_store_layout.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace r3_detail {
namespace {

plat::file_ops& files() { return plat::file_layer(); }


// A short pause that grows with the rounds waited, up to 2 ms.
void back_off(int round) {
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(50 << std::min(round, 5), 2000)));
}

bool read_count(int fh, uint32_t& count) {
    unsigned char raw[4];
    if (files().read_at(fh, raw, sizeof raw, r3_at_change_count) != static_cast<long>(sizeof raw)) return false;
    int32_t value = 0;
    swap_from_int(raw, &value);
    count = static_cast<uint32_t>(value);
    return true;
}

bool write_count(int fh, uint32_t count) {
    unsigned char raw[4];
    const int32_t value = static_cast<int32_t>(count);
    swap_copy_int(raw, &value);
    return files().write_at(fh, raw, sizeof raw, r3_at_change_count) == static_cast<long>(sizeof raw);
}

// The text of a lock call that failed (not busy, not refused).
std::string lock_fault(const char* path, int error) {
    return std::string(path) + " (its readers' lock: " + std::strerror(error) + ")";
}

// Reads the index of f's file again into f, as of count.
int reload_index(open_file& f, uint32_t count) {
    open_file fresh;
    fresh.fh = f.fh;
    fresh.mode = f.mode;
    fresh.header = std::make_unique<r3_header_block>(*f.header);
    fresh.seen = count;
    int rc = load_file(fresh, f.path(), nullptr);
    fresh.fh = -1;
    if (rc != 0) return rc;
    f.index = std::move(fresh.index);
    f.tails.reset(f.index.size(), file_size(f.fh), false);
    f.seen = count;
    return 0;
}

// A compaction put a new file under f's path: f's open becomes one of it.
// Where the path names no record file that opens yet, f reads the one it
// has, whole and no longer written, and its next read tries again.
bool reopen_replaced(open_file& f) {
    open_file fresh;
    held_report caller;
    const int rc = open_r3(f.path(), R3_MODE_READ, fresh, false);
    caller.restore();
    if (rc != 0) return false;
    fresh.scratch = std::move(f.scratch);
    files().close(f.fh);
    f = std::move(fresh);
    return true;
}

} // namespace

int begin_change(open_file& f, const char* name) {
    if (f.mode == R3_MODE_READ || f.changing) return 0;
    const auto until = std::chrono::steady_clock::now() + r3_readers_wait;
    int r;
    for (int round = 0; (r = plat::try_lock(f.fh, plat::lock_kind::exclusive, plat::lock_part::reader_mark)) ==
                        plat::lock_busy;
         ++round) {
        if (std::chrono::steady_clock::now() >= until)
            return fail(name, ERR_WRITE, (std::string(f.path()) + " is being read by another program").c_str());
        back_off(round);
    }
    const int error = errno;
    if (r == plat::lock_failed) return fail(name, ERR_WRITE, lock_fault(f.path(), error).c_str());
    f.guarded = r == plat::lock_taken;
    // Held, the count moves on to the next even number; unheld, to an odd
    // one, made even again as the change ends.
    const uint32_t count = ((f.seen + 2) & ~1u) | (f.guarded ? 0u : 1u);
    if (!write_count(f.fh, count)) {
        if (f.guarded) plat::unlock(f.fh, plat::lock_part::reader_mark);
        return fail(name, ERR_WRITE, f.path());
    }
    f.seen = count;
    f.changing = true;
    return 0;
}

void end_change(open_file& f) {
    if (!f.changing) return;
    f.changing = false;
    if (f.guarded) {
        plat::unlock(f.fh, plat::lock_part::reader_mark);
    } else if (write_count(f.fh, f.seen + 1)) {
        ++f.seen;
    }
}

void mark_replaced(open_file& f) {
    // Nothing writes the file any more, so its readers need not be kept out
    // while the count moves; an even count, so readers without locks never
    // wait on it.
    const uint32_t count = (f.seen + 2) & ~1u;
    if (write_count(f.fh, count)) f.seen = count;
}

bool count_unchanged(const open_file& f) {
    uint32_t count = 0;
    return !f.left_behind && read_count(f.fh, count) && count == f.seen;
}

namespace {

// Takes the reader mark, waiting for a change under way, and reads the
// change count: 0 (with `again` set where the file system keeps no locks and
// a change is under way), or the fault.
int start_turn(open_file& f, const char* path, const char* name, read_turn& t, bool& again) {
    int r;
    for (int round = 0; (r = plat::try_lock(f.fh, plat::lock_kind::shared, plat::lock_part::reader_mark)) ==
                        plat::lock_busy;
         ++round) {
        if (std::chrono::steady_clock::now() >= t.until) return reader_gave_up(path, name);
        back_off(round);
    }
    const int error = errno;
    if (r == plat::lock_failed) return fail(name, ERR_READ, lock_fault(path, error).c_str());
    t.guarded = r == plat::lock_taken;
    if (!read_count(f.fh, t.count)) {
        if (t.guarded) plat::unlock(f.fh, plat::lock_part::reader_mark);
        return fail(name, ERR_READ, path);
    }
    if (!t.guarded && (t.count & 1) != 0) {
        again = true;
        back_off(3);
    }
    return 0;
}

} // namespace

int enter_read(open_file& f, const char* name, read_turn& t, bool& again) {
    int rc = start_turn(f, f.path(), name, t, again);
    if (rc != 0 || again || (t.count == f.seen && !f.left_behind)) return rc;
    const bool replaced = !plat::handle_is_path(f.fh, f.path());
    if (replaced && reopen_replaced(f)) {
        again = true;
    } else {
        f.left_behind = replaced;
        if (t.count != f.seen) rc = reload_index(f, t.count);
    }
    if ((rc != 0 || again) && t.guarded) plat::unlock(f.fh, plat::lock_part::reader_mark);
    return rc;
}

int load_for_reading(open_file& f, const char* path) {
    read_turn t;
    for (;;) {
        bool again = false;
        if (int rc = start_turn(f, path, "OPEN_R3", t, again)) return rc;
        if (!again) {
            f.header.reset();
            const int rc = load_file(f, path, nullptr);
            f.seen = t.count;
            // A compaction that replaced the file after it was opened may
            // have raised its count before the count was read: the count
            // will not move again, so the path is looked at on every read.
            f.left_behind = !plat::handle_is_path(f.fh, path);
            if (leave_read(f, t)) return rc;
            if (rc != 0) err_clear();
        }
        if (std::chrono::steady_clock::now() >= t.until) return reader_gave_up(path, "OPEN_R3");
    }
}

int load_for_writing(open_file& f, const char* path, r3_index* known, bool even_out) {
    if (!read_count(f.fh, f.seen)) return fail("OPEN_R3", ERR_READ, path);
    int rc = load_file(f, path, known);
    // An odd count left by a writer killed where the file system keeps no
    // locks is made even, or readers there would wait on it.
    if (rc == 0 && even_out && (f.seen & 1) != 0) rc = begin_change(f, "OPEN_R3");
    end_change(f);
    return rc;
}

bool leave_read(open_file& f, const read_turn& t) {
    if (t.guarded) {
        plat::unlock(f.fh, plat::lock_part::reader_mark);
        return true;
    }
    uint32_t count = 0;
    return read_count(f.fh, count) && count == t.count;
}

int reader_gave_up(const char* path, const char* name) {
    return fail(name, ERR_READ, (std::string(path) + r3_busy_text).c_str());
}

} // namespace r3_detail

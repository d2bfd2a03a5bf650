// The store's file steps at an absolute position (reads, writes and copies
// that go on until done or a real error), and its reports of faults, which
// keep the system's reason.
#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/records/record_store.h"
#include "store/records/record_store_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace r3_detail {
namespace {

plat::file_ops& files() { return plat::file_layer(); }

} // namespace

namespace {
// The last fault the calling thread's store reported, and the system's
// reason where a file call met it.
thread_local int fault_errno = 0;
thread_local int fault_code = 0;
thread_local const char* fault_name = "";
} // namespace

int fail(const char* name, int code, const char* text1, const char* text2) {
    fault_errno = 0;
    fault_code = code;
    fault_name = name;
    err_set(name, code, text1, text2);
    return code;
}

int fail_io(const char* name, int code, int reason, const char* text1, const char* text2) {
    fail(name, code, text1, text2);
    fault_errno = reason != 0 ? reason : EIO;
    return code;
}

int fault_reason() {
    // Only while that report heads the stack: a later fault is another's.
    const err_entry* first = err_depth() > 0 ? err_entry_at(0) : nullptr;
    if (!first || first->code != fault_code || std::strcmp(first->name, fault_name) != 0) return 0;
    return fault_errno;
}

int64_t file_size(int fh) { return files().seek(fh, 0, plat::seek_end); }

long bigread_at(int fh, int64_t at, void* buffer, long size) {
    auto* to = static_cast<unsigned char*>(buffer);
    long total = 0;
    while (total < size) {
        long piece = std::min(size - total, bigio_piece);
        long got = files().read_at(fh, to + total, static_cast<size_t>(piece), at + total);
        if (got < 0) return -1;
        // A piece may come back short (a signal, a pipe, a network file
        // system): only none at all is the end of the file.
        if (got == 0) break;
        total += got;
    }
    return total;
}

long read_span_at(int fh, int64_t at, void* buffer, long size) {
    auto* to = static_cast<unsigned char*>(buffer);
    long total = 0;
    while (total < size) {
        const long got = files().read_at(fh, to + total, static_cast<size_t>(size - total), at + total);
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
    }
    return total;
}

long bigcopy_at(int from_fh, int64_t from, int to_fh, int64_t to, long size) {
    long total = 0;
    while (total < size) {
        long piece = std::min(size - total, bigio_piece);
        long moved = files().copy_at(from_fh, from + total, to_fh, to + total, static_cast<size_t>(piece));
        if (moved < 0) return -1;
        // Short where a signal came or the system copies in parts: only
        // none at all is the end of the source.
        if (moved == 0) break;
        total += moved;
    }
    return total;
}

long bigwrite_at(int fh, int64_t at, const void* buffer, long size) {
    const auto* from = static_cast<const unsigned char*>(buffer);
    long total = 0;
    while (total < size) {
        long piece = std::min(size - total, bigio_piece);
        long put = files().write_at(fh, from + total, static_cast<size_t>(piece), at + total);
        if (put < 0) return -1;
        // A short write goes on with the rest; one that takes nothing is
        // the full disk (the next write would say ENOSPC).
        if (put == 0) {
            errno = ENOSPC;
            break;
        }
        total += put;
    }
    return total;
}

int64_t allocation_for(int64_t used) {
    int64_t units = (std::max<int64_t>(used, r3_unit_bytes) + r3_unit_bytes - 1) / r3_unit_bytes;
    return units * r3_unit_bytes;
}

} // namespace r3_detail

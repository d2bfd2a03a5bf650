// The swap flag and the typed transfer families. One generic routine per
// family does the work; the named members fix the width.
#include "store/records/byte_order.h"

#include "platform/sys/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Written with the same value after the first detection; atomic so that the
// selector's worker threads may read it while the dialog thread detects.
std::atomic<int> swap_flag{0};

// The bytes pass through tmp before dest is written, so dest and src may be the same object, which
// the swap_inplace members rely on, and neither needs alignment. With the flag set, 01 02 03 04
// comes out as 04 03 02 01.
template <size_t N> void copy_ordered(void* dest, const void* src) {
    unsigned char tmp[N];
    std::memcpy(tmp, src, N);
    if (swap_flag.load(std::memory_order_relaxed)) std::reverse(tmp, tmp + N);
    std::memcpy(dest, tmp, N);
}

template <typename T> int read_value(int fh, T* dest) {
    unsigned char raw[sizeof(T)];
    if (plat::file_layer().read(fh, raw, sizeof raw) != static_cast<long>(sizeof raw)) return 1;
    copy_ordered<sizeof(T)>(dest, raw);
    return 0;
}

// The reordering happens in raw, so the caller's value keeps the host's order.
template <typename T> int write_value(int fh, const T* src) {
    unsigned char raw[sizeof(T)];
    copy_ordered<sizeof(T)>(raw, src);
    return plat::file_layer().write(fh, raw, sizeof raw) == static_cast<long>(sizeof raw) ? 0 : 1;
}

} // namespace

// A little-endian host stores the probe as 01 00, so first is 1 and the flag 0; a big-endian one
// stores 00 01 and gets 1. This also replaces a forced flag, and r3_check_magic runs it on each
// call.
int byte_order_detect() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    int flag = first != 0 ? 0 : 1;
    swap_flag.store(flag, std::memory_order_relaxed);
    return flag;
}

int byte_order_swap() { return swap_flag.load(std::memory_order_relaxed); }
void byte_order_force(int swap) { swap_flag.store(swap ? 1 : 0, std::memory_order_relaxed); }

#define FW_BYTE_ORDER_FAMILY(name, type)                                                        \
    void swap_copy_##name(void* dest, const void* src) { copy_ordered<sizeof(type)>(dest, src); } \
    void swap_from_##name(const void* src, void* dest) { copy_ordered<sizeof(type)>(dest, src); } \
    void swap_inplace_##name(type* value) { copy_ordered<sizeof(type)>(value, value); }         \
    int read_##name(int fh, type* dest) { return read_value(fh, dest); }                       \
    int write_##name(int fh, const type* src) { return write_value(fh, src); }

// The type argument alone sets the width: ulong moves 4 bytes even where the host's long has 8.
FW_BYTE_ORDER_FAMILY(short, int16_t)
FW_BYTE_ORDER_FAMILY(int, int32_t)
FW_BYTE_ORDER_FAMILY(float, float)
FW_BYTE_ORDER_FAMILY(double, double)
FW_BYTE_ORDER_FAMILY(ushort, uint16_t)
FW_BYTE_ORDER_FAMILY(ulong, uint32_t)
#undef FW_BYTE_ORDER_FAMILY

void swap_inplace_floats(void* values, size_t count) {
    if (!swap_flag.load(std::memory_order_relaxed)) return;
    auto* at = static_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i, at += sizeof(float))
        std::reverse(at, at + sizeof(float));
}

// A size of 100000 goes as pieces of 65534 and 34466; a size of zero or less returns 0 without a
// read.
long bigread(int fh, void* buffer, long size) {
    auto* at = static_cast<unsigned char*>(buffer);
    long total = 0;
    while (total < size) {
        long piece = std::min(size - total, bigio_piece);
        long got = plat::file_layer().read(fh, at + total, static_cast<size_t>(piece));
        if (got < 0) return -1;
        total += got;
        // Without this stop, a read of 0 bytes at end of file would repeat forever.
        if (got < piece) break;
    }
    return total;
}

long bigwrite(int fh, const void* buffer, long size) {
    const auto* at = static_cast<const unsigned char*>(buffer);
    long total = 0;
    while (total < size) {
        long piece = std::min(size - total, bigio_piece);
        long put = plat::file_layer().write(fh, at + total, static_cast<size_t>(piece));
        // Pieces already written stay in the file, though the result no longer tells how many
        // bytes they were.
        if (put < 0) return -1;
        total += put;
        if (put < piece) {
            // A short count is not an error return, so errno is set here for callers that report a
            // reason.
            errno = ENOSPC; // a write cut short: the disk is full
            break;
        }
    }
    return total;
}

// Large arrays in mappings of their own, huge pages advised.
#include "platform/sys/large_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace plat {

namespace {

constexpr uintptr_t huge_page = uintptr_t(2) << 20;

size_t page_size() {
    static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

// The mapped length of an array: whole huge pages where that wastes at
// most an eighth of it, else whole pages. A part of a huge page at the end
// is mapped page by page, and on a virtual machine each of those faults
// costs more than filling the rest of the huge page: the last 1.8 MiB of a
// 4 MB array took 466 faults and twenty times as long as the whole 4 MiB in
// two. An array just past 2 MiB keeps its small pages rather than double.
size_t mapped_length(size_t bytes) {
    const size_t page = page_size(), huge = size_t(huge_page);
    const size_t whole = (bytes + huge - 1) / huge * huge;
    if (whole - bytes <= bytes / 8) return whole;
    return (bytes + page - 1) / page * page;
}

// A mapping of `length` bytes that starts on a huge-page boundary, so that
// every whole 2 MiB of it can be one huge page: a larger mapping is made
// and the pages before the boundary and after the length are given back.
void* aligned_mapping(size_t length) {
    const size_t spare = size_t(huge_page);
    void* whole = ::mmap(nullptr, length + spare, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(whole);
    const uintptr_t start = (first + huge_page - 1) & ~(huge_page - 1);
    const size_t head = size_t(start - first);
    if (head > 0) ::munmap(whole, head);
    const size_t tail = spare - head;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(start + length), tail);
    return reinterpret_cast<void*>(start);
}

} // namespace

void* large_allocate(size_t bytes) {
    if (bytes < large_memory_threshold) return ::operator new(bytes);
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const size_t length = mapped_length(bytes);
    void* memory = aligned_mapping(length);
    if (!memory) throw std::bad_alloc();
    // Only advice: a host without huge pages maps small ones.
    ::madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

void large_release(void* memory, size_t bytes) noexcept {
    if (!memory) return;
    if (bytes < large_memory_threshold) {
        ::operator delete(memory);
        return;
    }
    ::munmap(memory, mapped_length(bytes));
}

} // namespace plat

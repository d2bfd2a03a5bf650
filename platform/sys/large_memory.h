// Memory for arrays of many megabytes that are filled once and then read
// through: a whole text file held in memory, the columns of numbers read
// from it, the curves made of them. Such an array gets a mapping of its
// own, in whole huge pages where the host offers them, so that filling it
// costs the host one page fault per 2 MiB instead of one per 4 KiB page (on
// a virtual machine each of those faults is dear). Smaller arrays come from
// the ordinary heap.
//
// What stays true:
// - large_allocate(n) memory is released by large_release(p, n) with the
//   same n; which of the two kinds it is follows from n alone.
// - The bytes of fresh memory are unspecified until written; a vector over
//   large_value_allocator still value-initialises what it makes, as a
//   std::vector does.
// - A mapped array may take up to an eighth more than it asked for.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {

// Arrays from this size on get a mapping of their own.
constexpr size_t large_memory_threshold = size_t(2) << 20;

// Memory for `bytes` bytes, aligned for any object; throws std::bad_alloc.
void* large_allocate(size_t bytes);
void large_release(void* memory, size_t bytes) noexcept;

// An allocator over that memory for std::vector whose elements are made
// as the standard allocator makes them (resize(n) value-initialises), so
// that it may stand in for it: an array that a program fills, hands on and
// keeps, such as a curve's samples.
template <class T>
struct large_value_allocator {
    using value_type = T;

    large_value_allocator() = default;
    template <class U>
    large_value_allocator(const large_value_allocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(large_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { large_release(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const large_value_allocator<U>&) const noexcept {
        return true;
    }
};

// The same memory for a buffer about to be overwritten: elements made
// without a value are left as they come (default-initialised, not zeroed),
// so that resize(n) costs no pass over the memory.
template <class T>
struct large_allocator : large_value_allocator<T> {
    large_allocator() = default;
    template <class U>
    large_allocator(const large_allocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const large_allocator<U>&) const noexcept {
        return true;
    }
};

// Vectors over that memory: a buffer, and an array kept with values.
template <class T>
using large_vector = std::vector<T, large_allocator<T>>;
template <class T>
using large_value_vector = std::vector<T, large_value_allocator<T>>;

} // namespace plat

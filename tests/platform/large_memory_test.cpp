/*
 * Checks the memory behind large arrays, first as raw blocks and then through the vector types.
 * Blocks are allocated around the size where mapping begins, filled, checked at both ends and
 * released with the size they were asked for. The vectors then grow, resize and move, and must
 * keep their elements, zero what a value vector adds, and hand over their memory without copying.
 */
#include "platform/sys/large_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(LargeMemory, ArraysOfEverySizeHoldAllTheirBytes) {
    // One byte either side of the threshold catches an off-by-one in the choice of memory; the
    // last size is no multiple of a page.
    const size_t sizes[] = {1, plat::large_memory_threshold - 1, plat::large_memory_threshold,
                            plat::large_memory_threshold + 1, (size_t(5) << 20) + 3};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        auto* bytes = static_cast<unsigned char*>(plat::large_allocate(size));
        std::memset(bytes, 0xA5, size);
        EXPECT_EQ(bytes[0], 0xA5);
        EXPECT_EQ(bytes[size - 1], 0xA5);
        if (size >= plat::large_memory_threshold) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % plat::large_memory_threshold, 0u)
                << "a mapped array starts on a huge-page boundary";
        }
        plat::large_release(bytes, size);
    }
    // Rounding a size this close to SIZE_MAX up to a larger unit would wrap to a small number, so
    // it has to be refused and not served with a tiny block.
    EXPECT_THROW(plat::large_allocate(SIZE_MAX - 10), std::bad_alloc);
}

TEST(LargeMemory, VectorsKeepTheirElementsAsTheyGrowIntoMappings) {
    plat::large_vector<uint32_t> grown;
    const uint32_t count = 3u << 20; // 12 MiB, grown from heap memory
    // The multiplier is odd, so no two of these 32-bit products are equal and an element that
    // lands in the wrong place shows up.
    for (uint32_t i = 0; i < count; ++i)
        grown.push_back(i * 2654435761u);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(grown[i], i * 2654435761u) << "element " << i;
    plat::large_vector<char> buffer;
    buffer.resize(size_t(3) << 20);
    buffer.back() = 'x';
    buffer.resize(size_t(9) << 20);
    EXPECT_EQ(buffer[(size_t(3) << 20) - 1], 'x') << "a resize keeps what was written";
}

// A vector that stands in for std::vector makes its elements as that does:
// what a resize adds is zero, also in heap memory a buffer left dirty.
TEST(LargeMemory, ValueVectorsZeroWhatTheyAdd) {
    const size_t counts[] = {size_t(4096), (size_t(5) << 20) / sizeof(float) + 7};
    for (size_t count : counts) {
        {
            // The inner block frees this buffer before samples reserves the same number of floats,
            // so the allocator may hand the dirty memory back.
            plat::large_vector<float> dirty(count);
            std::fill(dirty.begin(), dirty.end(), -999.25f);
        }
        plat::large_value_vector<float> samples;
        samples.reserve(count);
        samples.push_back(1.5f);
        samples.resize(count);
        ASSERT_EQ(samples[0], 1.5f);
        EXPECT_EQ(std::count(samples.begin() + 1, samples.end(), 0.0f), ptrdiff_t(count - 1))
            << count << " floats";
        // Moved, the memory goes with it: a curve takes over a column.
        const float* memory = samples.data();
        plat::large_value_vector<float> taken = std::move(samples);
        EXPECT_EQ(taken.data(), memory);
    }
}

} // namespace

/*
 * Keeps a picture as one flat array of 16-bit codes that drawers fill, copy within and finally
 * take out as bytes. Writes are clipped to the raster's size before a position in the array is
 * worked out, so allocate must succeed before anything can be painted.
 */
#include "display/rasters/raster_buffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

bool raster_buffer::allocate(int width, int height, uint16_t background) {
    if (width <= 0 || height <= 0) return false;
    try {
        // The size is recorded only once the codes exist; a failed allocation leaves a 0 x 0
        // raster, on which later writes do nothing.
        codes_.assign(size_t(width) * size_t(height), background);
    } catch (const std::bad_alloc&) {
        codes_.clear();
        width_ = height_ = 0;
        return false;
    } catch (const std::length_error&) {
        codes_.clear();
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    background_ = background;
    return true;
}

void raster_buffer::clear() {
    std::fill(codes_.begin(), codes_.end(), background_);
}

void raster_buffer::fill(int col0, int col1, int row0, int row1, uint16_t code) {
    col0 = std::max(col0, 0);
    col1 = std::min(col1, width_ - 1);
    row0 = std::max(row0, 0);
    row1 = std::min(row1, height_ - 1);
    // Only columns need this test: an empty row range skips the loop, but an empty column range
    // would give std::fill an end before its start.
    if (col0 > col1) return;
    for (int row = row0; row <= row1; ++row) {
        auto start = codes_.begin() + std::ptrdiff_t(offset(col0, row));
        std::fill(start, start + (col1 - col0 + 1), code);
    }
}

void raster_buffer::put(int col, int row, uint16_t code) {
    if (col < 0 || col >= width_ || row < 0 || row >= height_) return;
    codes_[offset(col, row)] = code;
}

uint16_t raster_buffer::at(int col, int row) const {
    if (col < 0 || col >= width_ || row < 0 || row >= height_) return background_;
    return codes_[offset(col, row)];
}

void raster_buffer::copy_columns(int from, int count, int to) {
    if (from < 0 || to < 0 || count <= 0) return;
    count = std::min({count, width_ - from, width_ - to});
    if (count <= 0 || from == to) return;
    for (int row = 0; row < height_; ++row) {
        const auto line = codes_.begin() + std::ptrdiff_t(offset(0, row));
        // The two ranges may overlap, so the copy runs from the side that is not overwritten
        // before it is read.
        if (to < from)
            std::copy(line + from, line + from + count, line + to);
        else
            std::copy_backward(line + from, line + from + count, line + to + count);
    }
}

std::vector<uint8_t> raster_buffer::stored_bytes() const {
    std::vector<uint8_t> bytes(codes_.size());
    // Only the low eight bits survive: code 256 would become 0.
    std::transform(codes_.begin(), codes_.end(), bytes.begin(),
                   [](uint16_t c) { return uint8_t(c); });
    return bytes;
}

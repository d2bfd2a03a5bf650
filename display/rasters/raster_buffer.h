// The raster a colour drawer paints into: width x height colour codes, one
// per pixel, stored bottom-up as a DIB keeps its rows (image row y is
// stored row height - 1 - y), every code starting as the background.
//
// What must stay true: no write lands outside the raster, whatever rows
// and columns a drawer computes; a block or pixel outside is dropped.
// Codes are 16 bits wide so that a metafile's colour indexes fit; a combo
// bitmap takes them as bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class raster_buffer {
  public:
    // Sizes the raster and sets every code to the background; false when
    // the sizes are not positive or the memory is not there.
    bool allocate(int width, int height, uint16_t background);
    void clear(); // every code back to the background

    int width() const { return width_; }
    int height() const { return height_; }
    uint16_t background() const { return background_; }

    // Image rows row0 .. row1 and columns col0 .. col1 (inclusive; image
    // row 0 is the top) set to the code, as far as they lie inside.
    void fill(int col0, int col1, int row0, int row1, uint16_t code);
    void put(int col, int row, uint16_t code);
    // The code at a column and image row, the background outside.
    uint16_t at(int col, int row) const;
    // Copies `count` columns starting at `from` to start at `to`, as far as
    // both lie inside.
    void copy_columns(int from, int count, int to);

    // The stored rows (bottom row first) as bytes, for a combo bitmap.
    std::vector<uint8_t> stored_bytes() const;

  private:
    size_t offset(int col, int row) const {
        return size_t(height_ - 1 - row) * size_t(width_) + size_t(col);
    }
    int width_ = 0;
    int height_ = 0;
    uint16_t background_ = 0;
    std::vector<uint16_t> codes_;
};

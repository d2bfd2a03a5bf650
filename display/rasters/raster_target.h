// Where a colour raster goes: a combo bitmap of the curve's palette slot,
// painted on the device context, or, with CGM output on, cell arrays in
// the open metafile. The target owns the raster buffer, the colour rule
// and the bitmap for the length of one drawing call.
//
// Cell arrays are written in chunks of whole rows, as many as keep a chunk
// within 16000 cells, bottom row first as the raster stores its rows; a
// raster wider than that is written one row at a time in pieces of 16000
// cells.
#pragma once
#include "display/rasters/raster_buffer.h"
#include "display/rasters/raster_colours.h"
#include "display/rasters/raster_frame.h"

#include <cstdio>

constexpr int raster_chunk_cells = 16000;

class raster_target {
  public:
    explicit raster_target(const raster_request& q) : q_(q) {}
    ~raster_target();
    raster_target(const raster_target&) = delete;
    raster_target& operator=(const raster_target&) = delete;

    // Makes the bitmap (device output) or sets up the metafile's colours,
    // and a raster of width x height of the background. False with the
    // fault on the stack.
    bool open(int width, int height);

    raster_buffer& raster() { return raster_; }
    const raster_colours& colours() const { return colours_; }

    // Device output: hands the raster to the bitmap. False (the shared
    // memory context released and the fault traced) when the bitmap does
    // not take it; the raster is then not painted.
    bool load();
    // Paints columns col0 .. col0 + cols - 1 of the loaded raster with its
    // left at device x and its top at device y, or writes them as cell
    // arrays cut to the clip in force. A paint fault is traced and drawing
    // goes on.
    void paint(int x, int y, int col0, int cols);

  private:
    void paint_cells(int x, int y, int col0, int cols);

    const raster_request& q_;
    raster_buffer raster_;
    raster_colours colours_;
    COMBO_BITMAP* bitmap_ = nullptr;
    bool loaded_ = false;
};

// The cell arrays of columns col0 .. col0 + cols - 1 and rows row0 ..
// row0 + rows - 1 of a raster whose column col0 lies at device x and whose
// first row at device y, through the plot state's device-to-VDC mapping.
void raster_cell_arrays(FILE* out, const raster_buffer& raster, int x, int y, int col0, int cols,
                        int row0, int rows);

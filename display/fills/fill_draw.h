// Filling areas with a pattern of a set: on a device context (a polygon
// region as the clip region, then a solid brush or tiles of the pattern's
// bitmap) or, while a metafile is open, as a pattern table and a polygon
// of the metafile. Bitmap tiles sit on multiples of the cell size, so
// neighbouring fills line up.
#pragma once
#include "display/fills/fill_set.h"
#include "graphics/plot/plot_ctx.h"

#include <cstdint>
#include <vector>

// Fills the polygon of device points with pattern `id`. On a device: a
// scale at or below 0 or above 10 draws nothing; no set or fewer than 3
// points is 1000004 under "fill_polygon"; an id not in the set draws
// nothing. A last point that repeats the first is left out. The context is
// left without a clip region.
void fill_polygon(plat::hdc dc, int count, const plat::point* points, float scale, int32_t id,
                  const fill_set* set, int transpose);
// The metafile half: points are VDC. A pattern not in the set writes
// nothing, not even the polygon.
void cgm_fill_polygon(int count, const plat::point* points, float scale, int32_t id,
                      const fill_set* set, const plot_ctx& ctx);
// Fills a rectangle; pattern -1 draws nothing.
void fill_rect(plat::hdc dc, const plat::rect* r, int32_t id, const fill_set* set, int transpose);

// Tiles an enlarged copy of the bitmap, cells of w x h, over the area from
// its left and top while a cell starts left of its right and above its
// bottom.
void draw_di_bmaps(plat::hdc dc, plat::hbitmap bitmap, int w, int h, const plat::rect& area,
                   int transpose);
// A tile of w x h 8-bit pixels (rows padded to 4 bytes, in the source's row
// order) from a source of width x height: each source pixel repeated k
// times across and each row k times down, k = w / width (at least 1: a cell
// narrower than the bitmap shows its first pixels unscaled).
std::vector<uint8_t> fill_expand_tile(const uint8_t* rows, int width, int height, int w, int h);
// The tile turned over its diagonal: pixel (x, y) goes to (y, x); *w and *h
// are swapped.
std::vector<uint8_t> fill_transpose_tile(const std::vector<uint8_t>& tile, int* w, int* h);

// Copies the bitmap to (x, y) with the raster operation; its size goes from
// device to logical units of the context. No bitmap, no action.
void fill_blt_bitmap(plat::hdc dc, plat::hbitmap bitmap, int x, int y, uint32_t rop);

/*
 * Fills polygons and rectangles with a solid colour or a tiled bitmap. fill_polygon is the hub:
 * with a metafile open it converts the points and hands over to cgm_fill_polygon, otherwise it
 * clips the device context to the polygon and paints a brush or tiles. Tiles are either copied
 * directly or built by draw_di_bmaps, which enlarges the 8-bit pixels, transposes them on request
 * and turns them into colours. Bitmap rows are stored from the bottom, so the code that needs them
 * from the top reads them in reverse.
 */
#include "display/fills/fill_draw.h"

#include "graphics/bitmap/bmp_files.h"
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int interior_solid = 1, interior_pattern = 2;

int row_bytes(int width) {
    return dib_stride(width, 8);
}

// Rounds down to a multiple of the cell, also left of 0.
int cell_floor(int v, int cell) {
    // The remainder takes the sign of v, so a negative one needs a further cell: with cells of 16,
    // 35 gives 32, -5 gives -16, and -16 stays as it is.
    int r = v % cell;
    return r < 0 ? v - r - cell : v - r;
}

plat::rect bounds_of(const plat::point* points, int count) {
    // Starts inside out, so the first point sets all four sides; with no points it would come back
    // that way.
    plat::rect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        b.left = std::min(b.left, points[i].x);
        b.right = std::max(b.right, points[i].x);
        b.top = std::min(b.top, points[i].y);
        b.bottom = std::max(b.bottom, points[i].y);
    }
    return b;
}

void fill_solid_region(plat::hdc dc, plat::hrgn region, const fill_pattern& p) {
    plat::hbrush brush = plat::create_solid_brush(plat::rgb(unsigned(p.red), unsigned(p.green), unsigned(p.blue)));
    plat::fill_rgn(dc, region, brush);
    plat::delete_object(brush);
}

void tile_bitmap(plat::hdc dc, const fill_pattern& p, float scale, const plat::rect& box, int transpose) {
    int w = int(scale * float(p.width)), h = int(scale * float(p.height));
    // Besides having nothing to show, a size of 0 would keep the tiling loops from advancing: 16
    // pixels at scale 0.05 truncate to 0.
    if (w <= 0 || h <= 0) return;
    // Left and top move outwards to a cell boundary; the clip region set by fill_polygon cuts off
    // what this adds.
    plat::rect area{cell_floor(box.left, w), cell_floor(box.top, h), box.right, box.bottom};
    int old_stretch = plat::set_stretch_blt_mode(dc, plat::coloroncolor);
    int old_map = plat::set_map_mode(dc, plat::mm_text);
    // On a screen at the bitmap's own size the device bitmap is copied as it
    // is; anything else gets an enlarged tile, made once for the fill.
    if (plat::get_device_caps(dc, plat::technology) == plat::dt_rasdisplay && scale == 1.0f) {
        for (int x = area.left; x < area.right; x += w)
            for (int y = area.top; y < area.bottom; y += h) blt_centred(dc, p.bitmap, w, h, x, y);
    } else {
        draw_di_bmaps(dc, p.bitmap, w, h, area, transpose);
    }
    plat::set_map_mode(dc, old_map);
    plat::set_stretch_blt_mode(dc, old_stretch);
}

} // namespace

void fill_polygon(plat::hdc dc, int count, const plat::point* points, float scale, int32_t id,
                  const fill_set* set, int transpose) {
    // This comes before the device checks, so their limits on scale and number of points do not
    // apply to a metafile.
    if (plot_cgm_output()) {
        if (count <= 0 || !points) return;
        std::vector<plat::point> vdc;
        try {
            vdc.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            plat::message_box(0, "NOMEMORY", "fill_polygon", plat::mb_ok);
            return;
        }
        const plot_ctx& ctx = plot_current();
        for (int i = 0; i < count; ++i) vdc[size_t(i)] = plot_to_vdc(ctx, points[i].x, points[i].y);
        cgm_fill_polygon(count, vdc.data(), scale, id, set, ctx);
        return;
    }
    if (scale <= 0 || scale > 10) return;
    if (!set || !points || count < 3) {
        err_set("fill_polygon", ERR_ARGUMENT, "a pattern set and 3 points are needed", nullptr);
        return;
    }
    const fill_pattern* p = fill_find(set, id);
    if (!p || (p->type != fill_solid && p->type != fill_bitmap)) return;
    int n = count;
    // The five corners from fill_rect thus become four; a polygon region closes itself.
    if (points[n - 1].x == points[0].x && points[n - 1].y == points[0].y) --n;
    plat::hrgn region = plat::create_polygon_rgn(points, n, plat::winding);
    if (!region) return;
    // Selecting copies the region, so the handle is still ours to delete below. Tiles depend on
    // this clip, since they overrun the outline; the solid brush fills the region itself.
    if (plat::select_clip_rgn(dc, region) != plat::rgn_error) {
        if (p->type == fill_solid)
            fill_solid_region(dc, region, *p);
        else if (p->bitmap)
            tile_bitmap(dc, *p, scale, bounds_of(points, count), transpose);
    }
    plat::delete_object(region);
    plat::select_clip_rgn(dc, nullptr);
}

namespace {

// The pattern as cells of colour indexes, rows from the top, and the index
// of its most frequent colour: the ground a reader without patterns shows.
bool pattern_cells(FILE* out, const fill_pattern& p, std::vector<int16_t>* cells, int* ground) {
    std::vector<uint8_t> rows;
    std::vector<plat::colorref> table;
    if (!plat::get_bitmap_indexed8(p.bitmap, &rows, &table)) return false;
    const int w = p.width, h = p.height, stride = row_bytes(w);
    std::array<int, 256> index, uses{};
    // -1 marks a colour not met yet, so cgm_colour_of is asked once for each bitmap index in use,
    // not once a pixel.
    index.fill(-1);
    cells->assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rows.data() + size_t(stride) * size_t(h - 1 - y); // rows from the top
        for (int x = 0; x < w; ++x) {
            uint8_t c = row[x];
            if (index[c] < 0) index[c] = cgm_colour_of(out, c < table.size() ? table[c] : 0);
            ++uses[c];
            (*cells)[size_t(y) * size_t(w) + size_t(x)] = int16_t(index[c]);
        }
    }
    // On a tie the lowest bitmap index wins, as max_element returns the first maximum.
    const auto most = std::max_element(uses.begin(), uses.end());
    *ground = index[size_t(most - uses.begin())];
    return true;
}

} // namespace

void cgm_fill_polygon(int count, const plat::point* points, float scale, int32_t id,
                      const fill_set* set, const plot_ctx&) {
    FILE* out = plot_cgm_output();
    int position = 0;
    const fill_pattern* p = fill_find(set, id, &position);
    if (!out || !p) return;
    if (p->type == fill_solid) {
        int index = cgm_colour_index(out, p->red, p->green, p->blue);
        cgm_interior_style(out, interior_solid);
        cgm_fill_colour(out, index);
    } else if (p->type == fill_bitmap) {
        std::vector<int16_t> cells;
        int ground = 1;
        // This fails before anything is written, so the metafile is not left with half of the
        // fill's attributes.
        if (!pattern_cells(out, *p, &cells, &ground)) {
            err_set("cgm_fill_polygon", ERR_MEMORY, "Error in allocating space for DI Bitmap bits", nullptr);
            return;
        }
        // Pattern table indexes start at 1: the set's first pattern is 1.
        const int pattern = position + 1;
        const int w = p->width, h = p->height;
        cgm_pattern_table(out, pattern, w, h, cells.data());
        // The height vector (0, h) and the width vector (w, 0) keep the cell upright; 16 pixels at
        // scale 1.5 give 24. These attributes must come before the polygon they apply to.
        cgm_pattern_size(out, 0, int(scale * float(h)), int(scale * float(w)), 0);
        cgm_fill_colour(out, ground);
        cgm_interior_style(out, interior_pattern);
        cgm_pattern_index(out, pattern);
    } else {
        return;
    }
    if (cgm_polygon(out, points, count) < 0)
        err_set("cgm_fill_polygon", ERR_WRITE, "The fill's outline could not be written to the metafile.",
                nullptr);
}

void fill_rect(plat::hdc dc, const plat::rect* r, int32_t id, const fill_set* set, int transpose) {
    if (id == -1 || !r) return;
    const plat::point corners[5] = {
        {r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}, {r->left, r->top}};
    fill_polygon(dc, 5, corners, 1.0f, id, set, transpose);
    if (err_code() != 0) err_trace("fill_rect()", "ERR_REMOTE");
}

std::vector<uint8_t> fill_expand_tile(const uint8_t* rows, int width, int height, int w, int h) {
    // The factor comes from the widths alone and serves both directions. From 16 to 40 pixels it
    // is 2, so columns 0 to 31 show the source once and 32 to 39 repeat its first 4 pixels. Source
    // width and height must be at least 1, as both are divisors below.
    const int k = std::max(1, w / std::max(1, width));
    const size_t out_stride = size_t(row_bytes(w)), in_stride = size_t(row_bytes(width));
    std::vector<uint8_t> tile(out_stride * size_t(std::max(h, 0)), 0);
    for (int y = 0; y < h; ++y) {
        // Every source row gives k tile rows; past the last source row the
        // rows start again from the first.
        const uint8_t* source = rows + in_stride * size_t((y / k) % height);
        uint8_t* row = tile.data() + out_stride * size_t(y);
        for (int x = 0; x < w; ++x) row[x] = source[(x / k) % width];
    }
    return tile;
}

std::vector<uint8_t> fill_transpose_tile(const std::vector<uint8_t>& tile, int* w, int* h) {
    // The new sizes wait here because the loops still need the old ones. A tile of 20 x 16 becomes
    // 16 x 20, and its pixel (19, 0) lands at (0, 19).
    const int tw = *h, th = *w;
    const size_t in_stride = size_t(row_bytes(*w)), out_stride = size_t(row_bytes(tw));
    std::vector<uint8_t> out(out_stride * size_t(th), 0);
    for (int y = 0; y < *h; ++y)
        for (int x = 0; x < *w; ++x) out[out_stride * size_t(x) + size_t(y)] = tile[in_stride * size_t(y) + size_t(x)];
    *w = tw;
    *h = th;
    return out;
}

void draw_di_bmaps(plat::hdc dc, plat::hbitmap bitmap, int w, int h, const plat::rect& area, int transpose) {
    std::vector<uint8_t> rows;
    std::vector<plat::colorref> table;
    plat::bitmap_info info;
    if (w <= 0 || h <= 0 || !plat::get_bitmap_info(bitmap, &info) ||
        !plat::get_bitmap_indexed8(bitmap, &rows, &table)) {
        err_show_clear("draw_di_bmaps()", ERR_MEMORY, "cannot allocate bitmap data", nullptr);
        return;
    }
    std::vector<uint8_t> tile = fill_expand_tile(rows.data(), info.width, info.height, w, h);
    // This swaps w and h too, so the stride, the pixel buffer and the tiling steps below all use
    // the turned size.
    if (transpose) tile = fill_transpose_tile(tile, &w, &h);
    // The tile's rows run from the bottom, as the bitmap's did.
    const size_t stride = size_t(row_bytes(w));
    std::vector<plat::colorref> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The new bitmap is filled from the top, so with h = 16 its row 0 takes tile row 15.
            // An index beyond the colour table becomes black.
            uint8_t c = tile[stride * size_t(h - 1 - y) + size_t(x)];
            pixels[size_t(y) * size_t(w) + size_t(x)] = c < table.size() ? table[c] : 0;
        }
    plat::hbitmap cell = plat::create_rgb_bitmap(w, h, pixels.data());
    if (!cell) {
        err_show_clear("draw_di_bmaps()", ERR_MEMORY, "cannot allocate bitmap header data", nullptr);
        return;
    }
    plat::hdc memory = plat::create_compatible_dc(dc);
    plat::hgdiobj old = plat::select_object(memory, cell);
    for (int x = area.left; x < area.right; x += w)
        for (int y = area.top; y < area.bottom; y += h) plat::bit_blt(dc, x, y, w, h, memory, 0, 0, plat::srccopy);
    // The cell has to leave the memory context before it can be deleted.
    plat::select_object(memory, old);
    plat::delete_dc(memory);
    plat::delete_object(cell);
}

void fill_blt_bitmap(plat::hdc dc, plat::hbitmap bitmap, int x, int y, uint32_t rop) {
    plat::bitmap_info info;
    if (!bitmap || !plat::get_bitmap_info(bitmap, &info)) return;
    plat::point size{info.width, info.height};
    // The target size is in logical units, while the memory context still counts pixels.
    plat::dp_to_lp(dc, &size, 1);
    plat::hdc memory = plat::create_compatible_dc(dc);
    plat::hgdiobj old = plat::select_object(memory, bitmap);
    plat::bit_blt(dc, x, y, size.x, size.y, memory, 0, 0, rop);
    // Only deselected, not deleted: the bitmap stays the caller's.
    plat::select_object(memory, old);
    plat::delete_dc(memory);
}

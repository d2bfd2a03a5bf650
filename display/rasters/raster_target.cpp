#include "display/rasters/raster_target.h"

#include "graphics/cgm/cgm_elements.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/plot/plot_ctx.h"
#include "store/base/errors.h"
#include "display/lists/trace_fields.h"

#include <algorithm>

namespace {

const char* set_text(const raster_request& q) {
    return q.trace_messages ? "Error:  set_dib_data() call failed."
                            : "1st set_dib_data() call failed.";
}
const char* paint_text(const raster_request& q) {
    return q.trace_messages ? "Error:  paint_combo_bitmap" : "Error: paint_combo_bitmap";
}

// One chunk: raster rows row .. row + rows - 1 (image rows, top first)
// and the given columns, written bottom row first, so that the first
// cell's corner P is the chunk's bottom left, R its bottom right and Q its
// top right, as the raster's own rows are stored. One byte a cell when
// every index fits one.
void write_chunk(FILE* out, const raster_buffer& raster, int x, int y, int col0, int cols, int row,
                 int rows) {
    const plot_ctx& ctx = plot_current();
    std::vector<int16_t> cells;
    cells.reserve(size_t(cols) * size_t(rows));
    bool bytes = true;
    for (int r = row + rows - 1; r >= row; --r)
        for (int c = col0; c < col0 + cols; ++c) {
            const uint16_t code = raster.at(c, r);
            bytes = bytes && code < 256;
            cells.push_back(int16_t(code));
        }
    const plat::point p = plot_to_vdc(ctx, x, y + row + rows);
    const plat::point q = plot_to_vdc(ctx, x + cols, y + row);
    const plat::point r = plot_to_vdc(ctx, x + cols, y + row + rows);
    if (!bytes) {
        cgm_cell_array(out, p, q, r, cols, rows, cells.data());
        return;
    }
    const std::vector<uint8_t> small(cells.begin(), cells.end());
    cgm_cell_array8(out, p, q, r, cols, rows, small.data());
}

} // namespace

// Chunks of whole rows hold at most 16000 cells; they follow one another
// from the bottom of the rows up, each one's top edge the next one's
// bottom, which lets a reader join them into one picture.
void raster_cell_arrays(FILE* out, const raster_buffer& raster, int x, int y, int col0, int cols,
                        int row0, int rows) {
    row0 = std::max(row0, 0);
    rows = std::min(rows, raster.height() - row0);
    if (cols <= 0 || rows <= 0) return;
    if (cols <= raster_chunk_cells) {
        const int rows_a_chunk = raster_chunk_cells / cols;
        const int chunks = (rows + rows_a_chunk - 1) / rows_a_chunk;
        for (int j = chunks - 1; j >= 0; --j) {
            const int row = j * rows_a_chunk;
            write_chunk(out, raster, x, y, col0, cols, row0 + row, std::min(rows_a_chunk, rows - row));
        }
        return;
    }
    // Wider than one chunk: each row in pieces of 16000 cells.
    for (int row = row0 + rows - 1; row >= row0; --row)
        for (int c = 0; c < cols; c += raster_chunk_cells)
            write_chunk(out, raster, x + c, y, col0 + c, std::min(raster_chunk_cells, cols - c),
                        row, 1);
}

raster_target::~raster_target() {
    destroy_combo_bitmap(&bitmap_, combo_both);
}

bool raster_target::open(int width, int height) {
    const int slot = trace_words::palette_slot(q_.curve);
    const int n = get_palette_colour_count(slot);
    if (q_.cgm) {
        if (n < 3) {
            err_set(q_.routine, ERR_SETTING, "The curve's palette slot holds no colours.", nullptr);
            return false;
        }
        if (!raster_metafile_colours(plot_cgm_output(), q_.routine, slot, q_.low, q_.high, n,
                                     &colours_))
            return false;
    } else {
        bitmap_ = new_combo_bitmap(width, height);
        if (bitmap_ &&
            !create_combo_bitmap(q_.dc, bitmap_, slot, float(q_.low), float(q_.high), combo_both))
            destroy_combo_bitmap(&bitmap_, combo_both);
        if (!bitmap_ || !bitmap_->DIB) {
            err_set(q_.routine, ERR_MEMORY, "Error creating bitmap for display.", nullptr);
            return false;
        }
        if (n < 3) {
            err_set(q_.routine, ERR_SETTING, "The curve's palette slot holds no colours.", nullptr);
            return false;
        }
        colours_ = raster_device_colours(bitmap_, n);
    }
    if (!raster_.allocate(width, height, colours_.background)) {
        err_set(q_.routine, ERR_MEMORY, "Error creating bitmap for display.", nullptr);
        return false;
    }
    return true;
}

bool raster_target::load() {
    if (q_.cgm) return loaded_ = true;
    const std::vector<uint8_t> bytes = raster_.stored_bytes();
    loaded_ = set_dib_data(bitmap_, 0, 0, raster_.width(), raster_.height(), bytes.data()) == 1;
    if (!loaded_) {
        release_combo_dc();
        err_trace(q_.routine, "%s", set_text(q_));
    }
    return loaded_;
}

void raster_target::paint(int x, int y, int col0, int cols) {
    if (!loaded_) return;
    col0 = std::max(col0, 0);
    cols = std::min(cols, raster_.width() - col0);
    if (cols <= 0) return;
    if (q_.cgm) {
        paint_cells(x, y, col0, cols);
        return;
    }
    const int flags = bitmap_->DDB ? combo_both : combo_dib;
    if (paint_partial_combo_bitmap(q_.dc, x, y, cols, raster_.height(), bitmap_, col0, 0, flags) !=
        1)
        err_trace(q_.routine, "%s", paint_text(q_));
}

// A device keeps the raster inside the clip region in force; a metafile
// has none, so only the cells inside it are written: inside the dc's clip
// rectangle, or the plotting rectangle when the dc has none.
void raster_target::paint_cells(int x, int y, int col0, int cols) {
    plat::rect clip{};
    if (!plat::get_clip_rect(q_.dc, &clip)) {
        if (!q_.box) return;
        clip = {q_.box->left, q_.box->top, q_.box->right + 1, q_.box->bottom + 1};
    }
    const int from = std::max(x, clip.left), to = std::min(x + cols, clip.right);
    const int top = std::max(y, clip.top), bottom = std::min(y + raster_.height(), clip.bottom);
    if (from >= to || top >= bottom) return;
    raster_cell_arrays(plot_cgm_output(), raster_, from, y, col0 + (from - x), to - from, top - y,
                       bottom - top);
}
